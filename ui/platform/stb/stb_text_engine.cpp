#include "ui/platform/stb/stb_text_engine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <list>
#include <span>
#include <stdexcept>
#include <unordered_map>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#define STB_TRUETYPE_IMPLEMENTATION
#define STBTT_STATIC
#include <stb/stb_truetype.h>
#pragma GCC diagnostic pop

namespace tallowin::ui {

namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kEllipsis = 0x2026;

// ---- font file checks ------------------------------------------------------------------------

std::uint32_t readU32(std::span<const std::uint8_t> b, std::size_t at) {
  return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) |
         (std::uint32_t{b[at + 2]} << 8) | b[at + 3];
}
std::uint16_t readU16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>((b[at] << 8) | b[at + 1]);
}

// stb_truetype trusts the file's offsets. Before handing the bytes over, check that the face's
// offset and its table directory, and every table it lists, lie inside the bytes, and that the
// tables stb reads fixed fields of are long enough. Returns the face's offset.
int checkedFaceOffset(std::span<const std::uint8_t> bytes, int faceIndex) {
  const auto fail = [](const char* why) {
    throw std::invalid_argument(std::string("font: ") + why);
  };
  if (faceIndex < 0)
    fail("negative face index");
  if (bytes.size() < 12 || bytes.size() > 0x7fffffffu)
    fail("not a font file");
  if (bytes.size() >= 12 && std::memcmp(bytes.data(), "ttcf", 4) == 0) {
    const std::uint32_t count = readU32(bytes, 8);
    if (12 + std::uint64_t{count} * 4 > bytes.size())
      fail("truncated font collection");
    if (static_cast<std::uint32_t>(faceIndex) >= count)
      fail("no such face in the collection");
  } else if (faceIndex != 0) {
    fail("no such face in the font");
  }
  const int offset = stbtt_GetFontOffsetForIndex(bytes.data(), faceIndex);
  if (offset < 0)
    fail("not a font file");
  const auto start = static_cast<std::size_t>(offset);
  if (start + 12 > bytes.size())
    fail("truncated font");
  const std::size_t tables = readU16(bytes, start + 4);
  if (start + 12 + tables * 16 > bytes.size())
    fail("truncated table directory");
  for (std::size_t i = 0; i < tables; ++i) {
    const std::size_t record = start + 12 + i * 16;
    const std::uint64_t at = readU32(bytes, record + 8);
    const std::uint64_t length = readU32(bytes, record + 12);
    if (at + length > bytes.size())
      fail("a table lies outside the file");
    static constexpr struct {
      char tag[5];
      std::uint32_t minLength;
    } kMinimum[] = {{"head", 54}, {"hhea", 36}, {"maxp", 6}, {"OS/2", 78}, {"cmap", 4}};
    for (const auto& m : kMinimum) {
      if (std::memcmp(&bytes[record], m.tag, 4) == 0 && length < m.minLength)
        fail("short table");
    }
  }
  return offset;
}

// ---- characters ------------------------------------------------------------------------------

// Decodes UTF-8; each byte that does not start a well-formed sequence becomes U+FFFD.
struct Char {
  char32_t cp;
  std::uint32_t begin;  // byte offset in the text
  std::uint32_t end;
};

std::vector<Char> decode(std::string_view text) {
  std::vector<Char> out;
  out.reserve(text.size());
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i < n) {
    const unsigned char b = s[i];
    char32_t cp = kReplacement;
    std::size_t len = 1;
    std::size_t need = 0;
    char32_t min = 0;
    if (b < 0x80) {
      cp = b;
    } else if (b >= 0xC2 && b <= 0xDF) {
      need = 1, cp = b & 0x1F, min = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
      need = 2, cp = b & 0x0F, min = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
      need = 3, cp = b & 0x07, min = 0x10000;
    }
    if (need > 0) {
      bool ok = i + need < n;  // the lead byte and its continuation bytes are all there
      for (std::size_t k = 1; ok && k <= need; ++k) {
        if ((s[i + k] & 0xC0) != 0x80)
          ok = false;
        else
          cp = (cp << 6) | (s[i + k] & 0x3F);
      }
      if (ok && cp >= min && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF)) {
        len = need + 1;
      } else {
        cp = kReplacement;
      }
    }
    out.push_back({cp, static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(i + len)});
    i += len;
  }
  return out;
}

