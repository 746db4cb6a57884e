#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "ui/canvas.h"
#include "ui/color.h"
#include "ui/coverage_blend.h"
#include "ui/platform/directwrite/glyph_cache.h"
#include "ui/platform/directwrite/glyph_raster.h"

namespace tallowin::ui::directwrite {

// A glyph run as a layout drew it, for tests and tools: the family of the face DirectWrite chose
// (the UI face or a fallback), its glyphs and where they stand.
struct DrawnGlyphRun {
  std::wstring family;
  std::vector<UINT16> glyphs;
  std::vector<float> advances;
  std::vector<DWRITE_GLYPH_OFFSET> offsets;
  std::vector<UINT16> clusterMap;  // for each UTF-16 unit of the run, its first glyph
  UINT32 bidiLevel = 0;
  std::size_t textBegin = 0;  // source bytes the run shows
  std::size_t textEnd = 0;
  std::size_t textPosition = 0;  // the same in UTF-16 units of the layout's own text
  std::size_t textLength = 0;
  float x = 0;  // baseline origin, relative to the layout's top-left corner
  float y = 0;
};

// What a layout's draw call needs of DrawGlyphRun: where to draw, how, and how each line moves
// for its alignment.
struct DrawTarget {
  Canvas* canvas = nullptr;  // null: only record the runs
  Color color;
  Rect clip;  // of the canvas, where the layout draws: runs wholly outside it are skipped
  RasterRequest raster;
  const CoverageBlend* grayscaleBlend = nullptr;
  const CoverageBlend* clearTypeBlend = nullptr;
  GlyphCache* cache = nullptr;
  // Each line's baseline (in the coordinates the layout draws at) and the shift it gets.
  std::vector<std::pair<float, float>> lineShifts;
  // Recording: the runs drawn, and the way from a run's text position to source bytes.
  std::vector<DrawnGlyphRun>* record = nullptr;
  IDWriteFontCollection* collection = nullptr;
  const std::vector<std::uint32_t>* byteOf = nullptr;
  std::size_t byteBase = 0;
  Point recordOrigin;
};

// The text renderer IDWriteTextLayout::Draw calls: rasterises each glyph run with DirectWrite
// (colour glyphs layer by layer) and blends it into the canvas. Lives on the stack of one draw.
class GlyphRenderer final : public IDWriteTextRenderer {
 public:
  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  // IDWritePixelSnapping
  HRESULT STDMETHODCALLTYPE IsPixelSnappingDisabled(void*, BOOL* disabled) override;
  HRESULT STDMETHODCALLTYPE GetCurrentTransform(void*, DWRITE_MATRIX* transform) override;
  HRESULT STDMETHODCALLTYPE GetPixelsPerDip(void*, FLOAT* pixelsPerDip) override;
  // IDWriteTextRenderer
  HRESULT STDMETHODCALLTYPE DrawGlyphRun(void* context, FLOAT x, FLOAT y,
                                         DWRITE_MEASURING_MODE measuring,
                                         const DWRITE_GLYPH_RUN* run,
                                         const DWRITE_GLYPH_RUN_DESCRIPTION* description,
                                         IUnknown* effect) override;
  HRESULT STDMETHODCALLTYPE DrawUnderline(void*, FLOAT, FLOAT, const DWRITE_UNDERLINE*,
                                          IUnknown*) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DrawStrikethrough(void*, FLOAT, FLOAT, const DWRITE_STRIKETHROUGH*,
                                              IUnknown*) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE DrawInlineObject(void*, FLOAT, FLOAT, IDWriteInlineObject*, BOOL, BOOL,
                                             IUnknown*) override {
    return S_OK;
  }
};

}  // namespace tallowin::ui::directwrite
