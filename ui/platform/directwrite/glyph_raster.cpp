/*
 * Turns a glyph run into a coverage bitmap through IDWriteGlyphRunAnalysis. The rendering mode is
 * settled first, since it helps decide between three bytes a pixel and one. Then come the ink
 * bounds, the texture and, for ClearType, the swap for BGR panels and the softening by
 * clearTypeLevel. When the analysis fails or the run has no ink, the bitmap comes back with width
 * 0.
 */
#include "ui/platform/directwrite/glyph_raster.h"

#include <algorithm>
#include <utility>

namespace tallowin::ui::directwrite {

namespace {

DWRITE_RENDERING_MODE renderingModeFor(const RasterRequest& request, const DWRITE_GLYPH_RUN& run,
                                       DWRITE_MEASURING_MODE measuring) {
  if (request.antialiasing == Antialiasing::Aliased) {
    return DWRITE_RENDERING_MODE_ALIASED;
  }
  DWRITE_RENDERING_MODE mode = DWRITE_RENDERING_MODE_NATURAL_SYMMETRIC;
  if (FAILED(run.fontFace->GetRecommendedRenderingMode(run.fontEmSize, 1.0f, measuring,
                                                       request.params, &mode))) {
    // Set again in case the failed call wrote to mode.
    mode = DWRITE_RENDERING_MODE_NATURAL_SYMMETRIC;
  }
  // Outlines are for sizes too large to hint; a bitmap still wants them smoothed.
  if (mode == DWRITE_RENDERING_MODE_DEFAULT || mode == DWRITE_RENDERING_MODE_OUTLINE) {
    mode = DWRITE_RENDERING_MODE_NATURAL_SYMMETRIC;
  }
  return mode;
}

}  // namespace

GlyphBitmap rasterizeGlyphRun(const RasterRequest& request, const DWRITE_GLYPH_RUN& run,
                              DWRITE_MEASURING_MODE measuring, float fractionX, float fractionY) {
  GlyphBitmap bitmap;
  const DWRITE_RENDERING_MODE mode = renderingModeFor(request, run, measuring);
  // The font may recommend aliased rendering at this size even when ClearType was asked for; the
  // bitmap then has one byte a pixel.
  const bool clearType =
      request.antialiasing == Antialiasing::ClearType && mode != DWRITE_RENDERING_MODE_ALIASED;
  ComPtr<IDWriteGlyphRunAnalysis> analysis;
  if (FAILED(request.factory->CreateGlyphRunAnalysis(
          &run, nullptr, mode, measuring, DWRITE_GRID_FIT_MODE_DEFAULT,
          clearType ? DWRITE_TEXT_ANTIALIAS_MODE_CLEARTYPE : DWRITE_TEXT_ANTIALIAS_MODE_GRAYSCALE,
          fractionX, fractionY, &analysis))) {
    return bitmap;
  }
  const DWRITE_TEXTURE_TYPE type =
      clearType ? DWRITE_TEXTURE_CLEARTYPE_3x1 : DWRITE_TEXTURE_ALIASED_1x1;
  RECT bounds{};
  // A run of spaces has empty bounds and ends here with width 0, which is no error.
  if (FAILED(analysis->GetAlphaTextureBounds(type, &bounds)) || bounds.right <= bounds.left ||
      bounds.bottom <= bounds.top) {
    return bitmap;
  }
  bitmap.left = bounds.left;
  bitmap.top = bounds.top;
  bitmap.width = bounds.right - bounds.left;
  bitmap.height = bounds.bottom - bounds.top;
  bitmap.subpixel = clearType;
  const std::size_t pixels = static_cast<std::size_t>(bitmap.width) * bitmap.height;
  bitmap.coverage.resize(pixels * (clearType ? 3 : 1));
  if (FAILED(analysis->CreateAlphaTexture(type, &bounds, bitmap.coverage.data(),
                                          static_cast<UINT32>(bitmap.coverage.size())))) {
    // The sizes are already set in bitmap, so a fresh empty one is returned to show that there is
    // nothing to draw.
    return {};
  }
  // The texture holds red, green, blue from left to right; a panel with its blue part on the
  // left takes them the other way round.
  if (clearType && request.params != nullptr &&
      request.params->GetPixelGeometry() == DWRITE_PIXEL_GEOMETRY_BGR) {
    for (std::size_t i = 0; i < pixels; ++i) {
      std::swap(bitmap.coverage[i * 3], bitmap.coverage[i * 3 + 2]);
    }
  }
  // Below full ClearType strength, each part of a pixel moves toward the pixel's mean.
  if (clearType && request.clearTypeLevel < 1.0f) {
    const float level = std::max(0.0f, request.clearTypeLevel);
    for (std::size_t i = 0; i < pixels; ++i) {
      std::uint8_t* p = &bitmap.coverage[i * 3];
      // The mean is taken before any part changes. At level 0.5, parts of 255, 0 and 0 have the
      // mean 85 and become 170, 43 and 43; the added 0.5 rounds to the nearest value.
      const float mean = (p[0] + p[1] + p[2]) / 3.0f;
      for (int k = 0; k < 3; ++k) {
        p[k] = static_cast<std::uint8_t>(level * p[k] + (1.0f - level) * mean + 0.5f);
      }
    }
  }
  return bitmap;
}

}  // namespace tallowin::ui::directwrite