bool isSpace(char32_t c) {
  return c == ' ' || c == '\t' || c == 0x3000;
}
bool isBlank(char32_t c) {
  return isSpace(c) || c == '\r';
}

// Ideographs, kana, Hangul, CJK punctuation and full-width forms: text in which a line may break
// between any two characters.
bool isCjk(char32_t c) {
  return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x2E80 && c <= 0x303F) ||
         (c >= 0x3040 && c <= 0x9FFF) || (c >= 0xA960 && c <= 0xA97F) ||
         (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF) ||
         (c >= 0x20000 && c <= 0x3FFFF);
}

// Characters that must not start a line: closing brackets and punctuation, small kana, the
// prolonged sound mark and iteration marks.
bool noLineStart(char32_t c) {
  static constexpr std::u32string_view kSet =
      U"、。，．・：；？！）」』】〕〉》｝］〙〗〟’”｠»"
      U"ーぁぃぅぇぉっゃゅょゎゕゖァィゥェォッャュョヮヵヶㇰㇱㇲㇳㇴㇵㇶㇷㇸㇹㇺㇻㇼㇽㇾㇿ"
      U"々〻ゝゞヽヾ〜゠‐–…‥％｡｣､ｰｧｨｩｪｫｬｭｮｯ"
      U").,:;!?]}%";
  return kSet.find(c) != std::u32string_view::npos;
}

// Characters that must not end a line: opening brackets.
bool noLineEnd(char32_t c) {
  static constexpr std::u32string_view kSet = U"「『（【〔〈《｛［〘〖〝‘“｟«｢([{";
  return kSet.find(c) != std::u32string_view::npos;
}

// Whether a line may break between `before` and `after` (a break after spaces is handled apart).
bool cjkBreakBetween(char32_t before, char32_t after) {
  if (!isCjk(before) && !isCjk(after))
    return false;
  if (isSpace(before) || isSpace(after))
    return false;
  return !noLineStart(after) && !noLineEnd(before);
}

// Extra width a synthesized weight adds to each glyph, in pixels.
float emboldening(float size, FontWeight weight) {
  if (!(size > 0))
    return 0;
  switch (weight) {
    case FontWeight::Bold:
      return size / 24.0f;
    case FontWeight::Medium:
      return size / 48.0f;
    case FontWeight::Normal:
      break;
  }
  return 0;
}

// Sizes are cached in 1/64 pixel steps; sizes that are not positive (or not numbers) draw nothing.
int sizeKey(float size) {
  if (!(size > 0))
    return 0;
  return static_cast<int>(std::lround(std::min(size, 4096.0f) * 64));
}

}  // namespace

// ---- the font --------------------------------------------------------------------------------

// The font's data and its caches. The caches change inside const TextEngine calls: a font is
// used from one thread (the UI loop's).
struct Font::Impl {
  struct Glyph {
    int x = 0;  // offset of the bitmap's top-left from the pen position on the baseline
    int y = 0;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> mask;
  };

  std::vector<std::uint8_t> owned;      // empty when the bytes are borrowed
  std::span<const std::uint8_t> bytes;  // the font file: `owned`, or memory that outlives this
  stbtt_fontinfo info{};
  int unitsPerEm = 1000;
  int ascentUnits = 0;   // positive up
  int descentUnits = 0;  // positive down
  bool hasKerning = false;

  std::unordered_map<char32_t, int> glyphOfChar;
  std::unordered_map<int, int> advanceOfGlyph;        // font units
  std::unordered_map<std::uint64_t, int> kernOfPair;  // font units

  // Rendered glyphs, most recently used first, bounded by their total bytes.
  static constexpr std::size_t kCacheBytes = 8u << 20;
  static constexpr std::size_t kMaxPairs = 1u << 16;
  using Key = std::uint64_t;
  std::list<std::pair<Key, Glyph>> lru;
  std::unordered_map<Key, std::list<std::pair<Key, Glyph>>::iterator> glyphs;
  std::size_t cachedBytes = 0;

