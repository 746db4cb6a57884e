#pragma once

#include <cstddef>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "ui/text.h"

namespace tallowin::ui::native {

// Layouts already made, by text and everything that shapes it: a frame rebuilds its widgets and
// lays out the same texts again. The most recently used are kept, up to a bound.
class LayoutCache {
 public:
  std::optional<TextLayout> find(std::string_view text, const TextStyle& style, float maxWidth,
                                 int maxLines);
  void add(std::string_view text, const TextStyle& style, float maxWidth, int maxLines,
           const TextLayout& layout);
  void clear();

 private:
  static std::string keyOf(std::string_view text, const TextStyle& style, float maxWidth,
                           int maxLines);
  static constexpr std::size_t kEntries = 4096;
  using Entries = std::list<std::pair<std::string, TextLayout>>;
  Entries lru_;
  std::unordered_map<std::string_view, Entries::iterator> index_;
};

}  // namespace tallowin::ui::native
