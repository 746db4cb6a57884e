#pragma once

#include <fontconfig/fontconfig.h>

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ui/platform/native/font_face.h"
#include "ui/platform/native/glyph_cache.h"

namespace tallowin::ui::native {

// The installed fonts as fontconfig lists them when the collection is made: the UI face, and the
// system's fallback for the characters it lacks, looked up per character on first use (the
// first frame waits for no scan of every installed font). Layouts hold the collection they were
// shaped with, so a replaced collection lives on until nothing draws with it.
class FontCollection {
 public:
  // The first installed of `uiFamilies`; throws std::runtime_error when none is.
  explicit FontCollection(const std::vector<std::string>& uiFamilies);
  ~FontCollection();
  FontCollection(const FontCollection&) = delete;
  FontCollection& operator=(const FontCollection&) = delete;

  FontFace& uiFace() { return *uiFace_; }
  // The face that draws `c`: the UI face when it has it, else the first fallback face that does,
  // else the UI face (which then shows its .notdef).
  FontFace& faceFor(char32_t c);
  // The first fallback face that has every one of `chars`; null when none has.
  FontFace* fallbackCovering(std::u32string_view chars);

  GlyphCache& glyphs() { return glyphs_; }

 private:
  struct Candidate {
    std::string file;
    int index = 0;
    std::string family;
    FcCharSet* coverage = nullptr;  // owned by `sorted_`
  };
  const std::vector<Candidate>& candidates();
  FontFace* faceOf(const Candidate& candidate);

  struct Library {
    FT_Library library = nullptr;
    Library();
    ~Library();
  };
  Library freetype_;  // first in, last out: the faces below use it
  FcConfig* config_ = nullptr;
  std::string uiFamily_;
  std::unique_ptr<FontFace> uiFace_;
  FcFontSet* sorted_ = nullptr;
  bool sortedLoaded_ = false;
  std::vector<Candidate> candidates_;
  std::map<std::pair<std::string, int>, std::unique_ptr<FontFace>> fallbackFaces_;
  std::unordered_map<char32_t, FontFace*> faceOfChar_;
  GlyphCache glyphs_;
};

}  // namespace tallowin::ui::native
