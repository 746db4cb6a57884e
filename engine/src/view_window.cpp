/*
 * Runs the child window that shows the module's frames and turns Windows input into calls on a
 * listener. The static window procedure finds the object behind the window and passes messages to
 * handle(), where the accessibility provider, once enabled, gets the first look. Frames go through
 * a buffer: present() copies the changed pixels in and invalidates that area, and WM_PAINT later
 * draws from the buffer, so a repaint needs no new frame. Size and scale are cached, and the
 * listener hears of them only when one has changed.
 */
#include "engine/src/view_window.h"

#include <windowsx.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "engine/src/engine_module.h"

namespace tallowin::engine {

namespace {

constexpr wchar_t kClassName[] = L"TallowinEngineView";
// A wheel notch scrolls three lines of about 16 logical pixels.
constexpr float kWheelNotch = 48;

// Looks a function up at run time, so the program still starts on a Windows that lacks it; the
// answer is then null and callers must check it. Function has to match the real signature and
// calling convention, since the cast checks nothing.
template <typename Function>
Function systemFunction(const wchar_t* library, const char* name) {
  HMODULE module = ::GetModuleHandleW(library);
  if (!module) {
    // From the system folder only; shcore stays loaded for the process.
    module = ::LoadLibraryExW(library, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  }
  return module
             ? reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(module, name)))
             : nullptr;
}

unsigned screenDpi() {
  HDC screen = ::GetDC(nullptr);
  const int dpi = screen ? ::GetDeviceCaps(screen, LOGPIXELSX) : 96;
  if (screen) {
    ::ReleaseDC(nullptr, screen);
  }
  return dpi > 0 ? static_cast<unsigned>(dpi) : 96;
}

}  // namespace

unsigned dpiForMonitor(HMONITOR monitor) {
  using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
  // Looked up once for the process; a null result is kept too, and later calls go straight to the
  // screen's DPI.
  static const auto getDpiForMonitor =
      systemFunction<GetDpiForMonitorFn>(L"shcore.dll", "GetDpiForMonitor");
  UINT x = 0, y = 0;
  if (monitor && getDpiForMonitor && SUCCEEDED(getDpiForMonitor(monitor, 0, &x, &y)) && x > 0) {
    return x;
  }
  return screenDpi();
}

namespace {
unsigned (*windowDpiForTests)(HWND) = nullptr;
}  // namespace

void replaceWindowDpiForTests(unsigned (*dpi)(HWND window)) {
  windowDpiForTests = dpi;
}

// Tries the sources from the most specific to the most general: the test's replacement, the
// window's own DPI, its nearest monitor, then the whole screen. A zero from the window query
// counts as failure, so a scale derived from the result is never zero.
unsigned dpiForWindow(HWND window) {
  if (windowDpiForTests) {
    return windowDpiForTests(window);
  }
  using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
  static const auto getDpiForWindow =
      systemFunction<GetDpiForWindowFn>(L"user32.dll", "GetDpiForWindow");
  if (getDpiForWindow && window) {
    if (const UINT dpi = getDpiForWindow(window); dpi > 0) {
      return dpi;
    }
  }
  return dpiForMonitor(::MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST));
}

ViewWindow::ViewWindow(HWND parent, int width, int height, ViewListener& listener)
    : listener_(listener),
      placeholder_(parent),
      width_(std::max(width, 0)),
      height_(std::max(height, 0)) {
  // The class is registered again for each view. From the second one on this fails because the
  // name is taken, which does no harm: the result is ignored, and a class that is really absent
  // shows up as a failed window creation below.
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpfnWndProc = &ViewWindow::procedure;
  windowClass.hInstance = engineModule();
  windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  windowClass.lpszClassName = kClassName;
  ::RegisterClassExW(&windowClass);
  // The last argument reaches procedure() in WM_NCCREATE and ties the window to this object.
  // Messages sent during creation still find window_ empty and get default handling, so the
  // listener is not called from a half-built object.
  window_.reset(::CreateWindowExW(0, kClassName, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0,
                                  width_, height_, parent, nullptr, engineModule(), this));
  if (!window_) {
    throw std::runtime_error("cannot create the engine's view window");
  }
  // 96 DPI is scale 1, so a window at 144 DPI gets 1.5.
  scale_ = static_cast<float>(dpiForWindow(window_.get())) / 96.0f;
}

