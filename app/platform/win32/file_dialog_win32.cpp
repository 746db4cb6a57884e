// The common open-file dialog, each one modal on a thread of its own so the loop never waits.

#include <windows.h>
// windows.h first: the dialog header builds on it.
#include <commdlg.h>

#include <cwchar>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/file_dialog.h"
#include "app/platform/win32/com_apartment.h"
#include "app/platform/win32/utf16.h"
#include "runtime/completion.h"
#include "runtime/worker_pool.h"

namespace tallowin::app {

namespace {

using Choice = std::optional<std::vector<std::string>>;

// Room for the longest path the system accepts.
constexpr DWORD kPathCapacity = 32768;

// Shows the dialog and blocks until the user closes it.
Choice askForFile() {
  const win32::ComApartment com(COINIT_APARTMENTTHREADED);
  std::vector<wchar_t> chosen(kPathCapacity, L'\0');
  OPENFILENAMEW request{};
  request.lStructSize = sizeof(request);
  request.hwndOwner = nullptr;
  request.lpstrFilter = L"All Files (*.*)\0*.*\0\0";
  request.lpstrFile = chosen.data();
  request.nMaxFile = kPathCapacity;
  request.lpstrInitialDir = L"";
  request.lpstrTitle = L"";
  request.Flags = OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
  // Cancelled or failed (CommDlgExtendedError tells which): either way nothing was chosen.
  if (!::GetOpenFileNameW(&request)) {
    return std::nullopt;
  }
  return std::vector<std::string>{win32::toUtf8(std::wstring_view(chosen.data()))};
}

class Win32FileDialog final : public FileDialog {
 public:
  explicit Win32FileDialog(runtime::Loop& loop) : loop_(loop) {}

  runtime::Task<Choice> chooseFile() override {
    runtime::Completion<Choice> done(loop_);
    bool started = true;
    try {
      // A thread per dialog rather than a pool: dialogs stay open for as long as the user
      // likes, and each must answer on its own.
      runtime::startDetachedThread([inbox = loop_.inbox(), done] {
        Choice choice = askForFile();
        // Refused, and dropped here, once the loop has stopped.
        inbox->post(
            [done, choice = std::move(choice)]() mutable { done.resolve(std::move(choice)); });
      });
    } catch (...) {
      started = false;
    }
    if (!started) {
      co_return std::nullopt;
    }
    co_return co_await done;
  }

 private:
  runtime::Loop& loop_;
};

}  // namespace

std::unique_ptr<FileDialog> makeSystemFileDialog(runtime::Loop& loop) {
  return std::make_unique<Win32FileDialog>(loop);
}

}  // namespace tallowin::app
