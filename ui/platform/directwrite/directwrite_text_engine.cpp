/*
 * Shapes, measures, draws and hit-tests text with DirectWrite behind the toolkit's text engine
 * interface. A text goes through `layout`, which looks in a cache and otherwise has `shapeText`
 * build DirectWrite layouts (pieces) and the tables that lead from their UTF-16 units back to
 * UTF-8 source bytes. Drawing, hit-testing and caret placement then work on those stored pieces,
 * so they see the line breaks that were measured. What is cached hangs on the current font
 * generation, loaded on a worker thread and waited for at first use; replacing the fonts therefore
 * empties the caches.
 */
#include "ui/platform/directwrite/directwrite_text_engine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <future>
#include <list>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <unordered_map>

#include "ui/coverage_blend.h"
#include "ui/platform/directwrite/caret_geometry.h"
#include "ui/platform/directwrite/font_generation.h"
#include "ui/platform/directwrite/glyph_cache.h"
#include "ui/platform/directwrite/glyph_renderer.h"
#include "ui/platform/directwrite/installed_family.h"
#include "ui/platform/directwrite/shaped_layout.h"
#include "ui/platform/directwrite/utf16_text.h"

namespace tallowin::ui::directwrite {

namespace {

// Widths within this much of the limit count as fitting (float sums in a different order).
constexpr float kSlack = 0.001f;
// The layout box's size where the text has no limit.
constexpr float kFar = 1e7f;
// Layouts kept for the frames that follow: a screen shows at most a few hundred texts.
constexpr std::size_t kCachedLayouts = 512;

DWRITE_FONT_WEIGHT weightOf(FontWeight weight) {
  switch (weight) {
    case FontWeight::Medium:
      return DWRITE_FONT_WEIGHT_MEDIUM;
    case FontWeight::Bold:
      return DWRITE_FONT_WEIGHT_BOLD;
    case FontWeight::Normal:
      break;
  }
  return DWRITE_FONT_WEIGHT_NORMAL;
}

// Opening brackets and quotes: a line is not trimmed right after one.
bool noLineEnd(wchar_t c) {
  static constexpr std::wstring_view kOpening =
      L"([{\u00AB\u2018\u201C\u3008\u300A\u300C\u300E\u3010\u3014\u3016\u3018\u301A\uFF08"
      L"\uFF3B\uFF5B\uFF5F\uFF62";
  return kOpening.find(c) != std::wstring_view::npos;
}

// Runs DirectWrite's two-step reading: a first call without a buffer learns the count, a second
// fills the array. The first call's result is dropped on purpose, as it reports the missing buffer
// as an error. A count of zero gives an empty vector.
template <typename Metric, typename Get>
std::vector<Metric> readAll(Get get) {
  UINT32 count = 0;
  get(nullptr, 0, &count);
  std::vector<Metric> metrics(count);
  if (count > 0) {
    check(get(metrics.data(), count, &count), "reading layout metrics");
    metrics.resize(count);
  }
  return metrics;
}

// One line of a DirectWrite layout: the UTF-16 range it shows (trailing blanks and the line
// feed left out) and the advance of what it shows.
struct LineSpan {
  std::size_t begin = 0;
  std::size_t end = 0;
  float width = 0;
};

// `clusters` covers the whole text in text order. A cluster's metrics hold a length but no
// position, so readers find positions by adding up the lengths from the start.
struct LayoutShape {
  std::vector<LineSpan> lines;
  std::vector<DWRITE_CLUSTER_METRICS> clusters;
};

// Walks lines and clusters together in one pass: both are in text order, so `cluster` and
// `clusterStart` carry on from line to line and are not reset.
LayoutShape shapeOf(IDWriteTextLayout& layout) {
  LayoutShape shape;
  const auto lineMetrics = readAll<DWRITE_LINE_METRICS>(
      [&](DWRITE_LINE_METRICS* m, UINT32 n, UINT32* c) { return layout.GetLineMetrics(m, n, c); });
  shape.clusters =
      readAll<DWRITE_CLUSTER_METRICS>([&](DWRITE_CLUSTER_METRICS* m, UINT32 n, UINT32* c) {
        return layout.GetClusterMetrics(m, n, c);
      });
  std::size_t position = 0;
  std::size_t cluster = 0;
  std::size_t clusterStart = 0;
  for (const DWRITE_LINE_METRICS& m : lineMetrics) {
    LineSpan line;
    line.begin = position;
    // The trailing whitespace count takes in the line feed as well. For "ab \n" the length is 4,
    // the blanks 2 and the newline 1, so the line shows 4 - 2 = 2 units. The `min` on the next
    // line keeps the unsigned subtraction from wrapping round.
    const std::size_t blank = std::max(m.trailingWhitespaceLength, m.newlineLength);
    line.end = position + m.length - std::min<std::size_t>(blank, m.length);
    while (cluster < shape.clusters.size() && clusterStart < position + m.length) {
      // Clusters past the shown end are still consumed, so that the next line starts at its own
      // first cluster, but their advance is left out of the width.
      if (clusterStart < line.end) {
        line.width += shape.clusters[cluster].width;
      }
      clusterStart += shape.clusters[cluster].length;
      ++cluster;
    }
    position += m.length;
    shape.lines.push_back(line);
  }
  return shape;
}

// `begin` and `end` are UTF-16 units of `u`. `byteOf` has an entry for the end of the text too, so
// `end` may equal the number of units.
std::string bytesOf(std::string_view text, const Utf16Text& u, std::size_t begin, std::size_t end) {
  return std::string(text.substr(u.byteOf[begin], u.byteOf[end] - u.byteOf[begin]));
}

std::string utf8(const std::wstring& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size()) {
      // Joins a surrogate pair and steps past its second unit. D83D DE00 gives 0x10000 + (0x3D <<
      // 10) + 0x200 = 0x1F600, written below as the four bytes F0 9F 98 80.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// The glyphs of `run` as the toolkit's interface reports them: each with the source byte its
// cluster starts at and its left edge on the line.
void appendGlyphs(const DrawnGlyphRun& run, const LayoutPiece& piece, std::size_t line,
                  const std::string& family, std::vector<TextEngine::ShownGlyph>& out) {
  // An odd bidi level means right to left. The run's `x` is then its right edge and the glyphs
  // advance leftwards: with `x` 100 and advances 10 and 8, the left edges are 90 and 82.
  const bool rtl = run.bidiLevel % 2 == 1;
  float before = 0;  // advance of the glyphs before this one, in the run's own direction
  for (std::size_t g = 0; g < run.glyphs.size(); ++g) {
    const float advance = g < run.advances.size() ? run.advances[g] : 0;
    // The cluster's first unit: the first that maps to the nearest glyph at or before this one.
    std::size_t unit = 0;
    bool found = false;
    for (std::size_t u = 0; u < run.clusterMap.size(); ++u) {
      // `clusterMap` gives the first glyph of the cluster each unit belongs to. With the map {0,
      // 0, 2}, glyph 1 has no unit of its own and resolves to unit 0, while glyph 2 resolves to
      // unit 2. The strict `>` keeps the first of several units that share a glyph.
      if (run.clusterMap[u] <= g && (!found || run.clusterMap[u] > run.clusterMap[unit])) {
        unit = u;
        found = true;
      }
    }
    const std::size_t position = std::min(run.textPosition + unit, piece.byteOf.size() - 1);
    TextEngine::ShownGlyph glyph;
    glyph.line = line;
    glyph.glyph = run.glyphs[g];
    glyph.family = family;
    glyph.cluster = piece.byteBase + piece.byteOf[position];
    glyph.x = rtl ? run.x - before - advance : run.x + before;
    glyph.advance = advance;
    glyph.rightToLeft = rtl;
    out.push_back(std::move(glyph));
    before += advance;
  }
}

// The runs `piece` draws, with their faces' families, relative to the paragraph's corner.
std::vector<DrawnGlyphRun> recordedRuns(const ShapedLayout& shaped, const LayoutPiece& piece) {
  // Replays the piece through the same renderer that draws it, but with `record` set and no
  // canvas, so the runs come out as they would be drawn.
  std::vector<DrawnGlyphRun> runs;
  GlyphRenderer renderer;
  DrawTarget target;
  target.record = &runs;
  target.collection = shaped.fonts->collection.Get();
  target.byteOf = &piece.byteOf;
  target.byteBase = piece.byteBase;
  piece.layout->Draw(&target, &renderer, 0, piece.top);
  return runs;
}

// The query and drawing methods reach the DirectWrite data by casting `TextLayout::shaped` to
// `ShapedLayout`. A layout with none, such as that of an empty text, or one of another type draws
// nothing and gives offset 0 or the origin.
class DirectWriteTextEngine final : public TextEngine {
 public:
  // Reads the installed fonts on a worker thread: the first layout waits for them, whatever
  // the program does before it runs meanwhile.
  DirectWriteTextEngine(TextEngineOptions options, SystemSettings settings)
      : options_(std::move(options)), settings_(std::move(settings)) {
    startLoading();
  }

  Metrics metrics(const TextStyle& style) const override {
    const DWRITE_FONT_METRICS& m = fonts().uiMetrics;
    // Font metrics are in design units: at size 20 with 2000 units per em, an ascent of 1800
    // becomes 18. The `max` avoids a division by zero. The line advance comes from the style
    // alone, not from the font.
    const float scale = style.size / std::max<float>(1, m.designUnitsPerEm);
    return {m.ascent * scale, m.descent * scale, style.size * style.lineHeight};
  }

  float measure(std::string_view text, const TextStyle& style) const override {
    // An infinite width turns wrapping off and 0 lifts the line limit, so a text with line feeds
    // measures as wide as its widest line. The result goes through the layout cache as well.
    return layout(text, style, INFINITY, 0).size.width;
  }

  TextLayout layout(std::string_view text, const TextStyle& style, float maxWidth,
                    int maxLines) const override {
    // The key is the text followed by the raw bytes of all that affects shaping. These have a
    // fixed total size, so a text that itself holds a NUL cannot be mistaken for another. Colour
    // and alignment are left out because they are applied in `draw`; a new style property that
    // changes the shape has to be added here.
    std::string key(text);
    key.push_back('\0');
    const auto add = [&key](const auto& value) {
      key.append(reinterpret_cast<const char*>(&value), sizeof value);
    };
    add(style.size), add(style.weight), add(style.lineHeight), add(maxWidth), add(maxLines);
    if (const auto it = layoutIndex_.find(key); it != layoutIndex_.end()) {
      // Moving the node to the front marks it as most recently used. `splice` leaves iterators
      // valid, so the index entry needs no update.
      layouts_.splice(layouts_.begin(), layouts_, it->second);
      return it->second->second;
    }
    TextLayout made = shapeText(text, style, maxWidth, maxLines);
    if (layouts_.size() >= kCachedLayouts) {
      // The least recently used layout gives way. Its index entry goes first, while the key to
      // look it up by still exists in the node.
      layoutIndex_.erase(layouts_.back().first);
      layouts_.pop_back();
    }
    layouts_.emplace_front(std::move(key), made);
    layoutIndex_.emplace(layouts_.front().first, layouts_.begin());
    return made;
  }

  void draw(Canvas& canvas, const TextLayout& layout, Point origin, const TextStyle& style,
            TextAlign align, float boxWidth) const override {
    const auto* shaped = dynamic_cast<const ShapedLayout*>(layout.shaped.get());
    if (shaped == nullptr || style.color.a == 0) {
      return;
    }
    const Rect clip = canvas.clipBounds();
    if (clip.empty()) {
      return;
    }
    // Has to come before the target is filled: it sets the parameters, the ClearType level and
    // both blends that are read below.
    prepareRendering();
    DrawTarget target;
    target.canvas = &canvas;
    target.color = style.color;
    target.clip = clip;
    target.raster.factory = shaped->fonts->factory.Get();
    target.raster.params = params_.Get();
    target.raster.clearTypeLevel = clearTypeLevel_;
    target.raster.antialiasing = antialiasing();
    target.grayscaleBlend = &*grayscaleBlend_;
    target.clearTypeBlend = &*clearTypeBlend_;
    target.cache = &glyphs_;
    for (const TextLine& line : layout.lines) {
      float shift = 0;
      if (align == TextAlign::Center) {
        shift = (boxWidth - line.width) / 2;
      } else if (align == TextAlign::End) {
        shift = boxWidth - line.width;
      }
      target.lineShifts.emplace_back(origin.y + line.baseline, shift);
    }
    GlyphRenderer renderer;
    for (const LayoutPiece& piece : shaped->pieces) {
      piece.layout->Draw(&target, &renderer, origin.x, origin.y + piece.top);
    }
  }

  std::size_t hitTest(const TextLayout& layout, Point point) const override {
    const auto* shaped = dynamic_cast<const ShapedLayout*>(layout.shaped.get());
    if (shaped == nullptr || shaped->pieces.empty() || layout.lines.empty()) {
      return 0;
    }
    // Lines are evenly spaced, so the height divided by their number is one line's advance. The
    // clamp sends points above the text to the first line and points below it to the last.
    const float advance = layout.size.height / static_cast<float>(layout.lines.size());
    const auto index = static_cast<std::size_t>(std::clamp(
        std::floor(point.y / advance), 0.0f, static_cast<float>(layout.lines.size() - 1)));
    const TextLine& line = layout.lines[index];
    const LayoutPiece& piece = pieceAt(*shaped, line.begin);
    std::size_t unit = 0;
    BOOL trailing = FALSE;
    BOOL inside = FALSE;
    DWRITE_HIT_TEST_METRICS hit{};
    if (SUCCEEDED(
            piece.layout->HitTestPoint(point.x, point.y - piece.top, &trailing, &inside, &hit))) {
      // A hit on the trailing half of a cluster means the position after it, hence the added
      // length.
      unit = hit.textPosition + (trailing ? hit.length : 0);
    } else {
      unit = unitNearest(runsOfLine(*shaped, piece, line), point.x, unitOf(piece, line.begin));
    }
    // A trimmed piece holds one unit more than its source, the "…". A hit beyond it is brought
    // back to where the shown source text ends.
    unit = std::min<std::size_t>(unit, piece.sourceUnits);
    return piece.byteBase + piece.byteOf[unit];
  }

  Point caretPosition(const TextLayout& layout, std::size_t offset) const override {
    const auto* shaped = dynamic_cast<const ShapedLayout*>(layout.shaped.get());
    if (shaped == nullptr || shaped->pieces.empty() || layout.lines.empty()) {
      return {0, 0};
    }
    // Picks the last line that begins at or before `offset`. At a wrap point, where an offset is
    // the beginning of the next line, the caret therefore stands at the start of that line.
    std::size_t index = 0;
    for (std::size_t k = 0; k < layout.lines.size(); ++k) {
      if (offset >= layout.lines[k].begin) {
        index = k;
      }
    }
    const TextLine& line = layout.lines[index];
    const LayoutPiece& piece = pieceAt(*shaped, line.begin);
    const std::size_t unit = unitOf(piece, offset);
    // The difference of the baselines gives the line's top: 0 for the first line, one line advance
    // for the second. The `y` reported by DirectWrite is not used.
    const float top = line.baseline - layout.lines.front().baseline;
    FLOAT x = 0;
    FLOAT y = 0;
    DWRITE_HIT_TEST_METRICS hit{};
    if (SUCCEEDED(
            piece.layout->HitTestTextPosition(static_cast<UINT32>(unit), FALSE, &x, &y, &hit))) {
      return {x, top};
    }
    return {caretX(runsOfLine(*shaped, piece, line), unit, 0), top};
  }

  std::vector<ShownGlyph> shownGlyphs(const TextLayout& layout) const override {
    std::vector<ShownGlyph> shown;
    const auto* shaped = dynamic_cast<const ShapedLayout*>(layout.shaped.get());
    if (shaped == nullptr || layout.lines.empty()) {
      return shown;
    }
    for (const LayoutPiece& piece : shaped->pieces) {
      for (const DrawnGlyphRun& run : recordedRuns(*shaped, piece)) {
        // A run belongs to the line with the nearest baseline; an exact match is not asked for,
        // because the two values are computed separately as floats.
        std::size_t line = 0;
        for (std::size_t k = 0; k < layout.lines.size(); ++k) {
          if (std::fabs(layout.lines[k].baseline - run.y) <
              std::fabs(layout.lines[line].baseline - run.y)) {
            line = k;
          }
        }
        appendGlyphs(run, piece, line, utf8(run.family), shown);
      }
    }
    // Runs arrive in drawing order, which need not be left to right. After the sort the glyphs
    // follow their place on screen, and glyphs at the same `x` keep their order.
    std::stable_sort(shown.begin(), shown.end(), [](const ShownGlyph& a, const ShownGlyph& b) {
      return a.line != b.line ? a.line < b.line : a.x < b.x;
    });
    return shown;
  }

  // As the user's smoothing setting asks. Every frame is opaque, so ClearType may always be laid
  // on what lies beneath.
  Antialiasing antialiasing() const {
    const FontSmoothing smoothing = settings_.fontSmoothing();
    return !smoothing.enabled    ? Antialiasing::Aliased
           : smoothing.clearType ? Antialiasing::ClearType
                                 : Antialiasing::Grayscale;
  }

  void reloadFonts() override {
    // Clearing the pointer makes the next use wait for the new generation. The caches and
    // parameters go too, since they were made from the old one. Layouts a caller still holds stay
    // drawable, because each `ShapedLayout` shares ownership of the fonts it was shaped with.
    fonts_.reset();
    startLoading();
    dropCaches();
    params_.Reset();
  }

  void dropCaches() override {
    // The list and its index have to be emptied together, as the index holds iterators into the
    // list. The loaded fonts stay.
    layouts_.clear();
    layoutIndex_.clear();
    formats_.clear();
    glyphs_.clear();
  }

 private:
  // The returned pointer is borrowed from `formats_` and holds until the caches are dropped.
  // Colour is not part of the key, since a format does not carry it.
  IDWriteTextFormat* format(const TextStyle& style) const {
    const auto key = std::make_tuple(style.size, static_cast<int>(style.weight), style.lineHeight);
    if (const auto it = formats_.find(key); it != formats_.end()) {
      return it->second.Get();
    }
    const FontGeneration& fonts = this->fonts();
    ComPtr<IDWriteTextFormat> format;
    check(fonts.factory->CreateTextFormat(
              fonts.uiFamily.c_str(), fonts.collection.Get(), weightOf(style.weight),
              DWRITE_FONT_STYLE_NORMAL, DWRITE_FONT_STRETCH_NORMAL, style.size, L"ja-jp", &format),
          "CreateTextFormat");
    ComPtr<IDWriteTextFormat1> format1;
    // Where the newer format interface is missing, this step is skipped and the system's own
    // fallback applies.
    if (SUCCEEDED(format.As(&format1))) {
      check(format1->SetFontFallback(fonts.fallback.Get()), "SetFontFallback");
    }
    // Every line the same height, whatever fallback face it holds, its baseline where the UI
    // face's em box sits centred in the line.
    const Metrics m = metrics(style);
    // With an advance of 24, an ascent of 15 and a descent of 5, the baseline lies at (24 - 20) /
    // 2 + 15 = 17. `shapeText` uses the same formula for its line baselines, and the two have to
    // agree: runs are matched to lines by baseline.
    const float baseline = (m.lineAdvance - (m.ascent + m.descent)) / 2 + m.ascent;
    check(format->SetLineSpacing(DWRITE_LINE_SPACING_METHOD_UNIFORM, m.lineAdvance, baseline),
          "SetLineSpacing");
    return formats_.emplace(key, std::move(format)).first->second.Get();
  }

  ComPtr<IDWriteTextLayout> makeLayout(std::wstring_view units, const TextStyle& style,
                                       float maxWidth, bool wrap) const {
    ComPtr<IDWriteTextLayout> layout;
    // Without wrapping, `maxWidth` is ignored and the box is as good as endless. With it, a
    // negative width becomes 0, because DirectWrite refuses a negative box.
    check(fonts().factory->CreateTextLayout(units.data(), static_cast<UINT32>(units.size()),
                                            format(style), wrap ? std::max(maxWidth, 0.0f) : kFar,
                                            kFar, &layout),
          "CreateTextLayout");
    check(layout->SetWordWrapping(wrap ? DWRITE_WORD_WRAPPING_WRAP : DWRITE_WORD_WRAPPING_NO_WRAP),
          "SetWordWrapping");
    return layout;
  }

  float ellipsisWidth(const TextStyle& style) const {
    ComPtr<IDWriteTextLayout> layout = makeLayout(L"\u2026", style, kFar, false);
    const LayoutShape shape = shapeOf(*layout.Get());
    return shape.lines.empty() ? 0 : shape.lines.front().width;
  }

  TextLayout shapeText(std::string_view text, const TextStyle& style, float maxWidth,
                       int maxLines) const {
    TextLayout result;
    const Metrics m = metrics(style);
    const float top = (m.lineAdvance - (m.ascent + m.descent)) / 2 + m.ascent;
    const auto addLine = [&](std::string lineText, std::size_t begin, std::size_t end,
                             float width) {
      TextLine line;
      line.text = std::move(lineText);
      line.begin = begin;
      line.end = end;
      line.width = width;
      line.baseline = static_cast<float>(result.lines.size()) * m.lineAdvance + top;
      result.size.width = std::max(result.size.width, width);
      result.lines.push_back(std::move(line));
    };
    // Text of no size shows nothing (DirectWrite takes no format of a size that is not positive).
    if (text.empty() || !(style.size > 0)) {
      // One empty line of the usual height, with `shaped` left null, so that an empty text still
      // takes up a line.
      addLine({}, 0, 0, 0);
      result.size.height = m.lineAdvance;
      return result;
    }
    const Utf16Text u = toUtf16(text);
    const bool wrap = std::isfinite(maxWidth);
    ComPtr<IDWriteTextLayout> whole = makeLayout(u.units, style, maxWidth, wrap);
    const LayoutShape shape = shapeOf(*whole.Get());
    auto shaped = std::make_shared<ShapedLayout>();
    // The layout shares ownership of its font generation, so its pieces outlive a reload of the
    // fonts.
    shaped->fonts = currentFonts();

    const std::size_t allowed = maxLines > 0 ? static_cast<std::size_t>(maxLines) : SIZE_MAX;
    // Trimming is needed when there are too many lines, or when the last allowed one is itself too
    // wide, as with a long word that offers no break. Without a line limit `allowed` is `SIZE_MAX`
    // and this stays false. When it is true there are at least `allowed` lines, so
    // `shape.lines[plain]` exists.
    const bool trim =
        shape.lines.size() > allowed ||
        (shape.lines.size() == allowed && shape.lines.back().width > maxWidth + kSlack);
    // Lines shown as they are: with 4 lines and 2 allowed, one stays plain and the second gets the
    // "…".
    const std::size_t plain = trim ? allowed - 1 : shape.lines.size();
    for (std::size_t k = 0; k < plain; ++k) {
      const LineSpan& line = shape.lines[k];
      addLine(bytesOf(text, u, line.begin, line.end), u.byteOf[line.begin], u.byteOf[line.end],
              line.width);
    }
    if (!trim) {
      shaped->pieces.push_back(piece(whole, 0, u, 0, u.units.size(), u.units.size()));
    } else {
      const std::size_t lastBegin = shape.lines[plain].begin;
      // `draw` draws a piece whole, so the paragraph's layout cannot serve for its first lines
      // alone. The text before the trimmed line is laid out again at the same width.
      if (plain > 0) {
        shaped->pieces.push_back(piece(
            makeLayout(std::wstring_view(u.units).substr(0, lastBegin), style, maxWidth, true), 0,
            u, 0, lastBegin, lastBegin));
      }
      // The widths of clusters shaped in the whole paragraph can differ a little from the
      // same text shaped alone: give up one more cluster until the line fits.
      std::vector<std::size_t> ends = trimmedEnds(u, shape, lastBegin, style, maxWidth);
      std::size_t keep = lastBegin;
      std::wstring shown;
      ComPtr<IDWriteTextLayout> last;
      float width = 0;
      // Tries the longest candidate first. With ends {3, 5, 8} and a line beginning at 0 it tries
      // 8, 5 and 3 units, then 0, which leaves "…" alone and is accepted even if too wide. The
      // body has to run once in any case, as `ends` may be empty.
      do {
        keep = ends.empty() ? lastBegin : ends.back();
        shown = u.units.substr(lastBegin, keep - lastBegin) + L"\u2026";
        last = makeLayout(shown, style, maxWidth, false);
        const LayoutShape lastShape = shapeOf(*last.Get());
        width = lastShape.lines.empty() ? 0 : lastShape.lines.front().width;
        if (!ends.empty()) {
          ends.pop_back();
        }
      } while (width > maxWidth + kSlack && keep > lastBegin);
      shaped->pieces.push_back(
          piece(last, static_cast<float>(plain) * m.lineAdvance, u, lastBegin, keep, shown.size()));
      // The line's text includes the "…", but its byte range covers the kept source only, so
      // offsets taken from it stay valid in the original text.
      addLine(bytesOf(text, u, lastBegin, keep) + "\u2026", u.byteOf[lastBegin], u.byteOf[keep],
              width);
    }
    result.size.height = static_cast<float>(result.lines.size()) * m.lineAdvance;
    result.shaped = std::move(shaped);
    return result;
  }

  // Where a trimmed line's shown text may end, shortest first, the last the most of its
  // paragraph that fits before "…"; never in blanks or right after an opening bracket.
  std::vector<std::size_t> trimmedEnds(const Utf16Text& u, const LayoutShape& shape,
                                       std::size_t begin, const TextStyle& style,
                                       float maxWidth) const {
    // The search goes on past the point where the line wrapped, up to the next line feed. A word
    // that wrapping had moved down can thus be shown in part before the "…".
    const std::size_t paragraphEnd = std::min(u.units.find(L'\n', begin), u.units.size());
    const float room = maxWidth - ellipsisWidth(style) + kSlack;
    std::vector<std::size_t> ends;  // cluster ends that may close the shown text, in order
    std::size_t position = 0;
    float width = 0;
    for (const DWRITE_CLUSTER_METRICS& cluster : shape.clusters) {
      const std::size_t start = position;
      position += cluster.length;
      if (start < begin) {
        continue;
      }
      if (position > paragraphEnd) {
        break;
      }
      // Blanks count towards the width although no end is set after them. With clusters 10 wide
      // and room for 35, "ab cd" gives the ends 1 and 2: the blank brings the width to 30 and "c"
      // would make it 40.
      width += cluster.width;
      if (cluster.isWhitespace || cluster.isNewline) {
        continue;
      }
      if (width > room) {
        break;
      }
      ends.push_back(position);
    }
    // In "a(b" the end after "(" is dropped, leaving 1 and 3. The order is kept, which the caller
    // relies on to take the longest from the back.
    std::erase_if(ends, [&](std::size_t end) { return noLineEnd(u.units[end - 1]); });
    return ends;
  }

  // A piece showing source units [begin, end) of `u`, its layout holding `units` in all.
  LayoutPiece piece(ComPtr<IDWriteTextLayout> layout, float top, const Utf16Text& u,
                    std::size_t begin, std::size_t end, std::size_t units) const {
    LayoutPiece p;
    p.layout = std::move(layout);
    p.top = top;
    p.byteBase = u.byteOf[begin];
    p.sourceUnits = end - begin;
    p.byteOf.reserve(units + 1);
    for (std::size_t i = 0; i <= units; ++i) {
      // Offsets are relative to `byteBase`. Units beyond the source repeat its end: three ASCII
      // units plus the "…" give {0, 1, 2, 3, 3}, so any position in the "…" leads to the cut.
      p.byteOf.push_back(u.byteOf[begin + std::min(i, end - begin)] - u.byteOf[begin]);
    }
    return p;
  }

  static const LayoutPiece& pieceAt(const ShapedLayout& shaped, std::size_t byte) {
    // Relies on the pieces being in source order: the last one starting at or before `byte` wins.
    const LayoutPiece* piece = &shaped.pieces.front();
    for (const LayoutPiece& p : shaped.pieces) {
      if (byte >= p.byteBase) {
        piece = &p;
      }
    }
    return *piece;
  }

  // The UTF-16 position in `piece` of the character at or after source byte `byte`.
  static std::size_t unitOf(const LayoutPiece& piece, std::size_t byte) {
    const auto end = piece.byteOf.begin() + static_cast<std::ptrdiff_t>(piece.sourceUnits);
    // For "aéb" the offsets are {0, 1, 3, 4}; byte 2, inside the "é", leads to unit 2, the "b".
    // The search stops at the source's end, so a byte past it gives `sourceUnits` and not a place
    // after the "…".
    const auto at = std::lower_bound(piece.byteOf.begin(), end,
                                     static_cast<std::uint32_t>(byte - piece.byteBase));
    return static_cast<std::size_t>(at - piece.byteOf.begin());
  }

  // The runs `piece` draws on `line`.
  static std::vector<DrawnGlyphRun> runsOfLine(const ShapedLayout& shaped, const LayoutPiece& piece,
                                               const TextLine& line) {
    std::vector<DrawnGlyphRun> runs = recordedRuns(shaped, piece);
    std::erase_if(
        runs, [&](const DrawnGlyphRun& run) { return std::fabs(run.y - line.baseline) >= 1.0f; });
    return runs;
  }

  // The monitor's rendering parameters and the blends made from them, once.
  void prepareRendering() const {
    if (params_) {
      return;
    }
    // `params_` doubles as the mark that this work is done; `reloadFonts` clears it so that the
    // blends are made anew.
    params_ = fonts().renderingParams;
    const float gamma = params_->GetGamma();
    float grayscaleContrast = params_->GetEnhancedContrast();
    ComPtr<IDWriteRenderingParams1> params1;
    if (SUCCEEDED(params_.As(&params1))) {
      // Grayscale text has a contrast of its own in the newer interface. Where that is missing,
      // the ClearType contrast serves for both.
      grayscaleContrast = params1->GetGrayscaleEnhancedContrast();
    }
    clearTypeLevel_ = params_->GetClearTypeLevel();
    grayscaleBlend_.emplace(gamma, grayscaleContrast);
    clearTypeBlend_.emplace(gamma, params_->GetEnhancedContrast());
  }

  // The first generation reads the fonts through the process's shared factory, whose system
  // collection the host has begun to read already; each later one, after the installed fonts
  // changed, through a factory of its own that reads them again.
  void startLoading() {
    // `loading_` is valid from the first call on, which is how later calls are told apart.
    const DWRITE_FACTORY_TYPE factory =
        loading_.valid() ? DWRITE_FACTORY_TYPE_ISOLATED : DWRITE_FACTORY_TYPE_SHARED;
    // The family list is copied for the worker, which therefore does not touch the engine.
    // Replacing a future made by `std::async` waits for its task, so a second reload during a load
    // blocks until the earlier one has ended.
    loading_ =
        std::async(std::launch::async, loadFontGeneration, options_.uiFamilies, factory).share();
  }

  const std::shared_ptr<const FontGeneration>& currentFonts() const {
    if (!fonts_) {
      // Blocks until the worker is done. If loading failed, its exception is thrown here, and
      // again at later calls, since `fonts_` stays empty.
      fonts_ = loading_.get();
    }
    return fonts_;
  }
  const FontGeneration& fonts() const { return *currentFonts(); }

  TextEngineOptions options_;
  SystemSettings settings_;
  std::shared_future<std::shared_ptr<const FontGeneration>> loading_;
  mutable std::shared_ptr<const FontGeneration> fonts_;

  // The const methods fill these members without a lock, so calls on one engine must not overlap.
  mutable std::map<std::tuple<float, int, float>, ComPtr<IDWriteTextFormat>> formats_;
  using CachedLayout = std::pair<std::string, TextLayout>;
  mutable std::list<CachedLayout> layouts_;  // most recently used first
  mutable std::unordered_map<std::string, std::list<CachedLayout>::iterator> layoutIndex_;
  mutable GlyphCache glyphs_;
  mutable ComPtr<IDWriteRenderingParams> params_;
  mutable float clearTypeLevel_ = 1;
  mutable std::optional<CoverageBlend> grayscaleBlend_;
  mutable std::optional<CoverageBlend> clearTypeBlend_;
};

}  // namespace

std::shared_ptr<TextEngine> makeDirectWriteTextEngine(const TextEngineOptions& options,
                                                      SystemSettings settings) {
  // Checked before the engine is built, so a missing font fails here and not at the first layout.
  if (!firstInstalledFamily(options.uiFamilies)) {
    throw std::runtime_error("none of the UI font families is installed");
  }
  return std::make_shared<DirectWriteTextEngine>(options, std::move(settings));
}

Antialiasing antialiasingOf(const TextEngine& engine) {
  // The cast is to a reference, so an engine of another type throws `std::bad_cast`.
  return dynamic_cast<const DirectWriteTextEngine&>(engine).antialiasing();
}

std::vector<DrawnGlyphRun> drawnGlyphRuns(const TextLayout& layout) {
  std::vector<DrawnGlyphRun> runs;
  const auto* shaped = dynamic_cast<const ShapedLayout*>(layout.shaped.get());
  if (shaped == nullptr) {
    return runs;
  }
  // Positions are relative to the paragraph's corner and without any alignment shift, which `draw`
  // alone applies.
  for (const LayoutPiece& piece : shaped->pieces) {
    std::vector<DrawnGlyphRun> more = recordedRuns(*shaped, piece);
    runs.insert(runs.end(), more.begin(), more.end());
  }
  return runs;
}

}  // namespace tallowin::ui::directwrite

namespace tallowin::ui {

std::shared_ptr<TextEngine> makeTextEngine(const TextEngineOptions& options) {
  return directwrite::makeDirectWriteTextEngine(options, {});
}

}  // namespace tallowin::ui
