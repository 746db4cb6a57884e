// The view's UI Automation provider under Wine, driven through its interfaces as UI Automation
// drives it: over a window of the test's own and a module's tree given as JSON.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/src/uia_fragment.h"
#include "engine/src/uia_variant.h"
#include "engine/src/view_accessibility.h"

using namespace tallowin::engine;

namespace {

// What the module says it shows, built from the few things the cases change.
struct Screen {
  // The defaults make the screen that most lookups below rely on. A case changes a field or two
  // and passes the result to frame(), so the difference from the last frame is just what it
  // changed.
  std::string rootId = "/";
  std::string switchName = "a.txt を監視";
  bool on = true;
  std::string focus;
  // When false, the list "/m/" is left out of the JSON altogether, so closing the menu removes a
  // node as well as changing the state of "/dd/".
  bool expanded = true;
  std::string entries = R"({"id":"/e1/","role":"listitem","name":"a.txt","x":0,"y":90,
                            "width":400,"height":104},
                           {"id":"/e2/","role":"listitem","name":"b.txt","x":0,"y":195,
                            "width":400,"height":104})";

  std::string json() const {
    // Gives a bare JSON literal for a node's "focused" field. The empty default of focus equals
    // none of the ids asked about, so nothing has the focus then.
    auto focused = [&](const char* id) { return focus == id ? "true" : "false"; };
    std::string menu;
    if (expanded) {
      menu = R"({"id":"/m/","role":"list","x":16,"y":180,"width":200,"height":88,"children":[
                  {"id":"/m/0/","role":"listitem","name":"監視間隔: 5 秒","selected":false},
                  {"id":"/m/1/","role":"listitem","name":"監視間隔: 10 秒","selected":true}]})";
    }
    // Several cases lean on these numbers: "/dlg/" starts at (500, 400), outside the 400 by 300
    // window, "/off/" is disabled and says nothing of being focusable, and the list shows 200 of
    // 1100, which leaves 900 to scroll.
    return R"({"id":")" + rootId + R"(","role":"window","name":"共有ファイル監視","x":0,"y":0,
        "width":400,"height":300,"children":[
        {"id":"/h/","role":"header","name":"共有ファイル監視","x":0,"y":0,"width":400,"height":64,
         "children":[{"id":"/h/gear/","role":"button","name":"設定","x":350,"y":12,"width":40,
                      "height":40,"focusable":true,"focused":)" +
           focused("/h/gear/") + R"(}]},
        {"id":"/b1/","role":"button","name":"通知テスト","x":16,"y":70,"width":100,"height":40,
         "focusable":true,"focused":)" +
           focused("/b1/") + R"(},
        {"id":"/sw/","role":"switch","name":")" +
           switchName + R"(","checked":)" + (on ? "true" : "false") +
           R"(,"x":130,"y":70,"width":52,"height":32,"focusable":true,"focused":)" +
           focused("/sw/") + R"(},
        {"id":"/dd/","role":"combobox","name":"監視間隔: 10 秒","x":16,"y":130,"width":200,
         "height":48,"focusable":true,"expanded":)" +
           (expanded ? "true" : "false") + R"(,"children":[)" + menu + R"(]},
        {"id":"/list/","role":"list","name":"","x":0,"y":100,"width":400,"height":200,
         "scroll":{"offset":100,"extent":1100,"viewport":200},"children":[)" +
           entries + R"(]},
        {"id":"/off/","role":"button","name":"無効","x":300,"y":70,"width":60,"height":40,
         "enabled":false},
        {"id":"/dlg/","role":"dialog","name":"設定","x":500,"y":400,"width":10,"height":10}]})";
  }
};

// Stands in for the module behind the provider. It counts the readings of its tree and keeps the
// actions it is asked for as text, but an action changes nothing in screen; a case does that
// through frame().
class FakeModule final : public AccessibilitySource {
 public:
  std::string accessibilityTree() override {
    ++reads;
    if (whileReading) {
      whileReading();
    }
    return screen.json();
  }
  bool accessibilityAction(const std::string& id, const char* action, double argument) override {
    // Runs before the action is recorded, so an action held up here appears in actions only once
    // the hook has returned.
    if (whileActing) {
      whileActing();
    }
    // The cast drops any fraction, so 450.0 is recorded as "450" and -25.0 as "-25".
    actions.push_back(id + " " + action + " " + std::to_string(static_cast<int>(argument)));
    return true;
  }
  Screen screen;
  int reads = 0;
  std::vector<std::string> actions;
  // What a slow module does inside a reading of its tree or an action.
  std::function<void()> whileReading;
  std::function<void()> whileActing;
};

// A signal between the test's threads; a wait gives up after a generous bound so a broken case
// fails instead of hanging.
class Signal {
 public:
  // A manual-reset event that starts unset: once set it stays set, so a set() that comes before
  // the wait() is not lost.
  Signal() : event_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~Signal() { ::CloseHandle(event_); }
  Signal(const Signal&) = delete;
  Signal& operator=(const Signal&) = delete;
  void set() { ::SetEvent(event_); }
  bool wait() { return ::WaitForSingleObject(event_, 30000) == WAIT_OBJECT_0; }

 private:
  HANDLE event_;
};