ViewWindow::~ViewWindow() {
  // The order matters: the provider withdraws from UI Automation while the window handle is still
  // valid, then the object pointer is cleared, so messages sent while the window goes get default
  // handling and don't reach an object being destroyed.
  accessibility_.reset();
  ::SetWindowLongPtrW(window_.get(), GWLP_USERDATA, 0);
  window_.reset();
}

HWND ViewWindow::mainWindow() const {
  // Before the host adopts the view its parent is the engine's own message-only window.
  HWND parent = ::GetAncestor(window_.get(), GA_PARENT);
  return parent == placeholder_ ? nullptr : parent;
}

void ViewWindow::refreshMetrics() {
  RECT client{};
  ::GetClientRect(window_.get(), &client);
  const int width = client.right - client.left;
  const int height = client.bottom - client.top;
  const float scale = static_cast<float>(dpiForWindow(window_.get())) / 96.0f;
  // The new values are stored before the listener is told, so a size message that arrives during
  // its call finds nothing changed and does not report twice.
  if (width != width_ || height != height_ || scale != scale_) {
    width_ = width;
    height_ = height;
    scale_ = scale;
    listener_.onViewResized(width_, height_, scale_);
  }
}

void ViewWindow::releasePresentation() {
  // Swapped out rather than cleared: a cleared vector keeps its storage.
  std::vector<std::uint32_t>().swap(buffer_);
  // With the size at zero the next frame counts as resized and is copied whole, whatever damage it
  // names; until then paint() fills the window with the background.
  bufferWidth_ = 0;
  bufferHeight_ = 0;
}

void ViewWindow::present(const TallowinFrame& frame) {
  if (frame.width <= 0 || frame.height <= 0 || !frame.pixels) {
    return;
  }
  if (frame.background != 0) {
    background_ = frame.background;
  }
  RECT changed{frame.damage_x, frame.damage_y, frame.damage_x + frame.damage_width,
               frame.damage_y + frame.damage_height};
  // Rows are laid out by width, so old pixels are useless after a size change. The damage is
  // widened to the whole frame, since the fresh buffer holds only zeros.
  if (frame.width != bufferWidth_ || frame.height != bufferHeight_) {
    bufferWidth_ = frame.width;
    bufferHeight_ = frame.height;
    buffer_.assign(static_cast<std::size_t>(bufferWidth_) * bufferHeight_, 0);
    changed = RECT{0, 0, frame.width, frame.height};
  }
  // Keeps the copy inside the buffer, with the right edge never left of the left one. In a buffer
  // 100 wide, damage at -10 with width 30 spans -10 to 20 and becomes 0 to 20.
  const int x0 = std::clamp<int>(changed.left, 0, bufferWidth_);
  const int x1 = std::clamp<int>(changed.right, x0, bufferWidth_);
  const int y0 = std::clamp<int>(changed.top, 0, bufferHeight_);
  const int y1 = std::clamp<int>(changed.bottom, y0, bufferHeight_);
  for (int y = y0; y < y1; ++y) {
    const std::size_t row = static_cast<std::size_t>(y) * bufferWidth_;
    std::memcpy(&buffer_[row + x0], &frame.pixels[row + x0],
                static_cast<std::size_t>(x1 - x0) * sizeof(std::uint32_t));
  }
  RECT dirty{x0, y0, x1, y1};
  ::InvalidateRect(window_.get(), &dirty, FALSE);
  if (accessibility_) {
    accessibility_->frameDrawn();
  }
}

void ViewWindow::enableAccessibility(AccessibilitySource& source) {
  accessibility_ = std::make_unique<ViewAccessibility>(window_.get(), source);
}

