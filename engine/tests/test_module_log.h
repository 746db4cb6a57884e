#pragma once

// What the test module reports to the test that loaded it. The test passes the address of its
// log as the first entry argument, in hexadecimal.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

struct TestModuleLog {
  bool started = false;
  std::string entry;
  std::vector<std::string> arguments;
  int runs = 0;
  int runsOffThread = 0;
  std::uint32_t windowThread = 0;
  int renders = 0;
  int timerRuns = 0;                 // runs once the 30 ms timer was due
  bool workerWoke = false;           // a wake from another thread reached a run
  std::vector<std::string> replies;  // "id ok json" or "id error code"
  std::vector<std::string> events;   // "component event json"
  bool destroyed = false;
  bool startReturned = false;
  int width = 0;
  int height = 0;
  float scale = 0;
  int fontChanges = 0;            // calls of TallowinModuleFontsChanged
  std::vector<bool> visibility;   // what TallowinModuleSetVisible was told, in order
  std::vector<int> pointerKinds;  // TallowinPointerKind of each pointer call
  std::vector<int> keys;          // TallowinKey of each key call
  std::vector<std::string> accessibilityActions;  // "id action" of each, in order
  // What TallowinModuleSetContrast was told, from the module's creation on: "off", or the seven
  // colours in hexadecimal.
  std::vector<std::string> contrast;
  int timeChanges = 0;  // calls of TallowinModuleTimeChanged
};
