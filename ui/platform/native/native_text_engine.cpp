/*
 * Implements the TextEngine interface on top of a font collection, a shaper and a layout cache.
 * layout answers from the cache or has layoutBlock build the block; draw, hitTest, caretPosition
 * and shownGlyphs then read the shaped glyphs kept in that layout and do not shape the text again.
 * reloadFonts swaps the font collection, while dropCaches keeps it and empties the caches.
 */
#include "ui/platform/native/native_text_engine.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "ui/platform/native/block_layout.h"
#include "ui/platform/native/caret.h"
#include "ui/platform/native/glyph_cache.h"

namespace tallowin::ui {

std::shared_ptr<TextEngine> makeTextEngine(const TextEngineOptions& options) {
  return std::make_shared<native::NativeTextEngine>(options);
}

}  // namespace tallowin::ui

namespace tallowin::ui::native {

namespace {

// Gives null for a layout that another engine made, and for one whose text lines and glyph lines
// differ in number. Callers index both lists with one row number, so they rely on this check.
const NativeShapedText* shapedOf(const TextLayout& layout) {
  const auto* shaped = dynamic_cast<const NativeShapedText*>(layout.shaped.get());
  return shaped && shaped->lines.size() == layout.lines.size() ? shaped : nullptr;
}

}  // namespace

// fonts_ reads options_ after the move, which works because options_ is declared first in the
// class and so is initialised first.
NativeTextEngine::NativeTextEngine(TextEngineOptions options)
    : options_(std::move(options)), fonts_(std::make_shared<FontCollection>(options_.uiFamilies)) {}

TextEngine::Metrics NativeTextEngine::metrics(const TextStyle& style) const {
  const FontFace& face = fonts_->uiFace();
  // Font units to pixels: at size 16, an ascent of 800 units in a face of 1000 per em gives 12.8.
  // A size without a positive key gets zero ascent and descent.
  const float scale = sizeKey(style.size) > 0 ? style.size / face.unitsPerEm() : 0.0f;
  return {face.ascent() * scale, face.descent() * scale, style.size * style.lineHeight};
}

TextLayout NativeTextEngine::layout(std::string_view text, const TextStyle& style, float maxWidth,
                                    int maxLines) const {
  // The key holds the text, style and limits but not the fonts, so a change of fonts_ has to clear
  // this cache.
  if (std::optional<TextLayout> known = layouts_.find(text, style, maxWidth, maxLines)) {
    return std::move(*known);
  }
  TextLayout made = layoutBlock(text, style, maxWidth, maxLines, metrics(style), fonts_, shaper_);
  layouts_.add(text, style, maxWidth, maxLines, made);
  return made;
}

void NativeTextEngine::draw(Canvas& canvas, const TextLayout& layout, Point origin,
                            const TextStyle& style, TextAlign align, float boxWidth) const {
  const NativeShapedText* shaped = shapedOf(layout);
  const Rect clip = canvas.clipBounds();
  if (!shaped || clip.empty() || sizeKey(style.size) <= 0) {
    return;
  }
  // Bitmaps come from the collection the layout refers to, not from fonts_, which reloadFonts may
  // have replaced since the text was shaped.
  GlyphCache& glyphs = shaped->fonts->glyphs();
  const float reach = style.size * 2;  // generous bounds of a line's ink around its baseline
  for (std::size_t k = 0; k < layout.lines.size(); ++k) {
    const TextLine& line = layout.lines[k];
    const float room = boxWidth - line.width;
    // With a box of 200 and a line of 150, Center shifts by 25 and End by 50. With the default
    // width of 0, End makes origin.x the right edge.
    const float dx = align == TextAlign::Center ? room / 2 : align == TextAlign::End ? room : 0;
    const float baseline = std::round(origin.y + line.baseline);
    const float left = origin.x + dx;
    if (baseline + reach < clip.top() || baseline - reach > clip.bottom() ||
        left - reach > clip.right() || left + line.width + reach < clip.left()) {
      continue;
    }
    // The line starts on a whole pixel, so that it looks the same wherever it is drawn; each
    // glyph then lands on the pixel nearest its exact pen position.
    const float pen = std::round(left);
    for (const PlacedGlyph& glyph : shaped->lines[k].glyphs) {
      const GlyphBitmap& bitmap = glyphs.get(*glyph.face, glyph.glyph, style.size, style.weight);
      if (bitmap.width <= 0) {
        continue;
      }
      const int x = static_cast<int>(std::lround(pen + glyph.x)) + bitmap.left;
      // glyph.y counts upwards and canvas rows count downwards, hence the subtraction.
      const int y =
          static_cast<int>(baseline) - static_cast<int>(std::lround(glyph.y)) + bitmap.top;
      const Rect box{static_cast<float>(x), static_cast<float>(y), static_cast<float>(bitmap.width),
                     static_cast<float>(bitmap.height)};
      if (!box.intersect(clip).empty()) {
        canvas.drawMask(x, y, bitmap.width, bitmap.height, bitmap.mask.data(), bitmap.width,
                        style.color);
      }
    }
  }
}

std::size_t NativeTextEngine::hitTest(const TextLayout& layout, Point point) const {
  const NativeShapedText* shaped = shapedOf(layout);
  if (!shaped || layout.lines.empty()) {
    return 0;
  }
  // Keeps the division below defined when the line advance is zero.
  const float advance = shaped->lineAdvance > 0 ? shaped->lineAdvance : 1;
  // With an advance of 20, y = 45 falls in row 2. Points above or below the block go to the first
  // or last row.
  const auto row = static_cast<std::size_t>(
      std::clamp(std::floor(point.y / advance), 0.0f, static_cast<float>(layout.lines.size() - 1)));
  return offsetAt(layout.lines[row], shaped->lines[row], point.x);
}

Point NativeTextEngine::caretPosition(const TextLayout& layout, std::size_t offset) const {
  const NativeShapedText* shaped = shapedOf(layout);
  if (!shaped || layout.lines.empty()) {
    return {};
  }
  // The first line that shows the offset; a line's end belongs to it when no line follows on
  // from there.
  std::size_t row = layout.lines.size() - 1;
  // For lines [0, 2) and [5, 8), offset 2 stays on row 0, while 3, inside the dropped spaces, goes
  // to row 1. For [0, 6) and [6, 12), offset 6 goes to row 1. Offsets past the end keep the last
  // row.
  for (std::size_t k = 0; k < layout.lines.size(); ++k) {
    const TextLine& line = layout.lines[k];
    const bool nextStartsHere = k + 1 < layout.lines.size() && layout.lines[k + 1].begin <= offset;
    if (offset < line.begin) {
      row = k;
      break;
    }
    if (offset <= line.end && !nextStartsHere) {
      row = k;
      break;
    }
  }
  return {caretX(layout.lines[row], shaped->lines[row], offset),
          static_cast<float>(row) * shaped->lineAdvance};
}

void NativeTextEngine::reloadFonts() {
  // Has to run before the new collection is built, so that fontconfig's view of the installed
  // fonts is current by then.
  FcInitBringUptoDate();
  try {
    // The assignment happens only once construction has succeeded, so a throw leaves both fonts_
    // and the cached layouts as they were.
    fonts_ = std::make_shared<FontCollection>(options_.uiFamilies);
  } catch (const std::runtime_error&) {
    return;  // the UI face went away: the collection in use stays
  }
  // Without this, layout would go on returning blocks shaped with the former faces.
  layouts_.clear();
}

void NativeTextEngine::dropCaches() {
  layouts_.clear();
  fonts_->glyphs().clear();
}

std::vector<TextEngine::ShownGlyph> NativeTextEngine::shownGlyphs(const TextLayout& layout) const {
  std::vector<ShownGlyph> shown;
  const NativeShapedText* shaped = shapedOf(layout);
  if (!shaped) {
    return shown;
  }
  for (std::size_t k = 0; k < shaped->lines.size(); ++k) {
    for (const PlacedGlyph& glyph : shaped->lines[k].glyphs) {
      shown.push_back({k, glyph.glyph, glyph.face->family(), glyph.cluster, glyph.x, glyph.advance,
                       glyph.rightToLeft});
    }
  }
  return shown;
}

}  // namespace tallowin::ui::native
