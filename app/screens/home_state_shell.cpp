// The main screen state's life: creation, start-up (_init) and disposal, and the tray menu.
#include <cstdio>
#include <exception>

#include "app/watch/home_state.h"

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

runtime::Task<void> HomeState::_init() {
  const std::shared_ptr<HomeState> keepAlive = weak_from_this().lock();
  co_await load();
  // A tray that refuses the icon or the menu leaves the program without them, but monitoring
  // starts all the same: the main window still works.
  std::exception_ptr trayFailure;
  try {
    co_await desktop().tray.setIcon(kTrayIconPath);
    co_await desktop().tray.setContextMenu(trayMenu());
  } catch (...) {
    trayFailure = std::current_exception();
  }
  if (trayFailure) {
    try {
      std::rethrow_exception(trayFailure);
    } catch (const std::exception& error) {
      std::fprintf(stderr, "The tray icon could not be set up: %s\n", error.what());
    } catch (...) {
      std::fprintf(stderr, "The tray icon could not be set up.\n");
    }
  }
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
