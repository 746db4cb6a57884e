/*
 * Remembers finished layouts under a byte-string key made of the layout parameters followed by the
 * text. The list owns the keys and its order is recency; the index holds views into those keys, so
 * an index entry must be erased before its list node. The key does not cover the fonts, so a
 * layout stays findable until it is evicted or the cache is cleared.
 */
#include "ui/platform/native/layout_cache.h"

#include <cstring>

namespace tallowin::ui::native {

std::string LayoutCache::keyOf(std::string_view text, const TextStyle& style, float maxWidth,
                               int maxLines) {
  struct Shape {
    float size;
    FontWeight weight;
    float lineHeight;
    float maxWidth;
    int maxLines;
  };
  Shape shape{};  // zeroed, padding included, so equal shapes give equal bytes
  std::memset(&shape, 0, sizeof shape);
  shape.size = style.size;
  shape.weight = style.weight;
  shape.lineHeight = style.lineHeight;
  shape.maxWidth = maxWidth;
  shape.maxLines = maxLines;
  // The fixed-size prefix keeps parameters and text apart without a separator.
  std::string key(reinterpret_cast<const char*>(&shape), sizeof shape);
  key.append(text);
  return key;
}

std::optional<TextLayout> LayoutCache::find(std::string_view text, const TextStyle& style,
                                            float maxWidth, int maxLines) {
  const std::string key = keyOf(text, style, maxWidth, maxLines);
  const auto it = index_.find(key);
  if (it == index_.end()) {
    return std::nullopt;
  }
  lru_.splice(lru_.begin(), lru_, it->second);
  return it->second->second;
}

void LayoutCache::add(std::string_view text, const TextStyle& style, float maxWidth, int maxLines,
                      const TextLayout& layout) {
  std::string key = keyOf(text, style, maxWidth, maxLines);
  if (index_.contains(key)) {
    return;
  }
  while (lru_.size() >= kEntries) {
    index_.erase(lru_.back().first);
    lru_.pop_back();
  }
  lru_.emplace_front(std::move(key), layout);
  // The view must refer to the string in the list node, since `key` has been moved from; later
  // splices leave that node in place.
  index_.emplace(lru_.front().first, lru_.begin());
}

void LayoutCache::clear() {
  index_.clear();
  lru_.clear();
}

}  // namespace tallowin::ui::native
