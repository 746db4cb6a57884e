// The main screen shows every watched file's name in its own script: each name, and its path
// line, drawn with glyphs of fonts that have them (never a font's empty box), a deep path in
// mixed scripts giving way in the middle while its file name stays whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "desktop_fixture.h"

using namespace tallowin::app;
using namespace tallowin::app::testing;

namespace {

const std::vector<std::string> kNames = {"議事録_2026年度（最終版）.docx",
                                         "회의록.xlsx",
                                         "تقرير.pdf",
                                         "דוח שנתי.txt",
                                         "รายงาน.txt",
                                         "रिपोर्ट.txt",
                                         "Παρουσίαση.pptx",
                                         "Отчёт за квартал.docx",
                                         "Cafe\u0301 Re\u0301sume\u0301.txt",
                                         "𠮷野家の𩸽.txt",
                                         "😀お知らせ.txt"};

// JSON's escaping of a Windows path.
std::string jsonPath(const std::string& path) {
  std::string out;
  for (char c : path) {
    out += c == '\\' ? std::string("\\\\") : std::string(1, c);
  }
  return out;
}

class ScreenScripts : public ::testing::Test, public DesktopFixture {
 protected:
  void start(const std::string& settings) {
    fs.files[MemoryFileSystem::kSettings] = settings;
    state->create();
    loop.runUntilIdle();
  }
  // The text of every line the last frame drew, with the glyphs it was drawn with.
  struct DrawnLine {
    std::string text;
    std::vector<tallowin::ui::TextEngine::ShownGlyph> glyphs;
  };
  std::vector<DrawnLine> drawnLines() {
    testText()->takeDrawn();
    ui.requestRedraw();
    ui.renderFrame();
    std::vector<DrawnLine> lines;
    for (const tallowin::ui::TextLayout& layout : testText()->takeDrawn()) {
      const auto glyphs = testText()->shownGlyphs(layout);
      for (std::size_t k = 0; k < layout.lines.size(); ++k) {
        DrawnLine line{layout.lines[k].text, {}};
        std::copy_if(glyphs.begin(), glyphs.end(), std::back_inserter(line.glyphs),
                     [k](const auto& g) { return g.line == k; });
        lines.push_back(std::move(line));
      }
    }
    return lines;
  }
};

TEST_F(ScreenScripts, EveryNameAndPathIsDrawnWithRealGlyphs) {
  const std::string deep =
      "C:\\共有\\تقارير\\Παρουσιάσεις\\経理部_会計グループ\\2026年度_第4四半期\\確認済み資料\\"
      "Отчёты\\रिपोर्ट\\รายงาน\\アーカイブ_保存用\\四半期報告書_最終版😀.xlsx";
  std::string targets = "{\"path\":\"" + jsonPath(deep) + "\"}";
  for (const std::string& name : kNames) {
    targets += ",{\"path\":\"" + jsonPath("C:\\共有\\" + name) + "\"}";
  }
  ui.resize(800, 2400, 1);  // every entry on the screen at once
  start("{\"targets\":[" + targets + "]}");

  const std::vector<DrawnLine> lines = drawnLines();
  const auto drawnAs = [&](const std::string& text) -> const DrawnLine* {
    for (const DrawnLine& line : lines) {
      if (line.text == text) {
        return &line;
      }
    }
    return nullptr;
  };
  for (const std::string& name : kNames) {
    SCOPED_TRACE(name);
    for (const std::string& text : {name, "C:\\共有\\" + name}) {
      const DrawnLine* line = drawnAs(text);
      ASSERT_NE(nullptr, line) << "not drawn: " << text;
      ASSERT_FALSE(line->glyphs.empty());
      for (const auto& glyph : line->glyphs) {
        EXPECT_NE(0u, glyph.glyph) << glyph.family << " at byte " << glyph.cluster;
      }
    }
  }
  // The deep path's line: shortened in the middle, ending in the whole file name.
  const std::string file = "\\四半期報告書_最終版😀.xlsx";
  const auto shortened = std::find_if(lines.begin(), lines.end(), [&](const DrawnLine& line) {
    return line.text.find("\u2026") != std::string::npos && line.text.starts_with("C:\\共有\\") &&
           line.text.ends_with(file);
  });
  ASSERT_NE(lines.end(), shortened);
  for (const auto& glyph : shortened->glyphs) {
    EXPECT_NE(0u, glyph.glyph) << glyph.family << " at byte " << glyph.cluster;
  }
}

}  // namespace
