// Without a system dialog, choosing a file answers nothing, at once.

#include <gtest/gtest.h>

#include "app/file_dialog.h"
#include "runtime/tests/test_support.h"
#include "runtime/virtual_loop.h"

TEST(SystemFileDialog, AnswersNothingAtOnceWithoutASystemDialog) {
  tallowin::runtime::VirtualLoop loop;
  auto dialog = tallowin::app::makeSystemFileDialog(loop);
  auto choice = dialog->chooseFile();
  ASSERT_TRUE(choice.done());
  EXPECT_EQ(resultOf(choice), std::nullopt);
}
