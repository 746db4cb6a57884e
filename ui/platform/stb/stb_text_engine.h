#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ui/text.h"

namespace tallowin::ui {

// One face of a TrueType or OpenType font (a collection's face by index), with glyph bitmaps
// cached per size. Holds the font file's bytes.
class Font {
 public:
  // Throws std::invalid_argument when the bytes are not a font or the face does not exist.
  static std::shared_ptr<Font> fromBytes(std::vector<std::uint8_t> bytes, int faceIndex = 0);
  // The same over bytes the font does not own (a mapped font file): they must stay valid and
  // unchanged for as long as the font lives.
  static std::shared_ptr<Font> fromBorrowedBytes(std::span<const std::uint8_t> bytes,
                                                 int faceIndex = 0);
  // Reads a font file; throws std::runtime_error when it cannot be read.
  static std::shared_ptr<Font> fromFile(const std::string& path, int faceIndex = 0);
  ~Font();

  // Lets go of the rendered glyphs (while nothing is shown); they are rendered again when needed.
  void dropRenderedGlyphs();

  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  explicit Font(std::unique_ptr<Impl> impl);
  static std::shared_ptr<Font> fromImpl(std::unique_ptr<Impl> impl, int faceIndex);
  std::unique_ptr<Impl> impl_;
};

// Measures, breaks and draws UTF-8 text in one font: Japanese and Latin alike. Lines break at
// explicit line feeds and where the text does not fit: between spaces for Latin words, between any
// two characters of Japanese text (keeping closing punctuation off the start of a line).
class StbTextEngine final : public TextEngine {
 public:
  explicit StbTextEngine(std::shared_ptr<Font> font);
  Font& font() const { return *font_; }
  // Draws with another font from the next layout on.
  void setFont(std::shared_ptr<Font> font);

  Metrics metrics(const TextStyle& style) const override;
  float measure(std::string_view text, const TextStyle& style) const override;
  TextLayout layout(std::string_view text, const TextStyle& style, float maxWidth,
                    int maxLines = 0) const override;
  // Glyphs are placed on whole pixels so they stay sharp.
  void draw(Canvas& canvas, const TextLayout& layout, Point origin, const TextStyle& style,
            TextAlign align = TextAlign::Start, float boxWidth = 0) const override;
  std::size_t hitTest(const TextLayout& layout, Point point) const override;
  Point caretPosition(const TextLayout& layout, std::size_t offset) const override;
  void reloadFonts() override {}
  void dropCaches() override { font_->dropRenderedGlyphs(); }
  std::vector<ShownGlyph> shownGlyphs(const TextLayout& layout) const override;

 private:
  std::shared_ptr<Font> font_;
};

}  // namespace tallowin::ui
