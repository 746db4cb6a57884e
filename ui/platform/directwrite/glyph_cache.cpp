/*
 * Keeps rasterised glyph runs under a key of raw bytes, in a list ordered by use with an index
 * from key to list node. A caller builds the key with keyOf, asks find, and on a miss rasterises
 * the run and calls insert. A hit and an insert both put the entry at the front, so eviction takes
 * from the back.
 */
#include "ui/platform/directwrite/glyph_cache.h"

#include <cstring>

namespace tallowin::ui::directwrite {

namespace {

template <typename T>
void append(std::string& key, const T& value) {
  key.append(reinterpret_cast<const char*>(&value), sizeof value);
}

std::size_t costOf(const std::string& key, const GlyphBitmap& bitmap) {
  return key.size() + bitmap.coverage.size() + 96;
}

}  // namespace

std::string GlyphCache::keyOf(const DWRITE_GLYPH_RUN& run, int quarterX, int quarterY,
                              Antialiasing antialiasing) {
  std::string key;
  key.reserve(32 + run.glyphCount * 12);
  append(key, run.fontFace);  // held by the entry, so no other face takes its address
  append(key, run.fontEmSize);
  append(key, run.isSideways);
  append(key, run.bidiLevel);
  append(key, quarterX);
  append(key, quarterY);
  append(key, antialiasing);
  for (UINT32 i = 0; i < run.glyphCount; ++i) {
    append(key, run.glyphIndices[i]);
    append(key, run.glyphAdvances != nullptr ? run.glyphAdvances[i] : 0.0f);
    if (run.glyphOffsets != nullptr) {
      append(key, run.glyphOffsets[i]);
    }
  }
  return key;
}

const GlyphBitmap* GlyphCache::find(const std::string& key) {
  const auto it = index_.find(key);
  if (it == index_.end()) {
    return nullptr;
  }
  // splice relinks the node without copying it, so the iterator in index_ and pointers to the
  // bitmap stay valid.
  entries_.splice(entries_.begin(), entries_, it->second);
  return &it->second->bitmap;
}

// The key must not be in the cache yet, as emplace would leave the older index entry in place. The
// returned reference lasts until its entry is evicted or cleared.
const GlyphBitmap& GlyphCache::insert(std::string key, GlyphBitmap bitmap, IDWriteFontFace* face) {
  const std::size_t cost = costOf(key, bitmap);
  // A run that costs more than the whole budget empties the cache and is still put in.
  while (!entries_.empty() && bytes_ + cost > budget_) {
    bytes_ -= costOf(entries_.back().key, entries_.back().bitmap);
    index_.erase(entries_.back().key);
    entries_.pop_back();
  }
  entries_.push_front(Entry{std::move(key), std::move(bitmap), ComPtr<IDWriteFontFace>(face)});
  index_.emplace(entries_.front().key, entries_.begin());
  bytes_ += cost;
  return entries_.front().bitmap;
}

void GlyphCache::clear() {
  index_.clear();
  entries_.clear();
  bytes_ = 0;
}

}  // namespace tallowin::ui::directwrite
