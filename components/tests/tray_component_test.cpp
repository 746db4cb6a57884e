/*
 * Drives the tray component through a fake engine session and a window, and checks its replies,
 * the events it sends, the menus it opens and the icon the shell holds for that window. Requests
 * go in through engine_.Request; shell gestures go in as window messages that are sent, not
 * posted, so their effects are in place when the call returns. No popup appears: the fixture hands
 * the component a callback that copies the menu into shown_ and returns choice_ as the pick. A
 * test must therefore set choice_ and while_open_ before it sends the gesture that opens the menu.
 */
#include "tray/tray_component.h"

#include <gtest/gtest.h>
#include <windows.h>
// windows.h first: shellapi.h builds on it.
#include <shellapi.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "shared/display_dpi.h"
#include "shared/shell_icon.h"
#include "support/fake_engine_session.h"
#include "support/icon_file.h"
#include "tallowin/components.h"
#include "tray/icon_path.h"

namespace tallowin::components {
namespace {

using testing::Event;
using testing::FakeEngineSession;
using testing::Reply;
using testing::ShellHasIcon;
using testing::TemporaryFolder;
using testing::WriteIconFile;

// Holds a copy of what an HMENU reported, so it can be checked after the menu is gone. The
// defaulted comparison takes in all four fields, so one expected list checks ids, labels, order
// and state together.
struct MenuItem {
  UINT id;
  std::wstring text;
  bool separator;
  bool grayed;
  bool operator==(const MenuItem&) const = default;
};

// GoogleTest finds this overload by argument-dependent lookup when a comparison fails. The label
// is wide and the stream narrow, so only its length is written.
void PrintTo(const MenuItem& item, std::ostream* out) {
  *out << item.id << (item.separator ? " separator" : "") << (item.grayed ? " grayed" : "")
       << " text of " << item.text.size() << " units";
}

// Reads by position and not by id, so entries that share an id each appear, in menu order.
// GetMenuItemCount returns -1 for a bad handle; the loop then does not run and the list is empty.
std::vector<MenuItem> ItemsOf(HMENU menu) {
  std::vector<MenuItem> items;
  const int count = ::GetMenuItemCount(menu);
  for (int position = 0; position < count; ++position) {
    // Zeroed for each item, so a separator, which has no label, yields an empty string. A label of
    // more than 127 units would be cut.
    wchar_t text[128] = {};
    MENUITEMINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STATE | MIIM_STRING;
    info.dwTypeData = text;
    // The call overwrites cch with the length of the label, so info is built anew for each item; a
    // reused one would offer too small a buffer for the next label.
    info.cch = static_cast<UINT>(std::size(text));
    ::GetMenuItemInfoW(menu, static_cast<UINT>(position), TRUE, &info);
    const bool separator = (info.fType & MFT_SEPARATOR) != 0;
    // Separators count as grayed on some systems; they cannot be chosen either way.
    items.push_back({info.wID, text, separator, !separator && (info.fState & MFS_GRAYED) != 0});
  }
  return items;
}

// The key repeats the label, and disabled is always sent, because an entry without that flag is
// refused.
nlohmann::json Entry(int id, const char* label, bool disabled = false) {
  return {{"id", id}, {"type", "normal"}, {"label", label}, {"key", label}, {"disabled", disabled}};
}

nlohmann::json Separator(int id) {
  return {{"id", id}, {"type", "separator"}, {"disabled", true}};
}

nlohmann::json Menu(std::vector<nlohmann::json> entries) {
  return {{"entries", std::move(entries)}};
}

nlohmann::json IconRequest(const std::string& path) {
  return {{"path", path}, {"isTemplate", false}, {"position", "left"}, {"size", 18}};
}

// A v4 callback message of the icon, anchored at (x, y).
LRESULT SendIconEvent(HWND window, UINT event, int x = 100, int y = 200) {
  return ::SendMessageW(window, kShellIconMessage, MAKEWPARAM(x, y),
                        MAKELPARAM(event, kShellIconId));
}

// Each test gets its own session, window and component, with no menu or icon set yet.
class TrayComponentTest : public ::testing::Test {
 protected:
  // The callback runs inside the component's handling of the gesture. It copies the items first,
  // then runs while_open_, and reads choice_ last, so a hook can change the component's state
  // between the opening of the menu and the pick.
  TrayComponentTest() {
    InstallTrayComponent(tray_, [this](HMENU menu, HWND owner, POINT at) {
      shown_.push_back({ItemsOf(menu), owner, at});
      if (while_open_) {
        while_open_();
      }
      return choice_;
    });
  }

