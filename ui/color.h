#pragma once

#include <cstdint>

namespace tallowin::ui {

// An sRGB colour with straight (not premultiplied) alpha.
struct Color {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  std::uint8_t a = 255;

  static constexpr Color rgb(std::uint32_t rrggbb) {
    return {static_cast<std::uint8_t>(rrggbb >> 16), static_cast<std::uint8_t>(rrggbb >> 8),
            static_cast<std::uint8_t>(rrggbb), 255};
  }
  static constexpr Color argb(std::uint32_t aarrggbb) {
    return {static_cast<std::uint8_t>(aarrggbb >> 16), static_cast<std::uint8_t>(aarrggbb >> 8),
            static_cast<std::uint8_t>(aarrggbb), static_cast<std::uint8_t>(aarrggbb >> 24)};
  }
  // The same colour with its alpha multiplied by `opacity` (0 to 1).
  constexpr Color withOpacity(float opacity) const {
    return {r, g, b, static_cast<std::uint8_t>(a * opacity + 0.5f)};
  }
  // As stored in a pixel buffer: 0xAARRGGBB (bytes B, G, R, A in memory on little-endian).
  constexpr std::uint32_t packed() const {
    return (std::uint32_t{a} << 24) | (std::uint32_t{r} << 16) | (std::uint32_t{g} << 8) | b;
  }
  friend constexpr bool operator==(const Color&, const Color&) = default;
};

}  // namespace tallowin::ui