void ViewWindow::paint() {
  PAINTSTRUCT ps;
  HDC dc = ::BeginPaint(window_.get(), &ps);
  if (dc) {
    // What no frame covers yet (the strip a growing window uncovers before its next frame, or
    // everything right after showing) gets the page's background, never stale pixels.
    RECT client{};
    ::GetClientRect(window_.get(), &client);
    // The background is stored as 0xRRGGBB, while a COLORREF has red in the low byte, so the
    // channels are taken apart: 0x336699 becomes RGB(0x33, 0x66, 0x99). Zero means no frame has
    // named a colour yet.
    const COLORREF color = background_ != 0 ? RGB((background_ >> 16) & 0xFF,
                                                  (background_ >> 8) & 0xFF, background_ & 0xFF)
                                            : ::GetSysColor(COLOR_WINDOW);
    const HBRUSH brush = ::CreateSolidBrush(color);
    // Two strips that don't overlap. With an 800x600 buffer in a 1000x700 client area, the right
    // one is 800 to 1000 over the full height, the lower one 0 to 800 from 600 to 700. Without a
    // buffer the right one covers everything.
    const RECT right{std::min<LONG>(bufferWidth_, client.right), 0, client.right, client.bottom};
    const RECT below{0, std::min<LONG>(bufferHeight_, client.bottom),
                     std::min<LONG>(bufferWidth_, client.right), client.bottom};
    for (const RECT& uncovered : {right, below}) {
      if (uncovered.right > uncovered.left && uncovered.bottom > uncovered.top) {
        ::FillRect(dc, &uncovered, brush);
      }
    }
    ::DeleteObject(brush);
  }
  if (dc && !buffer_.empty()) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = bufferWidth_;
    info.bmiHeader.biHeight = -bufferHeight_;  // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    ::SetDIBitsToDevice(dc, 0, 0, static_cast<DWORD>(bufferWidth_),
                        static_cast<DWORD>(bufferHeight_), 0, 0, 0,
                        static_cast<UINT>(bufferHeight_), buffer_.data(), &info, DIB_RGB_COLORS);
  }
  ::EndPaint(window_.get(), &ps);
}

void ViewWindow::pointer(int kind, LPARAM lparam) {
  listener_.onPointer(kind, static_cast<float>(GET_X_LPARAM(lparam)),
                      static_cast<float>(GET_Y_LPARAM(lparam)));
}

void ViewWindow::forgetPointer() {
  if (!tracking_) {
    return;
  }
  // Other keys keep -1 and go on to default handling, as does a key the listener declines.
  TRACKMOUSEEVENT track{sizeof(track), TME_CANCEL | TME_LEAVE, window_.get(), 0};
  ::TrackMouseEvent(&track);
  tracking_ = false;
  listener_.onPointer(TALLOWIN_POINTER_LEAVE, 0, 0);
}

