/*
 * Measures the canvas at three loads: a bare clear, a set of anti-aliased shapes, and a mix
 * resembling a real screen. Buffers, paths and masks are built before the timed loop, so only
 * drawing is measured. Each iteration starts with a clear, so blending meets the same background
 * every time, and ends by marking the pixels as used, so the compiler cannot drop the writes.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "ui/canvas.h"

namespace tallowin::ui {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// The baseline: a plain clear of the frame.
void BM_Clear(benchmark::State& state) {
  Pixmap pixmap(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) {
    pixmap.clear(Color::rgb(0xF3F3F3));
    benchmark::DoNotOptimize(pixmap.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Clear)->Args({1280, 720})->Args({2560, 1440});

Path star(float cx, float cy, float outer, float inner) {
  Path path;
  for (int i = 0; i < 10; ++i) {
    const float r = i % 2 ? inner : outer;
    // Steps of 36 degrees from -90, with y growing downwards: vertex 0 is the top tip at (cx, cy -
    // outer), vertex 1 an inner corner at -54 degrees.
    const float a = static_cast<float>(i) * kPi / 5 - kPi / 2;
    const Point p{cx + r * std::cos(a), cy + r * std::sin(a)};
    i == 0 ? path.moveTo(p) : path.lineTo(p);
  }
  path.close();
  return path;
}

// Clear plus 50 rounded rects, 50 circles and a star, sized like controls at the frame's scale.
void BM_Shapes(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  const int height = static_cast<int>(state.range(1));
  const float scale = static_cast<float>(width) / 1280.0f;
  Pixmap pixmap(width, height);
  // Kept across iterations, so the buffer that fillPath accumulates coverage in is reused once it
  // has grown.
  Canvas canvas(pixmap);
  const Path path = star(640 * scale, 360 * scale, 120 * scale, 50 * scale);
  for (auto _ : state) {
    pixmap.clear(Color::rgb(0xF3F3F3));
    for (int i = 0; i < 50; ++i) {
      // The offset is not scaled, so edges fall between pixels at both sizes and need partial
      // coverage.
      const float x = static_cast<float>(i % 10) * 124 * scale + 10.3f;
      const float y = static_cast<float>(i / 10) * 70 * scale + 20.6f;
      canvas.fillRoundedRect({x, y, 110 * scale, 36 * scale}, 6 * scale, Color::rgb(0x0067C0));
    }
    for (int i = 0; i < 50; ++i) {
      const float x = static_cast<float>(i % 25) * 50 * scale + 25.5f;
      const float y = (420 + static_cast<float>(i / 25) * 60) * scale + 0.25f;
      // An opacity below 1 makes even the inside of the circles blend instead of being filled
      // directly.
      canvas.fillCircle({x, y}, 16 * scale, Color::rgb(0x107C10).withOpacity(0.8f));
    }
    canvas.fillPath(path, Color::rgb(0xE8A200));
    benchmark::DoNotOptimize(pixmap.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Shapes)->Args({1280, 720})->Args({2560, 1440});

// A typical UI frame: clear, a dialog, a few dozen controls, strokes and 400 glyph-sized masks.
void BM_TypicalFrame(benchmark::State& state) {
  Pixmap pixmap(1280, 720);
  Canvas canvas(pixmap);
  std::vector<std::uint8_t> glyph(10 * 14);
  for (int y = 0; y < 14; ++y) {
    for (int x = 0; x < 10; ++x) {
      // Mixes the cases a mask pixel can take: full, partial and empty. At x 0, y 0 the sum 0
      // gives 255; at x 0, y 2 it is 182, giving 0; at x 8, y 1 it is 387, or 131 after the
      // modulo, and 320 is cut to 64 by the cast.
      glyph[y * 10 + x] = static_cast<std::uint8_t>((x * 37 + y * 91) % 256 < 120 ? 255 : 40 * x);
    }
  }
  for (auto _ : state) {
    pixmap.clear(Color::rgb(0xF3F3F3));
    canvas.fillRoundedRect({200, 100, 880, 520}, 8, Color::rgb(0xFFFFFF));
    canvas.strokeRoundedRect({200, 100, 880, 520}, 8, 1, Color::rgb(0xD0D0D0));
    for (int i = 0; i < 24; ++i) {
      const float x = 230 + static_cast<float>(i % 6) * 140;
      const float y = 140 + static_cast<float>(i / 6) * 60;
      canvas.fillRoundedRect({x, y, 120, 32}, 4, Color::rgb(0x0067C0));
      canvas.strokeRoundedRect({x, y, 120, 32}, 4, 1, Color::rgb(0x005AA8));
    }
    for (int i = 0; i < 12; ++i) {
      const float x = 240 + static_cast<float>(i) * 60;
      canvas.fillRoundedRect({x, 420, 40, 20}, 10, Color::rgb(0x0067C0));
      canvas.fillCircle({x + 30, 430}, 7, Color::rgb(0xFFFFFF));
      canvas.strokeCircle({x + 20, 480}, 9, 1.5f, Color::rgb(0x444444));
    }
    for (int i = 0; i < 400; ++i) {
      // Five rows of 80 masks, ending at x 1020 and y 606, inside the dialog, so none is clipped.
      canvas.drawMask(220 + (i % 80) * 10, 520 + (i / 80) * 18, 10, 14, glyph.data(), 10,
                      Color::rgb(0x1B1B1B));
    }
    benchmark::DoNotOptimize(pixmap.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_TypicalFrame);

}  // namespace
}  // namespace tallowin::ui
