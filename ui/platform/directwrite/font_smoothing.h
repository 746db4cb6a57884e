#pragma once

namespace tallowin::ui::directwrite {

// The user's choice of how text edges are smoothed (Control Panel's ClearType setting).
struct FontSmoothing {
  bool enabled = true;    // off: glyphs are drawn aliased, every pixel in or out
  bool clearType = true;  // ClearType rather than grayscale smoothing
};

// As the system has it now (SPI_GETFONTSMOOTHING, SPI_GETFONTSMOOTHINGTYPE).
FontSmoothing systemFontSmoothing();

}  // namespace tallowin::ui::directwrite