// Runs the thread's messages, as the window's thread does, until `done` holds or a bound passes.
bool pumpUntil(const std::function<bool()>& done, int rounds = 3000) {
  // A round empties the queue, tests done and then sleeps for at most 10 ms unless a message
  // arrives. An idle thread therefore gives up after about 30 seconds with 3000 rounds and after
  // about 50 ms with 5. With a done that stays false this simply runs messages for a bounded time.
  for (int i = 0; i < rounds; ++i) {
    MSG message;
    // Besides fetching posted messages, PeekMessageW delivers those sent from other threads
    // straight to the window procedure. That is where calls waiting for this thread get to run,
    // even when the queue itself is empty.
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      ::DispatchMessageW(&message);
    }
    if (done()) {
      return true;
    }
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT | QS_SENDMESSAGE);
  }
  return done();
}

// Callers on other threads give up on the window's thread after 50 ms while it lives.
struct ShortCallLimit {
  // Held as a local object, so that the second call is made on every way out of the scope,
  // including the early return of a failed ASSERT.
  ShortCallLimit() { replaceWindowCallLimitForTests(std::chrono::milliseconds(50)); }
  ~ShortCallLimit() { replaceWindowCallLimitForTests(std::chrono::milliseconds(0)); }
};

std::string narrow(const wchar_t* text) {
  std::string out;
  // With -1 as the input length the count includes the terminator, which is taken off for the
  // string's size: "a.txt" measures 6 and gives a string of 5. A failed conversion measures 0 and
  // gives an empty string.
  const int length = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  out.resize(static_cast<std::size_t>(length > 0 ? length - 1 : 0));
  ::WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), length, nullptr, nullptr);
  return out;
}

// The automation id of an element: the node's id.
std::string nodeId(IRawElementProviderSimple* element) {
  VARIANT value;
  element->GetPropertyValue(UIA_AutomationIdPropertyId, &value);
  // A value that is not a string becomes "?", which matches no node's id, so a comparison fails
  // plainly.
  std::string out = value.vt == VT_BSTR ? narrow(value.bstrVal) : "?";
  ::VariantClear(&value);
  return out;
}

// Turns a property value into text the cases can compare. Doubles lose their fraction, and types
// not listed here, VT_EMPTY among them, come out as "empty".
std::string show(const VARIANT& value) {
  switch (value.vt) {
    case VT_BSTR:
      return narrow(value.bstrVal);
    case VT_BOOL:
      return value.boolVal ? "true" : "false";
    case VT_I4:
      return std::to_string(value.lVal);
    case VT_R8:
      return std::to_string(static_cast<int>(value.dblVal));
    default:
      return "empty";
  }
}

// Records what would be raised, one line each.
class RecordingEvents final : public UiaEventSink {
 public:
  explicit RecordingEvents(std::vector<std::string>& record) : record_(record) {}
  // With a constant true, the provider has no reason to leave an event out for lack of listeners,
  // so an event missing from the record was not raised.
  bool listening() override { return true; }
  void automationEvent(IRawElementProviderSimple* element, int event) override {
    record_.push_back("event " + std::to_string(event) + " " + nodeId(element));
  }
  void propertyChanged(IRawElementProviderSimple* element, int property, const VARIANT& before,
                       const VARIANT& after) override {
    record_.push_back("property " + std::to_string(property) + " " + nodeId(element) + " " +
                      show(before) + " -> " + show(after));
  }
  void structureChanged(IRawElementProviderSimple* element, StructureChangeType change,
                        std::vector<int> runtimeId) override {
    // Of a runtime id only the second number is kept, the one that differs between nodes; an id
    // that does not have two parts shows as -1.
    record_.push_back("structure " + std::to_string(change) + " " + nodeId(element) + " " +
                      std::to_string(runtimeId.size() == 2 ? runtimeId[1] : -1));
  }

 private:
  std::vector<std::string>& record_;
};

// A window procedure is a plain function without a place for the fixture, so it finds the provider
// here. While this is null, messages get the system's default handling.
ViewAccessibility* windowProvider = nullptr;

LRESULT CALLBACK viewProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (windowProvider) {
    // An empty answer means the provider leaves the message to the system. An answer of 0 is still
    // an answer and is returned as it is.
    if (const auto answer = windowProvider->handleMessage(message, wparam, lparam)) {
      return *answer;
    }
  }
  return ::DefWindowProcW(window, message, wparam, lparam);
}

// A reference to a COM interface, released when it goes.
template <typename T>
struct Ref {
  T* p = nullptr;
  ~Ref() {
    if (p) {
      p->Release();
    }
  }
  T* operator->() const { return p; }
  // For calls that write an interface pointer they give a reference to. What p held before is not
  // released, so pass this only while the Ref is empty.
  T** out() { return &p; }
  explicit operator bool() const { return p != nullptr; }
};

// Asks an object for the interface T. The Ref is empty when the object is null or does not support
// T, and the cases use that to check that an interface is not offered.
template <typename T>
Ref<T> query(IUnknown* object) {
  Ref<T> ref;
  if (object) {
    object->QueryInterface(__uuidof(T), reinterpret_cast<void**>(ref.out()));
  }
  return ref;
}

