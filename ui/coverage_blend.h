#pragma once

#include <array>
#include <cstdint>

#include "ui/color.h"

namespace tallowin::ui {

// How glyph coverage meets the pixels beneath it, as the system's text renderer does it: the
// coverage is first strengthened by an enhanced contrast (thin strokes of dark text would
// otherwise fade), then colour and background are mixed in light linearised by `gamma`.
class CoverageBlend {
 public:
  // `contrast` 0 leaves coverage as it is; the system's default is 0.5 for grayscale text and 1
  // for ClearType. `gamma` 1 mixes the stored values directly.
  CoverageBlend(float gamma, float contrast);

  float gamma() const { return gamma_; }
  float contrast() const { return contrast_; }

  // The channel value `source` laid with `coverage` (0 to 255, contrast not yet applied) over
  // `destination`, for a text colour whose contrast table is `boost`.
  std::uint8_t mix(std::uint8_t destination, std::uint8_t source,
                   std::uint8_t boostedCoverage) const;

  // Coverage strengthened for text of `color`: dark text gets the full enhanced contrast, light
  // text (on a dark background) none, as light strokes on dark look heavier already.
  using Boost = std::array<std::uint8_t, 256>;
  Boost boostFor(Color color) const;

 private:
  float gamma_;
  float contrast_;
  std::array<std::uint16_t, 256> toLinear_;  // 0..4095
  std::array<std::uint8_t, 4096> fromLinear_;
};

}  // namespace tallowin::ui
