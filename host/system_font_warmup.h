#pragma once

#include <unknwn.h>
#include <windows.h>

#include <memory>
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

  struct Releaser {
    void operator()(IUnknown* object) const { object->Release(); }
  };
  using Reference = std::unique_ptr<IUnknown, Releaser>;

  // DirectWrite, from the system folder only, as the module loads it: it is not a library Windows
  // always takes from there.
  const HMODULE library_;
  std::mutex mutex_;
  bool let_go_ = false;
  Reference factory_;     // the IDWriteFactory
  Reference collection_;  // its IDWriteFontCollection
  std::thread thread_;
};

}  // namespace tallowin::host
