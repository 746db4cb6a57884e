// Clicks on the program's toasts, from the toast's own event or from the notification centre's
// activator, on any thread, turned into the component's "click" event with the toast's identity.
#ifndef TALLOWIN_COMPONENTS_NOTIFICATION_TOAST_CLICKS_H
#define TALLOWIN_COMPONENTS_NOTIFICATION_TOAST_CLICKS_H

#include <windows.h>

#include <deque>
#include <mutex>
#include <string>
#include <utility>

#include "tallowin/component_api.h"

namespace tallowin::components {

class ToastClicks {
 public:
  explicit ToastClicks(RegistrarHandle registrar) : registrar_(registrar) {}

  // A toast with this identity is shown; its launch argument is the identity as UTF-16. Only the
  // newest kToastsKept are known: older toasts are gone from the notification centre.
  void Remember(const std::string& identity);

  // The toast with this identity was not shown after all.
  void Forget(const std::string& identity);

  // The toast's Activated event.
  void FromToast(const std::string& identity);

  // The activator's call: launch arguments are outside input; any but those of the toasts this
  // process shows is dropped.
  void FromActivator(const std::wstring& launch_argument);

  // Nothing is reported afterwards; the engine may be gone.
  void Stop();

 private:
  // One click may arrive both as the toast's event and through the activator: the same identity
  // within this time counts once.
  static constexpr ULONGLONG kSameClickMs = 1500;

  void Report(const std::string& identity);

  std::mutex mutex_;
  RegistrarHandle registrar_;
  // Launch argument and identity, oldest first.
  std::deque<std::pair<std::wstring, std::string>> shown_;
  std::string last_;
  ULONGLONG last_at_ = 0;
};

}  // namespace tallowin::components

#endif
