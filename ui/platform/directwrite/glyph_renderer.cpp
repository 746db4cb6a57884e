/*
 * Receives the glyph runs of an IDWriteTextLayout and draws them on a canvas, records them, or
 * both, as the DrawTarget passed as context says. DrawGlyphRun shifts a run for its line's
 * alignment, records it, drops it if it lies outside the clip, then tries it as a colour run and
 * otherwise blends it in the text's colour. Both ways end in blendRun, which finds or rasterises a
 * bitmap and hands it to the canvas as a mask. The renderer holds no state of its own.
 */
#include "ui/platform/directwrite/glyph_renderer.h"

#include <cmath>
#include <cstdlib>

namespace tallowin::ui::directwrite {

namespace {

// The shift of the line whose baseline is nearest `y`.
float lineShift(const DrawTarget& target, float y) {
  // Taking the nearest baseline tolerates small differences between y and the stored value; of two
  // equally near, the first wins. With no lines the shift is 0.
  float shift = 0;
  float nearest = INFINITY;
  for (const auto& [baseline, dx] : target.lineShifts) {
    if (std::fabs(baseline - y) < nearest) {
      nearest = std::fabs(baseline - y);
      shift = dx;
    }
  }
  return shift;
}

// Goes from face to font to family to names. A face that is not in the collection, or a lookup
// that fails on the way, gives an empty name.
std::wstring familyOf(IDWriteFontCollection* collection, IDWriteFontFace* face) {
  ComPtr<IDWriteFont> font;
  ComPtr<IDWriteFontFamily> family;
  ComPtr<IDWriteLocalizedStrings> names;
  if (collection == nullptr || FAILED(collection->GetFontFromFontFace(face, &font)) ||
      FAILED(font->GetFontFamily(&family)) || FAILED(family->GetFamilyNames(&names))) {
    return {};
  }
  UINT32 index = 0;
  BOOL exists = FALSE;
  if (FAILED(names->FindLocaleName(L"en-us", &index, &exists)) || !exists) {
    // Not every family has an English name; the first one listed then serves.
    index = 0;
  }
  UINT32 length = 0;
  if (FAILED(names->GetStringLength(index, &length))) {
    return {};
  }
  // GetStringLength leaves out the terminating null that GetString writes, hence one more unit
  // here, cut off again by the resize.
  std::wstring name(length + 1, L'\0');
  if (FAILED(names->GetString(index, name.data(), length + 1))) {
    return {};
  }
  name.resize(length);
  return name;
}

void record(const DrawTarget& target, float x, float y, const DWRITE_GLYPH_RUN& run,
            const DWRITE_GLYPH_RUN_DESCRIPTION* description) {
  DrawnGlyphRun drawn;
  drawn.family = familyOf(target.collection, run.fontFace);
  drawn.glyphs.assign(run.glyphIndices, run.glyphIndices + run.glyphCount);
  if (run.glyphAdvances != nullptr) {
    drawn.advances.assign(run.glyphAdvances, run.glyphAdvances + run.glyphCount);
  }
  if (run.glyphOffsets != nullptr) {
    drawn.offsets.assign(run.glyphOffsets, run.glyphOffsets + run.glyphCount);
  }
  drawn.bidiLevel = run.bidiLevel;
  if (description != nullptr) {
    drawn.textPosition = description->textPosition;
    drawn.textLength = description->stringLength;
  }
  if (description != nullptr && target.byteOf != nullptr) {
    const std::vector<std::uint32_t>& byteOf = *target.byteOf;
    // byteOf needs at least one entry; its last one serves for positions past the end. With
    // byteBase 100 and byteOf 0, 1, 3, a run at position 1 of length 1 covers the bytes from 101
    // up to 103.
    const std::size_t last = byteOf.size() - 1;
    const std::size_t begin = std::min<std::size_t>(description->textPosition, last);
    const std::size_t end = std::min<std::size_t>(begin + description->stringLength, last);
    drawn.textBegin = target.byteBase + byteOf[begin];
    drawn.textEnd = target.byteBase + byteOf[end];
    if (description->clusterMap != nullptr) {
      drawn.clusterMap.assign(description->clusterMap,
                              description->clusterMap + description->stringLength);
    }
  }
  drawn.x = x - target.recordOrigin.x;
  drawn.y = y - target.recordOrigin.y;
  target.record->push_back(std::move(drawn));
}

// Blends one run (or one colour layer of it) of `color` into the canvas.
void blendRun(const DrawTarget& target, float x, float y, DWRITE_MEASURING_MODE measuring,
              const DWRITE_GLYPH_RUN& run, Color color, bool layer) {
  RasterRequest request = target.raster;
  // Colour layers overlap each other: their edges are smoothed in gray, as the system does.
  if (layer && request.antialiasing == Antialiasing::ClearType) {
    request.antialiasing = Antialiasing::Grayscale;
  }
  const float pixelX = std::floor(x);
  const float pixelY = std::floor(y);
  // The origin is rounded to the nearest quarter pixel, so one run has at most 16 subpixel
  // positions to cache. An x of 10.3 gives quarter 1 at pixel 10; 10.9 rounds to four quarters,
  // which become quarter 0 at pixel 11. As floor rounds down, the fraction is not negative left of
  // zero either: -0.3 gives quarter 3 at pixel -1.
  const int quarterX = static_cast<int>(std::lround((x - pixelX) * 4)) % 4;
  const int quarterY = static_cast<int>(std::lround((y - pixelY) * 4)) % 4;
  const float originX = pixelX + (std::lround((x - pixelX) * 4) == 4 ? 1.0f : 0.0f);
  const float originY = pixelY + (std::lround((y - pixelY) * 4) == 4 ? 1.0f : 0.0f);
  const GlyphBitmap* bitmap = nullptr;
  GlyphBitmap uncached;
  std::string key;
  if (target.cache != nullptr && !layer) {
    key = GlyphCache::keyOf(run, quarterX, quarterY, request.antialiasing);
    bitmap = target.cache->find(key);
  }
  if (bitmap == nullptr) {
    GlyphBitmap made = rasterizeGlyphRun(request, run, measuring, quarterX / 4.0f, quarterY / 4.0f);
    if (target.cache != nullptr && !layer) {
      // The cache now owns the bitmap. The pointer is good here because nothing else is inserted
      // before it is drawn.
      bitmap = &target.cache->insert(std::move(key), std::move(made), run.fontFace);
    } else {
      uncached = std::move(made);
      bitmap = &uncached;
    }
  }
  // Runs without ink, such as spaces, are cached too, so a later draw finds them without
  // rasterising.
  if (bitmap->width == 0) {
    return;
  }
  const int left = static_cast<int>(originX) + bitmap->left;
  const int top = static_cast<int>(originY) + bitmap->top;
  if (bitmap->subpixel) {
    target.canvas->drawSubpixelMask(left, top, bitmap->width, bitmap->height,
                                    bitmap->coverage.data(), bitmap->width * 3, color,
                                    *target.clearTypeBlend);
  } else {
    target.canvas->drawMask(left, top, bitmap->width, bitmap->height, bitmap->coverage.data(),
                            bitmap->width, color, *target.grayscaleBlend);
  }
}

// Channels are clamped to 0 to 1 before scaling. The layer's alpha is multiplied by the text's, so
// faded text fades its colour glyphs as well: 0.5 with a text alpha of 128 gives 64.
Color colorOf(const DWRITE_COLOR_F& c, Color text) {
  const auto channel = [](float v) {
    return static_cast<std::uint8_t>(std::lround(std::fmin(std::fmax(v, 0.0f), 1.0f) * 255));
  };
  return {channel(c.r), channel(c.g), channel(c.b),
          static_cast<std::uint8_t>(std::lround(std::fmin(std::fmax(c.a, 0.0f), 1.0f) * text.a))};
}

// Draws a run of a colour font (COLR/CPAL) layer by layer; false when it has no colour glyphs.
bool blendColorRun(const DrawTarget& target, float x, float y, DWRITE_MEASURING_MODE measuring,
                   const DWRITE_GLYPH_RUN& run, const DWRITE_GLYPH_RUN_DESCRIPTION* description) {
  ComPtr<IDWriteFontFace2> face;
  if (FAILED(run.fontFace->QueryInterface(__uuidof(IDWriteFontFace2), &face)) ||
      !face->IsColorFont()) {
    return false;
  }
  ComPtr<IDWriteColorGlyphRunEnumerator> layers;
  if (FAILED(target.raster.factory->TranslateColorGlyphRun(x, y, &run, description, measuring,
                                                           nullptr, 0, &layers))) {
    return false;  // DWRITE_E_NOCOLOR: no glyph of this run has colour layers
  }
  // From here on the run counts as drawn. If the enumerator stops early, the layers drawn so far
  // stay and true is returned, so the caller does not put the plain glyphs on top.
  BOOL more = FALSE;
  while (SUCCEEDED(layers->MoveNext(&more)) && more) {
    const DWRITE_COLOR_GLYPH_RUN* layer = nullptr;
    if (FAILED(layers->GetCurrentRun(&layer)) || layer == nullptr) {
      break;
    }
    // Palette index 0xFFFF means the layer takes the text's own colour.
    const Color color =
        layer->paletteIndex == 0xFFFF ? target.color : colorOf(layer->runColor, target.color);
    // The layer's origin already includes x and y, which went into TranslateColorGlyphRun.
    blendRun(target, layer->baselineOriginX, layer->baselineOriginY, measuring, layer->glyphRun,
             color, true);
  }
  return true;
}

}  // namespace

// AddRef and Release are fixed at 1, so no reference is counted here, and a pointer handed out is
// good only while the renderer lives.
HRESULT GlyphRenderer::QueryInterface(REFIID id, void** object) {
  if (object == nullptr) {
    return E_POINTER;
  }
  if (id == __uuidof(IUnknown) || id == __uuidof(IDWritePixelSnapping) ||
      id == __uuidof(IDWriteTextRenderer)) {
    *object = static_cast<IDWriteTextRenderer*>(this);
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

HRESULT GlyphRenderer::IsPixelSnappingDisabled(void*, BOOL* disabled) {
  *disabled = FALSE;  // baselines on whole pixels keep horizontal strokes sharp
  return S_OK;
}

HRESULT GlyphRenderer::GetCurrentTransform(void*, DWRITE_MATRIX* transform) {
  *transform = DWRITE_MATRIX{1, 0, 0, 1, 0, 0};
  return S_OK;
}

HRESULT GlyphRenderer::GetPixelsPerDip(void*, FLOAT* pixelsPerDip) {
  *pixelsPerDip = 1;  // layouts are made in device pixels
  return S_OK;
}

HRESULT GlyphRenderer::DrawGlyphRun(void* context, FLOAT x, FLOAT y,
                                    DWRITE_MEASURING_MODE measuring, const DWRITE_GLYPH_RUN* run,
                                    const DWRITE_GLYPH_RUN_DESCRIPTION* description, IUnknown*) {
  const DrawTarget& target = *static_cast<const DrawTarget*>(context);
  if (run == nullptr || run->glyphCount == 0) {
    return S_OK;
  }
  x += lineShift(target, y);
  // Recording comes after the line shift, to hold the final place, and before the clip test, so
  // that runs out of view are recorded too.
  if (target.record != nullptr) {
    record(target, x, y, *run, description);
  }
  // A generous box around the run's ink: glyphs reach at most about an em from the baseline.
  const float reach = run->fontEmSize * 2;
  // Vertically, an em size of 16 gives a reach of 32: with the clip's top at 100, a baseline at 60
  // reaches only 92 and the run is skipped.
  if (target.canvas == nullptr || y + reach < target.clip.top() ||
      y - reach > target.clip.bottom() || x - reach > target.clip.right()) {
    return S_OK;
  }
  if (!blendColorRun(target, x, y, measuring, *run, description)) {
    blendRun(target, x, y, measuring, *run, target.color, false);
  }
  return S_OK;
}

}  // namespace tallowin::ui::directwrite