  // The engine ends while the window still exists. Tests that end it themselves reach this as a
  // second End, which has to be harmless.
  void TearDown() override {
    engine_.End();
    ::DestroyWindow(window_);
  }

  // The session's list grows over the whole test, so this skips the first count events. The count
  // must come from an earlier Events().size(); a larger one would start past the end.
  std::vector<Event> EventsSince(std::size_t count) const {
    const std::vector<Event> events = engine_.Events();
    return {events.begin() + static_cast<std::ptrdiff_t>(count), events.end()};
  }

  struct ShownMenu {
    std::vector<MenuItem> items;
    HWND owner;
    POINT at;
  };

  // Members are initialised in the order they stand in: the session before the window, the window
  // before the registrar. All of them, the callback's state included, are ready before the
  // constructor body installs the component.
  FakeEngineSession engine_;
  HWND window_ = ::FakeEngineOpenMainWindow();
  RegistrarHandle tray_ = ::FakeEngineRegistrar(TALLOWIN_TRAY_COMPONENT_NAME);
  std::vector<ShownMenu> shown_;
  // Zero means the menu was dismissed without a pick.
  UINT choice_ = 0;
  std::function<void()> while_open_;
};

TEST_F(TrayComponentTest, IconIsFoundInTheAssetFolderBesideTheExecutable) {
  // An install-like layout beside this test program, under an asset folder name of its own.
  const std::wstring asset_name = L"assets-" + std::to_wstring(::GetCurrentProcessId());
  // The process id in the folder name keeps two test runs at the same time from sharing a folder.
  const std::filesystem::path data = std::filesystem::path(ExecutableFolder()) / "data";
  const TemporaryFolder assets(data / asset_name);
  WriteIconFile(assets.path() / "windows" / "runner" / "resources" / "app_icon.ico");

  // The second row names a folder elsewhere with the same last part and still succeeds, so the
  // last part is looked up under data beside the executable. The last two rows fail, one for the
  // file name and one for the folder name.
  const struct {
    std::wstring asset_folder;
    const char* path;
    Reply reply;
  } cases[] = {
      {L"data\\" + asset_name, "windows/runner/resources/app_icon.ico", Reply::Success(nullptr)},
      {L"C:\\elsewhere\\" + asset_name, "windows/runner/resources/app_icon.ico",
       Reply::Success(nullptr)},
      {L"data\\" + asset_name, "windows/runner/resources/missing.ico",
       Reply::Error("icon_not_found")},
      {L"data\\other-assets", "windows/runner/resources/app_icon.ico",
       Reply::Error("icon_not_found")},
  };
  for (const auto& icon : cases) {
    SCOPED_TRACE(icon.path);
    ::FakeEngineSetAssetFolder(icon.asset_folder.c_str());
    EXPECT_EQ(icon.reply, engine_.Request(tray_, "setIcon", IconRequest(icon.path)));
  }
  // The last two requests failed, so this also shows that a refused icon leaves the earlier one in
  // place.
  EXPECT_TRUE(ShellHasIcon(window_));
}

TEST_F(TrayComponentTest, ContextGesturesOpenTheMenuOfTheSixEntries) {
  // These labels travel as narrow strings in JSON and are compared below with wide literals, which
  // checks the conversion to UTF-16 as well.
  const nlohmann::json menu = Menu({
      Entry(1, "\u8a2d\u5b9a\u753b\u9762\u3092\u958b\u304f"),
      Entry(2, "\u76e3\u8996\u958b\u59cb"),
      Entry(3, "\u76e3\u8996\u505c\u6b62"),
      Entry(4, "\u901a\u77e5\u30c6\u30b9\u30c8"),
      Separator(5),
      Entry(6, "\u7d42\u4e86"),
  });
  ASSERT_EQ(Reply::Success(nullptr), engine_.Request(tray_, "setContextMenu", menu));
  EXPECT_TRUE(ShellHasIcon(window_));

  SendIconEvent(window_, WM_CONTEXTMENU, 120, 340);
  // The shell sends this when the icon is chosen from the keyboard; it has to open the same menu
  // at its own anchor.
  SendIconEvent(window_, NIN_KEYSELECT, 130, 350);

  // The separator was sent as disabled but is expected as not grayed, because ItemsOf clears that
  // flag for separators.
  const std::vector<MenuItem> items = {
      {1, L"\u8a2d\u5b9a\u753b\u9762\u3092\u958b\u304f", false, false},
      {2, L"\u76e3\u8996\u958b\u59cb", false, false},
      {3, L"\u76e3\u8996\u505c\u6b62", false, false},
      {4, L"\u901a\u77e5\u30c6\u30b9\u30c8", false, false},
      {5, L"", true, false},
      {6, L"\u7d42\u4e86", false, false},
  };
  ASSERT_EQ(2u, shown_.size());
  EXPECT_EQ(items, shown_[0].items);
  EXPECT_EQ(window_, shown_[0].owner);
  EXPECT_EQ(120, shown_[0].at.x);
  EXPECT_EQ(340, shown_[0].at.y);
  EXPECT_EQ(130, shown_[1].at.x);
  EXPECT_EQ(std::vector<Event>{}, engine_.Events());  // both menus dismissed
}

TEST_F(TrayComponentTest, ChoiceIsReportedByTheFirstEntryWithItsId) {
  ASSERT_EQ(Reply::Success(nullptr),
            engine_.Request(tray_, "setContextMenu",
                            Menu({Entry(1, "one"), Entry(2, "two"), Entry(2, "two again"),
                                  Separator(3), Entry(4, "off", true)})));
  // Id 2 occurs twice yet gives a single event. Id 4 is disabled and is still reported once the
  // callback returns it, so graying acts in the menu alone. 99 matches no entry and 0 is a
  // dismissal; neither sends anything.
  const struct {
    UINT choice;
    std::vector<Event> events;
  } cases[] = {
      {1, {{"tray", "menuItemClick", {{"id", 1}}}}},
      {2, {{"tray", "menuItemClick", {{"id", 2}}}}},
      {4, {{"tray", "menuItemClick", {{"id", 4}}}}},
      {99, {}},
      {0, {}},
  };
  for (const auto& choice : cases) {
    SCOPED_TRACE(choice.choice);
    const std::size_t before = engine_.Events().size();
    choice_ = choice.choice;
    SendIconEvent(window_, WM_CONTEXTMENU);
    EXPECT_EQ(choice.events, EventsSince(before));
  }
  ASSERT_FALSE(shown_.empty());
  // The last entry was sent with disabled set, and this shows it reached the menu as grayed.
  EXPECT_EQ((MenuItem{4, L"off", false, true}), shown_.back().items.back());
}

TEST_F(TrayComponentTest, ChoiceIsMatchedAgainstTheMenuSetLast) {
  ASSERT_EQ(Reply::Success(nullptr),
            engine_.Request(tray_, "setContextMenu", Menu({Entry(1, "a"), Entry(2, "b")})));
  ASSERT_EQ(Reply::Success(nullptr),
            engine_.Request(tray_, "setContextMenu", Menu({Entry(3, "c"), Entry(4, "d")})));
  // A refused menu leaves the last one in place.
  ASSERT_EQ(Reply::Error("bad_argument"),
            engine_.Request(tray_, "setContextMenu", Menu({Entry(5, "e"), {{"id", "x"}}})));

  // Id 1 belongs only to the replaced menu, so picking it reports nothing.
  choice_ = 1;
  SendIconEvent(window_, WM_CONTEXTMENU);
  EXPECT_EQ(std::vector<Event>{}, engine_.Events());

  choice_ = 3;
  SendIconEvent(window_, WM_CONTEXTMENU);
  const std::vector<Event> expected = {{"tray", "menuItemClick", {{"id", 3}}}};
  // The whole event list is compared, so this also confirms that the earlier pick added nothing.
  EXPECT_EQ(expected, engine_.Events());
}

TEST_F(TrayComponentTest, MenuReplacedWhileOpenIsTheOneAChoiceIsMatchedAgainst) {
  ASSERT_EQ(Reply::Success(nullptr),
            engine_.Request(tray_, "setContextMenu", Menu({Entry(1, "a"), Entry(2, "b")})));
  // Runs at each opening, after the items were copied and before the pick is returned.
  while_open_ = [this] {
    engine_.Request(tray_, "setContextMenu", Menu({Entry(2, "b"), Entry(3, "c")}));
  };

  // The first opening shows ids 1 and 2, the hook swaps in 2 and 3, and the pick of 1 no longer
  // matches. The pick of 2 at the second opening does, which leaves one event in all.
  choice_ = 1;
  SendIconEvent(window_, WM_CONTEXTMENU);
  choice_ = 2;
  SendIconEvent(window_, WM_CONTEXTMENU);

  const std::vector<Event> expected = {{"tray", "menuItemClick", {{"id", 2}}}};
  EXPECT_EQ(expected, engine_.Events());
}

TEST_F(TrayComponentTest, EngineEndingWhileTheMenuIsOpenReportsNothing) {
  ASSERT_EQ(Reply::Success(nullptr),
            engine_.Request(tray_, "setContextMenu", Menu({Entry(1, "a")})));
  // The callback still returns 1 after the session has ended, so the component resumes with a
  // valid pick and no engine to report it to.
  while_open_ = [this] { engine_.End(); };
  choice_ = 1;

  SendIconEvent(window_, WM_CONTEXTMENU);

  EXPECT_EQ(std::vector<Event>{}, engine_.Events());
  EXPECT_FALSE(ShellHasIcon(window_));
}

TEST_F(TrayComponentTest, MouseButtonsOnTheIconAreReported) {
  ASSERT_EQ(Reply::Success(nullptr),
            engine_.Request(tray_, "setContextMenu", Menu({Entry(1, "a")})));
  // Version 4 messages carry the anchor in wparam and pack the event and the icon id into lparam.
  // The older form has the id in wparam and the event alone in lparam. Both have to be understood.
  const struct {
    const char* name;
    WPARAM wparam;
    LPARAM lparam;
    std::vector<Event> events;
    // Menus this one message opens. The older right button release opens one itself; choice_ stays
    // 0, so no click event joins the mouse event.
    std::size_t menus;
  } cases[] = {
      {"left down",
       MAKEWPARAM(1, 2),
       MAKELPARAM(WM_LBUTTONDOWN, kShellIconId),
       {{"tray", "mouseDown", {{"button", "left"}}}},
       0},
      {"left up",
       MAKEWPARAM(1, 2),
       MAKELPARAM(WM_LBUTTONUP, kShellIconId),
       {{"tray", "mouseUp", {{"button", "left"}}}},
       0},
      {"right down",
       MAKEWPARAM(1, 2),
       MAKELPARAM(WM_RBUTTONDOWN, kShellIconId),
       {{"tray", "mouseDown", {{"button", "right"}}}},
       0},
      // Version 4 sends WM_CONTEXTMENU after it; that one opens the menu.
      {"right up",
       MAKEWPARAM(1, 2),
       MAKELPARAM(WM_RBUTTONUP, kShellIconId),
       {{"tray", "mouseUp", {{"button", "right"}}}},
       0},
      {"older icon, right up",
       kShellIconId,
       WM_RBUTTONUP,
       {{"tray", "mouseUp", {{"button", "right"}}}},
       1},
      {"older icon, left down",
       kShellIconId,
       WM_LBUTTONDOWN,
       {{"tray", "mouseDown", {{"button", "left"}}}},
       0},
      {"balloon click", MAKEWPARAM(1, 2), MAKELPARAM(NIN_BALLOONUSERCLICK, kShellIconId), {}, 0},
      {"another icon", MAKEWPARAM(1, 2), MAKELPARAM(WM_LBUTTONDOWN, kShellIconId + 1), {}, 0},
  };
  for (const auto& gesture : cases) {
    SCOPED_TRACE(gesture.name);
    const std::size_t events_before = engine_.Events().size();
    const std::size_t menus_before = shown_.size();
    ::SendMessageW(window_, kShellIconMessage, gesture.wparam, gesture.lparam);
    EXPECT_EQ(gesture.events, EventsSince(events_before));
    EXPECT_EQ(gesture.menus, shown_.size() - menus_before);
  }
}

TEST_F(TrayComponentTest, MalformedRequestsAreRefused) {
  // Each row breaks one rule: a missing or non-string path, missing entries or entries that are no
  // array, an unknown type, id 0, no disabled flag, a label that is a number. Id 0 could not be
  // told from a dismissed menu.
  const struct {
    const char* method;
    nlohmann::json argument;
  } cases[] = {
      {"setIcon", nlohmann::json::object()},
      {"setIcon", {{"path", 3}}},
      {"setContextMenu", nlohmann::json::object()},
      {"setContextMenu", {{"entries", nlohmann::json::object()}}},
      {"setContextMenu", Menu({{{"id", 1}, {"type", "submenu"}, {"disabled", false}}})},
      {"setContextMenu", Menu({Entry(0, "zero")})},
      {"setContextMenu", Menu({{{"id", 1}, {"type", "normal"}, {"label", "no flag"}}})},
      {"setContextMenu",
       Menu({{{"id", 1}, {"type", "normal"}, {"label", 1}, {"disabled", false}}})},
  };
  for (const auto& request : cases) {
    SCOPED_TRACE(request.argument.dump());
    EXPECT_EQ(Reply::Error("bad_argument"),
              engine_.Request(tray_, request.method, request.argument));
  }
  EXPECT_EQ(Reply::Error("unknown_method"), engine_.Request(tray_, "popUpContextMenu"));
}

TEST_F(TrayComponentTest, EndOfTheEngineRemovesTheIconAndTheDelegate) {
  ASSERT_EQ(Reply::Success(nullptr),
            engine_.Request(tray_, "setContextMenu", Menu({Entry(1, "a")})));
  ASSERT_TRUE(ShellHasIcon(window_));

  engine_.End();

  // The window is still open here, so the icon is gone because the engine ended and not because
  // its window was destroyed.
  EXPECT_FALSE(ShellHasIcon(window_));
  EXPECT_EQ(0, ::FakeEngineDelegateCount());
}

TEST_F(TrayComponentTest, AMissingIconFileStillGetsTheMenuAndAnIconThatComesBackWithTheShell) {
  EXPECT_EQ(Reply::Error("icon_not_found"),
            engine_.Request(tray_, "setIcon", IconRequest("assets/not-there.ico")));
  ASSERT_EQ(Reply::Success(nullptr),
            engine_.Request(tray_, "setContextMenu", Menu({Entry(1, "open")})));
  // Setting the menu alone puts an icon in place, although the file was not found.
  EXPECT_TRUE(ShellHasIcon(window_));
  EXPECT_TRUE(ShellIconShown(window_));

  // Lost with an Explorer that ended; back with the new one, menu and all.
  NOTIFYICONDATAW data = ShellIconData(window_);
  ::Shell_NotifyIconW(NIM_DELETE, &data);
  ::SendMessageW(window_, TaskbarCreatedMessage(), 0, 0);
  // The icon was deleted behind the component's back, so it can only be here again because the
  // TaskbarCreated message made the component add it anew.
  EXPECT_TRUE(ShellHasIcon(window_));
  SendIconEvent(window_, WM_CONTEXTMENU);
  EXPECT_EQ(1u, shown_.size());
}

// The DPI the tests below give the notification area.
UINT g_taskbar_dpi = kStandardDpi;

TEST_F(TrayComponentTest, TheIconFollowsTheNotificationAreasScale) {
  // The function reads a global, so the DPI can change between steps without installing it again.
  ReplaceTaskbarDpiForTests([] { return g_taskbar_dpi; });
  // A scope guard that frees nothing. unique_ptr calls its deleter only for a non-null pointer, so
  // any valid address will do. The real lookup comes back even when an ASSERT leaves the test
  // early.
  const std::unique_ptr<void, void (*)(void*)> restore(
      &g_taskbar_dpi, [](void*) { ReplaceTaskbarDpiForTests(nullptr); });
  const TemporaryFolder assets(std::filesystem::path(ExecutableFolder()) / "data" /
                               ("dpi-assets-" + std::to_string(::GetCurrentProcessId())));
  WriteIconFile(assets.path() / "tray.ico");
  ::FakeEngineSetAssetFolder(assets.path().wstring().c_str());

  // Windows' small-icon sizes; the scales of 100 %, 125 %, 150 % and 200 %.
  const struct {
    // At 96 DPI the side is 16, and it grows in proportion: 144 / 96 * 16 = 24. The rows start
    // away from 96 and never repeat a value, so each step has to change the image.
    UINT dpi;
    int side;
  } scales[] = {{144, 24}, {120, 20}, {192, 32}, {96, 16}};

  // The program's own image while no file was set, then the file's.
  for (const bool with_file : {false, true}) {
    SCOPED_TRACE(with_file ? "image from a file" : "the program's image");
    // The first pass leaves the DPI at 120; both passes have to start from 96.
    g_taskbar_dpi = kStandardDpi;
    ASSERT_EQ(Reply::Success(nullptr),
              engine_.Request(tray_, "setContextMenu", Menu({Entry(1, "open")})));
    if (with_file) {
      ASSERT_EQ(Reply::Success(nullptr),
                engine_.Request(tray_, "setIcon", IconRequest("tray.ico")));
    }
    for (const auto& scale : scales) {
      SCOPED_TRACE(scale.dpi);
      EXPECT_EQ(scale.side, SmallIconSide(scale.dpi));
      // Must be set before the message, which is handled before SendMessageW returns.
      g_taskbar_dpi = scale.dpi;
      ::SendMessageW(window_, WM_DPICHANGED, MAKEWPARAM(scale.dpi, scale.dpi), 0);
      EXPECT_EQ(scale.side, ShellIconSide(window_));
    }
    // A shell that restarts after a change of scale gets the image at the new size.
    g_taskbar_dpi = 120;
    NOTIFYICONDATAW data = ShellIconData(window_);
    ::Shell_NotifyIconW(NIM_DELETE, &data);
    ::SendMessageW(window_, TaskbarCreatedMessage(), 0, 0);
    EXPECT_TRUE(ShellHasIcon(window_));
    // The last row left a 16 pixel image at 96 DPI, and no WM_DPICHANGED followed the change to
    // 120. A side of 20 therefore shows that adding the icon again measures the scale afresh.
    EXPECT_EQ(20, ShellIconSide(window_));
  }
}

}  // namespace
}  // namespace tallowin::components
