#include "ui/platform/directwrite/font_fallback.h"

#include <vector>

#include "ui/platform/directwrite/supplemented_fallback.h"

namespace tallowin::ui::directwrite {

namespace {

// Emoji and the characters that join or vary them, so that a sequence stays in one face.
constexpr DWRITE_UNICODE_RANGE kEmojiRanges[] = {
    {0x200D, 0x200D},    // zero-width joiner
    {0x2300, 0x23FF},    // miscellaneous technical (watch, hourglass, alarm clock)
    {0x2600, 0x27BF},    // miscellaneous symbols, dingbats
    {0x2B00, 0x2BFF},    // stars, squares and circles
    {0xFE0E, 0xFE0F},    // text and emoji presentation selectors
    {0x1F000, 0x1FAFF},  // mahjong and playing cards to symbols and pictographs extended-A
    {0xE0020, 0xE007F},  // tags of subdivision flags
};

}  // namespace

bool inEmojiRanges(char32_t c) {
  for (const DWRITE_UNICODE_RANGE& range : kEmojiRanges) {
    if (c >= range.first && c <= range.last) {
      return true;
    }
  }
  return false;
}

bool isCombiningMark(char32_t c) {
  return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) ||
         (c >= 0x1DC0 && c <= 0x1DFF) || (c >= 0x20D0 && c <= 0x20FF) ||
         (c >= 0xFE20 && c <= 0xFE2F);
}

ComPtr<IDWriteFontFallback> buildFontFallback(IDWriteFactory2& factory,
                                              IDWriteFontCollection& collection) {
  ComPtr<IDWriteFontFallback> system;
  check(factory.GetSystemFontFallback(&system), "GetSystemFontFallback");

  std::vector<const WCHAR*> installed;
  const auto find = [&collection](const auto& names, std::vector<const WCHAR*>* found) {
    std::vector<ComPtr<IDWriteFontFamily>> families;
    for (const wchar_t* name : names) {
      UINT32 index = 0;
      BOOL exists = FALSE;
      ComPtr<IDWriteFontFamily> family;
      if (SUCCEEDED(collection.FindFamilyName(name, &index, &exists)) && exists &&
          SUCCEEDED(collection.GetFontFamily(index, &family))) {
        families.push_back(std::move(family));
        if (found != nullptr) {
          found->push_back(name);
        }
      }
    }
    return families;
  };
  std::vector<ComPtr<IDWriteFontFamily>> emoji = find(kEmojiFamilies, &installed);
  ComPtr<IDWriteFontFallbackBuilder> builder;
  check(factory.CreateFontFallbackBuilder(&builder), "CreateFontFallbackBuilder");
  if (installed.empty()) {
    // Nothing to add, unless the builder cannot take the system's mappings: then the system
    // falls short in other ways too.
    if (builder->AddMappings(system.Get()) != E_NOTIMPL) {
      return system;
    }
    return makeSupplementedFallback(system, {}, find(kGeneralFamilies, nullptr));
  }
  check(builder->AddMapping(kEmojiRanges, static_cast<UINT32>(std::size(kEmojiRanges)),
                            installed.data(), static_cast<UINT32>(installed.size()), &collection,
                            nullptr, nullptr, 1.0f),
        "AddMapping");
  const HRESULT added = builder->AddMappings(system.Get());
  if (added == E_NOTIMPL) {
    return makeSupplementedFallback(system, std::move(emoji), find(kGeneralFamilies, nullptr));
  }
  check(added, "AddMappings");
  ComPtr<IDWriteFontFallback> fallback;
  check(builder->CreateFontFallback(&fallback), "CreateFontFallback");
  return fallback;
}

}  // namespace tallowin::ui::directwrite
