// The resources built into the host program: icon group 101, the manifest and the version
// information, read back from the executable file.

#include <windows.h>
// windows.h first: winver.h builds on it.
#include <gtest/gtest.h>
#include <winver.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "support/child_process.h"

namespace tallowin::host {
namespace {

struct ModuleDeleter {
  void operator()(HMODULE module) const { ::FreeLibrary(module); }
};
using UniqueModule = std::unique_ptr<std::remove_pointer_t<HMODULE>, ModuleDeleter>;

const std::wstring& HostProgram() {
  static const std::wstring path = testing::BesideTestProgram(L"tallowin_test_host.exe");
  return path;
}

// Returns a view of the resource's bytes, or an empty view when the module has no such resource,
// which the callers' size checks and searches then report. The view points into the module and
// copies nothing, so it is valid only while the module stays loaded. The type comes before the
// name here, the other way round from FindResourceW.
std::string_view Resource(HMODULE module, const wchar_t* type, const wchar_t* name) {
  const HRSRC found = ::FindResourceW(module, name, type);
  if (found == nullptr) {
    return {};
  }
  const HGLOBAL loaded = ::LoadResource(module, found);
  return {static_cast<const char*>(::LockResource(loaded)), ::SizeofResource(module, found)};
}

#pragma pack(push, 2)
// The icon group as stored in the resource: a 6-byte header, then one 14-byte entry for each
// image. The packing matters for the entry: with default alignment it would be padded to 16 bytes,
// and the size check for a group with one image, 20 bytes in all, would ask for 22.
struct IconGroupHeader {
  std::uint16_t reserved;
  std::uint16_t type;
  std::uint16_t count;
};
struct IconGroupEntry {
  std::uint8_t width;
  std::uint8_t height;
  std::uint8_t colors;
  std::uint8_t reserved;
  std::uint16_t planes;
  std::uint16_t bit_count;
  std::uint32_t bytes;
  // The entry holds no pixels; this is the number of the RT_ICON resource that does.
  std::uint16_t id;
};
#pragma pack(pop)

// PNG stores its integers with the high byte first: 00 00 00 30 gives 48. Reading through unsigned
// char keeps bytes from 0x80 up from being sign-extended.
std::uint32_t BigEndian32(const char* bytes) {
  const auto* b = reinterpret_cast<const unsigned char*>(bytes);
  return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) |
         b[3];
}

// Maps the host program afresh for each test, as data: none of its code runs and its imports are
// not loaded, so the handle serves only for reading resources. It is null when the load failed,
// which is why the tests check it first.
class ResourcesTest : public ::testing::Test {
 protected:
  UniqueModule module_{::LoadLibraryExW(HostProgram().c_str(), nullptr,
                                        LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)};
};

TEST_F(ResourcesTest, IconGroup101HoldsOne48PixelPngImage) {
  // Fatal, as FindResourceW given a null module would search the test program itself.
  ASSERT_NE(nullptr, module_);
  const std::string_view group = Resource(module_.get(), RT_GROUP_ICON, MAKEINTRESOURCEW(101));
  ASSERT_GE(group.size(), sizeof(IconGroupHeader) + sizeof(IconGroupEntry));
  IconGroupHeader header;
  std::memcpy(&header, group.data(), sizeof(header));
  EXPECT_EQ(1, header.type);
  ASSERT_EQ(1, header.count);
  IconGroupEntry entry;
  std::memcpy(&entry, group.data() + sizeof(header), sizeof(entry));
  EXPECT_EQ(48, entry.width);
  EXPECT_EQ(48, entry.height);

  const std::string_view image = Resource(module_.get(), RT_ICON, MAKEINTRESOURCEW(entry.id));
  // The checks below read up to offset 25: 8 signature bytes, a 4-byte chunk length, IHDR at 12,
  // width at 16, height at 20, bit depth at 24 and colour type at 25.
  ASSERT_GE(image.size(), 26u);
  EXPECT_EQ(std::string_view("\x89PNG\r\n\x1a\n", 8), image.substr(0, 8));
  EXPECT_EQ("IHDR", image.substr(12, 4));
  EXPECT_EQ(48u, BigEndian32(image.data() + 16));
  EXPECT_EQ(48u, BigEndian32(image.data() + 20));
  EXPECT_EQ(6, image[25]) << "colour type: RGB with alpha";

  // Has the system decode the pixels, which the header checks above do not. Loaded without
  // LR_SHARED, the icon is the caller's to destroy.
  const HICON icon = static_cast<HICON>(
      ::LoadImageW(module_.get(), MAKEINTRESOURCEW(101), IMAGE_ICON, 48, 48, LR_DEFAULTCOLOR));
  EXPECT_NE(nullptr, icon) << "the image decodes";
  if (icon != nullptr) {
    ::DestroyIcon(icon);
  }
}

// Whether two colours differ by at most a few steps in each channel.
bool Near(COLORREF a, COLORREF b) {
  // An expected channel of 0xF7 (247) accepts 241 to 253.
  const auto close = [](int x, int y) { return std::abs(x - y) <= 6; };
  return close(GetRValue(a), GetRValue(b)) && close(GetGValue(a), GetGValue(b)) &&
         close(GetBValue(a), GetBValue(b));
}

TEST_F(ResourcesTest, TheWindowIconShowsItsRealColours) {
  ASSERT_NE(nullptr, module_);
  const HICON icon = static_cast<HICON>(
      ::LoadImageW(module_.get(), MAKEINTRESOURCEW(101), IMAGE_ICON, 48, 48, LR_DEFAULTCOLOR));
  ASSERT_NE(nullptr, icon);
  // Drawn over grey, as the system draws it in a title bar or the task switcher.
  const HDC screen = ::GetDC(nullptr);
  const HDC dc = ::CreateCompatibleDC(screen);
  // Made from the screen's DC: a new memory DC holds a one-pixel monochrome bitmap, and a canvas
  // compatible with that would lose the colours.
  const HBITMAP canvas = ::CreateCompatibleBitmap(screen, 48, 48);
  ::ReleaseDC(nullptr, screen);
  // Selected back at the end, since a bitmap cannot be deleted while a DC holds it.
  const HGDIOBJ previous = ::SelectObject(dc, canvas);
  const RECT all{0, 0, 48, 48};
  const HBRUSH grey = ::CreateSolidBrush(RGB(0x80, 0x80, 0x80));
  ::FillRect(dc, &all, grey);
  ::DeleteObject(grey);
  ASSERT_TRUE(::DrawIconEx(dc, 0, 0, icon, 48, 48, 0, nullptr, DI_NORMAL));
  struct Spot {
    const char* what;
    int x, y;
    COLORREF colour;
  };
  // The first spot expects the canvas's own grey to show through, so a corner filled with another
  // colour fails here.
  const Spot spots[] = {{"outside the page", 2, 2, RGB(0x80, 0x80, 0x80)},
                        {"the page", 13, 12, RGB(0xF7, 0xF9, 0xFC)},
                        {"the blue badge", 24, 31, RGB(0x3F, 0x6F, 0xD8)}};
  for (const Spot& spot : spots) {
    const COLORREF seen = ::GetPixel(dc, spot.x, spot.y);
    EXPECT_TRUE(Near(seen, spot.colour)) << spot.what << ": " << std::hex << GetRValue(seen) << " "
                                         << GetGValue(seen) << " " << GetBValue(seen);
  }
  ::SelectObject(dc, previous);
  ::DeleteObject(canvas);
  ::DeleteDC(dc);
  ::DestroyIcon(icon);
}

TEST(TrayIconFile, HoldsEachTraySizeAsItsOwnImage) {
  const std::wstring path = testing::BesideTestProgram(L"app_icon.ico");
  for (const int size : {16, 24, 32, 48}) {
    const HICON icon = static_cast<HICON>(
        ::LoadImageW(nullptr, path.c_str(), IMAGE_ICON, size, size, LR_LOADFROMFILE));
    ASSERT_NE(nullptr, icon) << size;
    // GetIconInfo makes new bitmaps for the colours and the mask, which the caller owns, so both
    // are deleted apart from the icon.
    ICONINFO info{};
    ASSERT_TRUE(::GetIconInfo(icon, &info));
    BITMAP bitmap{};
    ::GetObjectW(info.hbmColor, sizeof(bitmap), &bitmap);
    EXPECT_EQ(size, bitmap.bmWidth);
    EXPECT_EQ(size, bitmap.bmHeight);
    EXPECT_EQ(32, bitmap.bmBitsPixel) << "with an alpha channel";
    ::DeleteObject(info.hbmColor);
    ::DeleteObject(info.hbmMask);
    ::DestroyIcon(icon);
  }
}

TEST_F(ResourcesTest, ManifestAsksForPerMonitorV2AndDeclaresWindows10) {
  ASSERT_NE(nullptr, module_);
  const std::string manifest(Resource(module_.get(), RT_MANIFEST, MAKEINTRESOURCEW(1)));
  // Looks for fragments, so the manifest's layout and its other entries may change. A missing
  // manifest gives an empty text and fails on each part.
  for (const char* part : {
           R"(level="asInvoker")",
           R"(uiAccess="false")",
           ">PerMonitorV2</dpiAwareness>",
           "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",
       }) {
    EXPECT_NE(std::string::npos, manifest.find(part)) << part;
  }
}

TEST(ResourcesVersion, VersionInformationHasTheFixedValues) {
  DWORD ignored = 0;
  const DWORD size = ::GetFileVersionInfoSizeW(HostProgram().c_str(), &ignored);
  ASSERT_NE(0u, size);
  // VerQueryValueW hands out pointers into this buffer, so it must outlive fixed, translation and
  // value.
  std::vector<char> data(size);
  ASSERT_TRUE(::GetFileVersionInfoW(HostProgram().c_str(), 0, size, data.data()));

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT fixed_size = 0;
  ASSERT_TRUE(::VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &fixed_size));
  // MAKELONG takes the low word first, so MAKELONG(0, 1) stands for 1.0 and MAKELONG(1, 0) for
  // 0.1: together, version 1.0.0.1.
  EXPECT_EQ(MAKELONG(0, 1), fixed->dwFileVersionMS);
  EXPECT_EQ(MAKELONG(1, 0), fixed->dwFileVersionLS);
  EXPECT_EQ(fixed->dwFileVersionMS, fixed->dwProductVersionMS);
  EXPECT_EQ(fixed->dwFileVersionLS, fixed->dwProductVersionLS);
  EXPECT_EQ(static_cast<DWORD>(VFT_APP), fixed->dwFileType);

