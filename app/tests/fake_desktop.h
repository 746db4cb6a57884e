/*
 * Lets tests run the main screen's state without a real desktop. The notification, tray and window
 * fakes write each request into a log they share by reference, which must outlive them, and keep
 * the resulting state in public fields. Flags set by a test make chosen calls throw after they
 * have been logged. Events flow the other way when a test plays the user: it calls the stored
 * click handler, chooses a menu entry, closes the window or answers a dialog.
 */
#pragma once

// Fakes of the desktop around the main screen: the native components, the open-file dialog and a
// file system in memory, all recording what was asked of them in one log, in order.

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/components/component_error.h"
#include "app/components/notification_component.h"
#include "app/components/tray_component.h"
#include "app/components/window_component.h"
#include "app/file_dialog.h"
#include "runtime/completion.h"
#include "runtime/virtual_loop.h"

namespace tallowin::app::testing {

using Log = std::vector<std::string>;

// Raises what a failing component would; "setIcon" gives the message "setIcon failed". Callers log
// first and check second, so a refused request still appears in the log.
inline void failIf(bool fail, const std::string& what) {
  if (fail) {
    throw ComponentError("failed", what + " failed");
  }
}

class FakeNotifications final : public NotificationComponent {
 public:
  explicit FakeNotifications(Log& log) : log_(log) {}

  runtime::Task<bool> setup(std::string name, std::string policy) override {
    log_.push_back("notification.setup " + name + " " + policy);
    failIf(failSetup, "setup");
    co_return setUp;
  }
  std::string newIdentity() override {
    // Appended rather than "n" + text: GCC 12 at -O2 misreads the latter's inlined insert as an
    // overlapping copy (-Wrestrict) in some test programs.
    std::string identity = "n";
    // Counted up before use, so the first identity is "n1" and none repeats within one fake.
    identity += std::to_string(++issued_);
    return identity;
  }
  runtime::Task<void> show(Notification notification) override {
    log_.push_back("notification.show " + notification.title);
    // Stored before the failure check, so `shown` also holds notifications that were refused.
    shown.push_back(notification);
    failIf(failShow, "show");
    co_return;
  }
  void setClickHandler(std::function<void(const std::string&)> handler) override {
    // The test calls the handler through `click`; calling it before one has been set throws
    // std::bad_function_call.
    click = std::move(handler);
  }

  bool setUp = true;
  bool failSetup = false;
  bool failShow = false;
  std::vector<Notification> shown;
  std::function<void(const std::string&)> click;

 private:
  Log& log_;
  int issued_ = 0;
};

class FakeTray final : public TrayComponent {
 public:
  explicit FakeTray(Log& log) : log_(log) {}

  void addListener(TrayListener* listener) override {
    log_.push_back("tray.addListener");
    listeners.push_back(listener);
  }
  void removeListener(TrayListener* listener) override {
    log_.push_back("tray.removeListener");
    std::erase(listeners, listener);
  }
  runtime::Task<void> setIcon(std::string path) override {
    log_.push_back("tray.setIcon " + path);
    failIf(failIcon, "setIcon");
    co_return;
  }
  runtime::Task<void> setContextMenu(std::vector<MenuEntry> entries) override {
    log_.push_back("tray.setContextMenu");
    failIf(failMenu, "setContextMenu");
    // Reached only on success, so a failed call leaves the earlier menu in place.
    menu = std::move(entries);
    co_return;
  }
  // The user chooses the entry with `key` from the menu set last.
  void choose(const std::string& key) {
    for (const MenuEntry& entry : menu) {
      if (entry.key == key) {
        // Goes over a copy, so a listener may remove itself while handling the click. An entry
        // without a key, such as a separator, never matches.
        for (TrayListener* listener : std::vector<TrayListener*>(listeners)) {
          listener->onTrayMenuItemClick(entry);
        }
      }
    }
  }

  bool failIcon = false;
  bool failMenu = false;
  std::vector<MenuEntry> menu;
  std::vector<TrayListener*> listeners;

 private:
  Log& log_;
};

class FakeWindow final : public WindowComponent {
 public:
  explicit FakeWindow(Log& log) : log_(log) {}

  runtime::Task<void> initialize() override { return step("initialize", failInitialize); }
  void addListener(WindowListener* listener) override {
    log_.push_back("window.addListener");
    listeners.push_back(listener);
  }
  void removeListener(WindowListener* listener) override {
    log_.push_back("window.removeListener");
    std::erase(listeners, listener);
  }
  runtime::Task<bool> isMinimized() override {
    log_.push_back("window.isMinimized");
    co_return minimized;
  }
  runtime::Task<void> restore() override {
    // Changed at the call itself, because this is a plain function that returns the task made by
    // step().
    minimized = false;
    return step("restore");
  }
  runtime::Task<void> showWindow() override {
    // Set even when failShow makes the returned task fail.
    visible = true;
    return step("show", failShow);
  }
  runtime::Task<void> hide() override {
    visible = false;
    return step("hide");
  }
  runtime::Task<void> focus() override { return step("focus"); }
  runtime::Task<void> destroy() override { return step("destroy"); }

  void close() {
    for (WindowListener* listener : std::vector<WindowListener*>(listeners)) {
      listener->onWindowClose();
    }
  }

  bool minimized = false;
  bool visible = true;
  bool failInitialize = false;
  bool failShow = false;
  std::vector<WindowListener*> listeners;

 private:
  // Takes its text by value, so the coroutine owns it for as long as it lives.
  runtime::Task<void> step(std::string what, bool fail = false) {
    log_.push_back("window." + what);
    failIf(fail, what);
    co_return;
  }
  Log& log_;
};

// An open-file dialog whose answers the test gives, one per opening, whenever it likes.
class FakeFileDialog final : public FileDialog {
 public:
  explicit FakeFileDialog(runtime::Loop& loop) : loop_(loop) {}

  runtime::Task<std::optional<std::vector<std::string>>> chooseFile() override {
    runtime::Completion<std::optional<std::vector<std::string>>> answer(loop_);
    // The list gets a copy while this coroutine awaits the original; resolving the copy is what
    // lets the wait end.
    open.push_back(answer);
    co_return co_await answer;
  }
  // Answers the dialog opened first among those still open.
  void answer(std::optional<std::vector<std::string>> files) {
    // At least one dialog must be open, as front() on an empty vector is undefined. The completion
    // is copied out before its entry is erased, and erased before it is resolved, so code that
    // resumes finds only the dialogs still open.
    auto first = open.front();
    open.erase(open.begin());
    first.resolve(std::move(files));
  }

  std::vector<runtime::Completion<std::optional<std::vector<std::string>>>> open;

 private:
  runtime::Loop& loop_;
};

}  // namespace tallowin::app::testing
