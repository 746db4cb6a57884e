// The common open-file dialog, driven from the test thread as a user would drive it.

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/file_dialog.h"
#include "app/tests/utf8_paths.h"
#include "dialog_windows.h"
#include "runtime/errors.h"
#include "runtime/tests/test_support.h"
#include "runtime/virtual_loop.h"

using namespace std::chrono_literals;
using tallowin::runtime::Task;
using Choice = std::optional<std::vector<std::string>>;

namespace {

namespace fs = std::filesystem;

// Asks twice: the sizing call counts the terminator, the filling call does not. For "C:\tmp" they
// give 7 and 6, so the resize drops the terminator.
std::wstring currentDirectory() {
  std::wstring text(::GetCurrentDirectoryW(0, nullptr), L'\0');
  text.resize(::GetCurrentDirectoryW(static_cast<DWORD>(text.size()), text.data()));
  return text;
}

// Gives each test its own loop and dialog object. A test opens a dialog and waits for its window,
// acts on the window's controls, then runs the loop until the task holds the answer.
class SystemFileDialog : public testing::Test {
 protected:
  void TearDown() override {
    // A failed test must not leave its dialog in the way of the next one.
    for (HWND dialog : openFileDialogs()) {
      // A message box is answered first, as its owner is still inside the modal call that shows
      // it.
      if (HWND box = dialogOwnedBy(dialog)) {
        pressButton(box, IDOK);
      }
      pressButton(dialog, IDCANCEL);
      waitUntilGone(dialog);
    }
  }

  // Starts a dialog and waits for its window, which must be new.
  HWND open(Task<Choice>& choice) {
    // Windows open beforehand are remembered, so with two dialogs up the second call cannot return
    // the first one's handle.
    const std::vector<HWND> before = openFileDialogs();
    choice = dialog_->chooseFile();
    return waitForWindow([&]() -> HWND {
      for (HWND window : openFileDialogs()) {
        if (std::find(before.begin(), before.end(), window) == before.end()) {
          return window;
        }
      }
      return nullptr;
    });
  }

  // Runs the loop until the dialog has answered.
  Choice answerOf(Task<Choice>& choice) {
    EXPECT_TRUE(loop_.runUntil([&] { return choice.done(); }, 30s));
    // After a timeout the result is not read; the placeholder matches neither a cancelled dialog's
    // nullopt nor a real path, so the caller's comparison fails as well.
    return choice.done() ? resultOf(choice) : Choice{{"no answer"}};
  }

  // Declared before dialog_, whose initializer takes the loop, and therefore destroyed after it.
  tallowin::runtime::VirtualLoop loop_;
  std::unique_ptr<tallowin::app::FileDialog> dialog_ = tallowin::app::makeSystemFileDialog(loop_);
};

TEST_F(SystemFileDialog, ShowsTheSystemTitleAndOneFilterForAllFiles) {
  Task<Choice> choice;
  HWND dialog = open(choice);
  ASSERT_NE(dialog, nullptr);
  const std::wstring title = windowText(dialog);
  EXPECT_TRUE(title.empty() || title == L"Open") << utf8(title);
  HWND types = fileTypeList(dialog);
  ASSERT_NE(types, nullptr);
  EXPECT_EQ(::SendMessageW(types, CB_GETCOUNT, 0, 0), 1);
  EXPECT_EQ(windowText(types), L"All Files (*.*)");
  EXPECT_FALSE(choice.done());

  pressButton(dialog, IDCANCEL);
  EXPECT_EQ(answerOf(choice), std::nullopt);
}

TEST_F(SystemFileDialog, AnswersTheChosenExistingFileAndKeepsTheCurrentDirectory) {
  // The spaces and Japanese characters make the answer depend on a correct conversion to UTF-8.
  const fs::path file = fs::temp_directory_path() / u8"tallowin 選択 テスト.txt";
  std::ofstream(file) << "chosen";
  const std::wstring directoryBefore = currentDirectory();
  // If the two folders were the same, the last check could not notice a changed directory.
  ASSERT_NE(fs::path(directoryBefore), file.parent_path());

  Task<Choice> choice;
  HWND dialog = open(choice);
  ASSERT_NE(dialog, nullptr);
  HWND name = fileNameField(dialog);
  ASSERT_NE(name, nullptr);
  // Into the file's folder first, then the file by its name, as a user browses.
  const std::wstring folder = file.parent_path().wstring();
  ::SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(folder.c_str()));
  pressButton(dialog, IDOK);
  // The emptied field shows that the dialog has entered the folder; a name typed sooner could be
  // wiped by that clearing. The handle is returned merely as a non-null sign of success.
  ASSERT_NE(waitForWindow([&] { return windowText(name).empty() ? name : nullptr; }), nullptr);
  const std::wstring fileName = file.filename().wstring();
  ::SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(fileName.c_str()));
  pressButton(dialog, IDOK);

  EXPECT_EQ(answerOf(choice), Choice{{utf8(file)}});
  EXPECT_EQ(currentDirectory(), directoryBefore);
  fs::remove(file);
}

TEST_F(SystemFileDialog, DoesNotAcceptAFileThatDoesNotExist) {
  const fs::path missing = fs::temp_directory_path() / "tallowin no such file.txt";
  ASSERT_FALSE(fs::exists(missing));

  Task<Choice> choice;
  HWND dialog = open(choice);
  ASSERT_NE(dialog, nullptr);
  HWND name = fileNameField(dialog);
  ASSERT_NE(name, nullptr);
  ::SendMessageW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(missing.c_str()));
  pressButton(dialog, IDOK);

  // The dialog complains over itself and stays open.
  HWND complaint = waitForWindow([&] { return dialogOwnedBy(dialog); });
  ASSERT_NE(complaint, nullptr);
  pressButton(complaint, IDOK);
  ASSERT_TRUE(waitUntilGone(complaint));
  EXPECT_TRUE(::IsWindow(dialog));
  // Gives an answer queued by mistake the chance to arrive before the task is checked.
  loop_.runUntilIdle();
  EXPECT_FALSE(choice.done());

  pressButton(dialog, IDCANCEL);
  EXPECT_EQ(answerOf(choice), std::nullopt);
}

TEST_F(SystemFileDialog, DialogsOpenAtOnceAnswerEachOnItsOwn) {
  Task<Choice> first;
  Task<Choice> second;
  HWND firstDialog = open(first);
  HWND secondDialog = open(second);
  ASSERT_NE(firstDialog, nullptr);
  ASSERT_NE(secondDialog, nullptr);

  // Closed in the opposite order to opening, so an answer given to the wrong task would show.
  pressButton(secondDialog, IDCANCEL);
  EXPECT_EQ(answerOf(second), std::nullopt);
  EXPECT_FALSE(first.done());
  EXPECT_TRUE(::IsWindow(firstDialog));

  pressButton(firstDialog, IDCANCEL);
  EXPECT_EQ(answerOf(first), std::nullopt);
}

TEST_F(SystemFileDialog, ADialogClosedAfterTheLoopHasStoppedIsHarmless) {
  Task<Choice> choice;
  HWND dialog = open(choice);
  ASSERT_NE(dialog, nullptr);
  // Stopping the loop ends the waiting task with LoopStopped while the window stays up; the later
  // cancel must still close it with no task left to answer.
  loop_.shutDown();
  ASSERT_TRUE(choice.done());
  EXPECT_THROW(resultOf(choice), tallowin::runtime::LoopStopped);

  pressButton(dialog, IDCANCEL);
  EXPECT_TRUE(waitUntilGone(dialog));
}

}  // namespace
