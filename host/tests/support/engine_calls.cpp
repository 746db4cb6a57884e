/*
 * Splits the test engine's call log, one text with a line for each call, into strings that tests
 * can compare or search.
 */
#include "engine_calls.h"

#include <algorithm>
#include <sstream>

#include "test_engine_control.h"

namespace tallowin::host::testing {

std::vector<std::string> EngineCalls() {
  // The call without a buffer returns the length without the terminator. The second call fills the
  // text, and its + 1 covers the null that std::string keeps behind its characters.
  std::string log(TestEngineCallLog(nullptr, 0), '\0');
  TestEngineCallLog(log.data(), log.size() + 1);
  std::vector<std::string> calls;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    calls.push_back(line);
  }
  return calls;
}

std::vector<std::string> EngineCallsWithoutMessages() {
  std::vector<std::string> calls = EngineCalls();
  std::erase_if(calls,
                [](const std::string& call) { return call.starts_with("HandleTopLevelMessage "); });
  return calls;
}

bool EngineCallsContain(const std::string& call) {
  const std::vector<std::string> calls = EngineCalls();
  return std::find(calls.begin(), calls.end(), call) != calls.end();
}

}  // namespace tallowin::host::testing