class UiaProvider : public ::testing::Test {
 protected:
  void SetUp() override {
    // The window's thread is a single-threaded apartment, as the host's is.
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // From the second case in one process on, registering fails because the class already exists;
    // the result is ignored and the window is made from the class registered first.
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = &viewProcedure;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"UiaProviderTestView";
    ::RegisterClassW(&windowClass);
    // A popup without a border, so its client area is the whole window and starts at the screen
    // point (100, 50).
    window = ::CreateWindowExW(0, L"UiaProviderTestView", L"", WS_POPUP, 100, 50, 400, 300, nullptr,
                               nullptr, ::GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    provider = std::make_unique<ViewAccessibility>(window, module,
                                                   std::make_unique<RecordingEvents>(events));
    // Set only now, so the messages sent while the window is being created go to the default
    // handling.
    windowProvider = provider.get();
  }
  void TearDown() override {
    // Cleared first, because destroying the window sends it messages and the window procedure must
    // not pass them to a provider that is gone.
    windowProvider = nullptr;
    provider.reset();
    ::DestroyWindow(window);
    ::CoUninitialize();
  }

  Ref<IRawElementProviderFragment> root() {
    Ref<IRawElementProviderFragment> top;
    // Takes over the reference that comes with the pointer, without adding one; the Ref gives it
    // back.
    top.p = provider->root();
    return top;
  }
  // The fragment of the node `id`, found by navigating from the root as a client does.
  Ref<IRawElementProviderFragment> find(const std::string& id) {
    // Walks the tree depth first. The walk only borrows the element it is given, while the one it
    // returns carries a reference of its own that passes up through the levels to the Ref below.
    std::function<IRawElementProviderFragment*(IRawElementProviderFragment*)> walk =
        [&](IRawElementProviderFragment* at) -> IRawElementProviderFragment* {
      if (nodeId(query<IRawElementProviderSimple>(at).p) == id) {
        // The caller releases its child right after the walk returns, and that child may be this
        // very element, so the result needs its own reference.
        at->AddRef();
        return at;
      }
      IRawElementProviderFragment* child = nullptr;
      at->Navigate(NavigateDirection_FirstChild, &child);
      while (child) {
        if (IRawElementProviderFragment* found = walk(child)) {
          child->Release();
          return found;
        }
        // The next sibling has to be fetched before the release, since it is reached through the
        // child being left.
        IRawElementProviderFragment* next = nullptr;
        child->Navigate(NavigateDirection_NextSibling, &next);
        child->Release();
        child = next;
      }
      return nullptr;
    };
    Ref<IRawElementProviderFragment> top = root();
    Ref<IRawElementProviderFragment> found;
    found.p = top ? walk(top.p) : nullptr;
    return found;
  }
  std::string property(IUnknown* element, PROPERTYID id) {
    VARIANT value;
    const HRESULT result = query<IRawElementProviderSimple>(element)->GetPropertyValue(id, &value);
    // A refused call gives "error", which keeps it apart from a call that succeeds without a value
    // and gives "empty".
    if (FAILED(result)) {
      return "error";
    }
    std::string out = show(value);
    ::VariantClear(&value);
    return out;
  }
  std::vector<int> runtimeId(IRawElementProviderFragment* fragment) {
    SAFEARRAY* array = nullptr;
    // An element may succeed and still give no array, as the root does; that reads as an empty id
    // here.
    if (FAILED(fragment->GetRuntimeId(&array)) || !array) {
      return {};
    }
    std::vector<int> out;
    for (LONG i = 0; i < static_cast<LONG>(array->rgsabound[0].cElements); ++i) {
      int value = 0;
      ::SafeArrayGetElement(array, &i, &value);
      out.push_back(value);
    }
    ::SafeArrayDestroy(array);
    return out;
  }
  // The module draws a frame showing `screen`.
  void frame(const Screen& screen) {
    // The screen is set before the provider hears of the frame, because frameDrawn() reads the
    // tree at once if a client has asked before.
    module.screen = screen;
    provider->frameDrawn();
  }

  FakeModule module;
  std::vector<std::string> events;
  HWND window = nullptr;
  // Declared last since it is given the module and, through its sink, the events; members are
  // destroyed in reverse order, so it would go before them.
  std::unique_ptr<ViewAccessibility> provider;
};

}  // namespace

TEST_F(UiaProvider, NothingIsReadUntilAClientAsks) {
  // No client has asked for the root yet, so this frame costs no reading. The call of root() below
  // makes the first, and from then on a frame is read as it is drawn.
  provider->frameDrawn();
  EXPECT_EQ(module.reads, 0);
  EXPECT_TRUE(root());
  EXPECT_EQ(module.reads, 1);
  provider->frameDrawn();
  EXPECT_EQ(module.reads, 2);
}

