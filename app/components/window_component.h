#pragma once

#include "runtime/task.h"

namespace tallowin::app {

class WindowListener {
 public:
  virtual ~WindowListener() = default;
  // The user asked to close the main window.
  virtual void onWindowClose() = 0;
};

// The window component as the module uses it (a proxy of the native component; tests use a
// fake). Every request acts on the program's main window.
class WindowComponent {
 public:
  virtual ~WindowComponent() = default;

  virtual runtime::Task<void> initialize() = 0;
  virtual void addListener(WindowListener* listener) = 0;
  virtual void removeListener(WindowListener* listener) = 0;
  virtual runtime::Task<bool> isMinimized() = 0;
  virtual runtime::Task<void> restore() = 0;
  // Shows the window as the active window (without restoring a minimised one).
  virtual runtime::Task<void> showWindow() = 0;
  virtual runtime::Task<void> hide() = 0;
  virtual runtime::Task<void> focus() = 0;
  virtual runtime::Task<void> destroy() = 0;

  // Restores a minimised window first, then shows it as the active window.
  runtime::Task<void> show();
};

}  // namespace tallowin::app
