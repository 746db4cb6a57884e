/*
 * Renders glyphs to grayscale masks through FreeType and keeps the results under a byte budget. A
 * lookup rounds the size to a key and moves a hit to the front of the list; a miss renders, evicts
 * from the back until the new mask fits, then inserts. Entries are keyed by the face's address, so
 * they must not be used once that face is gone, when another could take its place in memory.
 */
#include "ui/platform/native/glyph_cache.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <functional>

#include "ui/platform/native/font_face.h"

namespace tallowin::ui::native {

namespace {

// Charged to each entry on top of its mask, so empty bitmaps, such as a space's, also count toward
// the bound.
constexpr std::size_t kEntryOverhead = 64;

GlyphBitmap render(FontFace& face, std::uint32_t glyph, float size, FontWeight weight) {
  GlyphBitmap bitmap;
  const long key = sizeKey(size);
  if (key <= 0) {
    return bitmap;
  }
  FT_Face outlines = face.outlinesAt(key);
  // Light hinting: outlines fit the pixel grid vertically only, so advances keep their design
  // widths and stems stay crisp.
  if (FT_Load_Glyph(outlines, glyph, FT_LOAD_TARGET_LIGHT | FT_LOAD_NO_BITMAP) != 0) {
    return bitmap;
  }
  FT_GlyphSlot slot = outlines->glyph;
  if (slot->format != FT_GLYPH_FORMAT_OUTLINE) {
    return bitmap;
  }
  // For Bold at 15 pixels this is 15 / 24 = 0.625 pixels, a strength of 40 in 1/64 pixels.
  const float extra = emboldening(static_cast<float>(key) / 64.0f, weight);
  if (extra > 0) {
    // A synthesized weight widens every stroke by `extra` pixels, to the right.
    const auto strength = static_cast<FT_Pos>(std::lround(extra * 64));
    FT_Outline_EmboldenXY(&slot->outline, strength, 0);
    FT_Outline_Translate(&slot->outline, strength / 2, 0);
  }
  if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) {
    return bitmap;
  }
  const FT_Bitmap& source = slot->bitmap;
  if (source.pixel_mode != FT_PIXEL_MODE_GRAY || source.width == 0 || source.rows == 0) {
    return bitmap;
  }
  bitmap.left = slot->bitmap_left;
  // FreeType measures `bitmap_top` upward from the baseline, while the mask's offset grows
  // downward.
  bitmap.top = -slot->bitmap_top;
  bitmap.width = static_cast<int>(source.width);
  bitmap.height = static_cast<int>(source.rows);
  bitmap.mask.resize(static_cast<std::size_t>(bitmap.width) * bitmap.height);
  for (int row = 0; row < bitmap.height; ++row) {
    // FreeType's rows lie `pitch` bytes apart, which can be more than the width; the mask is
    // packed without gaps.
    const unsigned char* from = source.buffer + static_cast<std::ptrdiff_t>(row) * source.pitch;
    std::copy(from, from + bitmap.width,
              bitmap.mask.begin() + static_cast<std::ptrdiff_t>(row) * bitmap.width);
  }
  return bitmap;
}

}  // namespace

long sizeKey(float size) {
  // Written as a negation so that NaN also gives 0. Below, 13.004 and 13 both become 832, and the
  // cap holds huge sizes, infinity included, at 262144.
  if (!(size > 0)) {
    return 0;
  }
  return std::lround(std::min(size, 4096.0f) * 64);
}

float emboldening(float size, FontWeight weight) {
  if (!(size > 0)) {
    return 0;
  }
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

std::size_t GlyphCache::KeyHash::operator()(const Key& key) const {
  std::size_t h = std::hash<const void*>()(key.face);
  h = h * 31 + key.glyph;
  h = h * 31 + static_cast<std::size_t>(key.size);
  return h * 31 + static_cast<std::size_t>(key.weight);
}

const GlyphBitmap& GlyphCache::get(FontFace& face, std::uint32_t glyph, float size,
                                   FontWeight weight) {
  const Key key{&face, glyph, sizeKey(size), weight};
  if (auto it = index_.find(key); it != index_.end()) {
    lru_.splice(lru_.begin(), lru_, it->second);
    return it->second->second;
  }
  GlyphBitmap bitmap = render(face, glyph, size, weight);
  const std::size_t bytes = bitmap.mask.size() + kEntryOverhead;
  // A mask larger than the whole budget empties the cache and is still stored, so the caller gets
  // a valid reference.
  while (!lru_.empty() && bytes_ + bytes > kCacheBytes) {
    bytes_ -= lru_.back().second.mask.size() + kEntryOverhead;
    index_.erase(lru_.back().first);
    lru_.pop_back();
  }
  lru_.emplace_front(key, std::move(bitmap));
  index_.emplace(key, lru_.begin());
  bytes_ += bytes;
  return lru_.front().second;
}

void GlyphCache::clear() {
  index_.clear();
  lru_.clear();
  bytes_ = 0;
}

}  // namespace tallowin::ui::native
