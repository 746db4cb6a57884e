#include "shared/shell_icon.h"

#include <shellapi.h>
#include <windowsx.h>

#include "shared/display_dpi.h"
#include "shared/unique_handles.h"

namespace tallowin::components {

namespace {

// The window properties that record that the shell holds the icon, and the side of its image.
constexpr wchar_t kIconShownProperty[] = L"Tallowin.ShellIconShown";
constexpr wchar_t kIconSideProperty[] = L"Tallowin.ShellIconSide";

// The width of an icon's image in pixels; 0 when it cannot be read.
int IconSide(HICON icon) {
  ICONINFO info{};
  if (icon == nullptr || !::GetIconInfo(icon, &info)) {
    return 0;
  }
  const UniqueGdiObject colour(info.hbmColor);
  const UniqueGdiObject mask(info.hbmMask);
  BITMAP bitmap{};
  if (colour ? ::GetObjectW(colour.get(), sizeof(bitmap), &bitmap) == 0
             : !mask || ::GetObjectW(mask.get(), sizeof(bitmap), &bitmap) == 0) {
    return 0;
  }
  return bitmap.bmWidth;
}

// Records the side of the image the shell was given.
void RecordSide(HWND owner, HICON image) {
  ::SetPropW(owner, kIconSideProperty,
             reinterpret_cast<HANDLE>(static_cast<INT_PTR>(IconSide(image))));
}

// Records the shell's answer on the window and passes it on.
bool Record(HWND owner, bool shown) {
  if (shown) {
    ::SetPropW(owner, kIconShownProperty, reinterpret_cast<HANDLE>(1));
  } else {
    ::RemovePropW(owner, kIconShownProperty);
  }
  return shown;
}

// The executable's icon resource.
constexpr WORD kProgramIconResource = 101;

// The program's own icon: the executable's, else the system's application icon.
class DefaultIcon {
 public:
  // At the size the notification area shows now.
  DefaultIcon() {
    const int side = SmallIconSide(TaskbarDpi());
    loaded_.reset(static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr),
                                                  MAKEINTRESOURCEW(kProgramIconResource),
                                                  IMAGE_ICON, side, side, 0)));
    if (!loaded_) {
      loaded_.reset(static_cast<HICON>(
          ::CopyImage(::LoadIconW(nullptr, IDI_APPLICATION), IMAGE_ICON, side, side, 0)));
    }
  }

  HICON get() const { return loaded_ ? loaded_.get() : ::LoadIconW(nullptr, IDI_APPLICATION); }

 private:
  UniqueIcon loaded_;
};

bool AddShellIcon(NOTIFYICONDATAW data, HICON image) {
  data.uFlags |= NIF_ICON;
  data.hIcon = image;
  if (!::Shell_NotifyIconW(NIM_ADD, &data)) {
    return false;
  }
  RecordSide(data.hWnd, image);
  data.uVersion = NOTIFYICON_VERSION_4;
  ::Shell_NotifyIconW(NIM_SETVERSION, &data);
  return true;
}

}  // namespace

UINT TaskbarCreatedMessage() {
  static const UINT message = ::RegisterWindowMessageW(L"TaskbarCreated");
  return message;
}

NOTIFYICONDATAW ShellIconData(HWND owner) {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof(data);
  data.hWnd = owner;
  data.uID = kShellIconId;
  data.uFlags = NIF_MESSAGE;
  data.uCallbackMessage = kShellIconMessage;
  return data;
}

bool PutShellIcon(HWND owner, HICON image) {
  NOTIFYICONDATAW data = ShellIconData(owner);
  data.uFlags |= NIF_ICON;
  data.hIcon = image;
  if (::Shell_NotifyIconW(NIM_MODIFY, &data)) {
    RecordSide(owner, image);
    return Record(owner, true);
  }
  return Record(owner, AddShellIcon(data, image));
}

bool PutDefaultShellIcon(HWND owner) {
  const DefaultIcon image;
  return PutShellIcon(owner, image.get());
}

bool EnsureShellIcon(HWND owner) {
  NOTIFYICONDATAW data = ShellIconData(owner);
  if (::Shell_NotifyIconW(NIM_MODIFY, &data)) {
    return Record(owner, true);
  }
  // The shell keeps its own copy of the image.
  const DefaultIcon image;
  return Record(owner, AddShellIcon(data, image.get()));
}

bool ModifyShellIcon(const NOTIFYICONDATAW& data) {
  NOTIFYICONDATAW copy = data;
  return ::Shell_NotifyIconW(NIM_MODIFY, &copy) != FALSE;
}

void RemoveShellIcon(HWND owner) {
  NOTIFYICONDATAW data = ShellIconData(owner);
  data.uFlags = 0;
  ::Shell_NotifyIconW(NIM_DELETE, &data);
  Record(owner, false);
  ::RemovePropW(owner, kIconSideProperty);
}

bool ShellIconShown(HWND owner) {
  return ::GetPropW(owner, kIconShownProperty) != nullptr;
}

int ShellIconSide(HWND owner) {
  return static_cast<int>(reinterpret_cast<INT_PTR>(::GetPropW(owner, kIconSideProperty)));
}

std::optional<IconEvent> DecodeIconEvent(UINT message, WPARAM wparam, LPARAM lparam) {
  if (message != kShellIconMessage) {
    return std::nullopt;
  }
  if (HIWORD(lparam) == kShellIconId) {
    const auto anchor = static_cast<LPARAM>(wparam);
    return IconEvent{LOWORD(lparam), {GET_X_LPARAM(anchor), GET_Y_LPARAM(anchor)}, true};
  }
  if (wparam == kShellIconId) {
    POINT cursor{};
    ::GetCursorPos(&cursor);
    return IconEvent{static_cast<UINT>(lparam), cursor, false};
  }
  return std::nullopt;
}

}  // namespace tallowin::components
