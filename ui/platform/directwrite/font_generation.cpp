/*
 * Reads the installed fonts into one FontGeneration that its holders can share but not change. The
 * factory comes first, since the collection, the fallback and the rendering parameters are all
 * made from it; the UI family and its line metrics are settled next, and then the fallback is
 * built on that same collection. A UI family that cannot be used is passed over, while a failure
 * of the factory, the collection or the fallback throws, so no half-filled generation is returned.
 */
#include "ui/platform/directwrite/font_generation.h"

#include <cstdint>
#include <stdexcept>

#include "ui/platform/directwrite/font_fallback.h"
#include "ui/platform/directwrite/utf16_text.h"

namespace tallowin::ui::directwrite {

std::wstring widen(const std::string& utf8) {
  return toUtf16(utf8).units;
}

namespace {

// Lines are placed by the face's typographic ascent and descent (OS/2 sTypoAscender and
// sTypoDescender), as on every other platform of the toolkit, not by its clipping box: a CJK
// face's clipping box reaches far below its em box and would push the text down.
void useTypographicBox(IDWriteFont& font, DWRITE_FONT_METRICS& metrics) {
  // An early return leaves `metrics` as GetMetrics filled it, so a face without a readable OS/2
  // table keeps the ascent and descent DirectWrite gave.
  ComPtr<IDWriteFontFace> face;
  if (FAILED(font.CreateFontFace(&face))) {
    return;
  }
  const void* table = nullptr;
  UINT32 size = 0;
  void* context = nullptr;
  BOOL exists = FALSE;
  if (FAILED(face->TryGetFontTable(DWRITE_MAKE_OPENTYPE_TAG('O', 'S', '/', '2'), &table, &size,
                                   &context, &exists)) ||
      !exists) {
    return;
  }
  const auto* bytes = static_cast<const unsigned char*>(table);
  const auto field = [bytes](int at) {
    // OpenType stores these as big-endian signed 16-bit numbers: bytes FF 38 become 0xFF38, which
    // is -200, and the negation below makes that a descent of 200.
    return static_cast<std::int16_t>((bytes[at] << 8) | bytes[at + 1]);
  };
  if (size >= 72) {
    const int ascent = field(68);
    const int descent = -field(70);
    if (ascent > 0 && descent >= 0) {
      metrics.ascent = static_cast<UINT16>(ascent);
      metrics.descent = static_cast<UINT16>(descent);
    }
  }
  // `bytes` points into memory the face lends, so the release has to follow the last read.
  face->ReleaseFontTable(context);
}

}  // namespace

std::shared_ptr<const FontGeneration> loadFontGeneration(const std::vector<std::string>& uiFamilies,
                                                         DWRITE_FACTORY_TYPE factory) {
  auto fonts = std::make_shared<FontGeneration>();
  fonts->factory = createFactory(factory);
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
    useTypographicBox(*regular.Get(), fonts->uiMetrics);
    // Set only once the metrics are in, so an empty uiFamily after the loop means that no name
    // gave a regular face.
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
