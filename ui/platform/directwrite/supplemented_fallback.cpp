/*
 * Wraps the system's font fallback and steps in where its answer falls short. MapCharacters first
 * tries the emoji families for a leading emoji, then asks the system about the text up to the next
 * emoji, and last checks that the answer names a face and does not cut a letter from its marks. It
 * answers for a prefix of the text and reports that prefix's length, so the layout calls again for
 * the rest. Lengths are in UTF-16 units, while the checks go by whole code points.
 */
#include "ui/platform/directwrite/supplemented_fallback.h"

#include <algorithm>
#include <atomic>
#include <utility>

namespace tallowin::ui::directwrite {

namespace {

// The code point at `i` of `text` (length `n`) and how many UTF-16 units it takes.
char32_t codePointAt(const WCHAR* text, UINT32 n, UINT32 i, UINT32& units) {
  // A surrogate without its partner is returned as it is, as one unit, so loops that step by units
  // keep moving. The pair D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600 and two units.
  units = 1;
  const char32_t c = text[i];
  if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
    units = 2;
    return 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
  }
  return c;
}

// A failed query counts as a missing character.
bool has(IDWriteFont& font, char32_t c) {
  BOOL found = FALSE;
  return SUCCEEDED(font.HasCharacter(c, &found)) && found;
}

class SupplementedFallback final : public IDWriteFontFallback {
 public:
  SupplementedFallback(ComPtr<IDWriteFontFallback> system,
                       std::vector<ComPtr<IDWriteFontFamily>> emoji,
                       std::vector<ComPtr<IDWriteFontFamily>> general)
      : system_(std::move(system)), emoji_(std::move(emoji)), general_(std::move(general)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
    if (object == nullptr) {
      return E_POINTER;
    }
    if (id == __uuidof(IUnknown) || id == __uuidof(IDWriteFontFallback)) {
      *object = static_cast<IDWriteFontFallback*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count is kept in a local because the object may be gone by the return.
    const ULONG left = --references_;
    if (left == 0) {
      delete this;
    }
    return left;
  }

  HRESULT STDMETHODCALLTYPE MapCharacters(IDWriteTextAnalysisSource* source, UINT32 position,
                                          UINT32 length, IDWriteFontCollection* baseCollection,
                                          const WCHAR* baseFamily, DWRITE_FONT_WEIGHT weight,
                                          DWRITE_FONT_STYLE style, DWRITE_FONT_STRETCH stretch,
                                          UINT32* mappedLength, IDWriteFont** mappedFont,
                                          FLOAT* scale) override {
    const auto askSystem = [&](UINT32 units) {
      return system_->MapCharacters(source, position, units, baseCollection, baseFamily, weight,
                                    style, stretch, mappedLength, mappedFont, scale);
    };
    const WCHAR* text = nullptr;
    UINT32 available = 0;
    // With no text to inspect or no place for the answer, the system gets the request unchanged.
    if (source == nullptr || mappedLength == nullptr || mappedFont == nullptr || scale == nullptr ||
        FAILED(source->GetTextAtPosition(position, &text, &available)) || text == nullptr ||
        std::min(available, length) == 0) {
      return askSystem(length);
    }
    const UINT32 n = std::min(available, length);
    const Face face{weight, style, stretch};
    UINT32 units = 0;
    const char32_t first = codePointAt(text, n, 0, units);
    if (inEmojiRanges(first)) {
      if (ComPtr<IDWriteFont> font = firstHaving(emoji_, face, text, 0, units)) {
        // The whole sequence of emoji, joiners and selectors the face has, in one run.
        UINT32 end = units;
        // Only the first emoji chose the face; the run goes on while that face has what follows.
        // For two emoji of two units each and then a letter, end goes from 2 to 4 and stops there.
        while (end < n) {
          const char32_t c = codePointAt(text, n, end, units);
          if (!inEmojiRanges(c) || !has(*font.Get(), c)) {
            break;
          }
          end += units;
        }
        return answer(std::move(font), end, mappedLength, mappedFont, scale);
      }
    }
    // Up to the next emoji, for the system to map.
    UINT32 limit = units;
    while (limit < n) {
      const char32_t c = codePointAt(text, n, limit, units);
      if (inEmojiRanges(c)) {
        break;
      }
      limit += units;
    }
    // Stopping before an emoji makes the next call start with it, so that the emoji families get
    // their turn. For two letters and an emoji, the system is asked about 2 units. With no emoji
    // ahead it gets the full length, which may exceed the piece of text seen here.
    const HRESULT result = askSystem(limit < n ? limit : length);
    if (FAILED(result)) {
      return result;
    }
    // The first letter with its combining marks.
    UINT32 cluster = 0;
    codePointAt(text, n, 0, units);
    cluster = units;
    while (cluster < n && isCombiningMark(codePointAt(text, n, cluster, units))) {
      cluster += units;
    }
    if (*mappedFont != nullptr) {
      const UINT32 mapped = std::min(*mappedLength, n);
      // A cut is bad only if the unit right after the mapped part begins a mark.
      if (mapped >= n || !isCombiningMark(codePointAt(text, n, mapped, units))) {
        return result;  // no letter parted from its marks
      }
      // Give the letter before the cut to the next mapping, with its marks.
      UINT32 letter = 0;
      // Finds the last letter before the cut. If the system maps a and b but not the mark on b,
      // letter is 1 and only a is answered; the next call starts at b. There letter is 0, nothing
      // can be given back, and the general families are tried.
      for (UINT32 i = 0; i < mapped; i += units) {
        if (!isCombiningMark(codePointAt(text, n, i, units))) {
          letter = i;
        }
      }
      if (letter > 0) {
        *mappedLength = letter;
        return result;
      }
    }
    // Unmapped, or a first letter whose marks its face lacks: a face that has them all.
    ComPtr<IDWriteFont> font = firstHaving(general_, face, text, 0, cluster);
    // No general face has the whole cluster, so the system's answer stands, even one without a
    // face.
    if (!font) {
      return result;
    }
    // The new face has been checked for the first cluster only. Where the system did name a face,
    // end stays there, so that the text after the cluster is mapped by a later call.
    UINT32 end = cluster;
    if (*mappedFont == nullptr) {
      // The rest of what the system left unmapped, as far as the face has it.
      while (end < std::min(*mappedLength, n)) {
        const char32_t c = codePointAt(text, n, end, units);
        if (!has(*font.Get(), c)) {
          break;
        }
        end += units;
      }
    } else {
      (*mappedFont)->Release();
      *mappedFont = nullptr;
    }
    return answer(std::move(font), end, mappedLength, mappedFont, scale);
  }

 private:
  struct Face {
    DWRITE_FONT_WEIGHT weight;
    DWRITE_FONT_STYLE style;
    DWRITE_FONT_STRETCH stretch;
  };

  // Detach passes the font's reference on to the caller instead of dropping it when the parameter
  // goes out of scope.
  static HRESULT answer(ComPtr<IDWriteFont> font, UINT32 length, UINT32* mappedLength,
                        IDWriteFont** mappedFont, FLOAT* scale) {
    if (*mappedFont != nullptr) {
      (*mappedFont)->Release();
    }
    *mappedLength = length;
    *mappedFont = font.Detach();
    *scale = 1;
    return S_OK;
  }

  // The first face of `families` that has every character of text[begin, end).
  static ComPtr<IDWriteFont> firstHaving(const std::vector<ComPtr<IDWriteFontFamily>>& families,
                                         const Face& face, const WCHAR* text, UINT32 begin,
                                         UINT32 end) {
    for (const ComPtr<IDWriteFontFamily>& family : families) {
      ComPtr<IDWriteFont> font;
      // Each family is tried with its closest face only, in the order of the list. A family that
      // yields no face is passed over.
      if (FAILED(family->GetFirstMatchingFont(face.weight, face.stretch, face.style, &font))) {
        continue;
      }
      bool all = true;
      UINT32 units = 0;
      for (UINT32 i = begin; i < end && all; i += units) {
        all = has(*font.Get(), codePointAt(text, end, i, units));
      }
      if (all) {
        return font;
      }
    }
    return nullptr;
  }

  // Starts at 1 for the creator's own reference, which makeSupplementedFallback takes over.
  std::atomic<ULONG> references_{1};
  ComPtr<IDWriteFontFallback> system_;
  std::vector<ComPtr<IDWriteFontFamily>> emoji_;
  std::vector<ComPtr<IDWriteFontFamily>> general_;
};

}  // namespace

ComPtr<IDWriteFontFallback> makeSupplementedFallback(
    ComPtr<IDWriteFontFallback> system, std::vector<ComPtr<IDWriteFontFamily>> emoji,
    std::vector<ComPtr<IDWriteFontFamily>> general) {
  ComPtr<IDWriteFontFallback> fallback;
  // Attach adds no reference to the one the object is born with; a plain assignment would add a
  // second, and the object would not be freed.
  fallback.Attach(
      new SupplementedFallback(std::move(system), std::move(emoji), std::move(general)));
  return fallback;
}

}  // namespace tallowin::ui::directwrite
