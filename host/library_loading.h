#pragma once

#include <windows.h>

namespace tallowin::host {

// Called first thing in the program: libraries are then looked up only beside the program and in
// the system folder (never in the current or the download folder), and a library that cannot be
// loaded fails the call that asked for it instead of raising a system error box.
void RestrictLibraryLoading();

// DwmSetWindowAttribute from the system folder's dwmapi.dll, loaded on first use; E_NOTIMPL where
// the library or the call is missing. Tests may replace the function called.
using DwmSetWindowAttributeFunction = HRESULT(WINAPI*)(HWND, DWORD, LPCVOID, DWORD);
HRESULT SetDwmWindowAttribute(HWND window, DWORD attribute, const void* value, DWORD size);
void ReplaceDwmSetWindowAttributeForTests(DwmSetWindowAttributeFunction function);

}  // namespace tallowin::host
