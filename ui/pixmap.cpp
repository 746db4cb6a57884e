/*
 * Holds a frame as packed 32-bit pixels, kept opaque by resize and clear, and writes it out as a
 * PNG. The stb writer's implementation is compiled here, so no other source file may define its
 * macro too.
 */
#include <algorithm>

#include "ui/canvas.h"

#ifdef _WIN32
// File names are UTF-8 on every platform.
#define STBIW_WINDOWS_UTF8
#endif
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

namespace tallowin::ui {

Pixmap::Pixmap(int width, int height) {
  resize(width, height);
}

void Pixmap::resize(int width, int height) {
  // Negative sizes become 0, and the old content is dropped for opaque black.
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  pixels_.assign(static_cast<std::size_t>(width_) * height_, 0xFF000000u);
}

void Pixmap::clear(Color color) {
  // Frames are opaque: the colour's alpha is ignored.
  std::fill(pixels_.begin(), pixels_.end(), color.packed() | 0xFF000000u);
}

bool Pixmap::writePng(const std::string& path) const {
  if (width_ <= 0 || height_ <= 0) {
    return false;
  }
  std::vector<std::uint8_t> rgba(pixels_.size() * 4);
  for (std::size_t i = 0; i < pixels_.size(); ++i) {
    const std::uint32_t p = pixels_[i];
    // Unpacks by shifts, whatever the byte order: 0xFF102030 becomes 10 20 30 FF.
    rgba[i * 4 + 0] = static_cast<std::uint8_t>(p >> 16);
    rgba[i * 4 + 1] = static_cast<std::uint8_t>(p >> 8);
    rgba[i * 4 + 2] = static_cast<std::uint8_t>(p);
    rgba[i * 4 + 3] = static_cast<std::uint8_t>(p >> 24);
  }
  return stbi_write_png(path.c_str(), width_, height_, 4, rgba.data(), width_ * 4) != 0;
}

}  // namespace tallowin::ui
