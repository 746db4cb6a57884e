/*
 * Builds a small TrueType font in memory: ten tables are filled field by field, then written
 * behind a directory that gives each one's checksum, offset and length. Table collects big-endian
 * bytes and its calls chain, so a table reads as the list of its fields in file order. The tables
 * depend on each other: the glyph count, the advances, the glyph offsets and the character map
 * must agree on two glyphs, an empty glyph 0 and the square as glyph 1.
 */
#include "probe_font.h"

#include <algorithm>
#include <map>

namespace tallowin::ui::directwrite {

namespace {

// Big-endian fields, as every OpenType table has them.
class Table {
 public:
  Table& u8(std::uint8_t v) {
    bytes_.push_back(v);
    return *this;
  }
  // Keeps the low 16 bits, which is how negative fields are written: 0x10000 - 200 gives 0xFF38,
  // that is -200.
  Table& u16(std::uint32_t v) {
    return u8(static_cast<std::uint8_t>(v >> 8)).u8(static_cast<std::uint8_t>(v));
  }
  Table& u32(std::uint32_t v) { return u16(v >> 16).u16(v & 0xFFFF); }
  Table& zeros(std::size_t n) {
    bytes_.insert(bytes_.end(), n, 0);
    return *this;
  }
  Table& bytes(const std::vector<std::uint8_t>& more) {
    bytes_.insert(bytes_.end(), more.begin(), more.end());
    return *this;
  }
  std::size_t size() const { return bytes_.size(); }
  const std::vector<std::uint8_t>& data() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

std::uint32_t checksum(std::vector<std::uint8_t> bytes) {
  // The sum is taken over whole 32-bit words, so the copy is padded with zeros: 54 bytes become
  // 56.
  bytes.resize((bytes.size() + 3) & ~std::size_t{3}, 0);
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < bytes.size(); i += 4) {
    sum += (std::uint32_t{bytes[i]} << 24) | (std::uint32_t{bytes[i + 1]} << 16) |
           (std::uint32_t{bytes[i + 2]} << 8) | bytes[i + 3];
  }
  return sum;
}

std::vector<std::uint8_t> utf16be(const std::string& ascii) {
  std::vector<std::uint8_t> out;
  for (char c : ascii) {
    out.push_back(0);
    out.push_back(static_cast<std::uint8_t>(c));
  }
  return out;
}

}  // namespace

std::vector<std::uint8_t> makeProbeFont(const std::string& family, char16_t character) {
  std::map<std::string, Table> tables;  // sorted by tag, as the directory wants them

  tables["head"]
      .u32(0x00010000)
      .u32(0x00010000)
      .u32(0)
      .u32(0x5F0F3CF5)
      .u16(0x000B)
      .u16(1000)
      .zeros(16)  // created, modified
      .u16(0)
      .u16(0)
      .u16(1000)
      .u16(800)  // bounding box
      .u16(0)
      .u16(8)
      .u16(2)
      .u16(0)
      .u16(0);
  tables["hhea"]
      .u32(0x00010000)
      .u16(800)
      .u16(0x10000 - 200)
      .u16(0)
      .u16(1000)
      .u16(0)
      .u16(0)
      .u16(1000)
      .u16(1)
      .u16(0)
      .u16(0)
      .zeros(8)
      .u16(0)
      .u16(2);
  tables["maxp"].u32(0x00010000).u16(2).u16(4).u16(1).u16(0).u16(0).u16(2).zeros(16);
  tables["OS/2"]
      .u16(4)
      .u16(1000)
      .u16(400)
      .u16(5)
      .u16(0)
      .zeros(20)  // sub- and superscript sizes, strikeout
      .u16(0)
      .zeros(10)  // family class, PANOSE
      .zeros(16)  // Unicode ranges
      .u8('T')
      .u8('L')
      .u8('W')
      .u8('N')
      .u16(0x40)
      .u16(character)
      .u16(character)
      .u16(800)
      .u16(0x10000 - 200)
      .u16(0)
      .u16(800)
      .u16(200)
      .u32(1)
      .u32(0)
      .u16(500)
      .u16(700)
      .u16(0)
      .u16(32)
      .u16(0);
  tables["hmtx"].u16(500).u16(0).u16(1000).u16(100);
  // The delta is added modulo 65536 to reach glyph 1: for 0x23F0 it is 0xDC11, and the sum 0x10001
  // wraps to 1. The closing 0xFFFF segment wraps to glyph 0.
  tables["cmap"]
      .u16(0)
      .u16(1)
      .u16(3)
      .u16(1)
      .u32(12)
      .u16(4)
      .u16(32)
      .u16(0)
      .u16(4)
      .u16(4)
      .u16(1)
      .u16(0)
      .u16(character)
      .u16(0xFFFF)
      .u16(0)
      .u16(character)
      .u16(0xFFFF)
      .u16((1 - character) & 0xFFFF)
      .u16(1)
      .u16(0)
      .u16(0);
  // Coordinates are stored as steps from point to point: (100, 0), (100, 700), (900, 700), (900,
  // 0).
  Table square;
  square.u16(1)
      .u16(100)
      .u16(0)
      .u16(900)
      .u16(700)
      .u16(3)
      .u16(0)
      .u8(0x01)
      .u8(0x01)
      .u8(0x01)
      .u8(0x01)
      .u16(100)
      .u16(0)
      .u16(800)
      .u16(0)
      .u16(0)
      .u16(700)
      .u16(0)
      .u16(0x10000 - 700);
  tables["glyf"].bytes(square.data());
  // Short offsets count in units of two bytes: 0, 0, 17 for the 34-byte square, which leaves glyph
  // 0 empty. The size must stay even.
  tables["loca"].u16(0).u16(0).u16(static_cast<std::uint32_t>(square.size() / 2));
  const std::string postscript = [&] {
    std::string name = family;
    std::erase(name, ' ');
    return name;
  }();
  const std::pair<int, std::string> names[] = {
      {1, family}, {2, "Regular"}, {4, family}, {6, postscript}};
  Table& name = tables["name"];
  name.u16(0).u16(static_cast<std::uint32_t>(std::size(names))).u16(6 + 12 * std::size(names));
  Table strings;
  for (const auto& [id, text] : names) {
    const std::vector<std::uint8_t> encoded = utf16be(text);
    // The string's offset is the size of the storage before this string is appended.
    name.u16(3).u16(1).u16(0x409).u16(id).u16(encoded.size()).u16(strings.size());
    strings.bytes(encoded);
  }
  name.bytes(strings.data());
  tables["post"].u32(0x00030000).u32(0).u16(0x10000 - 100).u16(50).zeros(20);

  Table font;
  // The search fields hold for 8 to 15 tables: 128 is 8 * 16, 3 is log2 of 8, and the last is 160
  // - 128 = 32 for ten.
  font.u32(0x00010000)
      .u16(static_cast<std::uint32_t>(tables.size()))
      .u16(128)
      .u16(3)
      .u16(static_cast<std::uint32_t>(tables.size() * 16 - 128));
  std::size_t offset = 12 + tables.size() * 16;
  for (const auto& [tag, table] : tables) {
    for (char c : tag) {
      font.u8(static_cast<std::uint8_t>(c));
    }
    font.u32(checksum(table.data()))
        .u32(static_cast<std::uint32_t>(offset))
        .u32(static_cast<std::uint32_t>(table.size()));
    offset += (table.size() + 3) & ~std::size_t{3};
  }
  // Same order and same padding as the directory loop, or the offsets written there would point
  // elsewhere.
  for (const auto& [tag, table] : tables) {
    font.bytes(table.data()).zeros(((table.size() + 3) & ~std::size_t{3}) - table.size());
  }
  return font.data();
}

}  // namespace tallowin::ui::directwrite
