/*
 * Asks the screen-info component for the primary display through the fake engine and expects the
 * numbers that Win32 reports in this same process, so no screen size is written into the test.
 */
#include <gtest/gtest.h>

#include "support/fake_engine_session.h"
#include "tallowin/components.h"

namespace tallowin::components {
namespace {

using testing::FakeEngineSession;
using testing::Reply;

TEST(ScreenInfoComponentTest, PrimaryDisplayHasTheScreensSizeWorkAreaAndScale) {
  FakeEngineSession engine;
  const RegistrarHandle screen_info =
      engine.Register(TALLOWIN_SCREEN_INFO_COMPONENT_NAME, &::RegisterScreenInfoComponent);
  RECT work{};
  ASSERT_TRUE(::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0));

  // RECT holds edges, so a size is a difference: left 100 and right 1920 give x 100 and width
  // 1820.
  const nlohmann::json expected = {
      {"size",
       {{"width", ::GetSystemMetrics(SM_CXSCREEN)}, {"height", ::GetSystemMetrics(SM_CYSCREEN)}}},
      {"workArea",
       {{"x", work.left},
        {"y", work.top},
        {"width", work.right - work.left},
        {"height", work.bottom - work.top}}},
      {"scaleFactor", 1.0},  // a fresh prefix has 96 DPI
  };
  EXPECT_EQ(Reply::Success(expected), engine.Request(screen_info, "getPrimaryDisplay"));
  EXPECT_EQ(Reply::Error("unknown_method"), engine.Request(screen_info, "getAllDisplays"));
}

}  // namespace
}  // namespace tallowin::components