TEST_F(UiaProvider, ControlTypesNamesAndStates) {
  struct Case {
    const char* id;
    int controlType;
    const char* name;
    const char* enabled;
    const char* focusable;
  };
  const Case cases[] = {
      {"/", uia::kWindow, "共有ファイル監視", "true", "false"},
      {"/h/", uia::kGroup, "共有ファイル監視", "true", "false"},
      {"/h/gear/", uia::kButton, "設定", "true", "true"},
      {"/b1/", uia::kButton, "通知テスト", "true", "true"},
      {"/sw/", uia::kButton, "a.txt を監視", "true", "true"},
      {"/dd/", uia::kComboBox, "監視間隔: 10 秒", "true", "true"},
      {"/m/", uia::kList, "", "true", "false"},
      {"/m/1/", uia::kListItem, "監視間隔: 10 秒", "true", "false"},
      {"/list/", uia::kList, "", "true", "false"},
      {"/e2/", uia::kListItem, "b.txt", "true", "false"},
      {"/off/", uia::kButton, "無効", "false", "false"},
      {"/dlg/", uia::kGroup, "設定", "true", "false"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const Ref<IRawElementProviderFragment> element = find(c.id);
    ASSERT_TRUE(element);
    EXPECT_EQ(property(element.p, UIA_ControlTypePropertyId), std::to_string(c.controlType));
    EXPECT_EQ(property(element.p, UIA_NamePropertyId), c.name);
    EXPECT_EQ(property(element.p, UIA_IsEnabledPropertyId), c.enabled);
    EXPECT_EQ(property(element.p, UIA_IsKeyboardFocusablePropertyId), c.focusable);
  }
  // By its control type the switch is a button like "/b1/"; the localized name is what tells a
  // user the difference.
  EXPECT_EQ(property(find("/sw/").p, UIA_LocalizedControlTypePropertyId), "トグル スイッチ");
  EXPECT_EQ(property(find("/dlg/").p, uia::kIsDialogProperty), "true");
  // The states of the patterns can be read as properties too: the switch is on and the combo box
  // expanded, and both show as 1.
  EXPECT_EQ(property(find("/sw/").p, UIA_ToggleToggleStatePropertyId), "1");
  EXPECT_EQ(property(find("/dd/").p, UIA_ExpandCollapseExpandCollapseStatePropertyId), "1");
  EXPECT_EQ(property(find("/dlg/").p, UIA_IsOffscreenPropertyId), "true");
  EXPECT_EQ(property(find("/b1/").p, UIA_IsOffscreenPropertyId), "false");
}

TEST_F(UiaProvider, NavigationBoundsAndFocus) {
  const Ref<IRawElementProviderFragment> top = root();
  Ref<IRawElementProviderFragment> parent;
  top->Navigate(NavigateDirection_Parent, parent.out());
  EXPECT_FALSE(parent);  // above the root is the window's own provider
  Ref<IRawElementProviderFragment> last;
  top->Navigate(NavigateDirection_LastChild, last.out());
  // Siblings come in the order of the JSON, where "/dlg/" is last and "/off/" stands just before
  // it.
  EXPECT_EQ(nodeId(query<IRawElementProviderSimple>(last.p).p), "/dlg/");
  Ref<IRawElementProviderFragment> before;
  last->Navigate(NavigateDirection_PreviousSibling, before.out());
  EXPECT_EQ(nodeId(query<IRawElementProviderSimple>(before.p).p), "/off/");
  Ref<IRawElementProviderFragment> up;
  find("/m/1/")->Navigate(NavigateDirection_Parent, up.out());
  EXPECT_EQ(nodeId(query<IRawElementProviderSimple>(up.p).p), "/m/");

  // Screen pixels: the window's client area starts at (100, 50).
  UiaRect rect{};
  ASSERT_EQ(find("/b1/")->get_BoundingRectangle(&rect), S_OK);
  // The button's own (16, 70) moved by the window's (100, 50) gives (116, 120); the size stays as
  // the module stated it.
  EXPECT_EQ(rect.left, 116);
  EXPECT_EQ(rect.top, 120);
  EXPECT_EQ(rect.width, 100);
  EXPECT_EQ(rect.height, 40);

  // Only the root is the fragment root; every fragment names it.
  EXPECT_FALSE(query<IRawElementProviderFragmentRoot>(find("/b1/").p));
  const Ref<IRawElementProviderFragmentRoot> fragmentRoot =
      query<IRawElementProviderFragmentRoot>(top.p);
  ASSERT_TRUE(fragmentRoot);
  Ref<IRawElementProviderFragmentRoot> named;
  find("/e1/")->get_FragmentRoot(named.out());
  EXPECT_EQ(named.p, fragmentRoot.p);

  Ref<IRawElementProviderFragment> hit;
  // In the window this is the point (140, 80), inside the switch, which covers 130 to 182 across
  // and 70 to 102 down.
  fragmentRoot->ElementProviderFromPoint(100 + 140, 50 + 80, hit.out());
  EXPECT_EQ(nodeId(query<IRawElementProviderSimple>(hit.p).p), "/sw/");

  Ref<IRawElementProviderFragment> focused;
  fragmentRoot->GetFocus(focused.out());
  EXPECT_FALSE(focused);
  Screen screen;
  screen.focus = "/sw/";
  frame(screen);
  fragmentRoot->GetFocus(focused.out());
  EXPECT_EQ(nodeId(query<IRawElementProviderSimple>(focused.p).p), "/sw/");
  EXPECT_EQ(property(find("/sw/").p, UIA_HasKeyboardFocusPropertyId), "true");
  EXPECT_EQ(find("/b1/")->SetFocus(), S_OK);
  // The focus is only requested of the module. The provider's own view of it changes when a later
  // frame shows another node as focused.
  EXPECT_EQ(module.actions.back(), "/b1/ focus 0");
}

TEST_F(UiaProvider, PatternsByRole) {
  const PATTERNID patterns[] = {UIA_InvokePatternId,         UIA_TogglePatternId,
                                UIA_ExpandCollapsePatternId, UIA_SelectionPatternId,
                                UIA_SelectionItemPatternId,  UIA_ScrollPatternId,
                                UIA_ScrollItemPatternId};
  struct Case {
    const char* id;
    std::vector<PATTERNID> offered;
  };
  const Case cases[] = {
      {"/b1/", {UIA_InvokePatternId}},
      {"/sw/", {UIA_TogglePatternId}},
      {"/dd/", {UIA_ExpandCollapsePatternId, UIA_SelectionPatternId}},
      {"/m/1/", {UIA_SelectionItemPatternId}},
      {"/list/", {UIA_ScrollPatternId}},
      {"/e1/", {UIA_ScrollItemPatternId}},
      {"/h/", {}},
      {"/", {}},
  };
  for (const Case& c : cases) {
    const Ref<IRawElementProviderFragment> element = find(c.id);
    // Asks every element for all seven patterns, so one offered by mistake fails the case just as
    // a missing one does. A pattern that is not offered is still answered with S_OK, with a null
    // pointer.
    for (const PATTERNID pattern : patterns) {
      Ref<IUnknown> offered;
      ASSERT_EQ(
          query<IRawElementProviderSimple>(element.p)->GetPatternProvider(pattern, offered.out()),
          S_OK);
      const bool expected =
          std::find(c.offered.begin(), c.offered.end(), pattern) != c.offered.end();
      EXPECT_EQ(static_cast<bool>(offered), expected) << c.id << " " << pattern;
    }
  }
}

TEST_F(UiaProvider, PatternsReachTheModule) {
  const Ref<IRawElementProviderFragment> list = find("/list/");
  struct Case {
    std::function<HRESULT()> call;
    const char* action;
  };
  const Case cases[] = {
      {[&] { return query<IInvokeProvider>(find("/b1/").p)->Invoke(); }, "/b1/ invoke 0"},
      {[&] { return query<IToggleProvider>(find("/sw/").p)->Toggle(); }, "/sw/ toggle 0"},
      {[&] { return query<IExpandCollapseProvider>(find("/dd/").p)->Collapse(); },
       "/dd/ collapse 0"},
      {[&] { return query<IExpandCollapseProvider>(find("/dd/").p)->Expand(); }, "/dd/ expand 0"},
      {[&] { return query<ISelectionItemProvider>(find("/m/0/").p)->Select(); }, "/m/0/ select 0"},
      {[&] { return query<ISelectionItemProvider>(find("/m/0/").p)->AddToSelection(); },
       "/m/0/ select 0"},
      {[&] { return query<IScrollItemProvider>(find("/e1/").p)->ScrollIntoView(); },
       "/e1/ scroll_into_view 0"},
      {[&] {
         // A large step is one viewport, 200, and a small one is 25. A percentage counts over what
         // can be scrolled: 50 percent of 1100 - 200 = 900 is the 450 expected further down.
         return query<IScrollProvider>(list.p)->Scroll(ScrollAmount_NoAmount,
                                                       ScrollAmount_LargeIncrement);
       },
       "/list/ scroll_by 200"},
      {[&] {
         return query<IScrollProvider>(list.p)->Scroll(ScrollAmount_NoAmount,
                                                       ScrollAmount_SmallDecrement);
       },
       "/list/ scroll_by -25"},
      {[&] { return query<IScrollProvider>(list.p)->SetScrollPercent(uia::kNoScroll, 50); },
       "/list/ scroll_to 450"},
  };
  for (const Case& c : cases) {
    // Emptied before the call, so the comparison shows that it led to exactly one action.
    // AddToSelection() reaches the module as a plain select, the same as Select().
    module.actions.clear();
    EXPECT_EQ(c.call(), S_OK) << c.action;
    EXPECT_EQ(module.actions, std::vector<std::string>{c.action});
  }
  // What the patterns read.
  ToggleState toggle{};
  ASSERT_EQ(query<IToggleProvider>(find("/sw/").p)->get_ToggleState(&toggle), S_OK);
  EXPECT_EQ(toggle, ToggleState_On);
  double percent = 0;
  query<IScrollProvider>(list.p)->get_VerticalScrollPercent(&percent);
  EXPECT_NEAR(percent, 100 * 100.0 / 900, 1e-9);  // 100 scrolled of 900
  query<IScrollProvider>(list.p)->get_VerticalViewSize(&percent);
  // The view size is a share of the whole extent, 200 of 1100, and not of the 900 that can be
  // scrolled.
  EXPECT_NEAR(percent, 200 * 100.0 / 1100, 1e-9);
  BOOL selected = FALSE;
  query<ISelectionItemProvider>(find("/m/1/").p)->get_IsSelected(&selected);
  EXPECT_TRUE(selected);
  Ref<IRawElementProviderSimple> container;
  query<ISelectionItemProvider>(find("/m/1/").p)->get_SelectionContainer(container.out());
  // The container is the combo box that offers the selection pattern, not the list "/m/", although
  // that is the item's parent.
  EXPECT_EQ(nodeId(container.p), "/dd/");
  SAFEARRAY* selection = nullptr;
  ASSERT_EQ(query<ISelectionProvider>(find("/dd/").p)->GetSelection(&selection), S_OK);
  ASSERT_EQ(selection->rgsabound[0].cElements, 1u);
  LONG first = 0;
  // SafeArrayGetElement adds a reference to the interface it copies out, so this one is released
  // apart from the array, which drops its own when destroyed.
  IUnknown* chosen = nullptr;
  ::SafeArrayGetElement(selection, &first, &chosen);
  EXPECT_EQ(nodeId(query<IRawElementProviderSimple>(chosen).p), "/m/1/");
  chosen->Release();
  ::SafeArrayDestroy(selection);

  // Refused: sideways scrolling, a disabled button.
  module.actions.clear();
  EXPECT_EQ(
      query<IScrollProvider>(list.p)->Scroll(ScrollAmount_LargeIncrement, ScrollAmount_NoAmount),
      uia::kInvalidOperation);
  // The disabled button still answers for the interface; it is the call that is refused, before
  // the module hears of it.
  EXPECT_EQ(query<IInvokeProvider>(find("/off/").p)->Invoke(), uia::kElementNotEnabled);
  EXPECT_TRUE(module.actions.empty());
}

TEST_F(UiaProvider, RuntimeIdsStayWithTheNodeAndAGoneNodeIsNotAvailable) {
  const std::vector<int> b = runtimeId(find("/e2/").p);
  const std::vector<int> a = runtimeId(find("/e1/").p);
  ASSERT_EQ(b.size(), 2u);
  EXPECT_EQ(b[0], uia::kAppendRuntimeId);
  EXPECT_NE(a, b);
  EXPECT_TRUE(runtimeId(root().p).empty());  // the window's own
  Ref<IRawElementProviderFragment> held = find("/e1/");

  // The list rebuilt without the first entry: the second keeps its runtime id.
  Screen screen;
  screen.entries = R"({"id":"/e2/","role":"listitem","name":"b.txt"})";
  frame(screen);
  EXPECT_EQ(runtimeId(find("/e2/").p), b);
  VARIANT value;
  // The held object outlives its node. Its calls report that the element is not available instead
  // of answering from the old tree, and the value is not read after such a failure.
  EXPECT_EQ(query<IRawElementProviderSimple>(held.p)->GetPropertyValue(UIA_NamePropertyId, &value),
            uia::kElementNotAvailable);
  UiaRect rect{};
  EXPECT_EQ(held->get_BoundingRectangle(&rect), uia::kElementNotAvailable);
  EXPECT_EQ(query<IScrollItemProvider>(held.p)->ScrollIntoView(), uia::kElementNotAvailable);

  // Back again (scrolled into view): the same node, the same id.
  frame(Screen{});
  EXPECT_EQ(runtimeId(find("/e1/").p), a);
  // The object held since before the node vanished works again too, because it finds its node by
  // the id.
  EXPECT_EQ(property(held.p, UIA_NamePropertyId), "a.txt");
}

TEST_F(UiaProvider, EventsAfterAFrame) {
  ASSERT_TRUE(root());  // a client asked: frames are compared from now on
  // Fetched once for the whole table: a node keeps its runtime id from frame to frame, so the
  // number still holds when the cases run.
  const int listRuntimeId = runtimeId(find("/list/").p)[1];
  struct Case {
    const char* what;
    std::function<void(Screen&)> change;
    std::vector<std::string> raised;
  };
  // The lines are compared in order. Closing the menu gives two, first the changed children and
  // then the state. In the last case "/e1/" also loses its position and size, and no line is
  // expected for that.
  const Case cases[] = {
      {"nothing changed", [](Screen&) {}, {}},
      {"a label",
       [](Screen& s) { s.switchName = "b.txt を監視"; },
       {"property 30005 /sw/ a.txt を監視 -> b.txt を監視"}},
      {"a toggle", [](Screen& s) { s.on = false; }, {"property 30086 /sw/ 1 -> 0"}},
      {"the focus", [](Screen& s) { s.focus = "/b1/"; }, {"event 20005 /b1/"}},
      {"the menu closes",
       [](Screen& s) { s.expanded = false; },
       {"structure 2 /dd/ " + std::to_string(runtimeId(find("/dd/").p)[1]),
        "property 30070 /dd/ 1 -> 0"}},
      {"an entry goes",
       [](Screen& s) { s.entries = R"({"id":"/e1/","role":"listitem","name":"a.txt"})"; },
       {"structure 2 /list/ " + std::to_string(listRuntimeId)}},
  };
  for (const Case& c : cases) {
    // Starts each case from the default screen and then drops what that frame raised, so only the
    // difference made by the second frame is left to compare.
    frame(Screen{});
    events.clear();
    Screen screen;
    c.change(screen);
    frame(screen);
    EXPECT_EQ(events, c.raised) << c.what;
  }
  // Invoking raises the pattern's own event.
  events.clear();
  // No frame follows here: the event comes from the call itself.
  ASSERT_EQ(query<IInvokeProvider>(find("/b1/").p)->Invoke(), S_OK);
  EXPECT_EQ(events, std::vector<std::string>{"event 20009 /b1/"});
}

TEST_F(UiaProvider, AfterTheViewGoesFragmentsAnswerThatTheyAreGone) {
  Ref<IRawElementProviderFragment> held = find("/b1/");
  ASSERT_TRUE(held);
  // The same order as in TearDown(), which later finds the provider already gone and has nothing
  // left to reset.
  windowProvider = nullptr;
  provider.reset();
  module.actions.clear();
  // The held reference keeps the fragment's object alive after the provider, so the call has
  // somewhere to land; it must answer without touching the view or the module.
  EXPECT_EQ(query<IInvokeProvider>(held.p)->Invoke(), uia::kElementNotAvailable);
  Ref<IRawElementProviderFragment> next;
  EXPECT_EQ(held->Navigate(NavigateDirection_NextSibling, next.out()), uia::kElementNotAvailable);
  EXPECT_TRUE(module.actions.empty());
}

TEST_F(UiaProvider, CallsFromAnotherThreadRunOnTheWindowsThread) {
  Ref<IRawElementProviderFragment> button = find("/b1/");
  HRESULT result = E_FAIL;
  std::string name;
  std::atomic<bool> actedOn{false};
  // The thread uses the interface pointers directly, with no COM marshalling between them, so it
  // is up to the provider to carry the calls over to the window's thread.
  std::thread client([&] {
    VARIANT value;
    result =
        query<IRawElementProviderSimple>(button.p)->GetPropertyValue(UIA_NamePropertyId, &value);
    name = value.vt == VT_BSTR ? narrow(value.bstrVal) : "";
    ::VariantClear(&value);
    query<IInvokeProvider>(button.p)->Invoke();
    actedOn = true;
  });
  // The window's thread answers the sent calls while it runs its messages.
  for (int i = 0; i < 500 && !actedOn; ++i) {
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      ::DispatchMessageW(&message);
    }
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT | QS_SENDMESSAGE);
  }
  client.join();
  EXPECT_EQ(result, S_OK);
  EXPECT_EQ(name, "通知テスト");
  EXPECT_EQ(module.actions, std::vector<std::string>{"/b1/ invoke 0"});
}

