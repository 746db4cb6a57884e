#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "ui/platform/directwrite/font_generation.h"
#include "ui/text.h"

namespace tallowin::ui::directwrite {

// A part of a laid-out paragraph made by one IDWriteTextLayout: the whole paragraph, or its
// lines before a trimmed last line, or that last line with its "…".
struct LayoutPiece {
  ComPtr<IDWriteTextLayout> layout;
  float top = 0;                // of the piece within the paragraph
  std::size_t byteBase = 0;     // the source byte of the piece's first character
  std::size_t sourceUnits = 0;  // UTF-16 units from the source; an appended "…" follows them
  std::vector<std::uint32_t> byteOf;  // UTF-16 position to source byte, relative to byteBase
};

// The DirectWrite side of a TextLayout. Holds the fonts it was made with, so a reload of the
// installed fonts lets the old collection go only once no layout uses it.
class ShapedLayout final : public ShapedText {
 public:
  std::shared_ptr<const FontGeneration> fonts;
  std::vector<LayoutPiece> pieces;
};

}  // namespace tallowin::ui::directwrite
