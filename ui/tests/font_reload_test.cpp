// A font installed while the program runs is used once the engine reloads the installed fonts.
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "ui/text.h"

namespace tallowin::ui {
namespace {

// fontconfig's configuration set to one that knows only the fonts of one folder, put back as it
// was at the end.
class OnlyFontsOf {
 public:
  explicit OnlyFontsOf(const char* folder) : saved_(FcConfigReference(nullptr)) {
    FcConfig* config = FcConfigCreate();
    added_ = FcConfigAppFontAddDir(config, reinterpret_cast<const FcChar8*>(folder));
    FcConfigSetCurrent(config);
    FcConfigDestroy(config);  // the current configuration holds it
  }
  ~OnlyFontsOf() {
    FcConfigSetCurrent(saved_);
    FcConfigDestroy(saved_);
  }
  OnlyFontsOf(const OnlyFontsOf&) = delete;
  OnlyFontsOf& operator=(const OnlyFontsOf&) = delete;
  bool added() const { return added_; }

 private:
  FcConfig* saved_;
  bool added_ = false;
};

bool showsNotdef(const TextEngine& engine, const TextLayout& layout) {
  const auto glyphs = engine.shownGlyphs(layout);
  return glyphs.empty() ||
         std::any_of(glyphs.begin(), glyphs.end(),
                     [](const TextEngine::ShownGlyph& g) { return g.glyph == 0; });
}

TEST(FontReload, AFontAddedWhileRunningIsUsedAfterTheReload) {
  FcInit();
  const OnlyFontsOf dejaVu("/usr/share/fonts/truetype/dejavu");
  ASSERT_TRUE(dejaVu.added());
  TextEngineOptions options;
  options.uiFamilies = {"No Such Family", "DejaVu Sans"};
  const auto engine = makeTextEngine(options);
  TextStyle style;
  style.size = 20;
  const std::string name = "議事録.txt";
  const TextLayout before = engine->layout(name, style, 1000);
  ASSERT_TRUE(showsNotdef(*engine, before)) << "a font with Japanese is already installed";

  ASSERT_TRUE(FcConfigAppFontAddDir(
      FcConfigGetCurrent(), reinterpret_cast<const FcChar8*>("/usr/share/fonts/opentype/noto")));
  engine->reloadFonts();
  const TextLayout after = engine->layout(name, style, 1000);
  EXPECT_FALSE(showsNotdef(*engine, after));
  EXPECT_EQ(engine->shownGlyphs(after).front().family.rfind("Noto Sans CJK", 0), 0u)
      << engine->shownGlyphs(after).front().family;

  // A layout made before still draws with the fonts it was made with.
  Pixmap pixmap(200, 40);
  Canvas canvas(pixmap);
  engine->draw(canvas, before, {0, 0}, style);
  EXPECT_TRUE(showsNotdef(*engine, before));
}

TEST(FontReload, NoInstalledUiFamilyIsAnError) {
  TextEngineOptions options;
  options.uiFamilies = {"No Such Family"};
  EXPECT_THROW(makeTextEngine(options), std::runtime_error);
}

}  // namespace
}  // namespace tallowin::ui
