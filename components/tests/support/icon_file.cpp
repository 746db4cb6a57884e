#include "support/icon_file.h"

#include <windows.h>

#include <cstdint>
#include <fstream>
#include <vector>

namespace tallowin::components::testing {

namespace {

constexpr int kSide = 16;

void Put16(std::vector<char>& bytes, std::uint16_t value) {
  bytes.push_back(static_cast<char>(value & 0xFF));
  bytes.push_back(static_cast<char>(value >> 8));
}

void Put32(std::vector<char>& bytes, std::uint32_t value) {
  Put16(bytes, static_cast<std::uint16_t>(value & 0xFFFF));
  Put16(bytes, static_cast<std::uint16_t>(value >> 16));
}

}  // namespace

void WriteIconFile(const std::filesystem::path& file) {
  constexpr std::uint32_t kHeaderSize = 40;
  constexpr std::uint32_t kColourBytes = kSide * kSide * 4;
  constexpr std::uint32_t kMaskBytes = kSide * 4;  // rows of 1 bit a pixel, padded to 32 bits
  constexpr std::uint32_t kImageBytes = kHeaderSize + kColourBytes + kMaskBytes;
  constexpr std::uint32_t kImageOffset = 6 + 16;

  std::vector<char> bytes;
  // ICONDIR: reserved, type 1 (icon), one image.
  Put16(bytes, 0);
  Put16(bytes, 1);
  Put16(bytes, 1);
  // ICONDIRENTRY: width, height, colours, reserved, planes, bit count, size, offset.
  bytes.push_back(kSide);
  bytes.push_back(kSide);
  bytes.push_back(0);
  bytes.push_back(0);
  Put16(bytes, 1);
  Put16(bytes, 32);
  Put32(bytes, kImageBytes);
  Put32(bytes, kImageOffset);
  // BITMAPINFOHEADER; the height counts the colour and the mask bitmaps.
  Put32(bytes, kHeaderSize);
  Put32(bytes, kSide);
  Put32(bytes, kSide * 2);
  Put16(bytes, 1);
  Put16(bytes, 32);
  Put32(bytes, BI_RGB);
  Put32(bytes, kColourBytes + kMaskBytes);
  Put32(bytes, 0);
  Put32(bytes, 0);
  Put32(bytes, 0);
  Put32(bytes, 0);
  for (int pixel = 0; pixel < kSide * kSide; ++pixel) {
    Put32(bytes, 0xFF3080C0);  // opaque blue, as BGRA
  }
  bytes.insert(bytes.end(), kMaskBytes, 0);

  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TemporaryFolder::TemporaryFolder(std::filesystem::path folder) : path_(std::move(folder)) {
  std::filesystem::create_directories(path_);
}

TemporaryFolder::~TemporaryFolder() {
  std::error_code error;
  std::filesystem::remove_all(path_, error);
}

}  // namespace tallowin::components::testing
