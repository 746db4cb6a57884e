#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/platform/directwrite/dwrite_library.h"

namespace tallowin::ui::directwrite {

// The installed fonts as read at one time: a factory of their own (isolated after a change of the
// installed fonts, so that generation really reads the fonts again), the system collection, the UI
// face's family and the fallback for what it lacks. Layouts hold their generation until they are
// dropped.
struct FontGeneration {
  ComPtr<IDWriteFactory2> factory;
  ComPtr<IDWriteFontCollection> collection;
  ComPtr<IDWriteFontFallback> fallback;
  std::wstring uiFamily;
  DWRITE_FONT_METRICS uiMetrics{};  // of the family's regular face
  // The primary monitor's gamma, contrast and ClearType level, read with the fonts.
  ComPtr<IDWriteRenderingParams> renderingParams;
};

// Reads the installed fonts; the UI face is the first of `uiFamilies` the collection has.
// `factory` is DWRITE_FACTORY_TYPE_SHARED for the first generation, whose system collection the
// process may have read already (the host starts reading it before it makes its window), and
// DWRITE_FACTORY_TYPE_ISOLATED for those after a change of the installed fonts, which must read
// them again. Throws std::runtime_error when none is installed or DirectWrite is missing.
std::shared_ptr<const FontGeneration> loadFontGeneration(const std::vector<std::string>& uiFamilies,
                                                         DWRITE_FACTORY_TYPE factory);

std::wstring widen(const std::string& utf8);

}  // namespace tallowin::ui::directwrite