TEST_F(UiaProvider, TheWindowAnswersTheRootObjectOnly) {
  // Another object id is the system's business: the module's tree is not even read for it.
  ::SendMessageW(window, WM_GETOBJECT, 0, static_cast<LPARAM>(OBJID_CLIENT));
  EXPECT_EQ(module.reads, 0);
  // The root object's answer is not zero, and giving it is what makes the provider read the tree.
  EXPECT_NE(::SendMessageW(window, WM_GETOBJECT, 0, static_cast<LPARAM>(uia::kRootObjectId)), 0);
  EXPECT_EQ(module.reads, 1);
}

TEST_F(UiaProvider, ACallWhoseCallerGaveUpBeforeItRanNeverRuns) {
  const ShortCallLimit limit;
  // Looked up on the window's own thread before the client starts, so the only call that can run
  // into the limit is the one under test.
  const Ref<IRawElementProviderFragment> button = find("/b1/");
  Signal gaveUp;
  Signal checked;
  // The caller's place for the answer stays allocated, so a late body writing into it shows.
  constexpr LONG kCanary = 0x5a5a5a5a;
  auto slot = std::make_unique<VARIANT>();
  HRESULT result = S_OK;
  std::thread client([&] {
    ::VariantInit(slot.get());
    result = query<IRawElementProviderSimple>(button.p)->GetPropertyValue(UIA_NamePropertyId,
                                                                          slot.get());
    // Written after the call has returned. If the provider ran the call late and filled in the
    // name, the type and the number would no longer be these.
    slot->vt = VT_I4;
    slot->lVal = kCanary;
    gaveUp.set();
    checked.wait();  // the caller's thread stays until the window's thread had its chance
  });
  // The window's thread is busy reading the module's tree for a frame until the caller gave up.
  module.whileReading = [&] { gaveUp.wait(); };
  frame(Screen{});
  module.whileReading = nullptr;
  pumpUntil([] { return false; }, 5);  // the call message is handled here, if ever
  EXPECT_EQ(result, uia::kElementNotAvailable);
  EXPECT_EQ(slot->vt, VT_I4);
  EXPECT_EQ(slot->lVal, kCanary);
  // Only after the comparisons, so that the client's thread is alive for the whole time in which a
  // late call could run.
  checked.set();
  client.join();
}