  struct Translation {
    WORD language;
    WORD code_page;
  };
  Translation* translation = nullptr;
  UINT translation_size = 0;
  ASSERT_TRUE(::VerQueryValueW(data.data(), L"\\VarFileInfo\\Translation",
                               reinterpret_cast<void**>(&translation), &translation_size));
  ASSERT_GE(translation_size, sizeof(Translation));
  EXPECT_EQ(0x0409, translation->language);
  EXPECT_EQ(1252, translation->code_page);

  const std::pair<const wchar_t*, std::wstring> strings[] = {
      {L"FileDescription", L"tallowin"}, {L"FileVersion", L"1.0.0+1"},
      {L"InternalName", L"tallowin"},    {L"OriginalFilename", L"tallowin.exe"},
      {L"ProductName", L"tallowin"},     {L"ProductVersion", L"1.0.0+1"},
  };
  for (const auto& [name, expected] : strings) {
    wchar_t* value = nullptr;
    UINT length = 0;
    // The block is named after the language and code page checked above, both in hex: 0409, and
    // 04e4 for 1252.
    const std::wstring path = std::wstring(L"\\StringFileInfo\\040904e4\\") + name;
    ASSERT_TRUE(
        ::VerQueryValueW(data.data(), path.c_str(), reinterpret_cast<void**>(&value), &length));
    EXPECT_EQ(expected, std::wstring(value)) << std::wstring(name).size();
  }
}

