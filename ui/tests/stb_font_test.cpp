/*
 * Checks font loading and the stb text engine directly, using the real test font's bytes. One test
 * feeds damaged or mismatched data to both the owning and the borrowing constructor and expects
 * the same exception from each. The other draws one text with an owned font and twice with a
 * borrowed one, dropping the rendered glyphs in between, and compares the pictures pixel by pixel.
 * Both first assert that the font was read, since a missing file gives an empty buffer.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "ui/canvas.h"
#include "ui/platform/stb/stb_text_engine.h"
#include "ui/tests/test_font.h"

namespace tallowin::ui {
namespace {

std::vector<std::uint8_t> fontBytes() {
  std::ifstream in(std::filesystem::path(testFontPath()), std::ios::binary | std::ios::ate);
  // Opening at the end makes tellg() the file's size. A file that cannot be opened gives an empty
  // vector.
  std::vector<std::uint8_t> bytes(in ? static_cast<std::size_t>(in.tellg()) : 0);
  in.seekg(0);
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return bytes;
}

// ---- fonts -----------------------------------------------------------------------------------

TEST(Font, RejectsBytesThatAreNotAFontAndFacesThatDoNotExist) {
  const std::vector<std::uint8_t> real = fontBytes();
  ASSERT_GT(real.size(), 1000u) << "font not found at " << testFontPath();
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    int face;
  };
  // A collection header is big-endian: tag, version, face count, then offsets. Here the count is
  // 0x7fffffff with no offsets following.
  std::vector<std::uint8_t> hugeCollection = {'t', 't', 'c',  'f',  0,    1,
                                              0,   0,   0x7f, 0xff, 0xff, 0xff};
  // One face is claimed, at offset 0x7f000000, in a buffer of 16 bytes.
  std::vector<std::uint8_t> farFace = {'t', 't', 'c', 'f', 0, 1, 0, 0, 0, 0, 0, 1, 0x7f, 0, 0, 0};
  const Case cases[] = {
      {"empty", {}, 0},
      {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!'}, 0},
      {"collection claiming 2^31 faces", hugeCollection, 0},
      {"collection face beyond the end", farFace, 0},
      {"truncated collection", std::vector<std::uint8_t>(real.begin(), real.begin() + 1000), 0},
      {"negative face", real, -1},
      {"face past the collection's ten", real, 10},
  };
  for (const Case& c : cases) {
    EXPECT_THROW(Font::fromBytes(c.bytes, c.face), std::invalid_argument) << c.name;
    EXPECT_THROW(Font::fromBorrowedBytes(c.bytes, c.face), std::invalid_argument) << c.name;
  }
  // Faces count from zero, so 9 is the last of ten.
  EXPECT_NO_THROW(Font::fromBytes(real, 9));
  EXPECT_THROW(Font::fromFile(testFontPath() + ".missing"), std::runtime_error);
}

TEST(Font, BorrowedBytesDrawAsOwnedOnesAlsoAfterTheRenderedGlyphsAreDropped) {
  // The borrowed font reads from this vector, which therefore has to outlive it.
  const std::vector<std::uint8_t> bytes = fontBytes();
  ASSERT_GT(bytes.size(), 1000u);
  const auto draw = [](const std::shared_ptr<Font>& font) {
    StbTextEngine text(font);
    Pixmap pixmap(160, 40);
    pixmap.clear(Color::rgb(0xffffff));
    Canvas canvas(pixmap);
    const TextStyle style{20};
    text.draw(canvas, text.layout("議事録 Ag", style, 150), {4, 4}, style);
    return pixmap;
  };
  const Pixmap owned = draw(Font::fromBytes(bytes));
  const auto borrowed = Font::fromBorrowedBytes(bytes);
  const Pixmap first = draw(borrowed);
  // The next drawing must render its glyphs from the borrowed bytes again.
  borrowed->dropRenderedGlyphs();
  const Pixmap again = draw(borrowed);
  for (int y = 0; y < owned.height(); ++y) {
    for (int x = 0; x < owned.width(); ++x) {
      ASSERT_EQ(first.pixel(x, y), owned.pixel(x, y)) << x << "," << y;
      ASSERT_EQ(again.pixel(x, y), owned.pixel(x, y)) << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace tallowin::ui
