/*
 * Picks the UI font through fontconfig and finds, character by character, a substitute for what
 * that font lacks. The constructor settles the UI face; the sorted fallback list is built at the
 * first lookup that needs it, and a fallback file is opened when its coverage matches. Opened
 * faces are kept for the collection's life, so the raw pointers handed out and remembered per
 * character stay good that long.
 */
#include "ui/platform/native/font_collection.h"

#include <strings.h>

#include <stdexcept>

namespace tallowin::ui::native {

namespace {

// A fontconfig pattern, destroyed with its owner.
struct Pattern {
  FcPattern* pattern;
  explicit Pattern(FcPattern* p) : pattern(p) {}
  ~Pattern() {
    if (pattern) {
      FcPatternDestroy(pattern);
    }
  }
  Pattern(const Pattern&) = delete;
  Pattern& operator=(const Pattern&) = delete;
};

// Returns a copy, because the string fontconfig hands back belongs to the pattern.
std::string stringOf(FcPattern* pattern, const char* object, int n = 0) {
  FcChar8* value = nullptr;
  if (FcPatternGetString(pattern, object, n, &value) != FcResultMatch || !value) {
    return {};
  }
  return reinterpret_cast<const char*>(value);
}

// A font can list several family names, for example in different languages, so they are compared
// in turn, ignoring case. The loop ends when fontconfig reports no value at index `n`.
bool namesFamily(FcPattern* pattern, const std::string& family) {
  for (int n = 0;; ++n) {
    FcChar8* value = nullptr;
    if (FcPatternGetString(pattern, FC_FAMILY, n, &value) != FcResultMatch) {
      return false;
    }
    if (strcasecmp(reinterpret_cast<const char*>(value), family.c_str()) == 0) {
      return true;
    }
  }
}

// The caller owns the result. Both substitutions must run before the pattern goes to FcFontMatch
// or FcFontSort, which expect a prepared pattern.
FcPattern* familyPattern(FcConfig* config, const std::string& family) {
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  return pattern;
}

}  // namespace

FontCollection::Library::Library() {
  if (FT_Init_FreeType(&library) != 0) {
    throw std::runtime_error("FreeType could not start");
  }
}

FontCollection::Library::~Library() {
  FT_Done_FreeType(library);
}

FontCollection::FontCollection(const std::vector<std::string>& uiFamilies) {
  if (!FcInit()) {
    throw std::runtime_error("fontconfig could not start");
  }
  config_ = FcConfigReference(nullptr);
  for (const std::string& family : uiFamilies) {
    const Pattern pattern(familyPattern(config_, family));
    FcResult result = FcResultNoMatch;
    const Pattern match(FcFontMatch(config_, pattern.pattern, &result));
    // fontconfig always answers with some font: only the asked family counts.
    if (!match.pattern || !namesFamily(match.pattern, family)) {
      continue;
    }
    int index = 0;
    FcPatternGetInteger(match.pattern, FC_INDEX, 0, &index);
    uiFace_ = FontFace::open(freetype_.library, stringOf(match.pattern, FC_FILE), index, family);
    if (uiFace_) {
      uiFamily_ = family;
      break;
    }
  }
  if (!uiFace_) {
    // The destructor does not run when the constructor throws, so the configuration reference
    // taken above is released here.
    FcConfigDestroy(config_);
    throw std::runtime_error("none of the UI font families is installed");
  }
}

FontCollection::~FontCollection() {
  // Faces must close before FreeType shuts down; `freetype_` is declared first and so is destroyed
  // after this body and the other members.
  faceOfChar_.clear();
  fallbackFaces_.clear();
  uiFace_.reset();
  if (sorted_) {
    FcFontSetDestroy(sorted_);
  }
  FcConfigDestroy(config_);
}

const std::vector<FontCollection::Candidate>& FontCollection::candidates() {
  if (sortedLoaded_) {
    return candidates_;
  }
  // Set before the sort, so a failed sort leaves an empty list and is not tried again.
  sortedLoaded_ = true;
  const Pattern pattern(familyPattern(config_, uiFamily_));
  FcResult result = FcResultNoMatch;
  sorted_ = FcFontSort(config_, pattern.pattern, FcTrue, nullptr, &result);
  if (!sorted_) {
    return candidates_;
  }
  for (int i = 0; i < sorted_->nfont; ++i) {
    FcPattern* font = sorted_->fonts[i];
    FcBool scalable = FcFalse;
    FcBool color = FcFalse;
    FcPatternGetBool(font, FC_SCALABLE, 0, &scalable);
    FcPatternGetBool(font, FC_COLOR, 0, &color);
    // Glyphs are drawn from outlines in the text's colour: colour bitmap faces are left out.
    if (!scalable || color) {
      continue;
    }
    Candidate candidate;
    candidate.file = stringOf(font, FC_FILE);
    FcPatternGetInteger(font, FC_INDEX, 0, &candidate.index);
    candidate.family = stringOf(font, FC_FAMILY);
    if (FcPatternGetCharSet(font, FC_CHARSET, 0, &candidate.coverage) != FcResultMatch ||
        candidate.file.empty()) {
      continue;
    }
    candidates_.push_back(std::move(candidate));
  }
  return candidates_;
}

FontFace* FontCollection::faceOf(const Candidate& candidate) {
  // The key pairs file and index because one file can hold several faces. `operator[]` makes an
  // empty slot on first use.
  auto& face = fallbackFaces_[{candidate.file, candidate.index}];
  if (!face) {
    face = FontFace::open(freetype_.library, candidate.file, candidate.index, candidate.family);
  }
  return face.get();
}

FontFace& FontCollection::faceFor(char32_t c) {
  if (uiFace_->hasGlyph(c)) {
    return *uiFace_;
  }
  if (auto it = faceOfChar_.find(c); it != faceOfChar_.end()) {
    return *it->second;
  }
  FontFace* found = uiFace_.get();
  for (const Candidate& candidate : candidates()) {
    if (FcCharSetHasChar(candidate.coverage, c)) {
      // The charset test needs no open file; hasGlyph then confirms the character on the opened
      // face.
      if (FontFace* face = faceOf(candidate); face && face->hasGlyph(c)) {
        found = face;
        break;
      }
    }
  }
  // A character found nowhere is remembered with the UI face, so the list is not walked again for
  // it.
  faceOfChar_.emplace(c, found);
  return *found;
}

// Goes by the charsets alone, with no hasGlyph check. An empty `chars` matches the first
// candidate.
FontFace* FontCollection::fallbackCovering(std::u32string_view chars) {
  for (const Candidate& candidate : candidates()) {
    bool all = true;
    for (char32_t c : chars) {
      if (!FcCharSetHasChar(candidate.coverage, c)) {
        all = false;
        break;
      }
    }
    if (all) {
      return faceOf(candidate);
    }
  }
  return nullptr;
}

}  // namespace tallowin::ui::native
