// The toolkit's text beside the system's own (GDI, which draws the system's controls) in the same
// face at the same pixel size, at the usual display scales: the ink must cover the same box and
// carry the same weight.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

#include "ui/canvas.h"
#include "ui/platform/directwrite/directwrite_text_engine.h"
#include "ui/platform/directwrite/font_generation.h"

namespace tallowin::ui::directwrite {
namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 96;
constexpr int kLeft = 8;
constexpr int kBaseline = 64;
constexpr char kText[] = "共有ファイル監視 Report_2026.xlsx";

// Where the ink lies and how much of it there is: each pixel's darkness, 0 (white) to 1 (black),
// added up.
struct Ink {
  int left = kWidth;
  int top = kHeight;
  int right = -1;
  int bottom = -1;
  double mass = 0;
};

Ink inkOf(const std::function<double(int, int)>& darkness) {
  Ink ink;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const double d = darkness(x, y);
      if (d > 0.25) {
        ink.left = std::min(ink.left, x);
        ink.right = std::max(ink.right, x);
        ink.top = std::min(ink.top, y);
        ink.bottom = std::max(ink.bottom, y);
      }
      ink.mass += d;
    }
  }
  return ink;
}

double darknessOf(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return 1.0 - (r + g + b) / (3.0 * 255.0);
}

// As GDI draws it: grayscale smoothing, black on white, the baseline at kBaseline.
Ink systemInk(const std::wstring& family, int pixels, FontWeight weight) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = kWidth;
  info.bmiHeader.biHeight = -kHeight;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  const HDC dc = ::CreateCompatibleDC(nullptr);
  const HBITMAP bitmap = ::CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  const HGDIOBJ oldBitmap = ::SelectObject(dc, bitmap);
  ::PatBlt(dc, 0, 0, kWidth, kHeight, WHITENESS);
  const HFONT font =
      ::CreateFontW(-pixels, 0, 0, 0, weight == FontWeight::Bold ? FW_BOLD : FW_NORMAL, FALSE,
                    FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                    ANTIALIASED_QUALITY, 0, family.c_str());
  const HGDIOBJ oldFont = ::SelectObject(dc, font);
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, RGB(0, 0, 0));
  ::SetTextAlign(dc, TA_BASELINE | TA_LEFT);
  const int units = ::MultiByteToWideChar(CP_UTF8, 0, kText, -1, nullptr, 0);
  std::wstring text(static_cast<std::size_t>(units), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, kText, -1, text.data(), units);
  text.resize(static_cast<std::size_t>(units - 1));
  ::TextOutW(dc, kLeft, kBaseline, text.c_str(), static_cast<int>(text.size()));
  ::GdiFlush();
  const auto* pixels32 = static_cast<const std::uint32_t*>(bits);
  const Ink ink = inkOf([&](int x, int y) {
    const std::uint32_t p = pixels32[static_cast<std::size_t>(y) * kWidth + x];
    return darknessOf(static_cast<std::uint8_t>(p >> 16), static_cast<std::uint8_t>(p >> 8),
                      static_cast<std::uint8_t>(p));
  });
  ::SelectObject(dc, oldFont);
  ::DeleteObject(font);
  ::SelectObject(dc, oldBitmap);
  ::DeleteObject(bitmap);
  ::DeleteDC(dc);
  return ink;
}

// The toolkit's text drawn as the engine draws it, its baseline at kBaseline.
Ink toolkitInk(TextEngine& engine, int pixels, FontWeight weight, std::wstring& family) {
  TextStyle style;
  style.size = static_cast<float>(pixels);
  style.weight = weight;
  style.color = Color::rgb(0x000000);
  const TextLayout layout = engine.layout(kText, style, INFINITY, 1);
  if (family.empty()) {
    family = drawnGlyphRuns(layout).front().family;
  }
  Pixmap pixmap(kWidth, kHeight);
  pixmap.clear(Color::rgb(0xffffff));
  Canvas canvas(pixmap);
  const float top = kBaseline - layout.lines.front().baseline;
  engine.draw(canvas, layout, {static_cast<float>(kLeft), top}, style, TextAlign::Start,
              static_cast<float>(kWidth));
  return inkOf([&](int x, int y) {
    const Color c = pixmap.colorAt(x, y);
    return darknessOf(c.r, c.g, c.b);
  });
}

TEST(SystemText, TheToolkitsTextHasTheSizeAndWeightOfTheSystemsInTheSameFaceAtEveryScale) {
  const auto engine = makeDirectWriteTextEngine({}, SystemSettings{[] {
                                                  return FontSmoothing{true, false};
                                                }});
  std::wstring family;
  for (const int percent : {100, 125, 150, 200}) {
    const int pixels = 12 * percent / 100;
    const Ink regular = toolkitInk(*engine, pixels, FontWeight::Normal, family);
    const Ink bold = toolkitInk(*engine, pixels, FontWeight::Bold, family);
    const Ink systemRegular = systemInk(family, pixels, FontWeight::Normal);
    const Ink systemBold = systemInk(family, pixels, FontWeight::Bold);
    SCOPED_TRACE(std::to_string(percent) + " % (" + std::to_string(pixels) + " px)");
    ASSERT_GE(systemRegular.right, 0) << "GDI drew nothing";
    for (const auto& [ours, system] : {std::pair{regular, systemRegular}, {bold, systemBold}}) {
      const int width = ours.right - ours.left;
      const int systemWidth = system.right - system.left;
      // GDI rounds each glyph's advance to whole pixels; DirectWrite keeps fractions.
      EXPECT_LE(std::abs(width - systemWidth), std::max(2, systemWidth * 3 / 100))
          << width << " against " << systemWidth;
      EXPECT_LE(std::abs(ours.left - system.left), 1);
      EXPECT_LE(std::abs(ours.top - system.top), 1);
      EXPECT_LE(std::abs(ours.bottom - system.bottom), 1);
    }
    // The same weight: each weight's ink nearer the system's text of that weight than of the
    // other. The amounts themselves differ by what the two renderers do with edges: the system's
    // rendering parameters ask DirectWrite for enhanced contrast, which GDI does not apply.
    const auto distance = [](const Ink& a, const Ink& b) {
      return std::fabs(std::log(a.mass / b.mass));
    };
    EXPECT_LT(distance(regular, systemRegular), distance(regular, systemBold))
        << regular.mass << " against " << systemRegular.mass << " and " << systemBold.mass;
    EXPECT_LT(distance(bold, systemBold), distance(bold, systemRegular))
        << bold.mass << " against " << systemBold.mass << " and " << systemRegular.mass;
    EXPECT_GT(bold.mass / regular.mass, 1.3);
  }
}

}  // namespace
}  // namespace tallowin::ui::directwrite
