#pragma once

namespace tallowin::engine {

// Gives the free space of the process's heap and of the C runtime's back to the system, as far as
// the heaps allow: called once the window is hidden and its frames and caches are let go, so that
// a program resting in the tray does not keep the pages they took while it was shown.
void compactHeaps();

}  // namespace tallowin::engine
