// The main screen's state with its desktop: notifications, start-up, the tray menu, the window's
// close, and adding files.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <set>

#include "desktop_fixture.h"

using namespace std::chrono_literals;
using namespace tallowin::app;
using namespace tallowin::app::testing;
using tallowin::runtime::Task;

namespace {

// Only the path and the time are set; the other fields keep their defaults. The pointer is shared,
// so a test can alter the record after handing it over, as the click test does with a->path.
std::shared_ptr<Target> record(std::string path, std::optional<DateTime> modified) {
  auto target = std::make_shared<Target>();
  target->path = std::move(path);
  target->modified = modified;
  return target;
}

// A local wall-clock time.
DateTime local(int year, int month, int day, int h, int m, int s, int ms) {
  // The fields are counted as on a UTC calendar, with no time zone applied, so the result does not
  // depend on the machine.
  const auto days = std::chrono::sys_days{std::chrono::year{year} / month / day};
  const auto at = days + std::chrono::hours{h} + std::chrono::minutes{m} + std::chrono::seconds{s} +
                  std::chrono::milliseconds{ms};
  // DateTime takes microseconds since 1970: local(2024, 5, 1, 9, 30, 15, 123) is 19844 days plus
  // 34215.123 s, which gives 1714555815123000.
  return DateTime(
      std::chrono::duration_cast<std::chrono::microseconds>(at.time_since_epoch()).count(), false);
}

// GoogleTest builds a new object for each test, so the fakes, the log and the state start fresh.
// Inheriting from DesktopFixture lets the tests use its members by their bare names.
class Desktop : public ::testing::Test, public DesktopFixture {};

}  // namespace

TEST(NotificationTexts, ChangeAndTestNotifications) {
  struct Case {
    std::string path;
    DateTime modified;
    std::string body;
  };
  // The body's first line is what follows the path's last backslash, so a path ending in one
  // leaves it empty. Milliseconds are cut, not rounded: 23:59:59.999 stays 23:59:59 instead of
  // turning into the next year. A file that was not found shows the start of 1970.
  const Case cases[] = {
      {"C:\\Share\\report.xlsx", local(2024, 5, 1, 9, 30, 15, 123),
       "report.xlsx\n更新日時: 2024/05/01 09:30:15\n新しい連絡事項を確認してください。"},
      {"\\\\fs01\\gone.docx", DateTime::notFound(),
       "gone.docx\n更新日時: 1970/01/01 00:00:00\n新しい連絡事項を確認してください。"},
      {"C:\\Share\\folder\\", local(2024, 12, 31, 23, 59, 59, 999),
       "\n更新日時: 2024/12/31 23:59:59\n新しい連絡事項を確認してください。"},
  };
  for (const Case& c : cases) {
    const Notification n = changeNotification(*record(c.path, c.modified));
    EXPECT_EQ(n.title, "共有ファイルが更新されました") << c.path;
    EXPECT_EQ(n.body, c.body) << c.path;
  }
  EXPECT_EQ(testNotification().title, "通知テスト");
  EXPECT_EQ(testNotification().body, "通知は正常に動作しています。");
}

TEST_F(Desktop, EachClickOpensItsOwnNotificationsFileForTheWholeRun) {
  auto a = record("C:\\Share\\a & b.xlsx", DateTime::notFound());
  auto b = record("C:\\Share\\\"quoted\".docx", DateTime::notFound());
  finish(notifications.showChange(a, false));
  finish(notifications.showChange(b, false));
  finish(notifications.showTest(false));
  ASSERT_EQ(notificationComponent.shown.size(), 3u);
  const std::string first = notificationComponent.shown[0].identity;
  const std::string second = notificationComponent.shown[1].identity;
  const std::string test = notificationComponent.shown[2].identity;
  EXPECT_EQ(std::set<std::string>({first, second, test}).size(), 3u);

  notificationComponent.click(second);
  notificationComponent.click(first);
  notificationComponent.click(test);       // the test notification has no action
  notificationComponent.click("unknown");  // nor has an identity never shown
  // The path is read at the click: an older notification opens its record's file again.
  a->path = "C:\\Share\\renamed.xlsx";
  // Clicked for the second time: a click must not use up its action.
  notificationComponent.click(first);
  EXPECT_EQ(opened, (std::vector<std::string>{b->path, "C:\\Share\\a & b.xlsx",
                                              "C:\\Share\\renamed.xlsx"}));
}

