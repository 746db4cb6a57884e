#include "ui/platform/native/block_layout.h"

#include <algorithm>
#include <string>

#include "ui/platform/native/code_points.h"
#include "ui/platform/native/line_breaking.h"

namespace tallowin::ui::native {

namespace {

constexpr char32_t kEllipsis = 0x2026;
// Widths within this much of the limit count as fitting (float sums in a different order).
constexpr float kSlack = 0.001f;

// A line as a range of a paragraph's characters, trailing blanks left out.
struct Range {
  std::size_t begin;
  std::size_t end;
};

// One paragraph: its characters, shaping items and each character's advance within it.
struct Paragraph {
  std::span<const CodePoint> chars;
  std::vector<ShapingItem> items;
  std::vector<float> advances;

  float width(std::size_t begin, std::size_t end) const {
    float sum = 0;
    for (std::size_t i = begin; i < end; ++i) {
      sum += advances[i];
    }
    return sum;
  }
  std::size_t trimEnd(std::size_t begin, std::size_t end) const {
    while (end > begin && isBlank(chars[end - 1].value)) {
      --end;
    }
    return end;
  }
};

// The lines of one paragraph, at most `room` of them (0: any number); `remains` tells whether
// text was left over.
std::vector<Range> breakParagraph(const Paragraph& p, float maxWidth, std::size_t room,
                                  bool& remains) {
  std::vector<Range> ranges;
  const std::size_t n = p.chars.size();
  std::size_t i = 0;
  remains = false;
  for (bool first = true;; first = false) {
    // A wrapped line does not start with the spaces it broke at.
    if (!first) {
      while (i < n && isSpace(p.chars[i].value)) {
        ++i;
      }
    }
    if (room > 0 && ranges.size() >= room) {
      remains = true;
      return ranges;
    }
    const std::size_t begin = i;
    float x = 0;
    std::size_t breakAt = begin;  // last place the line may end; `begin` when none
    std::size_t end = n;
    for (; i < n; ++i) {
      const char32_t c = p.chars[i].value;
      if (i > begin && breakBetween(p.chars[i - 1].value, c)) {
        breakAt = i;
      }
      const float next = x + p.advances[i];
      // Spaces may hang past the edge; anything else that overflows ends the line.
      if (next > maxWidth + kSlack && !isSpace(c) && i > begin) {
        if (breakAt > begin) {
          end = breakAt;
        } else {
          // No break opportunity: break between characters, keeping closing punctuation off
          // the next line's start and marks with their base when the line can give them up.
          end = i;
          while (end > begin + 1 &&
                 (noLineStart(p.chars[end].value) || noLineEnd(p.chars[end - 1].value) ||
                  continuesCluster(p.chars[end].value))) {
            --end;
          }
        }
        break;
      }
      x = next;
    }
    if (i >= n) {
      end = n;
    }
    ranges.push_back({begin, p.trimEnd(begin, end)});
    if (end >= n) {
      return ranges;
    }
    i = end;
  }
}

}  // namespace

TextLayout layoutBlock(std::string_view text, const TextStyle& style, float maxWidth, int maxLines,
                       const TextEngine::Metrics& metrics,
                       const std::shared_ptr<FontCollection>& fonts, Shaper& shaper) {
  const std::vector<CodePoint> chars = decodeUtf8(text);
  auto shaped = std::make_shared<NativeShapedText>();
  shaped->fonts = fonts;
  shaped->lineAdvance = metrics.lineAdvance;
  TextLayout result;
  const float top = (metrics.lineAdvance - (metrics.ascent + metrics.descent)) / 2 + metrics.ascent;
  const std::size_t allowed = maxLines > 0 ? static_cast<std::size_t>(maxLines) : 0;
  const auto addLine = [&](std::string lineText, std::size_t begin, std::size_t end,
                           ShapedLine line) {
    TextLine out;
    out.text = std::move(lineText);
    out.begin = begin;
    out.end = end;
    out.width = line.width;
    out.baseline = static_cast<float>(result.lines.size()) * metrics.lineAdvance + top;
    result.size.width = std::max(result.size.width, out.width);
    result.lines.push_back(std::move(out));
    shaped->lines.push_back(std::move(line));
  };

  std::size_t start = 0;
  while (true) {
    std::size_t stop = start;
    while (stop < chars.size() && chars[stop].value != '\n') {
      ++stop;
    }
    const std::span<const CodePoint> paragraphChars(chars.data() + start, stop - start);
    Paragraph p{paragraphChars, analyseParagraph(paragraphChars, *fonts),
                std::vector<float>(paragraphChars.size(), 0.0f)};
    for (const PlacedGlyph& glyph :
         shaper.shape(p.items, 0, p.items.size(), style.size, style.weight).glyphs) {
      p.advances[glyph.item] += glyph.advance;
    }
    const std::size_t room = allowed > 0 ? allowed - result.lines.size() : 0;
    bool remains = false;
    const std::vector<Range> ranges = breakParagraph(p, maxWidth, room, remains);
    const bool lastParagraph = stop >= chars.size();
    const bool full = allowed > 0 && result.lines.size() + ranges.size() >= allowed;
    const bool truncated = full && (remains || !lastParagraph);
    const auto byteAt = [&](std::size_t local) {
      return local < p.chars.size() ? p.chars[local].begin
                                    : static_cast<std::uint32_t>(
                                          stop < chars.size() ? chars[stop].begin : text.size());
    };
    for (std::size_t k = 0; k < ranges.size(); ++k) {
      const Range r = ranges[k];
      ShapedLine line = shaper.shape(p.items, r.begin, r.end, style.size, style.weight);
      const bool last = k + 1 == ranges.size();
      if (last && full && (truncated || line.width > maxWidth)) {
        break;  // drawn below, trimmed
      }
      addLine(std::string(text.substr(byteAt(r.begin), byteAt(r.end) - byteAt(r.begin))),
              byteAt(r.begin), byteAt(r.end), std::move(line));
    }
    if (full && result.lines.size() < allowed) {
      // The last allowed line: as much of the rest of the paragraph as fits before "…".
      const Range r = ranges.back();
      std::vector<ShapingItem> items(p.items.begin(), p.items.end());
      FontFace& ellipsisFace = fonts->faceFor(kEllipsis);
      ShapingItem ellipsis{kEllipsis, 0, 0, HB_SCRIPT_COMMON, &ellipsisFace};
      const float ellipsisWidth =
          shaper.shape(std::span(&ellipsis, 1), 0, 1, style.size, style.weight).width;
      std::size_t keep = r.begin;
      for (std::size_t j = r.begin; j < p.chars.size(); ++j) {
        const std::size_t visible = p.trimEnd(r.begin, j + 1);
        if (p.width(r.begin, visible) + ellipsisWidth > maxWidth + kSlack) {
          break;
        }
        keep = visible;
      }
      ShapedLine line;
      while (true) {
        // Never before a mark of the last character kept, nor right after an opening bracket.
        while (keep > r.begin &&
               ((keep < p.chars.size() && continuesCluster(p.chars[keep].value)) ||
                noLineEnd(p.chars[keep - 1].value))) {
          keep = p.trimEnd(r.begin, keep - 1);
        }
        std::vector<ShapingItem> kept(items.begin() + static_cast<std::ptrdiff_t>(r.begin),
                                      items.begin() + static_cast<std::ptrdiff_t>(keep));
        ellipsis.byte = byteAt(keep);
        if (!kept.empty()) {
          // Shaped with the text before it, as the same text measured alone would be.
          ellipsis.script = kept.back().script;
          ellipsis.face = kept.back().face->hasGlyph(kEllipsis) ? kept.back().face : &ellipsisFace;
        }
        kept.push_back(ellipsis);
        line = shaper.shape(kept, 0, kept.size(), style.size, style.weight);
        // Shaped whole, the kept text may come out a little wider than its parts.
        if (line.width <= maxWidth + kSlack || keep == r.begin) {
          break;
        }
        keep = p.trimEnd(r.begin, keep - 1);
      }
      addLine(std::string(text.substr(byteAt(r.begin), byteAt(keep) - byteAt(r.begin))) + "\u2026",
              byteAt(r.begin), byteAt(keep), std::move(line));
    }
    if (full || lastParagraph) {
      break;
    }
    start = stop + 1;
  }
  result.size.height = static_cast<float>(result.lines.size()) * metrics.lineAdvance;
  result.shaped = std::move(shaped);
  return result;
}

}  // namespace tallowin::ui::native
