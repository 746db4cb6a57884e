/*
 * Finds the dialog windows of the running process and drives them through window messages. Both
 * dialog searches walk the top-level windows, put each through the same process, visibility and
 * class filter, and carry the result out of the captureless callback through its LPARAM. The two
 * waits poll against a steady-clock deadline. Pressing a button only queues the command, so a
 * caller has to wait for its effect.
 */
#include "dialog_windows.h"

#include <dlgs.h>

#include <thread>

namespace {

bool isDialogOfThisProcess(HWND window) {
  DWORD process = 0;
  ::GetWindowThreadProcessId(window, &process);
  if (process != ::GetCurrentProcessId() || !::IsWindowVisible(window)) {
    return false;
  }
  // A longer class name is cut to 15 characters and a failed call leaves the buffer empty; neither
  // can equal the six-character name.
  wchar_t className[16] = {};
  ::GetClassNameW(window, className, 16);
  return std::wstring(className) == L"#32770";
}

std::wstring classOf(HWND window) {
  wchar_t name[64] = {};
  ::GetClassNameW(window, name, 64);
  return name;
}

}  // namespace

HWND waitForWindow(const std::function<HWND()>& find, std::chrono::milliseconds bound) {
  const auto giveUp = std::chrono::steady_clock::now() + bound;
  for (;;) {
    if (HWND window = find()) {
      return window;
    }
    // Checked only after a look, so find runs at least once even with a bound of zero.
    if (std::chrono::steady_clock::now() > giveUp) {
      return nullptr;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

bool waitUntilGone(HWND window, std::chrono::milliseconds bound) {
  const auto giveUp = std::chrono::steady_clock::now() + bound;
  while (::IsWindow(window)) {
    if (std::chrono::steady_clock::now() > giveUp) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

std::vector<HWND> openFileDialogs() {
  std::vector<HWND> found;
  ::EnumWindows(
      [](HWND window, LPARAM into) -> BOOL {
        // Message boxes share the dialog class; requiring the cmb1 control keeps them out.
        if (isDialogOfThisProcess(window) && ::GetDlgItem(window, cmb1)) {
          reinterpret_cast<std::vector<HWND>*>(into)->push_back(window);
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

HWND dialogOwnedBy(HWND owner) {
  struct Search {
    HWND owner;
    HWND found;
  } search{owner, nullptr};
  ::EnumWindows(
      [](HWND window, LPARAM into) -> BOOL {
        auto& search = *reinterpret_cast<Search*>(into);
        if (isDialogOfThisProcess(window) && ::GetWindow(window, GW_OWNER) == search.owner) {
          search.found = window;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::wstring windowText(HWND window) {
  const int length = ::GetWindowTextLengthW(window);
  // One extra place for the terminator: for "Open" the length is 4, the buffer 5, and the 4 copied
  // characters set the final size.
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  text.resize(static_cast<std::size_t>(::GetWindowTextW(window, text.data(), length + 1)));
  return text;
}

HWND fileNameField(HWND dialog) {
  // Explorer-style dialogs hold the name in a combo box (cmb13; Wine's is a ComboBoxEx with a
  // combo box inside) around an edit; older templates use a plain edit (edt1).
  HWND combo = ::GetDlgItem(dialog, cmb13);
  if (!combo) {
    return ::GetDlgItem(dialog, edt1);
  }
  if (classOf(combo) == L"Edit") {
    return combo;
  }
  HWND edit = nullptr;
  ::EnumChildWindows(
      combo,
      [](HWND window, LPARAM into) -> BOOL {
        // The enumeration also descends into children of children, so an edit inside a nested
        // combo box is found.
        if (classOf(window) != L"Edit") {
          return TRUE;
        }
        *reinterpret_cast<HWND*>(into) = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&edit));
  return edit;
}

HWND fileTypeList(HWND dialog) {
  return ::GetDlgItem(dialog, cmb1);
}

// Posted rather than sent: a sent command would block the caller while its handler shows a modal
// message box.
void pressButton(HWND dialog, int id) {
  ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(::GetDlgItem(dialog, id)));
}
