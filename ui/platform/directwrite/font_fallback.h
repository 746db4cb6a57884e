#pragma once

#include "ui/platform/directwrite/dwrite_library.h"

namespace tallowin::ui::directwrite {

// The families tried, in order, for emoji that the UI face lacks.
inline constexpr const wchar_t* kEmojiFamilies[] = {L"Segoe UI Emoji", L"Noto Color Emoji",
                                                    L"Segoe UI Symbol", L"Noto Emoji", L"Symbola"};

// Families with wide coverage of the Latin, Greek and Cyrillic letters and marks, tried for what
// a system's fallback leaves unmapped.
inline constexpr const wchar_t* kGeneralFamilies[] = {L"Segoe UI", L"Noto Sans", L"Arial",
                                                      L"DejaVu Sans", L"Tahoma"};

// The system's font fallback, led by a mapping of the emoji ranges to the first installed emoji
// family of `collection`: some systems' fallback (Wine's) has no emoji mapping at all.
ComPtr<IDWriteFontFallback> buildFontFallback(IDWriteFactory2& factory,
                                              IDWriteFontCollection& collection);

}  // namespace tallowin::ui::directwrite