  float scale(float size) const {
    return stbtt_ScaleForMappingEmToPixels(&info, static_cast<float>(sizeKey(size)) / 64.0f);
  }

  int glyphIndex(char32_t c) {
    auto it = glyphOfChar.find(c);
    if (it != glyphOfChar.end())
      return it->second;
    const int g = stbtt_FindGlyphIndex(&info, static_cast<int>(c));
    glyphOfChar.emplace(c, g);
    return g;
  }

  int advanceUnits(int glyph) {
    auto it = advanceOfGlyph.find(glyph);
    if (it != advanceOfGlyph.end())
      return it->second;
    int advance = 0;
    int bearing = 0;
    stbtt_GetGlyphHMetrics(&info, glyph, &advance, &bearing);
    advanceOfGlyph.emplace(glyph, advance);
    return advance;
  }

  int kernUnits(int first, int second) {
    if (!hasKerning || first <= 0 || second <= 0)
      return 0;
    const std::uint64_t key = (std::uint64_t(std::uint32_t(first)) << 32) | std::uint32_t(second);
    auto it = kernOfPair.find(key);
    if (it != kernOfPair.end())
      return it->second;
    if (kernOfPair.size() >= kMaxPairs)
      kernOfPair.clear();
    const int kern = stbtt_GetGlyphKernAdvance(&info, first, second);
    kernOfPair.emplace(key, kern);
    return kern;
  }

  // The glyph's coverage mask at `size` pixels per em; valid until the next call.
  const Glyph& glyph(int index, float size, FontWeight weight) {
    const Key key = (Key(std::uint32_t(index)) << 32) | (Key(std::uint32_t(sizeKey(size))) << 2) |
                    Key(static_cast<unsigned>(weight));
    if (auto it = glyphs.find(key); it != glyphs.end()) {
      lru.splice(lru.begin(), lru, it->second);
      return it->second->second;
    }
    Glyph g = render(index, size, weight);
    const std::size_t bytesOfGlyph = g.mask.size() + 64;
    while (!lru.empty() && cachedBytes + bytesOfGlyph > kCacheBytes) {
      cachedBytes -= lru.back().second.mask.size() + 64;
      glyphs.erase(lru.back().first);
      lru.pop_back();
    }
    lru.emplace_front(key, std::move(g));
    glyphs.emplace(key, lru.begin());
    cachedBytes += bytesOfGlyph;
    return lru.front().second;
  }

  Glyph render(int index, float size, FontWeight weight) const {
    Glyph g;
    const float s = scale(size);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetGlyphBitmapBox(&info, index, s, s, &x0, &y0, &x1, &y1);
    if (x1 <= x0 || y1 <= y0)
      return g;
    const int w = x1 - x0;
    const int h = y1 - y0;
    std::vector<std::uint8_t> plain(static_cast<std::size_t>(w) * h);
    stbtt_MakeGlyphBitmap(&info, plain.data(), w, h, w, s, s, index);
    g.x = x0;
    g.y = y0;
    g.height = h;
    const float extra = emboldening(static_cast<float>(sizeKey(size)) / 64.0f, weight);
    if (extra <= 0) {
      g.width = w;
      g.mask = std::move(plain);
      return g;
    }
    // Synthesized weight: widen every stroke to the right by `extra` pixels. A pixel takes the
    // strongest coverage found within that distance to its left, the far end interpolated.
    const int whole = static_cast<int>(extra);
    const float part = extra - static_cast<float>(whole);
    g.width = w + static_cast<int>(std::ceil(extra));
    g.mask.assign(static_cast<std::size_t>(g.width) * h, 0);
    for (int r = 0; r < h; ++r) {
      const std::uint8_t* src = plain.data() + static_cast<std::size_t>(r) * w;
      std::uint8_t* dst = g.mask.data() + static_cast<std::size_t>(r) * g.width;
      const auto at = [&](int x) -> float { return x >= 0 && x < w ? src[x] : 0.0f; };
      for (int x = 0; x < g.width; ++x) {
        float v = 0;
        for (int k = 0; k <= whole; ++k)
          v = std::max(v, at(x - k));
        v = std::max(v, (1 - part) * at(x - whole) + part * at(x - whole - 1));
        dst[x] = static_cast<std::uint8_t>(std::min(255.0f, v + 0.5f));
      }
    }
    return g;
  }
};

