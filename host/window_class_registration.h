#pragma once

#include <windows.h>

namespace tallowin::host {

// The name of the host's private window class.
inline constexpr wchar_t kWindowClassName[] = L"TallowinHostWindow";

// Whether the host's window class is currently registered. One object per process, made at its
// first use and kept until the process ends.
class WindowClassRegistration {
 public:
  static WindowClassRegistration& Get();

  // Registers the class unless it is registered already. A failure is not reported: creating a
  // window of the class then fails.
  void RegisterIfNeeded(WNDPROC window_procedure);
  void Unregister();

  bool registered() const { return registered_; }

 private:
  WindowClassRegistration() = default;

  bool registered_ = false;
};

}  // namespace tallowin::host
