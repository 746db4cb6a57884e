#pragma once

#include <memory>

#include "ui/platform/native/font_collection.h"
#include "ui/platform/native/layout_cache.h"
#include "ui/platform/native/shaping.h"
#include "ui/text.h"

namespace tallowin::ui::native {

// The text engine of the native build: fontconfig's fonts and fallback, HarfBuzz's shaping,
// FriBidi's bidirectional levels and FreeType's glyphs. Used from one thread (the UI loop's);
// its caches change inside const calls.
class NativeTextEngine final : public TextEngine {
 public:
  explicit NativeTextEngine(TextEngineOptions options);

  Metrics metrics(const TextStyle& style) const override;
  TextLayout layout(std::string_view text, const TextStyle& style, float maxWidth,
                    int maxLines = 0) const override;
  void draw(Canvas& canvas, const TextLayout& layout, Point origin, const TextStyle& style,
            TextAlign align = TextAlign::Start, float boxWidth = 0) const override;
  std::size_t hitTest(const TextLayout& layout, Point point) const override;
  Point caretPosition(const TextLayout& layout, std::size_t offset) const override;
  void reloadFonts() override;
  void dropCaches() override;
  std::vector<ShownGlyph> shownGlyphs(const TextLayout& layout) const override;

 private:
  TextEngineOptions options_;
  std::shared_ptr<FontCollection> fonts_;
  mutable Shaper shaper_;
  mutable LayoutCache layouts_;
};

}  // namespace tallowin::ui::native
