// The UI face from the system's installed fonts, as GDI selects it by family name.
#include <windows.h>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ui/platform/stb/stb_text_engine.h"

namespace tallowin::ui {

namespace {

// The table tag GetFontData takes for a whole collection: "ttcf", read as a little-endian DWORD.
constexpr DWORD kCollectionTag = 0x66637474;

std::uint32_t bigEndian32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         p[3];
}

std::vector<std::uint8_t> fontData(HDC dc, DWORD table, DWORD size) {
  std::vector<std::uint8_t> bytes(size);
  if (size == 0 || ::GetFontData(dc, table, 0, bytes.data(), size) != size) {
    return {};
  }
  return bytes;
}

// The index of the selected face within its collection: the face whose table directory matches
// the one GDI reports for the selection.
int faceIndexInCollection(HDC dc, const std::vector<std::uint8_t>& collection) {
  const std::vector<std::uint8_t> header = fontData(dc, 0, 12);
  if (header.size() < 12 || collection.size() < 12) {
    return 0;
  }
  const std::uint32_t tables = (std::uint32_t{header[4]} << 8) | header[5];
  const std::vector<std::uint8_t> directory = fontData(dc, 0, 12 + 16 * tables);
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

std::shared_ptr<Font> loadFace(HDC dc, const std::string& family) {
  const int length =
      ::MultiByteToWideChar(CP_UTF8, 0, family.data(), static_cast<int>(family.size()), nullptr, 0);
  std::wstring face(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, family.data(), static_cast<int>(family.size()), face.data(),
                        length);
  const HFONT font =
      ::CreateFontW(-16, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_TT_PRECIS,
                    CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH, face.c_str());
  if (!font) {
    return nullptr;
  }
  const HGDIOBJ previous = ::SelectObject(dc, font);
  std::shared_ptr<Font> loaded;
  // GDI quietly substitutes another face for a missing one: only the asked face counts.
  wchar_t selected[LF_FACESIZE] = {};
  ::GetTextFaceW(dc, LF_FACESIZE, selected);
  if (::lstrcmpiW(selected, face.c_str()) == 0) {
    const DWORD collectionSize = ::GetFontData(dc, kCollectionTag, 0, nullptr, 0);
    const bool collection = collectionSize != GDI_ERROR && collectionSize > 0;
    const DWORD size = collection ? collectionSize : ::GetFontData(dc, 0, 0, nullptr, 0);
    if (size != GDI_ERROR && size > 0) {
      std::vector<std::uint8_t> bytes = fontData(dc, collection ? kCollectionTag : 0, size);
      if (!bytes.empty()) {
        const int index = collection ? faceIndexInCollection(dc, bytes) : 0;
        loaded = Font::fromBytes(std::move(bytes), index);
      }
    }
  }
  ::SelectObject(dc, previous);
  ::DeleteObject(font);
  return loaded;
}

}  // namespace

std::shared_ptr<TextEngine> makeTextEngine(const TextEngineOptions& options) {
  // The face's bytes are read once per process: engines made later share them.
  static std::weak_ptr<Font> shared;
  std::shared_ptr<Font> font = shared.lock();
  if (!font) {
    const HDC dc = ::CreateCompatibleDC(nullptr);
    for (const std::string& family : options.uiFamilies) {
      if (dc && (font = loadFace(dc, family))) {
        break;
      }
    }
    if (dc) {
      ::DeleteDC(dc);
    }
    if (!font) {
      throw std::runtime_error("none of the UI font families is installed");
    }
    shared = font;
  }
  return std::make_shared<StbTextEngine>(std::move(font));
}

}  // namespace tallowin::ui