TEST_F(UiaProvider, ACallStillRunningWhenItsCallerGivesUpFinishesOnTheWindowsThread) {
  const Ref<IRawElementProviderFragment> button = find("/b1/");
  HRESULT result = S_OK;
  {
    // Limited to this block, so the second call, further down, is not made under the 50 ms.
    const ShortCallLimit limit;
    Signal gaveUp;
    std::atomic<bool> clientDone{false};
    // The module's action is slow: it ends only after the caller gave up and its thread is gone.
    std::thread client([&] {
      result = query<IInvokeProvider>(button.p)->Invoke();
      gaveUp.set();
    });
    // Setting this after the client has started is early enough: the action runs on this thread,
    // and only once pumpUntil() begins to handle messages.
    module.whileActing = [&] {
      gaveUp.wait();
      // Joined from inside the action, so the caller's stack is gone while its call is still
      // running; whatever the rest of the call needs must not live there.
      client.join();
      clientDone = true;
    };
    ASSERT_TRUE(pumpUntil([&] { return clientDone.load(); }));
    module.whileActing = nullptr;
  }
  // Giving up is reported as not available, although the action is carried out. The caller cannot
  // tell from this result whether the button was pressed.
  EXPECT_EQ(result, uia::kElementNotAvailable);
  // The button was pressed all the same: once, and listeners hear of it.
  EXPECT_EQ(module.actions, std::vector<std::string>{"/b1/ invoke 0"});
  EXPECT_EQ(events, std::vector<std::string>{"event 20009 /b1/"});

  // The next call from another thread is answered as usual.
  std::atomic<bool> answered{false};
  std::string name;
  std::thread next([&] {
    VARIANT value;
    if (SUCCEEDED(query<IRawElementProviderSimple>(button.p)->GetPropertyValue(UIA_NamePropertyId,
                                                                               &value)) &&
        value.vt == VT_BSTR) {
      name = narrow(value.bstrVal);
    }
    ::VariantClear(&value);
    answered = true;
  });
  pumpUntil([&] { return answered.load(); });
  next.join();
  EXPECT_EQ(name, "通知テスト");
}

