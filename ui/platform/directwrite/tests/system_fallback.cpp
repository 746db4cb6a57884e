/*
 * Asks DirectWrite which family its system font fallback picks for the start of a text. TextSource
 * presents the string as a text analysis source, MapCharacters reads it through those callbacks
 * and returns a font, and the font's family name is then looked up, in English where there is one.
 * An empty result stands for no font or no readable family.
 */
#include "system_fallback.h"

namespace tallowin::ui::directwrite {

namespace {

// One run of left-to-right text in Japanese, as a layout of the UI would give it.
class TextSource final : public IDWriteTextAnalysisSource {
 public:
  // Keeps a reference, so the string must outlive this object.
  explicit TextSource(const std::wstring& text) : text_(text) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
    if (id == __uuidof(IUnknown) || id == __uuidof(IDWriteTextAnalysisSource)) {
      *object = static_cast<IDWriteTextAnalysisSource*>(this);
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // No counting: the object lives on the stack of systemFallbackFamily, so a Release must not
  // delete it, and no pointer to it may be used once that function returns.
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }

  HRESULT STDMETHODCALLTYPE GetTextAtPosition(UINT32 position, const WCHAR** text,
                                              UINT32* length) override {
    *text = position < text_.size() ? text_.data() + position : nullptr;
    *length = position < text_.size() ? static_cast<UINT32>(text_.size() - position) : 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTextBeforePosition(UINT32 position, const WCHAR** text,
                                                  UINT32* length) override {
    *text = position > 0 && position <= text_.size() ? text_.data() : nullptr;
    *length = position <= text_.size() ? position : 0;
    return S_OK;
  }
  DWRITE_READING_DIRECTION STDMETHODCALLTYPE GetParagraphReadingDirection() override {
    return DWRITE_READING_DIRECTION_LEFT_TO_RIGHT;
  }
  HRESULT STDMETHODCALLTYPE GetLocaleName(UINT32 position, UINT32* length,
                                          const WCHAR** locale) override {
    *length = static_cast<UINT32>(text_.size()) - position;
    *locale = L"ja-jp";
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetNumberSubstitution(
      UINT32 position, UINT32* length, IDWriteNumberSubstitution** substitution) override {
    *length = static_cast<UINT32>(text_.size()) - position;
    *substitution = nullptr;
    return S_OK;
  }

 private:
  const std::wstring& text_;
};

}  // namespace

std::wstring systemFallbackFamily(const std::wstring& text, const std::wstring& baseFamily) {
  // An isolated factory shares no cached state with the process's shared one, so the answer does
  // not depend on what the engine has loaded.
  ComPtr<IDWriteFactory2> factory = createFactory(DWRITE_FACTORY_TYPE_ISOLATED);
  ComPtr<IDWriteFontCollection> collection;
  ComPtr<IDWriteFontFallback> fallback;
  check(factory->GetSystemFontCollection(&collection, FALSE), "GetSystemFontCollection");
  check(factory->GetSystemFontFallback(&fallback), "GetSystemFontFallback");
  TextSource source(text);
  UINT32 mappedLength = 0;
  ComPtr<IDWriteFont> font;
  FLOAT scale = 1;
  // Maps one stretch from position 0, so for mixed text the font is the one for its beginning.
  check(fallback->MapCharacters(&source, 0, static_cast<UINT32>(text.size()), collection.Get(),
                                baseFamily.c_str(), DWRITE_FONT_WEIGHT_NORMAL,
                                DWRITE_FONT_STYLE_NORMAL, DWRITE_FONT_STRETCH_NORMAL, &mappedLength,
                                &font, &scale),
        "MapCharacters");
  ComPtr<IDWriteFontFamily> family;
  ComPtr<IDWriteLocalizedStrings> names;
  if (!font || FAILED(font->GetFontFamily(&family)) || FAILED(family->GetFamilyNames(&names))) {
    return {};
  }
  UINT32 index = 0;
  BOOL exists = FALSE;
  // A family without an en-us name gives its first name instead.
  if (FAILED(names->FindLocaleName(L"en-us", &index, &exists)) || !exists) {
    index = 0;
  }
  UINT32 length = 0;
  names->GetStringLength(index, &length);
  // The length excludes the terminator that GetString writes: Noto Sans needs a buffer of 10, cut
  // back to 9 below.
  std::wstring name(length + 1, L'\0');
  names->GetString(index, name.data(), length + 1);
  name.resize(length);
  return name;
}

}  // namespace tallowin::ui::directwrite
