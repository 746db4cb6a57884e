// The program's notification activator: the COM class the notification centre calls when one of
// the program's toasts is clicked there, also after the toast left the screen.
#ifndef TALLOWIN_COMPONENTS_NOTIFICATION_TOAST_ACTIVATOR_H
#define TALLOWIN_COMPONENTS_NOTIFICATION_TOAST_ACTIVATOR_H

#include <windows.h>

#include <memory>
#include <string>

#include "notification/revocable_callback.h"

namespace tallowin::components {

class ToastActivator {
 public:
  // Called with the clicked toast's launch argument.
  using Clicked = RevocableCallback<std::wstring>::Function;

  // Registers the class object for this process; null when COM refused it.
  static std::unique_ptr<ToastActivator> Register(const CLSID& clsid, Clicked clicked);

  // Revokes the class object; clicks arriving afterwards reach nobody.
  ~ToastActivator();
  ToastActivator(const ToastActivator&) = delete;
  ToastActivator& operator=(const ToastActivator&) = delete;

  // What the class object and its instances share with the registration; COM may hold them
  // longer.
  using Clicks = RevocableCallback<std::wstring>;

 private:
  ToastActivator(DWORD cookie, std::shared_ptr<Clicks> clicks);

  DWORD cookie_;
  std::shared_ptr<Clicks> clicks_;
};

}  // namespace tallowin::components

#endif
