/*
 * Exercises ChannelTrayComponent in both directions over a FakeChannel: requests for the icon and
 * the menu go out and wait for an answer, while clicks and mouse events come in and are passed to
 * listeners. The two meet in the menu, since an incoming click carries just an id that is looked
 * up in the last accepted menu. The listeners of a test write to one shared log, so comparing it
 * checks who was told, with what and in which order.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "app/components/channel_tray_component.h"
#include "app/components/component_error.h"
#include "fake_channel.h"
#include "runtime/tests/test_support.h"
#include "runtime/virtual_loop.h"

using namespace tallowin::app;
using tallowin::runtime::Task;
using tallowin::runtime::VirtualLoop;

namespace {

// Writes down what it is told, tagged with its name; may run an action on a menu click.
class RecordingListener : public TrayListener {
 public:
  // The log is held by reference and must outlive the listener; sharing it keeps the calls to
  // several listeners in their true order.
  RecordingListener(std::string name, std::vector<std::string>& log)
      : name_(std::move(name)), log_(log) {}

  void onTrayMenuItemClick(const MenuEntry& entry) override {
    // An entry with key "start" and id 2 told to listener "a" gives "a click start 2"; "-" stands
    // for a missing key. The line is written before onClick runs, so it precedes whatever the
    // action causes.
    log_.push_back(name_ + " click " + entry.key.value_or("-") + " " + std::to_string(entry.id));
    if (onClick) {
      onClick();
    }
  }
  void onTrayIconMouseDown(MouseButton button) override {
    log_.push_back(name_ + " down " + (button == MouseButton::Left ? "left" : "right"));
  }
  void onTrayIconMouseUp(MouseButton button) override {
    log_.push_back(name_ + " up " + (button == MouseButton::Left ? "left" : "right"));
  }

  // Left empty unless a test sets it to change the listener list while an event is being
  // delivered.
  std::function<void()> onClick;

 private:
  std::string name_;
  std::vector<std::string>& log_;
};

// Sets the id by hand, which lets a test use known and even duplicate ids instead of those the
// MenuEntry factories draw.
MenuEntry entryWithId(int id, std::string key) {
  MenuEntry entry;
  entry.key = std::move(key);
  // Copied from entry.key because the parameter has already been moved from.
  entry.label = entry.key;
  entry.id = id;
  return entry;
}

struct ChannelTray : ::testing::Test {
  // Sets the menu and lets the component accept it.
  void acceptMenu(std::vector<MenuEntry> entries) {
    Task<void> set = tray.setContextMenu(std::move(entries));
    channel.answerLast();
    resultOf(set);
  }
  void click(int id) { channel.send("tray", "menuItemClick", {{"id", id}}); }

  // The order of these members matters: the channel keeps a reference to the loop and the tray is
  // built on the channel, so each must be constructed after, and destroyed before, the one it
  // uses.
  VirtualLoop loop;
  FakeChannel channel{loop};
  ChannelTrayComponent tray{channel};
  std::vector<std::string> log;
};

}  // namespace

TEST_F(ChannelTray, SetIconSendsThePathWithTheFixedPlacement) {
  Task<void> set = tray.setIcon("assets/tray_icon.ico");
  EXPECT_EQ(channel.lastRequest().component, "tray");
  EXPECT_EQ(channel.lastRequest().method, "setIcon");
  // The caller gives just the path; the other three values are added by the component. Comparing
  // text also pins the key order.
  EXPECT_EQ(encodeCompact(channel.lastRequest().argument),
            R"({"path":"assets/tray_icon.ico","isTemplate":false,"position":"left","size":18})");
  EXPECT_FALSE(set.done());
  channel.answerLast();
  EXPECT_NO_THROW(resultOf(set));
}

TEST_F(ChannelTray, TheMenuTravelsAsAListOfEntriesWithOnlyThePresentTexts) {
  std::vector<MenuEntry> menu = {MenuEntry::normal("show", "Show Tallowin"),
                                 MenuEntry::normal("start", "Start watching"),
                                 MenuEntry::normal("stop"),
                                 MenuEntry::normal("test", "Test notification"),
                                 MenuEntry::separator(),
                                 MenuEntry::normal("exit", "Exit")};
  menu[2].disabled = true;
  // Ids are drawn from a source shared by the whole process, so the first is read rather than
  // assumed. The braced list is evaluated left to right, which makes the six ids run from first to
  // first + 5.
  const int first = menu[0].id;
  Task<void> set = tray.setContextMenu(menu);

  EXPECT_EQ(channel.lastRequest().component, "tray");
  EXPECT_EQ(channel.lastRequest().method, "setContextMenu");
  // A missing text is left out, not sent as null: "stop" has no label, and the separator has
  // neither label nor key.
  const Json expected = {
      {"entries",
       {{{"id", first},
         {"type", "normal"},
         {"label", "Show Tallowin"},
         {"key", "show"},
         {"disabled", false}},
        {{"id", first + 1},
         {"type", "normal"},
         {"label", "Start watching"},
         {"key", "start"},
         {"disabled", false}},
        {{"id", first + 2}, {"type", "normal"}, {"key", "stop"}, {"disabled", true}},
        {{"id", first + 3},
         {"type", "normal"},
         {"label", "Test notification"},
         {"key", "test"},
         {"disabled", false}},
        {{"id", first + 4}, {"type", "separator"}, {"disabled", true}},
        {{"id", first + 5},
         {"type", "normal"},
         {"label", "Exit"},
         {"key", "exit"},
         {"disabled", false}}}}};
  // Compared as text: the key order is part of what the component receives.
  EXPECT_EQ(encodeCompact(channel.lastRequest().argument), encodeCompact(expected));
  channel.answerLast();
  EXPECT_NO_THROW(resultOf(set));
}

TEST_F(ChannelTray, AClickFindsTheFirstEntryWithItsIdInTheMenuAcceptedLast) {
  RecordingListener listener("a", log);
  tray.addListener(&listener);

  click(1);  // no menu yet
  // Two entries share id 2, so a click on 2 must report "start" and not "twin".
  acceptMenu({entryWithId(1, "show"), entryWithId(2, "start"), entryWithId(2, "twin")});
  click(2);
  click(99);
  click(1);
  // A string and a fraction are not taken for id 1, although both could be converted to it.
  channel.send("tray", "menuItemClick", {{"id", "1"}});
  channel.send("tray", "menuItemClick", {{"id", 1.5}});
  channel.send("tray", "menuItemClick", Json::object());

  // A refused menu leaves the accepted one in place; a pending one does not count yet.
  Task<void> refused = tray.setContextMenu({entryWithId(1, "refused")});
  channel.refuseLast("bad_menu");
  EXPECT_THROW(resultOf(refused), ComponentError);
  Task<void> pending = tray.setContextMenu({entryWithId(1, "later")});
  // Still finds "show", as the new menu is unanswered; after the answer the same id finds "later",
  // and id 2 finds nothing.
  click(1);
  channel.answerLast();
  resultOf(pending);
  click(1);
  click(2);

  EXPECT_EQ(log, (std::vector<std::string>{"a click start 2", "a click show 1", "a click show 1",
                                           "a click later 1"}));
}

TEST_F(ChannelTray, OfMenusAnsweredOutOfOrderTheOneSentLastStays) {
  RecordingListener listener("a", log);
  tray.addListener(&listener);
  Task<void> older = tray.setContextMenu({entryWithId(1, "older")});
  Task<void> newer = tray.setContextMenu({entryWithId(1, "newer")});
  // Index 1 is the newer request. Its answer comes first, and the late answer to the older one
  // must not put the older menu back.
  channel.answer(1, nullptr);
  channel.answer(0, nullptr);
  resultOf(older);
  resultOf(newer);
  click(1);
  EXPECT_EQ(log, (std::vector<std::string>{"a click newer 1"}));
}

TEST_F(ChannelTray, ListenersRegisteredWhenAnEventComesAreEachToldOnce) {
  RecordingListener a("a", log), b("b", log), c("c", log);
  tray.addListener(&a);
  tray.addListener(&b);
  // Adding a again has no effect, and neither does the second removal of c below.
  tray.addListener(&a);
  tray.addListener(&c);
  tray.removeListener(&c);
  tray.removeListener(&c);
  acceptMenu({entryWithId(5, "show")});
  // a leaves during the click and brings c in, which waits for the next event.
  a.onClick = [&] {
    tray.removeListener(&a);
    tray.addListener(&c);
  };

  // The first click tells a and b, during which the list becomes b, c; the second tells those two.
  click(5);
  click(5);

  EXPECT_EQ(log, (std::vector<std::string>{"a click show 5", "b click show 5", "b click show 5",
                                           "c click show 5"}));
}

TEST_F(ChannelTray, AListenerRemovedByAnEarlierOneIsNotToldAnymore) {
  RecordingListener a("a", log), b("b", log);
  tray.addListener(&a);
  tray.addListener(&b);
  acceptMenu({entryWithId(5, "show")});
  // b is still registered when the event arrives, so going through a copy of the list made at the
  // start would wrongly tell it.
  a.onClick = [&] { tray.removeListener(&b); };
  click(5);
  EXPECT_EQ(log, (std::vector<std::string>{"a click show 5"}));
}

TEST_F(ChannelTray, MouseEventsReachEveryListenerWithTheirButton) {
  RecordingListener a("a", log), b("b", log);
  tray.addListener(&a);
  tray.addListener(&b);

  channel.send("tray", "mouseDown", {{"button", "left"}});
  channel.send("tray", "mouseUp", {{"button", "right"}});
  // An unknown or missing button is dropped rather than taken for left or right, and so is the
  // unknown event "mouseMove".
  channel.send("tray", "mouseUp", {{"button", "middle"}});
  channel.send("tray", "mouseDown", Json::object());
  channel.send("tray", "mouseMove", {{"button", "left"}});

  EXPECT_EQ(log,
            (std::vector<std::string>{"a down left", "b down left", "a up right", "b up right"}));
}
