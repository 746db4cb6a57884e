/*
 * Checks how EntryArgumentsFromCommandLine splits and encodes a real command line. The function
 * reads the command line of its own process, so the test starts a helper program as a child for
 * each row of the table. The child answers in hex, which ArgumentsOfChild turns back into byte
 * strings to compare with the expected UTF-8.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/child_process.h"

namespace tallowin::host {
namespace {

using testing::BesideTestProgram;
using testing::RunChild;

// The arguments a child process found on its command line, as printed by print_entry_arguments.
std::vector<std::string> ArgumentsOfChild(const std::wstring& arguments) {
  const std::wstring program = BesideTestProgram(L"print_entry_arguments.exe");
  const testing::ChildOutcome outcome =
      RunChild(program, L"\"" + program + L"\"" + (arguments.empty() ? L"" : L" " + arguments));
  EXPECT_EQ(0u, outcome.exit_code);
  std::istringstream lines(outcome.standard_output);
  std::string line;
  std::getline(lines, line);
  // stoul stops at the first character that is no digit, so a trailing \r on the count line does
  // no harm.
  const std::size_t count = std::stoul(line);
  std::vector<std::string> decoded;
  // Bounded by the count, because an empty argument is an empty line too and must not be taken for
  // the end.
  while (decoded.size() < count && std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    std::string bytes;
    for (std::size_t index = 0; index + 1 < line.size(); index += 2) {
      bytes.push_back(static_cast<char>(std::stoi(line.substr(index, 2), nullptr, 16)));
    }
    decoded.push_back(bytes);
  }
  EXPECT_EQ(count, decoded.size());
  return decoded;
}

struct CommandLineCase {
  const char* what;
  std::wstring arguments;
  std::vector<std::string> expected;
};

// An argument with no valid UTF-8 form comes back empty but keeps its place, so those after it do
// not shift.
TEST(EntryArgumentsFromCommandLine, SplitsAsTheShellDoesAndDropsTheProgramName) {
  const CommandLineCase cases[] = {
      {"no arguments", L"", {}},
      {"quoted argument with a space", L"first \"second part\"", {"first", "second part"}},
      {"empty quoted argument", L"a \"\" b", {"a", "", "b"}},
      {"unpaired surrogate", L"before bad\xD800 after", {"before", "", "after"}},
      {"non-ASCII", L"\u5171\u6709.docx", {"\xE5\x85\xB1\xE6\x9C\x89.docx"}},
      {"escaped quote", L"say\\\"hi\\\"", {"say\"hi\""}},
  };
  for (const CommandLineCase& command_line : cases) {
    EXPECT_EQ(command_line.expected, ArgumentsOfChild(command_line.arguments)) << command_line.what;
  }
}

}  // namespace
}  // namespace tallowin::host
