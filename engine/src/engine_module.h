#pragma once

#include <windows.h>

namespace tallowin::engine {

// The engine library's own module handle: its window classes are registered under it.
HINSTANCE engineModule();

}  // namespace tallowin::engine
