#pragma once

#include <dwrite.h>
#include <windows.h>
#include <wrl/client.h>

#include <mutex>
#include <thread>

namespace tallowin::host {

// Reads the system's font collection through DirectWrite's shared factory on a thread of its own
// while the program makes its window, loads the engine and the module: reading every installed
// font takes a good part of a second on some systems, and the module's first frame needs the
// collection. The collection is held until LetGo, so the module finds it read; after that this
// holds nothing, so a collection replaced after a change of the installed fonts can go.
class SystemFontWarmup {
 public:
  SystemFontWarmup();
  ~SystemFontWarmup();
  SystemFontWarmup(const SystemFontWarmup&) = delete;
  SystemFontWarmup& operator=(const SystemFontWarmup&) = delete;

  // From now on nothing is held: what was read goes now, what is still being read as soon as it
  // is. Never waits for the reading thread.
  void LetGo();

 private:
  void Read();

  // DirectWrite, from the system folder only, as the module loads it: it is not a library Windows
  // always takes from there.
  const HMODULE library_;
  std::mutex mutex_;
  bool let_go_ = false;
  Microsoft::WRL::ComPtr<IDWriteFactory> factory_;
  Microsoft::WRL::ComPtr<IDWriteFontCollection> collection_;  // the factory's system collection
  std::thread thread_;
};

}  // namespace tallowin::host