Font::Font(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Font::~Font() = default;

std::shared_ptr<Font> Font::fromBytes(std::vector<std::uint8_t> bytes, int faceIndex) {
  auto impl = std::make_unique<Impl>();
  impl->owned = std::move(bytes);
  impl->bytes = impl->owned;
  return fromImpl(std::move(impl), faceIndex);
}

std::shared_ptr<Font> Font::fromBorrowedBytes(std::span<const std::uint8_t> bytes, int faceIndex) {
  auto impl = std::make_unique<Impl>();
  impl->bytes = bytes;
  return fromImpl(std::move(impl), faceIndex);
}

std::shared_ptr<Font> Font::fromImpl(std::unique_ptr<Impl> impl, int faceIndex) {
  const int offset = checkedFaceOffset(impl->bytes, faceIndex);
  if (!stbtt_InitFont(&impl->info, impl->bytes.data(), offset)) {
    throw std::invalid_argument("font: the face lacks tables needed to draw it");
  }
  impl->unitsPerEm =
      std::max<int>(1, readU16(impl->bytes, static_cast<std::size_t>(impl->info.head) + 18));
  int ascent = 0, descent = 0, gap = 0;
  if (!stbtt_GetFontVMetricsOS2(&impl->info, &ascent, &descent, &gap) || ascent - descent <= 0) {
    stbtt_GetFontVMetrics(&impl->info, &ascent, &descent, &gap);
  }
  impl->ascentUnits = ascent;
  impl->descentUnits = -descent;
  impl->hasKerning = impl->info.kern != 0 || impl->info.gpos != 0;
  return std::shared_ptr<Font>(new Font(std::move(impl)));
}

void Font::dropRenderedGlyphs() {
  impl_->glyphs.clear();
  impl_->lru.clear();
  impl_->cachedBytes = 0;
}

std::shared_ptr<Font> Font::fromFile(const std::string& path, int faceIndex) {
  // The path is UTF-8 on every system.
  const std::filesystem::path file(
      std::u8string(reinterpret_cast<const char8_t*>(path.data()), path.size()));
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  if (!in)
    throw std::runtime_error("font: cannot open " + path);
  const std::streamoff size = in.tellg();
  if (size < 0)
    throw std::runtime_error("font: cannot read " + path);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) {
    throw std::runtime_error("font: cannot read " + path);
  }
  return fromBytes(std::move(bytes), faceIndex);
}

// ---- the engine ------------------------------------------------------------------------------

namespace {

// Advances of one run of characters at one style.
struct Shaper {
  Font::Impl& font;
  float scale;
  float extra;

  Shaper(Font::Impl& f, const TextStyle& style)
      : font(f), scale(f.scale(style.size)), extra(emboldening(style.size, style.weight)) {}

