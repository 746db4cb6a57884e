#pragma once

#include <string>
#include <vector>

namespace tallowin::host::testing {

// The test engine's call log, one entry a call, in order.
std::vector<std::string> EngineCalls();

// The calls other than the offered messages (HandleTopLevelMessage).
std::vector<std::string> EngineCallsWithoutMessages();

// Whether the log holds this exact entry.
bool EngineCallsContain(const std::string& call);

}  // namespace tallowin::host::testing