TEST_F(Desktop, OnlyTheNewestNotificationsKeepTheirClickActions) {
  // A file that changes every pass makes thousands of notifications a day; the notification
  // centre keeps the newest 20 of them, and so do the click actions.
  std::vector<std::string> paths;
  for (int i = 0; i < 10000; ++i) {
    paths.push_back("C:\\Share\\f" + std::to_string(i) + ".txt");
    finish(notifications.showChange(record(paths.back(), DateTime::notFound()), false));
    // A test notification in between takes no click action's place.
    if (i % 1000 == 0) {
      // Happens ten times, last after i = 9000, so the final 999 notifications are all changes and
      // the positions counted below map straight to file numbers.
      finish(notifications.showTest(false));
    }
  }
  const auto& shown = notificationComponent.shown;
  // Counts back from the newest: 0 is f9999, 19 is f9980, 20 is f9979.
  const auto identityOf = [&](int fromTheEnd) {
    return shown[shown.size() - 1 - fromTheEnd].identity;
  };

  notificationComponent.click(identityOf(0));
  notificationComponent.click(identityOf(19));
  notificationComponent.click(identityOf(20));
  notificationComponent.click(shown.front().identity);
  // Position 19 is the twentieth newest and still opens its file. Position 20 and the very first,
  // f0, have lost their actions, so clicking them opens nothing.
  EXPECT_EQ(opened, (std::vector<std::string>{paths[9999], paths[9980]}));
}

TEST_F(Desktop, TheSoundSwitchDecidesWhetherNotificationsAreSilent) {
  for (const bool sound : {true, false}) {
    state->sound = sound;
    finish(state->_notify(record("C:\\x.txt", DateTime::notFound())));
    finish(state->_notifyTest());
    ASSERT_GE(notificationComponent.shown.size(), 2u);
    // The list grows over both rounds, so entries are read from its end: next to last is the
    // change, last is the test notification.
    EXPECT_EQ(notificationComponent.shown.rbegin()[1].silent, !sound);
    EXPECT_EQ(notificationComponent.shown.back().silent, !sound);
  }
}

TEST_F(Desktop, CreationListensThenStartsUpWithTheTrayAndMonitoring) {
  fs.files[MemoryFileSystem::kSettings] =
      R"({"interval":30,"sound":false,"targets":[{"path":"C:\\a.txt"}]})";
  state->create();
  loop.runUntilIdle();
  // Compared whole, so order and count both matter: the listeners come before the tray is filled,
  // and the single query shows that the first pass ran once, without waiting out the 30 s
  // interval.
  const Log expected{"tray.addListener", "window.addListener",
                     "tray.setIcon windows/runner/resources/app_icon.ico", "tray.setContextMenu",
                     "query C:\\a.txt"};
  EXPECT_EQ(log, expected);
  EXPECT_TRUE(state->running);
  EXPECT_EQ(state->interval, 30);
  EXPECT_FALSE(state->sound);
  EXPECT_GE(redraws, 1);

  struct Expected {
    std::optional<std::string> key, label;
    MenuEntryKind kind;
    bool disabled;
  };
  const Expected menu[] = {{"show", "設定画面を開く", MenuEntryKind::Normal, false},
                           {"start", "監視開始", MenuEntryKind::Normal, false},
                           {"stop", "監視停止", MenuEntryKind::Normal, false},
                           {"test", "通知テスト", MenuEntryKind::Normal, false},
                           {std::nullopt, std::nullopt, MenuEntryKind::Separator, true},
                           {"exit", "終了", MenuEntryKind::Normal, false}};
  ASSERT_EQ(tray.menu.size(), 6u);
  std::set<int> ids;
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(tray.menu[i].key, menu[i].key) << i;
    EXPECT_EQ(tray.menu[i].label, menu[i].label) << i;
    EXPECT_EQ(tray.menu[i].kind, menu[i].kind) << i;
    EXPECT_EQ(tray.menu[i].disabled, menu[i].disabled) << i;
    ids.insert(tray.menu[i].id);
  }
  EXPECT_EQ(ids.size(), 6u);

  // Disposal stops the timer and the listening; nothing is saved.
  const std::string saved = settingsFile();
  state->dispose();
  EXPECT_TRUE(logHas("tray.removeListener"));
  EXPECT_TRUE(logHas("window.removeListener"));
  EXPECT_TRUE(tray.listeners.empty());
  EXPECT_TRUE(window.listeners.empty());
  const std::size_t before = log.size();
  // Four intervals of 30 s; a timer still running would have logged further queries.
  loop.advance(120s);
  EXPECT_EQ(log.size(), before);  // no pass after disposal
  EXPECT_EQ(settingsFile(), saved);
}

