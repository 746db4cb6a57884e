#include "app/components/window_component.h"

namespace tallowin::app {

// The answer is awaited outside the `if`: GCC 12 miscompiles a condition that awaits a task.
runtime::Task<void> WindowComponent::show() {
  runtime::Task<bool> minimizedQuery = isMinimized();
  const bool minimized = co_await minimizedQuery;
  if (minimized) {
    runtime::Task<void> restored = restore();
    co_await restored;
  }
  runtime::Task<void> shown = showWindow();
  co_await shown;
}

}  // namespace tallowin::app
