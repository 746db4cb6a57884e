/*
 * Derives the interface's colours from a seed colour or from the system's high-contrast colours. A
 * seed is converted from sRGB through XYZ and Lab to lightness, chroma and hue; palettes keep hue
 * and chroma, and tone() goes back to sRGB at a requested lightness. A light scheme is a fixed
 * choice of tones from such palettes, while the high-contrast scheme copies system colours
 * unchanged. Theme then picks disabled colours according to which kind it holds, and the remaining
 * functions measure and mix colours.
 */
#include "ui/theme.h"

#include <algorithm>
#include <cmath>

namespace tallowin::ui {
namespace {

constexpr float kPi = 3.14159265358979f;

// D65 white point.
constexpr float kWhiteX = 0.95047f;
constexpr float kWhiteY = 1.0f;
constexpr float kWhiteZ = 1.08883f;

// Undoes the sRGB transfer curve, which is a straight line near black: channel 10 (0.0392) takes
// the linear branch, 11 (0.0431) the power branch.
float toLinear(std::uint8_t channel) {
  const float c = channel / 255.0f;
  return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

float fromLinear(float linear) {
  return linear <= 0.0031308f ? linear * 12.92f : 1.055f * std::pow(linear, 1 / 2.4f) - 0.055f;
}

// The straight part replaces the cube root near zero, where its slope grows without bound. Both
// meet at t = e: k * e is 8, and (8 + 16) / 116 equals the cube root, about 0.207.
float labF(float t) {
  constexpr float e = 216.0f / 24389.0f;
  constexpr float k = 24389.0f / 27.0f;
  return t > e ? std::cbrt(t) : (k * t + 16) / 116;
}

float labFInverse(float f) {
  constexpr float e = 216.0f / 24389.0f;
  constexpr float k = 24389.0f / 27.0f;
  // Comparing the cube with e puts the switch at the same point as in labF, so the two functions
  // undo each other on both branches.
  const float cube = f * f * f;
  return cube > e ? cube : (116 * f - 16) / k;
}

struct Lch {
  float l, c, h;
};

Lch toLch(Color color) {
  const float r = toLinear(color.r), g = toLinear(color.g), b = toLinear(color.b);
  const float x = 0.4124564f * r + 0.3575761f * g + 0.1804375f * b;
  const float y = 0.2126729f * r + 0.7151522f * g + 0.0721750f * b;
  const float z = 0.0193339f * r + 0.1191920f * g + 0.9503041f * b;
  const float fx = labF(x / kWhiteX), fy = labF(y / kWhiteY), fz = labF(z / kWhiteZ);
  const float l = 116 * fy - 16, a = 500 * (fx - fy), bb = 200 * (fy - fz);
  // atan2 gives -180 to 180, and negative angles are moved up by a full turn: -90 becomes 270. For
  // greys a and bb are almost zero, so their hue carries no meaning.
  float h = std::atan2(bb, a) * 180 / kPi;
  if (h < 0) {
    h += 360;
  }
  return {l, std::hypot(a, bb), h};
}

// The sRGB colour of an LCh value; false when it lies outside the sRGB gamut.
bool fromLch(Lch lch, float rgb[3]) {
  const float hr = lch.h * kPi / 180;
  const float a = lch.c * std::cos(hr), b = lch.c * std::sin(hr);
  const float fy = (lch.l + 16) / 116, fx = fy + a / 500, fz = fy - b / 200;
  const float x = labFInverse(fx) * kWhiteX, y = labFInverse(fy) * kWhiteY,
              z = labFInverse(fz) * kWhiteZ;
  const float linear[3] = {3.2404542f * x - 1.5371385f * y - 0.4985314f * z,
                           -0.9692660f * x + 1.8760108f * y + 0.0415560f * z,
                           0.0556434f * x - 0.2040259f * y + 1.0572252f * z};
  // The small margin keeps float error from rejecting colours on the gamut's edge, such as white.
  // Channels are clamped, so rgb is filled even when the result is false.
  bool inside = true;
  for (int i = 0; i < 3; ++i) {
    if (linear[i] < -1e-4f || linear[i] > 1 + 1e-4f) {
      inside = false;
    }
    rgb[i] = fromLinear(std::clamp(linear[i], 0.0f, 1.0f));
  }
  return inside;
}

std::uint8_t toByte(float channel) {
  return static_cast<std::uint8_t>(std::lround(std::clamp(channel, 0.0f, 1.0f) * 255));
}

}  // namespace

TonalPalette TonalPalette::fromColor(Color color) {
  const Lch lch = toLch(color);
  // The seed's lightness is dropped here; tone() supplies it anew.
  return TonalPalette(lch.h, lch.c);
}

Color TonalPalette::tone(float tone) const {
  // The ends are returned directly, so black and white come out exact whatever the chroma.
  if (tone <= 0) {
    return Color::rgb(0x000000);
  }
  if (tone >= 100) {
    return Color::rgb(0xffffff);
  }
  // The largest chroma up to the palette's that sRGB can show at this lightness and hue.
  float rgb[3];
  // Bisection between a chroma that fits and one that does not. A middle that fits becomes low,
  // otherwise high; 20 halvings narrow a range of 84 to less than 0.0001.
  float low = 0, high = chroma_;
  if (!fromLch({tone, high, hue_}, rgb)) {
    for (int step = 0; step < 20; ++step) {
      const float middle = (low + high) / 2;
      (fromLch({tone, middle, hue_}, rgb) ? low : high) = middle;
    }
    // The last probe may have been out of gamut and left clamped channels in rgb, so the colour is
    // computed again from low.
    fromLch({tone, low, hue_}, rgb);
  }
  return {toByte(rgb[0]), toByte(rgb[1]), toByte(rgb[2]), 255};
}

ColorScheme ColorScheme::light(Color seed) {
  const float hue = TonalPalette::fromColor(seed).hue();
  const float seedChroma = TonalPalette::fromColor(seed).chroma();
  // A pale seed is raised to chroma 48 so that the primary colour stays distinct, while a stronger
  // seed keeps its own.
  const TonalPalette primary(hue, std::max(seedChroma, 48.0f));
  const TonalPalette secondary(hue, 16);
  const TonalPalette neutral(hue, 4);
  const TonalPalette neutralVariant(hue, 8);
  // Fixed hue and chroma, so errors stay red whatever the seed.
  const TonalPalette error(25, 84);

  ColorScheme s;
  // Contrast follows from the distance between tones. Tone 40 has a luminance near 0.11, so white
  // on it gives about 1.05 / 0.16 = 6.5; tone 10 on tone 90 gives about 13. Moving one tone of a
  // text and background pair changes its readability.
  s.primary = primary.tone(40);
  s.onPrimary = primary.tone(100);
  s.primaryContainer = primary.tone(90);
  s.onPrimaryContainer = primary.tone(10);
  s.secondary = secondary.tone(40);
  s.onSecondary = secondary.tone(100);
  s.secondaryContainer = secondary.tone(90);
  s.onSecondaryContainer = secondary.tone(10);
  s.error = error.tone(40);
  s.onError = error.tone(100);
  s.surface = neutral.tone(98);
  s.onSurface = neutral.tone(10);
  s.surfaceVariant = neutralVariant.tone(90);
  s.onSurfaceVariant = neutralVariant.tone(30);
  s.surfaceContainerLow = neutral.tone(96);
  s.surfaceContainer = neutral.tone(94);
  s.surfaceContainerHigh = neutral.tone(92);
  s.outline = neutralVariant.tone(50);
  s.outlineVariant = neutralVariant.tone(80);
  s.scrim = neutral.tone(0);
  s.inverseSurface = neutral.tone(20);
  s.inverseOnSurface = neutral.tone(95);
  return s;
}

ColorScheme ColorScheme::highContrast(const SystemColors& system) {
  ColorScheme s;
  // Several roles collapse into one system colour here. Text roles have to stay paired with their
  // background, highlightText on highlight and windowText on window, because the system chooses
  // those colours together.
  s.primary = s.secondary = s.primaryContainer = s.secondaryContainer = system.highlight;
  s.onPrimary = s.onSecondary = s.onPrimaryContainer = s.onSecondaryContainer =
      system.highlightText;
  s.error = system.windowText;
  s.onError = system.window;
  s.surface = s.surfaceContainerLow = s.surfaceContainer = s.surfaceContainerHigh = system.window;
  s.onSurface = s.onSurfaceVariant = system.windowText;
  s.surfaceVariant = system.buttonFace;
  s.outline = s.outlineVariant = system.windowText;
  // Nothing is dimmed behind a dialog: its edge sets it apart instead.
  s.scrim = Color{0, 0, 0, 0};
  s.inverseSurface = system.windowText;
  s.inverseOnSurface = system.window;
  return s;
}

Theme Theme::light(Color seed) {
  Theme theme;
  theme.colors = ColorScheme::light(seed);
  return theme;
}

Theme Theme::fromSystemColors(const SystemColors& system) {
  Theme theme;
  theme.colors = ColorScheme::highContrast(system);
  theme.highContrast = true;
  // Read by the disabled colours below when highContrast is set, so both are assigned together.
  theme.grayText = system.grayText;
  return theme;
}

// High contrast uses a solid system colour, because a translucent one would mix with its
// background and lose contrast.
Color Theme::disabledContent(Color content) const {
  return highContrast ? grayText : content.withOpacity(disabledContentOpacity);
}

Color Theme::disabledContainer() const {
  // The high-contrast container matches the surface, which leaves disabledEdge to show the
  // control's outline.
  return highContrast ? colors.surface : colors.onSurface.withOpacity(disabledContainerOpacity);
}

Color Theme::disabledEdge() const {
  return highContrast ? grayText : colors.onSurface.withOpacity(disabledContainerOpacity);
}

Color blend(Color base, Color top, float opacity) {
  // The top colour's own alpha scales the opacity: alpha 128 at opacity 1 mixes by about 0.502.
  // The base's alpha is passed through unchanged.
  const float a = std::clamp(opacity * top.a / 255.0f, 0.0f, 1.0f);
  auto mix = [a](std::uint8_t under, std::uint8_t over) {
    // The bytes are promoted to int before subtracting, so a darker top gives a negative step
    // instead of wrapping around.
    return static_cast<std::uint8_t>(std::lround(under + (over - under) * a));
  };
  return {mix(base.r, top.r), mix(base.g, top.g), mix(base.b, top.b), base.a};
}

float lightness(Color color) {
  return toLch(color).l;
}

float contrastRatio(Color first, Color second) {
  auto luminance = [](Color c) {
    return 0.2126f * toLinear(c.r) + 0.7152f * toLinear(c.g) + 0.0722f * toLinear(c.b);
  };
  const float l1 = luminance(first), l2 = luminance(second);
  // Taking the lighter colour as numerator makes the argument order irrelevant. The result runs
  // from 1 for equal colours to 1.05 / 0.05 = 21 for black and white; alpha is ignored, so
  // translucent colours need blending first.
  return (std::max(l1, l2) + 0.05f) / (std::min(l1, l2) + 0.05f);
}

}  // namespace tallowin::ui