LRESULT ViewWindow::handle(UINT message, WPARAM wparam, LPARAM lparam) {
  if (accessibility_) {
    if (const std::optional<LRESULT> answer =
            accessibility_->handleMessage(message, wparam, lparam)) {
      return *answer;
    }
  }
  switch (message) {
    case WM_PAINT:
      paint();
      return 0;
    case WM_ERASEBKGND:
      return 1;  // the frame covers everything
    case WM_SIZE:
    case WM_DPICHANGED_AFTERPARENT:
      refreshMetrics();
      return 0;
    case WM_MOUSEMOVE:
      // The system may still move the pointer over a window it has just hidden (Wine does, once
      // its window is gone from under the pointer); nothing of a hidden view is under it.
      if (!::IsWindowVisible(window_.get())) {
        return 0;
      }
      // Windows sends WM_MOUSELEAVE once per request, so tracking is asked for again on the first
      // move after each leave. If the request fails, the next move tries again.
      if (!tracking_) {
        TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, window_.get(), 0};
        tracking_ = ::TrackMouseEvent(&track) != FALSE;
      }
      pointer(TALLOWIN_POINTER_MOVE, lparam);
      return 0;
    case WM_MOUSELEAVE:
      tracking_ = false;
      listener_.onPointer(TALLOWIN_POINTER_LEAVE, 0, 0);
      return 0;
    case WM_LBUTTONDOWN:
      ::SetFocus(window_.get());
      ::SetCapture(window_.get());
      pointer(TALLOWIN_POINTER_DOWN, lparam);
      return 0;
    case WM_LBUTTONUP:
      // ReleaseCapture sends WM_CAPTURECHANGED before it returns. The flag marks that loss as our
      // own; otherwise the listener would get a cancel ahead of the pointer-up and the click would
      // be lost.
      releasing_ = true;
      ::ReleaseCapture();
      releasing_ = false;
      pointer(TALLOWIN_POINTER_UP, lparam);
      return 0;
    case WM_CAPTURECHANGED:
      // Capture taken away mid-press (a menu, a dialog, another window): the pressed control
      // lets go as when the pointer leaves, so nothing stays pressed or fires later.
      if (!releasing_ && reinterpret_cast<HWND>(lparam) != window_.get()) {
        listener_.onPointer(TALLOWIN_POINTER_CANCEL, 0, 0);
      }
      return 0;
    case WM_MOUSEWHEEL: {
      // Unlike the other mouse messages, the wheel reports screen coordinates.
      POINT at{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)};
      ::ScreenToClient(window_.get(), &at);
      // Divided as a float, so fine wheels keep their fractions: a delta of 120 gives -48, and 30
      // gives -12. The sign turns because a positive delta means the wheel was rolled away from
      // the user.
      const float notches = static_cast<float>(GET_WHEEL_DELTA_WPARAM(wparam)) / WHEEL_DELTA;
      listener_.onWheel(static_cast<float>(at.x), static_cast<float>(at.y), -notches * kWheelNotch);
      return 0;
    }
    case WM_GETDLGCODE:
      return DLGC_WANTALLKEYS;  // Tab, Enter, Escape and the arrows belong to the view
    case WM_KEYDOWN: {
      const bool shift = (::GetKeyState(VK_SHIFT) & 0x8000) != 0;
      int key = -1;
      switch (wparam) {
        case VK_TAB:
          key = TALLOWIN_KEY_TAB;
          break;
        case VK_RETURN:
          key = TALLOWIN_KEY_ENTER;
          break;
        case VK_SPACE:
          key = TALLOWIN_KEY_SPACE;
          break;
        case VK_ESCAPE:
          key = TALLOWIN_KEY_ESCAPE;
          break;
        case VK_UP:
          key = TALLOWIN_KEY_UP;
          break;
        case VK_DOWN:
          key = TALLOWIN_KEY_DOWN;
          break;
        case VK_HOME:
          key = TALLOWIN_KEY_HOME;
          break;
        case VK_END:
          key = TALLOWIN_KEY_END;
          break;
        case VK_PRIOR:
          key = TALLOWIN_KEY_PAGE_UP;
          break;
        case VK_NEXT:
          key = TALLOWIN_KEY_PAGE_DOWN;
          break;
        default:
          break;
      }
      // A held Enter or Space acts once: its repeats (the key was already down) are swallowed,
      // so holding it on a delete button or a test button does not act again and again.
      const bool repeat = (lparam & (LPARAM{1} << 30)) != 0;
      if ((key == TALLOWIN_KEY_ENTER || key == TALLOWIN_KEY_SPACE) && repeat) {
        return 0;
      }
      if (key >= 0 && listener_.onKey(key, shift)) {
        return 0;
      }
      break;
    }
    case WM_SETCURSOR:
      if (LOWORD(lparam) == HTCLIENT) {
        const bool hand = listener_.cursor() == TALLOWIN_CURSOR_HAND;
        ::SetCursor(::LoadCursorW(nullptr, hand ? IDC_HAND : IDC_ARROW));
        return TRUE;
      }
      break;
    default:
      break;
  }
  return ::DefWindowProcW(window_.get(), message, wparam, lparam);
}

LRESULT CALLBACK ViewWindow::procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<ViewWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self && self->window_) {
    return self->handle(message, wparam, lparam);
  }
  return ::DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace tallowin::engine