TEST_F(UiaProvider, TheCallMessageActsOnlyOnCallsThisProcessMade) {
  ASSERT_TRUE(root());
  // Anyone on the desktop can send the window its registered message, with any parameter.
  bool ran = false;
  // A callable of the kind a pointer in the message might lead to. If the handler took the first
  // parameter for its address, ran would become true; the other values are no addresses of
  // callables.
  const std::function<HRESULT()> planted = [&] {
    ran = true;
    return S_OK;
  };
  const LPARAM parameters[] = {reinterpret_cast<LPARAM>(&planted), 0, 1, 2, -1,
                               static_cast<LPARAM>(0x7ffe0000)};
  for (const LPARAM parameter : parameters) {
    // Sent, the message is handled before the call returns; posted, it waits for the pump below.
    // Both ways have to leave the parameter alone.
    EXPECT_EQ(::SendMessageW(window, UiaDocument::callMessage(), 0, parameter), 0);
    ::PostMessageW(window, UiaDocument::callMessage(), 0, parameter);
  }
  pumpUntil([] { return false; }, 3);
  EXPECT_FALSE(ran);
}

TEST_F(UiaProvider, TheRootAnswersAsFragmentRootFromAnyThreadWithoutTheWindowsThread) {
  const Ref<IRawElementProviderFragment> first = root();
  const Ref<IRawElementProviderFragment> button = find("/b1/");
  ASSERT_TRUE(first && button);
  auto isFragmentRoot = [](IUnknown* element) {
    return static_cast<bool>(query<IRawElementProviderFragmentRoot>(element));
  };
  // Asked again and again while the window's thread replaces the tree, root and all.
  std::atomic<bool> stop{false};
  std::atomic<int> wrong{0};
  std::thread asker([&] {
    while (!stop) {
      // The answer is not counted, since this element rightly stops and starts being the root as
      // the loop below switches. The button is never the root, so a single yes for it is wrong.
      isFragmentRoot(first.p);
      if (isFragmentRoot(button.p)) {
        ++wrong;
      }
    }
  });
  for (int i = 0; i < 200; ++i) {
    Screen screen;
    // Even rounds name the root "/other/" and odd ones "/", so each frame replaces the root. The
    // last round, 199, leaves "/", which makes the change to "/other/" further down a real one.
    screen.rootId = i % 2 ? "/" : "/other/";
    screen.switchName = "a.txt を監視 " + std::to_string(i);
    frame(screen);
  }
  stop = true;
  asker.join();
  EXPECT_EQ(wrong, 0);

  // With a new root, the old one is no longer the fragment root; the answer comes while the
  // window's thread runs no messages.
  Screen moved;
  moved.rootId = "/other/";
  frame(moved);
  const Ref<IRawElementProviderFragment> second = root();
  bool firstAnswers = true;
  bool secondAnswers = false;
  std::thread later([&] {
    firstAnswers = isFragmentRoot(first.p);
    secondAnswers = isFragmentRoot(second.p);
  });
  // The window's thread waits here without handling messages, so an answer that depended on it
  // could not come before the caller's limit.
  later.join();
  EXPECT_FALSE(firstAnswers);
  EXPECT_TRUE(secondAnswers);
}