TEST_F(Desktop, AFailingTrayIconNeitherKeepsTheMenuNorMonitoringFromStarting) {
  for (const bool iconFails : {true, false}) {
    SCOPED_TRACE(iconFails ? "icon fails" : "menu fails");
    DesktopFixture f;
    f.tray.failIcon = iconFails;
    f.tray.failMenu = !iconFails;
    f.fs.files[MemoryFileSystem::kSettings] = R"({"targets":[{"path":"C:\\a.txt"}]})";
    f.state->create();
    f.loop.runUntilIdle();
    // The fake logs a call before it throws, so in the menu round this shows only that setting the
    // menu was attempted.
    EXPECT_TRUE(f.logHas("tray.setContextMenu"));  // the menu comes also without the icon
    EXPECT_TRUE(f.state->running);
    EXPECT_TRUE(f.logHas("query C:\\a.txt"));
    // The settings are JSON text, where a backslash is written twice, and the C++ literal doubles
    // each of those again.
    EXPECT_NE(f.settingsFile().find("C:\\\\a.txt"), std::string::npos);
  }
}

TEST_F(Desktop, MenuChoicesActByKey) {
  state->create();
  loop.runUntilIdle();
  struct Case {
    std::string key;
    bool minimized;
    Log expected;
  };
  // The window is asked each time whether it is minimised, and restored only if so. The fake's
  // destroy() just logs, so "exit" leaves everything alive for the cases and checks that follow.
  const Case cases[] = {
      {"show", false, {"window.isMinimized", "window.show", "window.focus"}},
      {"show", true, {"window.isMinimized", "window.restore", "window.show", "window.focus"}},
      {"test", false, {"notification.show 通知テスト"}},
      {"exit", false, {"window.destroy"}},
      {"nothing", false, {}},
  };
  for (const Case& c : cases) {
    log.clear();
    // Set anew for each case, because the fake's restore() clears it.
    window.minimized = c.minimized;
    if (c.key == "nothing") {
      // These go to the state directly: tray.choose() looks entries up in the menu and would find
      // none to pass on. The separator has no key at all, the other entry an unfamiliar one.
      state->onTrayMenuItemClick(MenuEntry::separator());
      state->onTrayMenuItemClick(MenuEntry::normal("unknown", "?"));
    } else {
      tray.choose(c.key);
    }
    loop.runUntilIdle();
    EXPECT_EQ(log, c.expected) << c.key << (c.minimized ? " minimised" : "");
  }

  tray.choose("stop");
  // Checked without running the loop: the click itself must switch monitoring. The repeated stop
  // must leave it off, not toggle it.
  EXPECT_FALSE(state->running);
  tray.choose("stop");
  EXPECT_FALSE(state->running);
  tray.choose("start");
  EXPECT_TRUE(state->running);

  // "終了" saves nothing.
  const std::string saved = settingsFile();
  tray.choose("exit");
  loop.runUntilIdle();
  EXPECT_EQ(settingsFile(), saved);
}

TEST_F(Desktop, ClosingTheWindowOnlyHidesItAndMonitoringGoesOn) {
  fs.files[MemoryFileSystem::kSettings] = R"({"targets":[{"path":"C:\\a.txt"}]})";
  state->create();
  loop.runUntilIdle();
  // The fake only tells its listeners and stays visible by itself, so the window is hidden only if
  // the state answers with hide().
  window.close();
  loop.runUntilIdle();
  EXPECT_FALSE(window.visible);
  EXPECT_TRUE(logHas("window.hide"));
  // Drops the start-up query, which would otherwise satisfy the check below without any later
  // pass.
  log.clear();
  // The settings name no interval, so this relies on the default being no longer than 10 s.
  loop.advance(10s);
  EXPECT_TRUE(logHas("query C:\\a.txt"));
  tray.choose("show");
  loop.runUntilIdle();
  EXPECT_TRUE(window.visible);
}

