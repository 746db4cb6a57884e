// Toasts of one application identity through the Windows Runtime: shown with their identity,
// their clicks and failures reported, and cleared from the notification centre at the start (what
// an earlier run left) and at the end.
#ifndef TALLOWIN_COMPONENTS_NOTIFICATION_TOAST_CHANNEL_H
#define TALLOWIN_COMPONENTS_NOTIFICATION_TOAST_CHANNEL_H

#include <windows.h>
// windows.h first: the runtime's headers build on it.
#include <activation.h>

#include <functional>
#include <memory>
#include <string>

#include "notification/revocable_callback.h"
#include "notification/toast_api.h"
#include "notification/winrt_runtime.h"

namespace tallowin::components {

class ToastChannel {
 public:
  // Called with a toast's identity when it is clicked; from any thread.
  using Clicked = RevocableCallback<std::string>::Function;

  // Called once the runtime classes were found, before the notifier is made: Windows settles the
  // notifier's identity when it is made, so what the identity needs (the Start-menu shortcut) must
  // be in place by then. False stops the opening.
  using Prepare = std::function<bool()>;

  // The toast platform for this application identity, or null where the runtime classes are not
  // there (older systems, Wine) or `prepare` failed. Toasts an earlier run left in the
  // notification centre are removed: their clicks would reach a run that never showed them.
  static std::unique_ptr<ToastChannel> Open(const std::wstring& app_id, Clicked clicked,
                                            const Prepare& prepare);

  ~ToastChannel();
  ToastChannel(const ToastChannel&) = delete;
  ToastChannel& operator=(const ToastChannel&) = delete;

  // Whether Windows shows the program's toasts: the notifier's NotificationSetting, Enabled when
  // it cannot be read. The user can change it at any time.
  int Setting() const;

  // Shows the toast made from `xml`. Fails with the platform's error, also when the toast
  // reports its failure before the platform returned. The toast's object is held until it was
  // clicked, dismissed or failed, and at most for the newest kToastsKept toasts.
  HRESULT Show(const std::string& identity, const std::wstring& xml);

  // Removes the program's toasts from the notification centre (their clicks would reach nobody)
  // and stops reporting clicks.
  void Close();

  // What the toasts' event handlers share with the channel; they may outlive it.
  using Clicks = RevocableCallback<std::string>;
  // The newest toasts shown; the handlers reach it weakly, to let go of their toast.
  class HeldToasts;

 private:
  ToastChannel(const WinRt& runtime, std::wstring app_id, ComRef<IInspectable> manager,
               ComRef<toast_api::IToastNotifier> notifier,
               ComRef<toast_api::IToastNotificationFactory> factory,
               std::shared_ptr<Clicks> clicks);
  void ClearHistory();

  const WinRt& runtime_;
  std::wstring app_id_;
  ComRef<IInspectable> manager_;
  ComRef<toast_api::IToastNotifier> notifier_;
  ComRef<toast_api::IToastNotificationFactory> factory_;
  ComRef<IActivationFactory> documents_;
  std::shared_ptr<Clicks> clicks_;
  // The newest toasts, each object held until clicked, dismissed or failed: while held, its
  // events keep coming.
  std::shared_ptr<HeldToasts> held_;
  // Whether opening initialised the runtime on this thread, to be undone on closing.
  bool initialized_ = false;
};

}  // namespace tallowin::components

#endif
