// The main screen state's life: creation, start-up (_init) and disposal, and the tray menu.
#include <cstdio>
#include <exception>
#include <string>

#include "app/watch/home_state.h"
#include "runtime/errors.h"

namespace tallowin::app {

std::vector<MenuEntry> trayMenu() {
  return {MenuEntry::normal("show", "設定画面を開く"),
          MenuEntry::normal("start", "監視開始"),
          MenuEntry::normal("stop", "監視停止"),
          MenuEntry::normal("test", "通知テスト"),
          MenuEntry::separator(),
          MenuEntry::normal("exit", "終了")};
}

HomeDesktop& HomeState::desktop() {
  if (!desktop_) {
    throw std::logic_error("the main screen's state has no desktop");
  }
  return *desktop_;
}

void HomeState::create() {
  desktop().tray.addListener(this);
  desktop().window.addListener(this);
  _init().detach();
}

void HomeState::dispose() {
  timer.cancel();
  if (desktop_) {
    desktop_->tray.removeListener(this);
    desktop_->window.removeListener(this);
  }
}

namespace {

// Runs one step of the tray's set-up; a failure is written to standard error and goes no further.
template <typename Step>
runtime::Task<void> setUpTray(const char* what, Step step) {
  std::string failure;
  try {
    co_await step();
    co_return;
  } catch (const runtime::LoopStopped&) {
    throw;
  } catch (const std::exception& error) {
    failure = error.what();
  } catch (...) {
    failure = "unknown failure";
  }
  std::fprintf(stderr, "The tray %s could not be set up: %s\n", what, failure.c_str());
}

}  // namespace

runtime::Task<void> HomeState::_init() {
  const std::shared_ptr<HomeState> keepAlive = weak_from_this().lock();
  co_await load();
  // The icon and the menu are set up independently: a missing icon file still leaves the menu
  // (the tray then shows the program's own icon). Monitoring starts whatever the tray answers.
  co_await setUpTray("icon", [this] { return desktop().tray.setIcon(kTrayIconPath); });
  co_await setUpTray("menu", [this] { return desktop().tray.setContextMenu(trayMenu()); });
  _start();
  redrawIfMounted();
}

runtime::Task<void> HomeState::_menu(MenuEntry entry) {
  const std::shared_ptr<HomeState> keepAlive = weak_from_this().lock();
  const std::string key = entry.key.value_or("");
  if (key == "show") {
    co_await desktop().window.show();
    co_await desktop().window.focus();
  } else if (key == "start") {
    _start();
  } else if (key == "stop") {
    _stop();
  } else if (key == "test") {
    co_await _notifyTest();
  } else if (key == "exit") {
    co_await desktop().window.destroy();
  }
}

void HomeState::onTrayMenuItemClick(const MenuEntry& entry) {
  _menu(entry).detach();
}

void HomeState::onWindowClose() {
  desktop().window.hide().detach();
}

runtime::Task<void> HomeState::_notify(std::shared_ptr<Target> target) {
  if (services_.notify) {
    co_await services_.notify(std::move(target));
    co_return;
  }
  // The sound switch governs the notification's sound: off shows it silently.
  co_await desktop().notifications.showChange(std::move(target), !sound);
}

runtime::Task<void> HomeState::_notifyTest() {
  co_await desktop().notifications.showTest(!sound);
}

}  // namespace tallowin::app
