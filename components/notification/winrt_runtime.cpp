/*
 * Resolves the runtime's functions from combase.dll once per process and wraps its strings. Get
 * hands out the table only when the whole lookup succeeded, so its users need not check single
 * pointers. HString and TakeText both release strings through that table.
 */
#include "notification/winrt_runtime.h"

namespace tallowin::components {

namespace {

template <class Function>
bool Find(HMODULE library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(library, name)));
  return function != nullptr;
}

WinRt Load(bool& complete) {
  WinRt runtime{};
  // From the system folder only; combase stays loaded for the process once found.
  const HMODULE combase = ::LoadLibraryExW(L"combase.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  // The chain stops at the first function not found, leaving the later pointers null.
  complete = combase != nullptr && Find(combase, "RoInitialize", runtime.initialize) &&
             Find(combase, "RoUninitialize", runtime.uninitialize) &&
             Find(combase, "RoGetActivationFactory", runtime.get_activation_factory) &&
             Find(combase, "RoActivateInstance", runtime.activate_instance) &&
             Find(combase, "WindowsCreateString", runtime.create_string) &&
             Find(combase, "WindowsDeleteString", runtime.delete_string) &&
             Find(combase, "WindowsGetStringRawBuffer", runtime.string_buffer);
  return runtime;
}

}  // namespace

const WinRt* WinRt::Get() {
  static bool complete = false;
  // Load writes `complete` while this static is initialised, which C++ does once even with
  // concurrent first calls, so the flag is settled before it is read below.
  static const WinRt runtime = Load(complete);
  return complete ? &runtime : nullptr;
}

HString::HString(const WinRt& runtime, std::wstring_view text) : runtime_(runtime) {
  // Success is kept apart from the handle because an empty text gives a null HSTRING without being
  // an error.
  ok_ = SUCCEEDED(runtime.create_string(text.data(), static_cast<UINT32>(text.size()), &string_));
}

HString::~HString() {
  if (string_ != nullptr) {
    runtime_.delete_string(string_);
  }
}

std::wstring TakeText(const WinRt& runtime, HSTRING string) {
  if (string == nullptr) {
    return {};
  }
  UINT32 length = 0;
  const PCWSTR buffer = runtime.string_buffer(string, &length);
  // Copied before the deletion, since the buffer belongs to the string.
  std::wstring text(buffer != nullptr ? buffer : L"", buffer != nullptr ? length : 0);
  runtime.delete_string(string);
  return text;
}

}  // namespace tallowin::components
