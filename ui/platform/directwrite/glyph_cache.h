#pragma once

#include <cstddef>
#include <list>
#include <string>
#include <unordered_map>
#include <utility>

#include "ui/platform/directwrite/glyph_raster.h"

namespace tallowin::ui::directwrite {

// Rasterised glyph runs, the least recently used let go beyond a budget of bytes. Frames draw
// the same names again and again; rasterising a run costs far more than copying it.
class GlyphCache {
 public:
  explicit GlyphCache(std::size_t budgetBytes = 4u << 20) : budget_(budgetBytes) {}

  // The key of a run at an origin fraction (in quarter pixels) and antialiasing.
  static std::string keyOf(const DWRITE_GLYPH_RUN& run, int quarterX, int quarterY,
                           Antialiasing antialiasing);

  const GlyphBitmap* find(const std::string& key);
  // `face` is held while the entry lives, so that its address in the key names no other face.
  const GlyphBitmap& insert(std::string key, GlyphBitmap bitmap, IDWriteFontFace* face);
  void clear();
  std::size_t bytes() const { return bytes_; }

 private:
  struct Entry {
    std::string key;
    GlyphBitmap bitmap;
    ComPtr<IDWriteFontFace> face;
  };
  std::size_t budget_;
  std::size_t bytes_ = 0;
  std::list<Entry> entries_;  // most recently used first
  std::unordered_map<std::string, std::list<Entry>::iterator> index_;
};

}  // namespace tallowin::ui::directwrite