  int glyphOf(char32_t c) {
    if (c == '\t')
      c = ' ';
    if (c < 0x20 || c == 0x7F || c == 0x200B)
      return -1;  // control and zero-width characters
    return font.glyphIndex(c);
  }
  float advance(int glyph) {
    if (glyph < 0)
      return 0;
    return static_cast<float>(font.advanceUnits(glyph)) * scale + extra;
  }
  // The kerning before character `c` (glyph `g`) after the glyph `previous`, which it updates.
  // Pairs with a CJK character are not kerned, so Japanese text keeps its full-width grid.
  float kernBefore(int& previous, char32_t c, int g) {
    if (g < 0)
      return 0;
    const int key = isCjk(c) ? -1 : g;
    const float k = previous >= 0 && key >= 0
                        ? static_cast<float>(font.kernUnits(previous, key)) * scale
                        : 0.0f;
    previous = key;
    return k;
  }
};

// Width of chars[begin, end) on one line, kerning included.
float widthOf(Shaper& shaper, const std::vector<Char>& chars, std::size_t begin, std::size_t end) {
  float x = 0;
  int previous = -1;
  for (std::size_t i = begin; i < end; ++i) {
    const int g = shaper.glyphOf(chars[i].cp);
    x += shaper.kernBefore(previous, chars[i].cp, g) + shaper.advance(g);
  }
  return x;
}

// The UTF-8 bytes of chars[begin, end).
std::string slice(std::string_view text, const std::vector<Char>& chars, std::size_t begin,
                  std::size_t end) {
  if (end <= begin)
    return {};
  return std::string(text.substr(chars[begin].begin, chars[end - 1].end - chars[begin].begin));
}

// The style a layout was made with, for hit-testing it.
struct StyleOfLayout : ShapedText {
  explicit StyleOfLayout(const TextStyle& s) : style(s) {}
  TextStyle style;
};

TextStyle styleOf(const TextLayout& layout) {
  const auto* made = dynamic_cast<const StyleOfLayout*>(layout.shaped.get());
  return made ? made->style : TextStyle{};
}

// Widths within this much of the limit count as fitting (float sums in a different order).
constexpr float kSlack = 0.001f;

// End of chars[begin, end) without its trailing spaces.
std::size_t trimEnd(const std::vector<Char>& chars, std::size_t begin, std::size_t end) {
  while (end > begin && isBlank(chars[end - 1].cp))
    --end;
  return end;
}

}  // namespace

StbTextEngine::StbTextEngine(std::shared_ptr<Font> font) : font_(std::move(font)) {
  if (!font_)
    throw std::invalid_argument("StbTextEngine needs a font");
}

void StbTextEngine::setFont(std::shared_ptr<Font> font) {
  if (!font)
    throw std::invalid_argument("StbTextEngine needs a font");
  font_ = std::move(font);
}

TextEngine::Metrics StbTextEngine::metrics(const TextStyle& style) const {
  const Font::Impl& f = font_->impl();
  const float s = f.scale(style.size);
  return {static_cast<float>(f.ascentUnits) * s, static_cast<float>(f.descentUnits) * s,
          style.size * style.lineHeight};
}

float StbTextEngine::measure(std::string_view text, const TextStyle& style) const {
  Shaper shaper(font_->impl(), style);
  const std::vector<Char> chars = decode(text);
  return widthOf(shaper, chars, 0, chars.size());
}

