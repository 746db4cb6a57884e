#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "ui/platform/directwrite/font_smoothing.h"
#include "ui/platform/directwrite/glyph_renderer.h"
#include "ui/text.h"

namespace tallowin::ui::directwrite {

// What the DirectWrite engine reads from the system, replaceable by tests.
struct SystemSettings {
  std::function<FontSmoothing()> fontSmoothing = systemFontSmoothing;
};

std::shared_ptr<TextEngine> makeDirectWriteTextEngine(const TextEngineOptions& options,
                                                      SystemSettings settings);

// How the engine smooths glyph edges now.
Antialiasing antialiasingOf(const TextEngine& engine);

// The glyph runs a layout draws, in drawing order, without drawing them.
std::vector<DrawnGlyphRun> drawnGlyphRuns(const TextLayout& layout);

}  // namespace tallowin::ui::directwrite
