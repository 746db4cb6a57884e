/*
 * Opens a font file once and gives two views of the same bytes: HarfBuzz's for shaping and
 * FreeType's for outlines. Opening fills the object step by step and returns null at the first
 * failure, leaving the destructor to release whatever had been made by then.
 */
#include "ui/platform/native/font_face.h"

#include FT_TRUETYPE_TABLES_H

namespace tallowin::ui::native {

std::unique_ptr<FontFace> FontFace::open(FT_Library library, const std::string& file, int index,
                                         std::string family) {
  std::unique_ptr<FontFace> face(new FontFace());
  face->family_ = std::move(family);
  face->blob_ = hb_blob_create_from_file_or_fail(file.c_str());
  if (!face->blob_) {
    return nullptr;
  }
  unsigned int length = 0;
  const char* data = hb_blob_get_data(face->blob_, &length);
  // FreeType reads the same mapped bytes, which the blob keeps for the face's life.
  if (FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(data),
                         static_cast<FT_Long>(length), index, &face->outlines_) != 0) {
    face->outlines_ = nullptr;
    return nullptr;
  }
  if (!FT_IS_SCALABLE(face->outlines_)) {
    return nullptr;
  }
  face->face_ = hb_face_create(face->blob_, static_cast<unsigned int>(index));
  face->font_ = hb_font_create(face->face_);
  const unsigned int upem = hb_face_get_upem(face->face_);
  face->unitsPerEm_ = static_cast<float>(upem > 0 ? upem : 1000);
  // With the scale equal to the em, an advance of 1024 in a 2048-unit font at size 16 is 1024 * 16
  // / 2048 = 8 pixels.
  hb_font_set_scale(face->font_, static_cast<int>(face->unitsPerEm_),
                    static_cast<int>(face->unitsPerEm_));
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face->outlines_, FT_SFNT_OS2));
  // FreeType marks an absent OS/2 table with version 0xFFFF. Descenders are negative below the
  // baseline, hence the sign change.
  if (os2 && os2->version != 0xFFFF && os2->sTypoAscender - os2->sTypoDescender > 0) {
    face->ascent_ = os2->sTypoAscender;
    face->descent_ = -os2->sTypoDescender;
  } else {
    face->ascent_ = face->outlines_->ascender;
    face->descent_ = -face->outlines_->descender;
  }
  return face;
}

FontFace::~FontFace() {
  if (font_) {
    hb_font_destroy(font_);
  }
  if (face_) {
    hb_face_destroy(face_);
  }
  // FreeType's face reads the blob's memory, so it must go before the blob.
  if (outlines_) {
    FT_Done_Face(outlines_);
  }
  if (blob_) {
    hb_blob_destroy(blob_);
  }
}

bool FontFace::hasGlyph(char32_t c) const {
  hb_codepoint_t glyph = 0;
  return hb_font_get_nominal_glyph(font_, c, &glyph) && glyph != 0;
}

FT_Face FontFace::outlinesAt(long size26_6) {
  if (size_ != size26_6) {
    // At 72 dpi a point equals a pixel: 13 pixels is passed as 832.
    FT_Set_Char_Size(outlines_, 0, size26_6, 72, 72);
    size_ = size26_6;
  }
  return outlines_;
}

}  // namespace tallowin::ui::native
