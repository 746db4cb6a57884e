#pragma once

#include <cstdint>
#include <vector>

#include "ui/platform/directwrite/dwrite_library.h"

namespace tallowin::ui::directwrite {

enum class Antialiasing { Aliased, Grayscale, ClearType };

// A glyph run's coverage as DirectWrite rasterises it: one byte a pixel, or three (red, green,
// blue) for ClearType; `left` and `top` are relative to the whole pixel the run's origin lies in.
struct GlyphBitmap {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool subpixel = false;
  std::vector<std::uint8_t> coverage;
};

struct RasterRequest {
  IDWriteFactory2* factory = nullptr;
  IDWriteRenderingParams* params = nullptr;
  Antialiasing antialiasing = Antialiasing::Grayscale;
  float clearTypeLevel = 1.0f;
};

// Rasterises `run` with its origin at (fractionX, fractionY) inside a pixel, in the rendering
// mode the font recommends for its size (natural, symmetric smoothing where it asks for none
// that a bitmap can show).
GlyphBitmap rasterizeGlyphRun(const RasterRequest& request, const DWRITE_GLYPH_RUN& run,
                              DWRITE_MEASURING_MODE measuring, float fractionX, float fractionY);

}  // namespace tallowin::ui::directwrite
