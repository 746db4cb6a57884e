// Toasts of one application identity through the Windows Runtime: shown with their identity,
// their clicks and failures reported, and cleared from the notification centre at the end.
#ifndef TALLOWIN_COMPONENTS_NOTIFICATION_TOAST_CHANNEL_H
#define TALLOWIN_COMPONENTS_NOTIFICATION_TOAST_CHANNEL_H

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "notification/revocable_callback.h"
#include "notification/toast_api.h"
#include "notification/winrt_runtime.h"

namespace tallowin::components {

class ToastChannel {
 public:
  // Called with a toast's identity when it is clicked; from any thread.
  using Clicked = RevocableCallback<std::string>::Function;

  // The toast platform for this application identity, or null where the runtime classes are not
  // there (older systems, Wine) or the user turned the program's notifications off.
  static std::unique_ptr<ToastChannel> Open(const std::wstring& app_id, Clicked clicked);

  ~ToastChannel();
  ToastChannel(const ToastChannel&) = delete;
  ToastChannel& operator=(const ToastChannel&) = delete;

  // Shows the toast made from `xml`. Fails with the platform's error, also when the toast
  // reports its failure before the platform returned.
  HRESULT Show(const std::string& identity, const std::wstring& xml);

  // Removes the program's toasts from the notification centre (their clicks would reach nobody)
  // and stops reporting clicks.
  void Close();

  // What the toasts' event handlers share with the channel; they may outlive it.
  using Clicks = RevocableCallback<std::string>;

 private:
  ToastChannel(const WinRt& runtime, std::wstring app_id, ComRef<IInspectable> manager,
               ComRef<toast_api::IToastNotifier> notifier,
               ComRef<toast_api::IToastNotificationFactory> factory,
               std::shared_ptr<Clicks> clicks);

  const WinRt& runtime_;
  std::wstring app_id_;
  ComRef<IInspectable> manager_;
  ComRef<toast_api::IToastNotifier> notifier_;
  ComRef<toast_api::IToastNotificationFactory> factory_;
  std::shared_ptr<Clicks> clicks_;
  // Kept so that their Activated events keep coming while the program runs.
  std::vector<ComRef<toast_api::IToastNotification>> shown_;
  // Whether opening initialised the runtime on this thread, to be undone on closing.
  bool initialized_ = false;
};

}  // namespace tallowin::components

#endif
