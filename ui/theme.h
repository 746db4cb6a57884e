#pragma once

#include "ui/color.h"

namespace tallowin::ui {

// The colours of one hue at every lightness: tone 0 is black, 100 white, and tone T has the
// CIE lightness L* = T. The chroma is the palette's, reduced where sRGB cannot show it.
class TonalPalette {
 public:
  TonalPalette(float hueDegrees, float chroma) : hue_(hueDegrees), chroma_(chroma) {}
  static TonalPalette fromColor(Color color);

  Color tone(float tone) const;
  float hue() const { return hue_; }
  float chroma() const { return chroma_; }

 private:
  float hue_;
  float chroma_;
};

// The colours a Windows high-contrast scheme gives for the parts of a window.
struct SystemColors {
  Color window, windowText;        // page and its text
  Color highlight, highlightText;  // a selected or active thing and its text
  Color grayText;                  // disabled text
  Color buttonFace, buttonText;    // a control's face and its text

  bool operator==(const SystemColors&) const = default;
};

// The colour roles of a light scheme, all made from one seed colour.
struct ColorScheme {
  Color primary, onPrimary, primaryContainer, onPrimaryContainer;
  Color secondary, onSecondary, secondaryContainer, onSecondaryContainer;
  Color error, onError;
  Color surface, onSurface, surfaceVariant, onSurfaceVariant;
  Color surfaceContainerLow, surfaceContainer, surfaceContainerHigh;
  Color outline, outlineVariant;
  Color scrim, inverseSurface, inverseOnSurface;

  static ColorScheme light(Color seed);
  // Every role taken from the system's high-contrast colours: pages and containers in the window
  // colour, text and lines in its text colour, active things in the highlight.
  static ColorScheme highContrast(const SystemColors& system);
};

// Everything the widgets read for their look: colours, corner radii, type sizes and the opacities
// of interaction states. Sizes are logical pixels.
struct Theme {
  ColorScheme colors;

  float cornerSmall = 8;
  float cornerMedium = 12;
  float cornerLarge = 16;
  float cornerExtraLarge = 28;

  float titleLarge = 22;
  float titleMedium = 16;
  float bodyLarge = 16;
  float bodyMedium = 14;
  float labelLarge = 14;
  float labelMedium = 12;

  float hoverOpacity = 0.08f;
  float focusOpacity = 0.10f;
  float pressedOpacity = 0.10f;
  float disabledContentOpacity = 0.38f;
  float disabledContainerOpacity = 0.12f;

  // Drawn with the system's high-contrast colours: no tints of their own, disabled things in the
  // system's grey text, and edges around what the tints would otherwise set apart.
  bool highContrast = false;
  Color grayText;

  static Theme light(Color seed);
  static Theme fromSystemColors(const SystemColors& system);

  // What a disabled control's content (text, icon) is drawn in.
  Color disabledContent(Color content) const;
  // A disabled control's container and its edge.
  Color disabledContainer() const;
  Color disabledEdge() const;
};

// `top` laid over `base` with `opacity`: how state layers and disabled colours are mixed.
Color blend(Color base, Color top, float opacity);

// The CIE lightness L* of a colour (0 to 100).
float lightness(Color color);

// The WCAG contrast ratio of two opaque colours (1 to 21).
float contrastRatio(Color a, Color b);

}  // namespace tallowin::ui
