#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include <memory>
#include <string>

namespace tallowin::ui::native {

// One face of an installed font file: the file mapped once, read by HarfBuzz for shaping and by
// FreeType for outlines. Used from one thread.
class FontFace {
 public:
  // Nothing when the file cannot be read as a font or has no such face.
  static std::unique_ptr<FontFace> open(FT_Library library, const std::string& file, int index,
                                        std::string family);
  ~FontFace();
  FontFace(const FontFace&) = delete;
  FontFace& operator=(const FontFace&) = delete;

  const std::string& family() const { return family_; }
  bool hasGlyph(char32_t c) const;
  // HarfBuzz's font at one unit per font unit: positions scale by size / unitsPerEm().
  hb_font_t* shapingFont() const { return font_; }
  float unitsPerEm() const { return unitsPerEm_; }
  // The typographic ascent and descent, in font units, both positive.
  float ascent() const { return ascent_; }
  float descent() const { return descent_; }

  // FreeType's face set to `size26_6` pixels per em (in 1/64 pixels).
  FT_Face outlinesAt(long size26_6);

 private:
  FontFace() = default;

  std::string family_;
  hb_blob_t* blob_ = nullptr;
  hb_face_t* face_ = nullptr;
  hb_font_t* font_ = nullptr;
  FT_Face outlines_ = nullptr;
  long size_ = 0;
  float unitsPerEm_ = 1000;
  float ascent_ = 0;
  float descent_ = 0;
};

}  // namespace tallowin::ui::native
