#pragma once

#include <dwrite_2.h>
#include <wrl/client.h>

namespace tallowin::ui::directwrite {

using Microsoft::WRL::ComPtr;

// A DirectWrite factory from dwrite.dll in the system folder (never a copy beside the program:
// the library is not one Windows always loads from its own folder). An isolated factory keeps
// its own font collections, so a new one reads the installed fonts afresh. Throws
// std::runtime_error when DirectWrite or its version 2 interfaces are missing.
ComPtr<IDWriteFactory2> createFactory(DWRITE_FACTORY_TYPE type);

// Throws std::runtime_error naming `what` when `result` is a failure.
void check(HRESULT result, const char* what);

}  // namespace tallowin::ui::directwrite
