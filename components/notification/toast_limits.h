// How many of the program's toasts it keeps track of.
#ifndef TALLOWIN_COMPONENTS_NOTIFICATION_TOAST_LIMITS_H
#define TALLOWIN_COMPONENTS_NOTIFICATION_TOAST_LIMITS_H

#include <cstddef>

namespace tallowin::components {

// Windows' notification centre keeps at most 20 toasts of a program and drops the oldest for a
// new one; an older toast can no longer be clicked, so neither its object nor its identity is kept.
inline constexpr std::size_t kToastsKept = 20;

}  // namespace tallowin::components

#endif
