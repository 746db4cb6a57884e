// The program's notification activator: the COM class the notification centre calls when one of
// the program's toasts is clicked there, also after the toast left the screen.
#ifndef TALLOWIN_COMPONENTS_NOTIFICATION_TOAST_ACTIVATOR_H
#define TALLOWIN_COMPONENTS_NOTIFICATION_TOAST_ACTIVATOR_H

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

namespace tallowin::components {

class ToastActivator {
 public:
  // Called with the clicked toast's launch argument.
  using Clicked = std::function<void(const std::wstring& launch_argument)>;

  // Registers the class object for this process; null when COM refused it.
  static std::unique_ptr<ToastActivator> Register(const CLSID& clsid, Clicked clicked);

  // Revokes the class object; clicks arriving afterwards reach nobody.
  ~ToastActivator();
  ToastActivator(const ToastActivator&) = delete;
  ToastActivator& operator=(const ToastActivator&) = delete;

  struct Shared;

 private:
  ToastActivator(DWORD cookie, std::shared_ptr<Shared> shared);

  DWORD cookie_;
  std::shared_ptr<Shared> shared_;
};

}  // namespace tallowin::components

#endif
