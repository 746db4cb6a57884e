#include "engine/src/system_font.h"

#include <windows.h>

#include <cstring>
#include <utility>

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

// A copy of the font's bytes, as GDI gives them.
class CopiedFontBytes : public FontBytes {
 public:
  explicit CopiedFontBytes(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
  std::span<const std::uint8_t> bytes() const override { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

// A font file mapped read-only for as long as this lives.
class MappedFontBytes : public FontBytes {
 public:
  static std::shared_ptr<const MappedFontBytes> open(const std::wstring& path) {
    const UniqueHandle file =
        fileHandle(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size{};
    if (!file || !::GetFileSizeEx(file.get(), &size) || size.QuadPart <= 0 ||
        size.QuadPart > 0x7fffffff) {
      return nullptr;
    }
    const UniqueHandle mapping(
        ::CreateFileMappingW(file.get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
    if (!mapping) {
      return nullptr;
    }
    // The view keeps the file mapped after the handles are closed.
    const void* view = ::MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, 0);
    if (view == nullptr) {
      return nullptr;
    }
    return std::shared_ptr<const MappedFontBytes>(new MappedFontBytes(
        static_cast<const std::uint8_t*>(view), static_cast<std::size_t>(size.QuadPart)));
  }
  ~MappedFontBytes() override { ::UnmapViewOfFile(view_); }
  MappedFontBytes(const MappedFontBytes&) = delete;
  MappedFontBytes& operator=(const MappedFontBytes&) = delete;

  std::span<const std::uint8_t> bytes() const override { return {view_, size_}; }

 private:
  MappedFontBytes(const std::uint8_t* view, std::size_t size) : view_(view), size_(size) {}
  const std::uint8_t* view_;
  std::size_t size_;
};

// The font files the system lists for a face, from the per-machine and per-user font lists:
// value names such as "Meiryo & Meiryo UI (TrueType)" name the faces a file holds, each perhaps
// with " Regular"; the data is a file name in the Windows font folder or a full path.
std::vector<std::wstring> listedFilesOf(const wchar_t* face) {
  std::vector<std::wstring> files;
  const std::wstring wanted = face;
  wchar_t windows[MAX_PATH] = {};
  const UINT windowsLength = ::GetWindowsDirectoryW(windows, MAX_PATH);
  const std::wstring fontFolder =
      windowsLength > 0 && windowsLength < MAX_PATH ? std::wstring(windows) + L"\\Fonts\\" : L"";
  for (const HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
    HKEY key = nullptr;
    if (::RegOpenKeyExW(root, L"Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts", 0,
                        KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
      continue;
    }
    for (DWORD i = 0;; ++i) {
      wchar_t name[512];
      DWORD nameLength = 512;
      wchar_t data[MAX_PATH * 2];
      DWORD dataBytes = sizeof(data) - sizeof(wchar_t);
      DWORD type = 0;
      const LSTATUS status = ::RegEnumValueW(key, i, name, &nameLength, nullptr, &type,
                                             reinterpret_cast<BYTE*>(data), &dataBytes);
      if (status == ERROR_NO_MORE_ITEMS) {
        break;
      }
      if (status != ERROR_SUCCESS || type != REG_SZ) {
        continue;
      }
      data[dataBytes / sizeof(wchar_t)] = L'\0';
      std::wstring faces(name, nameLength);
      if (const std::size_t paren = faces.rfind(L" ("); paren != std::wstring::npos) {
        faces.erase(paren);
      }
      bool listed = false;
      for (std::size_t start = 0; start <= faces.size() && !listed;) {
        std::size_t end = faces.find(L" & ", start);
        if (end == std::wstring::npos) {
          end = faces.size();
        }
        const std::wstring one = faces.substr(start, end - start);
        listed = ::lstrcmpiW(one.c_str(), wanted.c_str()) == 0 ||
                 ::lstrcmpiW(one.c_str(), (wanted + L" Regular").c_str()) == 0;
        start = end + 3;
      }
      if (listed) {
        const std::wstring file = data;
        const bool full = file.size() > 2 && (file[1] == L':' || file.starts_with(L"\\\\"));
        files.push_back(full ? file : fontFolder + file);
      }
    }
    ::RegCloseKey(key);
  }
  return files;
}

// The listed file of the face whose size is the size GDI reports for the selected font (the whole
// collection's for a collection): mapped, or nothing when no listed file matches.
std::shared_ptr<const FontBytes> mappedFileOf(const wchar_t* face, DWORD size) {
  for (const std::wstring& path : listedFilesOf(face)) {
    if (auto mapped = MappedFontBytes::open(path); mapped && mapped->bytes().size() == size) {
      return mapped;
    }
  }
  return nullptr;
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
int faceIndexInCollection(HDC dc, std::span<const std::uint8_t> collection) {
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
    const bool collection = collectionSize != GDI_ERROR && collectionSize > 0;
    const DWORD size = collection ? collectionSize : ::GetFontData(dc, 0, 0, nullptr, 0);
    if (size != GDI_ERROR && size > 0) {
      std::shared_ptr<const FontBytes> data = mappedFileOf(face, size);
      if (!data) {
        std::vector<std::uint8_t> bytes = fontData(dc, collection ? kCollectionTag : 0, 0, size);
        if (!bytes.empty()) {
          data = std::make_shared<CopiedFontBytes>(std::move(bytes));
        }
      }
      if (data) {
        const int index = collection ? faceIndexInCollection(dc, data->bytes()) : 0;
        file = FontFile{face, std::move(data), index};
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
