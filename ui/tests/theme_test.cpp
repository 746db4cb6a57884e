/*
 * Checks the colour arithmetic behind the theme with one blue seed: tones must land on the
 * lightness asked for, the light scheme's text must reach set contrast ratios, and blending must
 * round predictably. The expectations go through lightness, contrastRatio and a palette rebuilt
 * from the result, so they hold relations rather than a table of scheme colours.
 */
#include "ui/theme.h"

#include <gtest/gtest.h>

using namespace tallowin::ui;

namespace {
constexpr Color kSeed = Color::rgb(0x1e6fd9);  // the application's blue
}

TEST(TonalPalette, ToneIsLightnessWithTheSeedsHue) {
  const TonalPalette palette = TonalPalette::fromColor(kSeed);
  EXPECT_EQ(palette.tone(0), Color::rgb(0x000000));
  EXPECT_EQ(palette.tone(100), Color::rgb(0xffffff));
  for (float tone : {10.0f, 30.0f, 40.0f, 50.0f, 80.0f, 90.0f, 98.0f}) {
    SCOPED_TRACE(tone);
    const Color color = palette.tone(tone);
    EXPECT_NEAR(lightness(color), tone, 1.0f);
    // Near white, sRGB leaves so little chroma that rounding to bytes can swing the hue, so 98 is
    // checked for lightness alone.
    if (tone <= 90) {
      EXPECT_NEAR(TonalPalette::fromColor(color).hue(), palette.hue(), 6.0f);
      EXPECT_GT(color.b, color.r);  // still blue
    }
  }
}

TEST(ColorScheme, LightSchemeFromBlueIsReadable) {
  const ColorScheme s = ColorScheme::light(kSeed);
  struct Pair {
    const char* what;
    Color text, background;
    float atLeast;
  };
  const Pair pairs[] = {
      {"primary", s.onPrimary, s.primary, 4.5f},
      {"primary container", s.onPrimaryContainer, s.primaryContainer, 7.0f},
      {"secondary container", s.onSecondaryContainer, s.secondaryContainer, 7.0f},
      {"surface", s.onSurface, s.surface, 7.0f},
      {"surface variant text", s.onSurfaceVariant, s.surface, 4.5f},
      {"error", s.onError, s.error, 4.5f},
      {"outline against surface", s.outline, s.surface, 3.0f},
  };
  for (const Pair& pair : pairs) {
    SCOPED_TRACE(pair.what);
    EXPECT_GE(contrastRatio(pair.text, pair.background), pair.atLeast);
  }
  EXPECT_GT(lightness(s.surface), 95.0f);
  EXPECT_GT(s.primary.b, s.primary.r);
  EXPECT_GT(s.error.r, s.error.b);
}

TEST(Blend, MixesByOpacityAndKeepsTheBase) {
  const Color white = Color::rgb(0xffffff), black = Color::rgb(0x000000);
  EXPECT_EQ(blend(white, black, 0), white);
  EXPECT_EQ(blend(white, black, 1), black);
  // 255 - 255 * 0.5 is 127.5, which rounds up to 128, or 0x80.
  EXPECT_EQ(blend(white, black, 0.5f), Color::rgb(0x808080));
  EXPECT_EQ(blend(white, black.withOpacity(0.5f), 1), blend(white, black, 128 / 255.0f));
}
