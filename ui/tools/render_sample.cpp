// Renders the toolkit's sample screens to PNG without a window: for looking at the widgets at
// any size and display scale.
//
//   tallowin_render_sample --screen main|empty|dialog|menu [--entries N] [--width W]
//                          [--height H] [--scale S] [--font FAMILY] --out FILE.png
//
// Width and height are logical pixels; the PNG is scaled by S.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "ui/tools/sample_screens.h"

using namespace tallowin::ui;

namespace {

struct Options {
  std::string screen = "main";
  std::size_t entries = 4;
  float width = 800;
  float height = 600;
  float scale = 1;
  std::string font;  // the UI face's family; the platform's choice when empty
  std::string out;
};

bool parse(int argc, char** argv, Options& options) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    const std::string value = argv[i + 1];
    char* end = nullptr;
    if (name == "--screen") {
      options.screen = value;
    } else if (name == "--out") {
      options.out = value;
    } else if (name == "--font") {
      options.font = value;
    } else if (name == "--entries") {
      options.entries = std::strtoul(value.c_str(), &end, 10);
    } else if (name == "--width") {
      options.width = std::strtof(value.c_str(), &end);
    } else if (name == "--height") {
      options.height = std::strtof(value.c_str(), &end);
    } else if (name == "--scale") {
      options.scale = std::strtof(value.c_str(), &end);
    } else {
      std::fprintf(stderr, "unknown option %s\n", name.c_str());
      return false;
    }
    if (end && *end != '\0') {
      std::fprintf(stderr, "%s: not a number: %s\n", name.c_str(), value.c_str());
      return false;
    }
  }
  return (argc % 2) == 1 && !options.out.empty() && options.width > 0 && options.height > 0 &&
         options.scale > 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse(argc, argv, options)) {
    std::fprintf(stderr,
                 "usage: %s --screen main|empty|dialog|menu [--entries N] [--width W] "
                 "[--height H] [--scale S] [--font FAMILY] --out FILE.png\n",
                 argv[0]);
    return 2;
  }
  try {
    const Theme theme = Theme::light(Color::rgb(0x1e6fd9));
    const std::size_t entries = options.screen == "empty" ? 0 : options.entries;
    TextEngineOptions fonts;
    if (!options.font.empty()) {
      fonts.uiFamilies = {options.font};
    }
    Ui ui(theme, makeTextEngine(fonts),
          [&theme, entries] { return samples::mainScreen(theme, entries); });
    ui.resize(static_cast<int>(options.width * options.scale),
              static_cast<int>(options.height * options.scale), options.scale);
    ui.renderFrame();
    if (options.screen == "dialog" || options.screen == "menu") {
      samples::showSettingsDialog(ui);
      ui.renderFrame();
    }
    if (options.screen == "menu") {
      // Focus the drop-down (the first control of the dialog) and open it.
      ui.keyDown(Key::Tab);
      ui.keyDown(Key::Enter);
      ui.renderFrame();
    }
    if (!ui.pixmap().writePng(options.out)) {
      std::fprintf(stderr, "cannot write %s\n", options.out.c_str());
      return 1;
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
