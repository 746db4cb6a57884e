// Faults inside a component stay inside it: the engine and Windows call components through C
// functions, which an exception must never cross.

#include "shared/component_glue.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "support/fake_engine_session.h"

namespace tallowin::components {
namespace {

using testing::FakeEngineSession;
using testing::Reply;

// What the process wrote to the debugger's output while the object lived. OutputDebugString
// raises a continuable exception that the process's own vectored handlers see first.
class DebugOutputCapture {
 public:
  DebugOutputCapture() : handler_(::AddVectoredExceptionHandler(1, &Capture)) { lines().clear(); }
  ~DebugOutputCapture() { ::RemoveVectoredExceptionHandler(handler_); }
  DebugOutputCapture(const DebugOutputCapture&) = delete;
  DebugOutputCapture& operator=(const DebugOutputCapture&) = delete;

  std::string Text() const {
    std::string text;
    for (const std::string& line : lines()) {
      text += line;
    }
    return text;
  }

 private:
  static constexpr DWORD kPrintException = 0x40010006;      // DBG_PRINTEXCEPTION_C
  static constexpr DWORD kWidePrintException = 0x4001000A;  // DBG_PRINTEXCEPTION_WIDE_C

  static std::vector<std::string>& lines() {
    static std::vector<std::string> captured;
    return captured;
  }

  static LONG CALLBACK Capture(EXCEPTION_POINTERS* pointers) {
    const EXCEPTION_RECORD& record = *pointers->ExceptionRecord;
    if (record.NumberParameters < 2) {
      return EXCEPTION_CONTINUE_SEARCH;
    }
    if (record.ExceptionCode == kPrintException) {
      lines().emplace_back(reinterpret_cast<const char*>(record.ExceptionInformation[1]));
      return EXCEPTION_CONTINUE_EXECUTION;
    }
    if (record.ExceptionCode == kWidePrintException) {
      const auto* wide = reinterpret_cast<const wchar_t*>(record.ExceptionInformation[1]);
      char narrow[1024] = {};
      ::WideCharToMultiByte(CP_UTF8, 0, wide, -1, narrow, sizeof(narrow) - 1, nullptr, nullptr);
      lines().emplace_back(narrow);
      return EXCEPTION_CONTINUE_EXECUTION;
    }
    return EXCEPTION_CONTINUE_SEARCH;
  }

  void* handler_;
};

// A component with real faults: it reads its argument with the JSON library's checked access,
// which throws on a missing or mistyped field, and indexes a list it checks the bounds of.
class CountingComponent : public ComponentBase {
 public:
  explicit CountingComponent(RegistrarHandle registrar, int shelf_size = 1)
      : ComponentBase(registrar), shelf_(static_cast<std::size_t>(shelf_size)) {
    // A component that cannot be made throws from here.
    shelf_.at(0) = 1;
  }

  Outcome Count(const nlohmann::json& argument) {
    return Outcome::Success(argument.at("count").get<int>() + 1);
  }

  static constexpr Method<CountingComponent> kMethods[] = {
      {"count", &CountingComponent::Count},
  };

  // A title that does not fit the component's shelf throws; the window keeps it anyway.
  bool HandleMessage(HWND /*window*/, UINT message, WPARAM /*wparam*/, LPARAM lparam,
                     LRESULT* result) {
    if (message == WM_SETTEXT) {
      const std::wstring title = reinterpret_cast<const wchar_t*>(lparam);
      shelf_.at(title.size()) = 2;
      *result = TRUE;
      return true;
    }
    return false;
  }

  void End() { shelf_.at(7) = 3; }

 private:
  std::vector<int> shelf_;
};

void RegisterCountingComponent(RegistrarHandle registrar) {
  ComponentGlue<CountingComponent>::Register("counting", registrar, registrar, 4);
}

void RegisterUnmakeableComponent(RegistrarHandle registrar) {
  ComponentGlue<CountingComponent>::Register("unmakeable", registrar, registrar, 0);
}

class ComponentGlueTest : public ::testing::Test {
 protected:
  void TearDown() override {
    engine_.End();
    if (::IsWindow(window_)) {
      ::DestroyWindow(window_);
    }
  }

  FakeEngineSession engine_;
  HWND window_ = ::FakeEngineOpenMainWindow();
};

TEST_F(ComponentGlueTest, AHandlerThatThrowsIsAnsweredWithAnInternalErrorAndTheComponentGoesOn) {
  const RegistrarHandle counting = engine_.Register("counting", &RegisterCountingComponent);
  const DebugOutputCapture debug_output;

  EXPECT_EQ(Reply::Error("internal_error"), engine_.Request(counting, "count"));
  EXPECT_EQ(Reply::Error("internal_error"), engine_.Request(counting, "count", {{"count", "x"}}));

  EXPECT_EQ(Reply::Success(4), engine_.Request(counting, "count", {{"count", 3}}));
  const std::string written = debug_output.Text();
  EXPECT_NE(std::string::npos, written.find("request \"count\" failed")) << written;
  EXPECT_NE(std::string::npos, written.find("key 'count' not found")) << written;
}

TEST_F(ComponentGlueTest, AMessageTheComponentFailsOnGoesOnToTheWindow) {
  engine_.Register("counting", &RegisterCountingComponent);
  const DebugOutputCapture debug_output;

  // Three characters fit the shelf: the component takes the message and the title stays.
  EXPECT_EQ(TRUE, ::SendMessageW(window_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"abc")));
  wchar_t title[64] = {};
  ::GetWindowTextW(window_, title, 64);
  EXPECT_STREQ(L"main", title);
  EXPECT_EQ("", debug_output.Text());

  EXPECT_EQ(TRUE, ::SendMessageW(window_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"too long")));
  ::GetWindowTextW(window_, title, 64);
  EXPECT_STREQ(L"too long", title);
  EXPECT_NE(std::string::npos, debug_output.Text().find("main-window message failed"))
      << debug_output.Text();
}

TEST_F(ComponentGlueTest, AComponentThatCannotBeMadeStaysUnregistered) {
  const DebugOutputCapture debug_output;
  const RegistrarHandle unmakeable = engine_.Register("unmakeable", &RegisterUnmakeableComponent);

  EXPECT_EQ(Reply::Error("unavailable"), engine_.Request(unmakeable, "count", {{"count", 1}}));
  EXPECT_EQ(0, ::FakeEngineDelegateCount());
  EXPECT_NE(std::string::npos, debug_output.Text().find("registration \"unmakeable\" failed"))
      << debug_output.Text();
}

TEST_F(ComponentGlueTest, AFailingEndStillRemovesTheDelegate) {
  engine_.Register("counting", &RegisterCountingComponent);
  ASSERT_EQ(1, ::FakeEngineDelegateCount());
  const DebugOutputCapture debug_output;

  engine_.End();

  EXPECT_EQ(0, ::FakeEngineDelegateCount());
  EXPECT_NE(std::string::npos, debug_output.Text().find("cleanup failed")) << debug_output.Text();
}

}  // namespace
}  // namespace tallowin::components