TextLayout StbTextEngine::layout(std::string_view text, const TextStyle& style, float maxWidth,
                                 int maxLines) const {
  Shaper shaper(font_->impl(), style);
  const std::vector<Char> chars = decode(text);
  const std::size_t n = chars.size();

  // Lines as [begin, end) ranges of characters, trailing spaces excluded from `end`.
  struct Range {
    std::size_t begin;
    std::size_t end;
    float width;
  };
  std::vector<Range> ranges;
  bool truncated = false;  // text remains after the last allowed line
  const auto full = [&] {
    return maxLines > 0 && ranges.size() >= static_cast<std::size_t>(maxLines);
  };

  std::size_t i = 0;
  bool paragraphStart = true;
  while (i <= n && !full()) {
    // A wrapped line does not start with the spaces it broke at.
    if (!paragraphStart) {
      while (i < n && isSpace(chars[i].cp))
        ++i;
    }
    const std::size_t begin = i;
    float x = 0;
    int previous = -1;
    std::size_t breakAt = begin;  // last place the line may end, 0 chars in when none
    std::size_t end = n;
    bool hardBreak = false;
    for (; i < n; ++i) {
      const char32_t c = chars[i].cp;
      if (c == '\n') {
        end = i;
        hardBreak = true;
        break;
      }
      if (i > begin) {
        const char32_t before = chars[i - 1].cp;
        if ((isSpace(before) && !isSpace(c)) || cjkBreakBetween(before, c) || before == 0x200B) {
          breakAt = i;
        }
      }
      const int g = shaper.glyphOf(c);
      const float next = x + shaper.kernBefore(previous, c, g) + shaper.advance(g);
      // Spaces may hang past the edge; anything else that overflows ends the line.
      if (next > maxWidth + kSlack && !isSpace(c) && i > begin) {
        if (breakAt > begin) {
          end = breakAt;
        } else {
          // No break opportunity: break between characters, still keeping closing punctuation
          // off the next line's start when the line can give up a character.
          end = i;
          while (end > begin + 1 && (noLineStart(chars[end].cp) || noLineEnd(chars[end - 1].cp))) {
            --end;
          }
        }
        break;
      }
      x = next;
    }
    if (i >= n)
      end = n;
    const std::size_t visibleEnd = trimEnd(chars, begin, end);
    ranges.push_back({begin, visibleEnd, widthOf(shaper, chars, begin, visibleEnd)});
    if (hardBreak) {
      i = end + 1;
      paragraphStart = true;
    } else if (end >= n) {
      i = n + 1;
    } else {
      i = end;
      paragraphStart = false;
    }
  }
  if (i <= n)
    truncated = true;

  TextLayout result;
  const Metrics m = metrics(style);
  const float top = (m.lineAdvance - (m.ascent + m.descent)) / 2 + m.ascent;
  for (std::size_t k = 0; k < ranges.size(); ++k) {
    Range r = ranges[k];
    std::string lineText = slice(text, chars, r.begin, r.end);
    const bool last = k + 1 == ranges.size();
    if (last && maxLines > 0 && (truncated || r.width > maxWidth)) {
      // Fill the last line with as much of the remaining paragraph as fits before "…".
      std::size_t paragraphEnd = r.begin;
      while (paragraphEnd < n && chars[paragraphEnd].cp != '\n')
        ++paragraphEnd;
      const int ellipsisGlyph = shaper.glyphOf(kEllipsis);
      const auto widthWithEllipsis = [&](std::size_t visible) {
        int previous = -1;
        if (visible > r.begin) {
          const char32_t last = chars[visible - 1].cp;
          shaper.kernBefore(previous, last, shaper.glyphOf(last));
        }
        return widthOf(shaper, chars, r.begin, visible) +
               shaper.kernBefore(previous, kEllipsis, ellipsisGlyph) +
               shaper.advance(ellipsisGlyph);
      };
      std::size_t keep = r.begin;
      for (std::size_t j = r.begin; j < paragraphEnd; ++j) {
        const std::size_t visible = trimEnd(chars, r.begin, j + 1);
        if (widthWithEllipsis(visible) > maxWidth + kSlack)
          break;
        keep = visible;
      }
      // No opening bracket right before the ellipsis.
      while (keep > r.begin && noLineEnd(chars[keep - 1].cp)) {
        keep = trimEnd(chars, r.begin, keep - 1);
      }
      lineText = slice(text, chars, r.begin, keep) + "\u2026";
      r.width = widthWithEllipsis(keep);
      r.end = keep;
    }
    TextLine line;
    line.begin = r.begin < n ? chars[r.begin].begin : text.size();
    line.end = r.end > r.begin ? chars[r.end - 1].end : line.begin;
    line.text = std::move(lineText);
    line.width = r.width;
    line.baseline = static_cast<float>(k) * m.lineAdvance + top;
    result.size.width = std::max(result.size.width, line.width);
    result.lines.push_back(std::move(line));
  }
  result.size.height = static_cast<float>(result.lines.size()) * m.lineAdvance;
  result.shaped = std::make_shared<StyleOfLayout>(style);
  return result;
}

