#include "engine/src/system_font.h"

#include <windows.h>

#include <cstring>

#include "engine/src/unique_handles.h"

namespace tallowin::engine {

namespace {

constexpr const wchar_t* kFaces[] = {L"Yu Gothic UI", L"Meiryo UI", L"Meiryo", L"MS Gothic",
                                     L"Noto Sans CJK JP"};
// The table tag GetFontData takes for a whole collection: "ttcf", read as a little-endian DWORD.
constexpr DWORD kCollectionTag = 0x66637474;

std::uint32_t bigEndian32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         p[3];
}

std::vector<std::uint8_t> fontData(HDC dc, DWORD table, DWORD offset, DWORD size) {
  std::vector<std::uint8_t> bytes(size);
  if (size == 0 || ::GetFontData(dc, table, offset, bytes.data(), size) != size) {
    return {};
  }
  return bytes;
}

// The index of the selected face within its collection: the face whose table directory matches
// the one GDI reports for the selection.
int faceIndexInCollection(HDC dc, const std::vector<std::uint8_t>& collection) {
  const std::vector<std::uint8_t> header = fontData(dc, 0, 0, 12);
  if (header.size() < 12 || collection.size() < 12) {
    return 0;
  }
  const std::uint32_t tables = (std::uint32_t{header[4]} << 8) | header[5];
  const std::vector<std::uint8_t> directory = fontData(dc, 0, 0, 12 + 16 * tables);
  const std::uint32_t faces = bigEndian32(&collection[8]);
  for (std::uint32_t i = 0; i < faces && 12 + 4 * (i + 1) <= collection.size(); ++i) {
    const std::uint32_t at = bigEndian32(&collection[12 + 4 * i]);
    if (!directory.empty() && at + directory.size() <= collection.size() &&
        std::memcmp(&collection[at], directory.data(), directory.size()) == 0) {
      return static_cast<int>(i);
    }
  }
  return 0;
}

std::optional<FontFile> load(HDC dc, const wchar_t* face) {
  UniqueFont font(::CreateFontW(-16, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                                DEFAULT_PITCH, face));
  if (!font) {
    return std::nullopt;
  }
  const HGDIOBJ previous = ::SelectObject(dc, font.get());
  std::optional<FontFile> file;
  // GDI quietly substitutes another face for a missing one: only the asked face counts.
  wchar_t selected[LF_FACESIZE] = {};
  ::GetTextFaceW(dc, LF_FACESIZE, selected);
  if (::lstrcmpiW(selected, face) == 0) {
    const DWORD collectionSize = ::GetFontData(dc, kCollectionTag, 0, nullptr, 0);
    if (collectionSize != GDI_ERROR && collectionSize > 0) {
      std::vector<std::uint8_t> bytes = fontData(dc, kCollectionTag, 0, collectionSize);
      if (!bytes.empty()) {
        const int index = faceIndexInCollection(dc, bytes);
        file = FontFile{face, std::move(bytes), index};
      }
    } else {
      const DWORD size = ::GetFontData(dc, 0, 0, nullptr, 0);
      if (size != GDI_ERROR) {
        std::vector<std::uint8_t> bytes = fontData(dc, 0, 0, size);
        if (!bytes.empty()) {
          file = FontFile{face, std::move(bytes), 0};
        }
      }
    }
  }
  ::SelectObject(dc, previous);
  return file;
}

}  // namespace

std::optional<FontFile> loadUiFont() {
  UniqueDc dc(::CreateCompatibleDC(nullptr));
  if (!dc) {
    return std::nullopt;
  }
  for (const wchar_t* face : kFaces) {
    if (std::optional<FontFile> file = load(dc.get(), face)) {
      return file;
    }
  }
  return std::nullopt;
}

}  // namespace tallowin::engine
