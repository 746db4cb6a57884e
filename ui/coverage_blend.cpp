/*
 * Mixes text colours through two lookup tables filled once by the constructor, so that mix needs
 * no pow per channel. A caller passes coverage through the table from boostFor first, then hands
 * the result to mix.
 */
#include "ui/coverage_blend.h"

#include <algorithm>
#include <cmath>

namespace tallowin::ui {

CoverageBlend::CoverageBlend(float gamma, float contrast)
    : gamma_(std::clamp(gamma, 1.0f, 3.0f)), contrast_(std::max(0.0f, contrast)) {
  for (int i = 0; i < 256; ++i) {
    const float linear = std::pow(static_cast<float>(i) / 255.0f, gamma_);
    toLinear_[i] = static_cast<std::uint16_t>(std::lround(linear * 4095.0f));
  }
  for (int i = 0; i < 4096; ++i) {
    const float encoded = std::pow(static_cast<float>(i) / 4095.0f, 1.0f / gamma_);
    fromLinear_[i] = static_cast<std::uint8_t>(std::lround(encoded * 255.0f));
  }
}

std::uint8_t CoverageBlend::mix(std::uint8_t destination, std::uint8_t source,
                                std::uint8_t boostedCoverage) const {
  const std::uint32_t c = boostedCoverage;
  // The weights sum to 255 and the 127 rounds to nearest, so the index stays within 0 to 4095.
  const std::uint32_t linear =
      (toLinear_[source] * c + toLinear_[destination] * (255 - c) + 127) / 255;
  return fromLinear_[linear];
}

CoverageBlend::Boost CoverageBlend::boostFor(Color color) const {
  // Perceived lightness of the text colour, 0 (black) to 1 (white).
  const float luminance = (0.2126f * color.r + 0.7152f * color.g + 0.0722f * color.b) / 255.0f;
  const float k = contrast_ * (1.0f - luminance);
  Boost boost{};
  for (int i = 0; i < 256; ++i) {
    const float a = static_cast<float>(i) / 255.0f;
    // Fixed at 0 and 1 and raised in between: with k = 1, a coverage of 0.5 becomes 1 / 1.5, about
    // 0.67.
    const float strengthened = a * (k + 1.0f) / (a * k + 1.0f);
    boost[i] =
        static_cast<std::uint8_t>(std::lround(std::clamp(strengthened, 0.0f, 1.0f) * 255.0f));
  }
  return boost;
}

}  // namespace tallowin::ui