TEST_F(UiaProvider, AResultFinishedAfterItsCallerGaveUpNeverReachesTheCaller) {
  const ShortCallLimit limit;
  RecordingEvents sink(events);
  // A document of the case's own, so that onWindowThread() can be called directly with a body
  // whose timing the case controls.
  auto document = std::make_shared<UiaDocument>(window, module, sink);
  Signal gaveUp;
  std::atomic<bool> bodyDone{false};
  // The caller's place for the result, still allocated when a late body would write into it.
  auto slot = std::make_unique<std::string>("untouched");
  bool answered = true;
  std::thread client([&] {
    // The body writes to the string it is handed, and slot is to be filled only for a caller that
    // is still waiting. The captured locals outlive the body because the test waits for bodyDone.
    answered = document->onWindowThread<std::string>(
        [&gaveUp, &bodyDone](std::string& result) {
          gaveUp.wait();  // still running when its caller gives up
          result = "late";
          bodyDone = true;
        },
        *slot);
    // Set only after the call has returned, and the body waits for it, so the body cannot end
    // before its caller has given up.
    gaveUp.set();
  });
  // Waits until "late" has been written, so the comparison of slot below comes after the moment at
  // which it could have been overwritten.
  ASSERT_TRUE(pumpUntil([&] { return bodyDone.load(); }));
  client.join();
  EXPECT_FALSE(answered);
  EXPECT_EQ(*slot, "untouched");
}
