#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

// Finding and driving this process's common dialogs from a test, as a user would.

// Polls `find` until it gives a window or the bound passes (then null).
HWND waitForWindow(const std::function<HWND()>& find,
                   std::chrono::milliseconds bound = std::chrono::seconds(30));

// Polls until `window` is gone; false when the bound passes first.
bool waitUntilGone(HWND window, std::chrono::milliseconds bound = std::chrono::seconds(30));

// The visible open-file dialogs of this process (top-level "#32770" windows with a file-type list).
std::vector<HWND> openFileDialogs();

// A message box (or other dialog) that `owner` has opened over itself, or null.
HWND dialogOwnedBy(HWND owner);

std::wstring windowText(HWND window);

// The edit field that takes the file name.
HWND fileNameField(HWND dialog);

// The dialog's file-type list (cmb1).
HWND fileTypeList(HWND dialog);

// Clicks a button of the dialog (IDOK, IDCANCEL) by posting its command.
void pressButton(HWND dialog, int id);
