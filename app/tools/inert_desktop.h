#pragma once

// Components that accept every request and do nothing: for drawing the screens without a
// desktop around them.

#include "app/components/notification_component.h"
#include "app/components/tray_component.h"
#include "app/components/window_component.h"
#include "app/file_dialog.h"

namespace tallowin::app::tools {

class InertNotifications final : public NotificationComponent {
 public:
  // Reports success, so a caller that tests the result goes on as if notifications worked.
  runtime::Task<bool> setup(std::string, std::string) override { co_return true; }
  // The same text on every call, so it cannot tell two notifications apart.
  std::string newIdentity() override { return "n"; }
  runtime::Task<void> show(Notification) override { co_return; }
  void setClickHandler(std::function<void(const std::string&)>) override {}
};

class InertTray final : public TrayComponent {
 public:
  // The pointer is not kept, so this class sets no limit on the listener's lifetime.
  void addListener(TrayListener*) override {}
  void removeListener(TrayListener*) override {}
  runtime::Task<void> setIcon(std::string) override { co_return; }
  runtime::Task<void> setContextMenu(std::vector<MenuEntry>) override { co_return; }
};

class InertWindow final : public WindowComponent {
 public:
  runtime::Task<void> initialize() override { co_return; }
  void addListener(WindowListener*) override {}
  void removeListener(WindowListener*) override {}
  // Answers no, so a caller that asks first finds nothing to restore.
  runtime::Task<bool> isMinimized() override { co_return false; }
  runtime::Task<void> restore() override { co_return; }
  runtime::Task<void> showWindow() override { co_return; }
  runtime::Task<void> hide() override { co_return; }
  runtime::Task<void> focus() override { co_return; }
  runtime::Task<void> destroy() override { co_return; }
};

}  // namespace tallowin::app::tools