// The names of the libraries the program imports at load time, read from its file.
std::vector<std::string> ImportedLibraries(const std::wstring& program) {
  std::vector<char> image;
  {
    const HANDLE file = ::CreateFileW(program.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      return {};
    }
    image.resize(::GetFileSize(file, nullptr));
    DWORD read = 0;
    ::ReadFile(file, image.data(), static_cast<DWORD>(image.size()), &read, nullptr);
    ::CloseHandle(file);
  }
  // A read past the end leaves value as it was. The callers pass zeroed structures, so a header
  // cut off by the end of the file reads as zeros.
  const auto at = [&image](std::size_t offset, auto& value) {
    if (offset + sizeof(value) <= image.size()) {
      std::memcpy(&value, image.data() + offset, sizeof(value));
    }
  };
  IMAGE_DOS_HEADER dos{};
  at(0, dos);
  // Assumes a 64-bit program: in a 32-bit one the data directories lie at other offsets.
  IMAGE_NT_HEADERS64 nt{};
  at(dos.e_lfanew, nt);
  const std::size_t sections = dos.e_lfanew + offsetof(IMAGE_NT_HEADERS64, OptionalHeader) +
                               nt.FileHeader.SizeOfOptionalHeader;
  // Turns an address in the loaded image into a position in the file, through the section that
  // contains it. With a section loaded at 0x2000 and stored at 0x600, 0x2010 becomes 0x610. An
  // address in no section gives the size of the image, which ends the loop below before it starts.
  const auto fileOffset = [&](DWORD rva) -> std::size_t {
    for (WORD i = 0; i < nt.FileHeader.NumberOfSections; ++i) {
      IMAGE_SECTION_HEADER section{};
      at(sections + i * sizeof(IMAGE_SECTION_HEADER), section);
      if (rva >= section.VirtualAddress && rva < section.VirtualAddress + section.SizeOfRawData) {
        return rva - section.VirtualAddress + section.PointerToRawData;
      }
    }
    return image.size();
  };
  std::vector<std::string> names;
  // Covers the ordinary import directory only; delay-loaded libraries have a directory of their
  // own and do not show up here.
  const DWORD imports =
      nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress;
  for (std::size_t entry = fileOffset(imports); entry < image.size();
       entry += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
    IMAGE_IMPORT_DESCRIPTOR descriptor{};
    at(entry, descriptor);
    // A zeroed descriptor closes the table.
    if (descriptor.Name == 0) {
      break;
    }
    const std::size_t name = fileOffset(descriptor.Name);
    // The length is bounded by the end of the image, so a name in no section comes out empty.
    names.emplace_back(image.data() + name, strnlen(image.data() + name, image.size() - name));
    // The file keeps each name in the case it was linked with, while the test's lists are in lower
    // case: KERNEL32.dll becomes kernel32.dll.
    for (char& c : names.back()) {
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
  }
  return names;
}

TEST(ProgramImports, SystemLibrariesAreOnlyOnesWindowsAlwaysLoadsFromItsOwnFolder) {
  // A library named here, but not on the system's list of known libraries, would be looked for
  // beside the program first: a copy planted there (a download folder) would be loaded. Libraries
  // outside the list (dwmapi, shcore, uxtheme) are loaded at run time from the system folder.
  const std::vector<std::string> known = {"advapi32.dll", "gdi32.dll",   "kernel32.dll",
                                          "msvcrt.dll",   "ole32.dll",   "shell32.dll",
                                          "user32.dll",   "comdlg32.dll"};
  // Both lists only permit; the program need not import every name in them.
  const std::vector<std::string> ours = {"engine.dll",
                                         "test_engine.dll",
                                         "test_components.dll",
                                         "notification_component.dll",
                                         "screen_info_component.dll",
                                         "tray_component.dll",
                                         "window_component.dll"};
  const std::vector<std::string> imported = ImportedLibraries(HostProgram());
  // ImportedLibraries returns an empty list for a file it cannot open, and the loop would then
  // pass without checking anything.
  ASSERT_FALSE(imported.empty());
  for (const std::string& library : imported) {
    EXPECT_TRUE(std::find(known.begin(), known.end(), library) != known.end() ||
                std::find(ours.begin(), ours.end(), library) != ours.end())
        << library;
  }
}

}  // namespace
}  // namespace tallowin::host
