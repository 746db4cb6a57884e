#include "ui/platform/directwrite/font_generation.h"

#include <stdexcept>

#include "ui/platform/directwrite/font_fallback.h"
#include "ui/platform/directwrite/utf16_text.h"

namespace tallowin::ui::directwrite {

std::wstring widen(const std::string& utf8) {
  return toUtf16(utf8).units;
}

std::shared_ptr<const FontGeneration> loadFontGeneration(
    const std::vector<std::string>& uiFamilies) {
  auto fonts = std::make_shared<FontGeneration>();
  fonts->factory = createFactory(DWRITE_FACTORY_TYPE_ISOLATED);
  check(fonts->factory->GetSystemFontCollection(&fonts->collection, FALSE),
        "GetSystemFontCollection");
  for (const std::string& name : uiFamilies) {
    const std::wstring family = widen(name);
    UINT32 index = 0;
    BOOL exists = FALSE;
    if (FAILED(fonts->collection->FindFamilyName(family.c_str(), &index, &exists)) || !exists) {
      continue;
    }
    ComPtr<IDWriteFontFamily> found;
    ComPtr<IDWriteFont> regular;
    if (FAILED(fonts->collection->GetFontFamily(index, &found)) ||
        FAILED(found->GetFirstMatchingFont(DWRITE_FONT_WEIGHT_NORMAL, DWRITE_FONT_STRETCH_NORMAL,
                                           DWRITE_FONT_STYLE_NORMAL, &regular))) {
      continue;
    }
    regular->GetMetrics(&fonts->uiMetrics);
    fonts->uiFamily = family;
    break;
  }
  if (fonts->uiFamily.empty()) {
    throw std::runtime_error("DirectWrite: none of the UI font families is installed");
  }
  fonts->fallback = buildFontFallback(*fonts->factory.Get(), *fonts->collection.Get());
  const HMONITOR monitor = ::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  if (FAILED(fonts->factory->CreateMonitorRenderingParams(monitor, &fonts->renderingParams))) {
    check(fonts->factory->CreateRenderingParams(&fonts->renderingParams), "CreateRenderingParams");
  }
  return fonts;
}

}  // namespace tallowin::ui::directwrite
