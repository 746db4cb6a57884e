/*
 * Builds the notification texts, shows them through the component and turns a click back into
 * opening a file. showChange stores each identity with its record; when the component reports a
 * clicked identity, that list leads to the path. Test notifications take the same way out but
 * leave no entry.
 */
#include "app/watch/notifications.h"

#include <algorithm>
#include <utility>

namespace tallowin::app {

namespace {
constexpr const char* kShortcutPolicy = "requireCreate";
constexpr const char* kTimePattern = "yyyy/MM/dd HH:mm:ss";
}  // namespace

Notification changeNotification(const Target& target) {
  Notification notification;
  notification.title = "共有ファイルが更新されました";
  // A record without a modified time keeps the 更新日時 line, with nothing after the label.
  const std::string time = target.modified ? target.modified->format(kTimePattern) : std::string();
  notification.body =
      target.name() + "\n更新日時: " + time + "\n新しい連絡事項を確認してください。";
  return notification;
}

Notification testNotification() {
  Notification notification;
  notification.title = "通知テスト";
  notification.body = "通知は正常に動作しています。";
  return notification;
}

Notifications::Notifications(NotificationComponent& component, OpenFile openFile)
    : component_(component), openFile_(std::move(openFile)) {
  // The handler captures `this`, so the destructor has to take it off, and the component must
  // outlive this object.
  component_.setClickHandler([this](const std::string& identity) { clicked(identity); });
}

Notifications::~Notifications() {
  component_.setClickHandler({});
}

runtime::Task<void> Notifications::setup() {
  co_await component_.setup(kApplicationName, kShortcutPolicy);
}

runtime::Task<void> Notifications::showChange(std::shared_ptr<Target> target, bool silent) {
  Notification notification = changeNotification(*target);
  notification.identity = component_.newIdentity();
  notification.silent = silent;
  // Bound before the show: a click may come as soon as the desktop has the notification.
  clickActions_.emplace_back(notification.identity, std::move(target));
  // Each call adds one entry, so dropping one is enough: the 21st pushes out the oldest and 20
  // remain.
  if (clickActions_.size() > kKeptClickActions) {
    clickActions_.pop_front();
  }
  co_await component_.show(std::move(notification));
}

runtime::Task<void> Notifications::showTest(bool silent) {
  Notification notification = testNotification();
  notification.identity = component_.newIdentity();
  notification.silent = silent;
  co_await component_.show(std::move(notification));
}

void Notifications::clicked(const std::string& identity) {
  const auto action = std::find_if(clickActions_.begin(), clickActions_.end(),
                                   [&](const auto& action) { return action.first == identity; });
  // A dropped identity or one from a test matches nothing, and the click is ignored. The stored
  // shared pointer keeps the record alive until its entry goes.
  if (action != clickActions_.end() && openFile_) {
    openFile_(action->second->path);
  }
}

}  // namespace tallowin::app
