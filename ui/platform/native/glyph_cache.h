#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <unordered_map>
#include <vector>

#include "ui/text.h"

namespace tallowin::ui::native {

class FontFace;

// A glyph's coverage mask, grayscale, as FreeType renders it with light hinting.
struct GlyphBitmap {
  int left = 0;  // offset of the mask's top-left from the pen position on the baseline
  int top = 0;
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> mask;
};

// Sizes are kept in 1/64 pixel steps; sizes that are not positive (or not numbers) are 0.
long sizeKey(float size);
// Extra width a synthesized weight adds to each glyph, in pixels.
float emboldening(float size, FontWeight weight);

// Rendered glyphs, most recently used first, bounded by their total bytes.
class GlyphCache {
 public:
  // Valid until the next call.
  const GlyphBitmap& get(FontFace& face, std::uint32_t glyph, float size, FontWeight weight);
  void clear();

 private:
  struct Key {
    const FontFace* face;
    std::uint32_t glyph;
    long size;
    FontWeight weight;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& key) const;
  };
  using Entries = std::list<std::pair<Key, GlyphBitmap>>;

  static constexpr std::size_t kCacheBytes = 8u << 20;
  Entries lru_;
  std::unordered_map<Key, Entries::iterator, KeyHash> index_;
  std::size_t bytes_ = 0;
};

}  // namespace tallowin::ui::native
