#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/src/unique_handles.h"
#include "engine/src/view_accessibility.h"
#include "tallowin/module_api.h"

namespace tallowin::engine {

// What the view tells the engine: its size and scale, and the user's input in device pixels.
class ViewListener {
 public:
  virtual ~ViewListener() = default;
  virtual void onViewResized(int width, int height, float scale) = 0;
  virtual void onPointer(int kind, float x, float y) = 0;
  virtual void onWheel(float x, float y, float delta) = 0;
  virtual bool onKey(int key, bool shift) = 0;
  virtual int cursor() = 0;
};

// The child window that shows the module's frames: it keeps the last frame in its own buffer and
// blits it when painted, and turns window messages into the toolkit's input.
class ViewWindow {
 public:
  // Made as a child of `placeholder` (a window of the engine's own) until the host adopts it.
  ViewWindow(HWND placeholder, int width, int height, ViewListener& listener);
  ~ViewWindow();
  ViewWindow(const ViewWindow&) = delete;
  ViewWindow& operator=(const ViewWindow&) = delete;

  HWND window() const { return window_.get(); }
  // The parent the host gave the view; null while it has none.
  HWND mainWindow() const;
  float scale() const { return scale_; }
  int width() const { return width_; }
  int height() const { return height_; }

  // Copies the frame's changed part into the view's buffer and has it painted.
  void present(const TallowinFrame& frame);
  // Reads the size and DPI again and tells the listener when they changed.
  void refreshMetrics();
  // Lets go of the presented pixels while the window is hidden; the next frame brings new ones.
  void releasePresentation();
  // The window is hidden: the pointer is over nothing of the view any more, and its leaving is no
  // longer tracked (the system's tracking may poll the pointer until it leaves, which it never
  // does from a hidden window: under Wine, a timer every 400 ms for as long as the program hides
  // in the tray).
  void forgetPointer();
  // Offers UI Automation the module's semantic view from now on.
  void enableAccessibility(AccessibilitySource& source);

 private:
  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT handle(UINT message, WPARAM wparam, LPARAM lparam);
  void paint();
  void pointer(int kind, LPARAM lparam);

  ViewListener& listener_;
  HWND placeholder_;
  UniqueWindow window_;
  std::vector<std::uint32_t> buffer_;
  int bufferWidth_ = 0;
  int bufferHeight_ = 0;
  std::uint32_t background_ = 0;  // the last frame's page background; 0 before any
  bool releasing_ = false;        // the view itself gives up the capture at the button's release
  int width_ = 0;
  int height_ = 0;
  float scale_ = 1;
  bool tracking_ = false;
  std::unique_ptr<ViewAccessibility> accessibility_;  // while the module offers its tree
};

// The DPI of the window's monitor (the system's when it cannot tell).
unsigned dpiForWindow(HWND window);
void replaceWindowDpiForTests(unsigned (*dpi)(HWND window));
unsigned dpiForMonitor(HMONITOR monitor);

}  // namespace tallowin::engine