TEST_F(Desktop, AddingAFileAppendsSavesRedrawsAndChecksIt) {
  state->create();
  loop.runUntilIdle();

  // Cancelled (or failed) dialogs change nothing.
  for (const auto& answer : {std::optional<std::vector<std::string>>{},
                             std::optional<std::vector<std::string>>{std::vector<std::string>{}}}) {
    const std::string saved = settingsFile();
    const int redrawsBefore = redraws;
    auto adding = state->_add();
    // The loop need not run first: _add() must have opened the dialog by the time it returns, as
    // answer() takes the front of the list of open ones.
    fileDialog.answer(answer);
    loop.runUntilIdle();
    EXPECT_TRUE(state->targets.empty());
    EXPECT_EQ(settingsFile(), saved);
    EXPECT_EQ(redraws, redrawsBefore);
  }

  // Two dialogs open at once; each adds its file when confirmed, in the order of confirming.
  auto first = state->_add();
  auto second = state->_add();
  log.clear();
  fileDialog.answer(std::vector<std::string>{"C:\\Share\\one.xlsx"});
  fileDialog.answer(std::vector<std::string>{"C:\\Share\\one.xlsx"});
  loop.runUntilIdle();
  ASSERT_EQ(state->targets.size(), 2u);
  EXPECT_EQ(state->targets[0]->path, "C:\\Share\\one.xlsx");
  EXPECT_EQ(state->targets[1]->path, "C:\\Share\\one.xlsx");  // duplicates are watched apart
  EXPECT_TRUE(logHas("query C:\\Share\\one.xlsx"));
  EXPECT_NE(settingsFile().find("one.xlsx"), std::string::npos);

  // With monitoring off the new entry waits, unexamined, and a failed save leaves it in memory
  // without a redraw.
  state->_stop();
  fs.failWrites = true;
  const int redrawsBefore = redraws;
  auto third = state->_add();
  fileDialog.answer(std::vector<std::string>{"C:\\Share\\three.docx"});
  loop.runUntilIdle();
  // The append happens before the save and the redraw after it, so a failing write stops the work
  // between the two.
  ASSERT_EQ(state->targets.size(), 3u);
  EXPECT_EQ(state->targets[2]->status, kStatusWaiting);
  EXPECT_FALSE(state->targets[2]->modified);
  EXPECT_FALSE(state->targets[2]->lastChecked);
  EXPECT_EQ(redraws, redrawsBefore);
}

TEST_F(Desktop, ChangesInOnePassAreNotifiedInListOrderAndAFailedOneBecomesAnError) {
  const DateTime before = local(2026, 12, 15, 8, 0, 0, 0);
  const DateTime after = local(2026, 12, 15, 8, 59, 30, 250);
  fs.files[MemoryFileSystem::kSettings] =
      R"({"targets":[{"path":"C:\\a.xlsx","modified":")" + before.toIso8601() +
      R"(","size":1},{"path":"C:\\b.docx","modified":")" + before.toIso8601() + R"(","size":1}]})";
  // Time and size both differ from the saved ones (08:00 and size 1), so the very first pass finds
  // a change in each file.
  disk.insert_or_assign("C:\\a.xlsx", FileStatus{after, 2});
  disk.insert_or_assign("C:\\b.docx", FileStatus{after, 3});
  state->create();
  loop.advance(2s);
  ASSERT_EQ(notificationComponent.shown.size(), 2u);
  EXPECT_EQ(notificationComponent.shown[0].body,
            "a.xlsx\n更新日時: 2026/12/15 08:59:30\n新しい連絡事項を確認してください。");
  EXPECT_EQ(notificationComponent.shown[1].body.substr(0, 7), "b.docx\n");
  notificationComponent.click(notificationComponent.shown[1].identity);
  notificationComponent.click(notificationComponent.shown[0].identity);
  EXPECT_EQ(opened, (std::vector<std::string>{"C:\\b.docx", "C:\\a.xlsx"}));
  EXPECT_EQ(state->targets[0]->status, kStatusWatching);

  // A notification the desktop refuses: the change is kept, the record shows the error.
  notificationComponent.failShow = true;
  disk.insert_or_assign("C:\\a.xlsx", FileStatus{local(2026, 12, 15, 9, 5, 0, 0), 4});
  loop.advance(12s);
  EXPECT_EQ(state->targets[0]->status, kStatusError);
  EXPECT_EQ(state->targets[0]->size, 4);
  EXPECT_EQ(state->targets[1]->status, kStatusWatching);
}

TEST_F(Desktop, AFileAddedDuringAPassIsCheckedByTheNextPass) {
  fs.files[MemoryFileSystem::kSettings] = R"({"targets":[{"path":"C:\\a.txt"}]})";
  queryTime = 3s;  // a slow share: the first pass is still waiting for it
  state->create();
  loop.runUntilIdle();
  // Running until idle does not advance the virtual clock, so the 3 s query is still pending and
  // holds the pass open.
  ASSERT_TRUE(state->busy);
  auto adding = state->_add();
  fileDialog.answer(std::vector<std::string>{"C:\\new.txt"});
  loop.runUntilIdle();
  EXPECT_NE(settingsFile().find("C:\\\\new.txt"), std::string::npos);
  loop.advance(3s);  // the suspended pass sees the longer list and ends early
  EXPECT_FALSE(state->busy);
  EXPECT_FALSE(logHas("query C:\\new.txt"));
  EXPECT_EQ(state->targets[1]->status, kStatusWaiting);
  // The clock goes from 3 s to 13 s: room for a tick as late as 10 s plus 3 s for the first file,
  // which is queried before the new one.
  loop.advance(10s);  // the next tick, past the slow first file
  EXPECT_TRUE(logHas("query C:\\new.txt"));
}
