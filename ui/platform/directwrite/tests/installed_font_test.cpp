#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "probe_font.h"
#include "ui/platform/directwrite/directwrite_text_engine.h"

namespace tallowin::ui::directwrite {
namespace {

constexpr wchar_t kFontsKey[] = L"Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";

// A font installed as an installer does it (the file, its value under the system's Fonts key,
// AddFontResourceEx) and removed again when the test ends.
class InstalledFont {
 public:
  InstalledFont(const std::string& family, char16_t character)
      : value_(std::wstring(family.begin(), family.end()) + L" (TrueType)") {
    wchar_t folder[MAX_PATH];
    ::GetTempPathW(MAX_PATH, folder);
    path_ = std::filesystem::path(folder) /
            (L"tallowin-font-" + std::to_wstring(::GetCurrentProcessId()) + L".ttf");
    const std::vector<std::uint8_t> bytes = makeProbeFont(family, character);
    std::ofstream(path_, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    const std::wstring file = path_.wstring();
    ::RegSetKeyValueW(HKEY_LOCAL_MACHINE, kFontsKey, value_.c_str(), REG_SZ, file.c_str(),
                      static_cast<DWORD>((file.size() + 1) * sizeof(wchar_t)));
    added_ = ::AddFontResourceExW(file.c_str(), 0, nullptr) > 0;
  }
  ~InstalledFont() {
    ::RemoveFontResourceExW(path_.wstring().c_str(), 0, nullptr);
    ::RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, kFontsKey, value_.c_str());
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }
  bool added() const { return added_; }

 private:
  std::wstring value_;
  std::filesystem::path path_;
  bool added_ = false;
};

// Wine shows no colour emoji: a user installs an emoji face while the program runs. The
// engine's fallback names Segoe UI Emoji first, so the next layout after the fonts changed
// draws the alarm clock with it.
TEST(DirectWriteFonts, AFontInstalledWhileRunningIsUsedAfterTheReload) {
  const auto engine = makeDirectWriteTextEngine({}, {});
  TextStyle style;
  style.size = 20;
  const std::string text = "\u23F0 9:00";
  const auto firstRun = [&] {
    const std::vector<DrawnGlyphRun> runs =
        drawnGlyphRuns(engine->layout(text, style, INFINITY, 1));
    return runs.empty() ? DrawnGlyphRun{} : runs.front();
  };
  const std::wstring family = L"Segoe UI Emoji";
  ASSERT_NE(family, firstRun().family) << "the test needs a system without this face";

  InstalledFont font("Segoe UI Emoji", 0x23F0);
  ASSERT_TRUE(font.added());
  EXPECT_NE(family, firstRun().family) << "the engine keeps its fonts until told they changed";
  engine->reloadFonts();  // what WM_FONTCHANGE leads to
  const DrawnGlyphRun run = firstRun();
  EXPECT_EQ(family, run.family);
  EXPECT_EQ(std::vector<UINT16>{1}, run.glyphs);  // the probe face's one glyph
}

}  // namespace
}  // namespace tallowin::ui::directwrite
