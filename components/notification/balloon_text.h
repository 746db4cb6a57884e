// Fitting a notification's texts into the shell's balloon fields (counted in UTF-16 units,
// without the terminating NUL).
#ifndef TALLOWIN_COMPONENTS_NOTIFICATION_BALLOON_TEXT_H
#define TALLOWIN_COMPONENTS_NOTIFICATION_BALLOON_TEXT_H

#include <cstddef>
#include <string>
#include <string_view>

namespace tallowin::components {

inline constexpr std::size_t kBalloonTitleLimit = 63;
inline constexpr std::size_t kBalloonBodyLimit = 255;

// The text itself when it fits, else its start and "…" in `limit` units, never splitting a
// surrogate pair.
std::wstring ShortenWithEllipsis(std::wstring_view text, std::size_t limit);

std::wstring FitBalloonTitle(std::wstring_view title, std::size_t limit = kBalloonTitleLimit);

// The body's first line is the file's name: a body that is too long loses the end of that line
// (shortened with "…") and keeps its other lines whole. Only when those lines leave no room for
// even the "…" does the name become "…" and the rest end in "…" at the limit.
std::wstring FitBalloonBody(std::wstring_view body, std::size_t limit = kBalloonBodyLimit);

}  // namespace tallowin::components

#endif