void StbTextEngine::draw(Canvas& canvas, const TextLayout& layout, Point origin,
                         const TextStyle& style, TextAlign align, float boxWidth) const {
  Font::Impl& font = font_->impl();
  Shaper shaper(font, style);
  const Rect clip = canvas.clipBounds();
  if (clip.empty())
    return;
  const float above = style.size * 2;  // generous bounds of a line's ink around its baseline
  for (const TextLine& line : layout.lines) {
    const float room = boxWidth - line.width;
    const float dx = align == TextAlign::Center ? room / 2 : align == TextAlign::End ? room : 0;
    const float left = origin.x + dx;
    const float baseline = std::round(origin.y + line.baseline);
    if (baseline + above < clip.top() || baseline - above > clip.bottom())
      continue;
    if (left > clip.right() || left + line.width + above < clip.left())
      continue;
    const std::vector<Char> chars = decode(line.text);
    // The line starts on a whole pixel, so that it looks the same wherever it is drawn; each
    // glyph then lands on the pixel nearest its exact pen position.
    float pen = std::round(left);
    int previous = -1;
    for (const Char& c : chars) {
      const int g = shaper.glyphOf(c.cp);
      pen += shaper.kernBefore(previous, c.cp, g);
      if (g >= 0 && !isSpace(c.cp)) {
        const Font::Impl::Glyph& glyph = font.glyph(g, style.size, style.weight);
        const int x = static_cast<int>(std::lround(pen)) + glyph.x;
        const int y = static_cast<int>(baseline) + glyph.y;
        const Rect box{static_cast<float>(x), static_cast<float>(y),
                       static_cast<float>(glyph.width), static_cast<float>(glyph.height)};
        if (glyph.width > 0 && !box.intersect(clip).empty()) {
          canvas.drawMask(x, y, glyph.width, glyph.height, glyph.mask.data(), glyph.width,
                          style.color);
        }
      }
      pen += shaper.advance(g);
    }
  }
}

std::size_t StbTextEngine::hitTest(const TextLayout& layout, Point point) const {
  if (layout.lines.empty())
    return 0;
  const float advance = layout.size.height / static_cast<float>(layout.lines.size());
  const auto row =
      static_cast<std::size_t>(std::clamp(advance > 0 ? std::floor(point.y / advance) : 0.0f, 0.0f,
                                          static_cast<float>(layout.lines.size() - 1)));
  const TextLine& line = layout.lines[row];
  Shaper shaper(font_->impl(), styleOf(layout));
  const std::string_view shown(line.text.data(), std::min(line.text.size(), line.end - line.begin));
  const std::vector<Char> chars = decode(shown);
  float x = 0;
  int previous = -1;
  for (const Char& c : chars) {
    const int g = shaper.glyphOf(c.cp);
    const float next = x + shaper.kernBefore(previous, c.cp, g) + shaper.advance(g);
    if (point.x < (x + next) / 2)
      return line.begin + c.begin;
    x = next;
  }
  return line.end;
}

Point StbTextEngine::caretPosition(const TextLayout& layout, std::size_t offset) const {
  if (layout.lines.empty())
    return {};
  const float advance = layout.size.height / static_cast<float>(layout.lines.size());
  std::size_t row = layout.lines.size() - 1;
  for (std::size_t k = 0; k < layout.lines.size(); ++k) {
    if (offset <= layout.lines[k].end) {
      row = k;
      break;
    }
  }
  const TextLine& line = layout.lines[row];
  const std::size_t within = std::clamp(offset, line.begin, line.end) - line.begin;
  const std::string_view before(line.text.data(), std::min(within, line.text.size()));
  return {measure(before, styleOf(layout)), static_cast<float>(row) * advance};
}

std::vector<TextEngine::ShownGlyph> StbTextEngine::shownGlyphs(const TextLayout& layout) const {
  std::vector<ShownGlyph> shown;
  Shaper shaper(font_->impl(), styleOf(layout));
  for (std::size_t k = 0; k < layout.lines.size(); ++k) {
    const TextLine& line = layout.lines[k];
    float x = 0;
    int previous = -1;
    for (const Char& c : decode(line.text)) {
      const int g = shaper.glyphOf(c.cp);
      x += shaper.kernBefore(previous, c.cp, g);
      const float advance = shaper.advance(g);
      if (g >= 0) {
        shown.push_back(
            {k, static_cast<std::uint32_t>(g), {}, line.begin + c.begin, x, advance, false});
      }
      x += advance;
    }
  }
  return shown;
}

}  // namespace tallowin::ui
