// A module for the engine's tests: it records what the engine does to it and, when started,
// sends two requests, asks for a frame, a timer and a wake from another thread.
#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "engine/tests/test_module_log.h"
#include "tallowin/module_api.h"

// C linkage keeps the exported names free of C++ mangling, so a loader can find them as they are
// written here.
#define TEST_MODULE_EXPORT extern "C" __declspec(dllexport)

// The state of one module, shared by the functions below. Until TallowinModuleStart sets log there
// is nowhere to record, so the functions that can come earlier test it first; size, scale and
// contrast told before then are kept here, and the start copies them into the log.
struct TallowinModule {
  TallowinHost host{};
  TestModuleLog* log = nullptr;
  // The frame from TallowinModuleRender points into this vector, so its pixels last only until the
  // next render refills it or the module is destroyed.
  std::vector<std::uint32_t> pixels;
  int width = 0;
  int height = 0;
  float scale = 1;
  std::chrono::steady_clock::time_point startedAt{};
  std::atomic<bool> workerPosted{false};
  std::thread worker;
  std::string tree;  // the semantic view last handed out
  std::vector<std::string> contrastBeforeStart;
};

std::string describeContrast(const TallowinSystemColors* colors) {
  if (!colors) {
    return "off";
  }
  // Seven colours of eight digits and six spaces make 62 characters, which fit with the
  // terminator.
  char text[80];
  std::snprintf(text, sizeof text, "%08x %08x %08x %08x %08x %08x %08x", colors->window,
                colors->window_text, colors->highlight, colors->highlight_text, colors->gray_text,
                colors->button_face, colors->button_text);
  return text;
}

TEST_MODULE_EXPORT TallowinModule* TallowinModuleCreate(const TallowinHost* host) {
  auto* module = new TallowinModule();
  module->host = *host;
  return module;
}

TEST_MODULE_EXPORT bool TallowinModuleStart(TallowinModule* module, const char* entry,
                                            int32_t count, const char* const* arguments) {
  if (count < 1) {
    return false;
  }
  // The text is read in base 16, so "1f40" gives the address 8000. This needs the test and the
  // module to share one address space. The log belongs to the test and must outlive
  // TallowinModuleDestroy, which still writes to it.
  module->log = reinterpret_cast<TestModuleLog*>(std::strtoull(arguments[0], nullptr, 16));
  TestModuleLog& log = *module->log;
  log.started = true;
  log.entry = entry;
  log.windowThread = ::GetCurrentThreadId();
  log.width = module->width;
  log.height = module->height;
  log.scale = module->scale;
  log.contrast = module->contrastBeforeStart;
  // Skips the log's address, so arguments[1] becomes log.arguments[0], and the "end" looked for
  // below is log.arguments[1].
  for (int32_t i = 1; i < count; ++i) {
    log.arguments.emplace_back(arguments[i]);
  }
  const TallowinHost& host = module->host;
  host.send_request(host.context, 1, "test", "echo", R"({"n":1})");
  host.send_request(host.context, 2, "missing", "anything", "{}");
  // Asked to, the module sends a request whose handler ends the engine; the module's code goes on
  // after the call, so the handler must not run inside it.
  if (count > 2 && std::string(arguments[2]) == "end") {
    host.send_request(host.context, 3, "test", "end", "{}");
    // This path returns before the worker is started, so TallowinModuleDestroy finds no thread to
    // join.
    log.startReturned = true;
    return true;
  }
  host.schedule_frame(host.context);
  // Taken before the timer is asked for: taken afterwards, a prompt timer could reach
  // TallowinModuleRun with a little under 30 ms on this clock and go uncounted.
  module->startedAt = std::chrono::steady_clock::now();
  host.wake_after(host.context, 30);
  // A worker thread wakes the loop, as a finished file query does.
  module->worker = std::thread([module] {
    // Set before the wake, so that the run it causes finds the flag; the other way round, the run
    // could come first and miss it.
    module->workerPosted = true;
    module->host.wake(module->host.context);
  });
  return true;
}

TEST_MODULE_EXPORT void TallowinModuleRun(TallowinModule* module) {
  if (!module->log) {
    return;
  }
  TestModuleLog& log = *module->log;
  ++log.runs;
  if (::GetCurrentThreadId() != log.windowThread) {
    ++log.runsOffThread;
  }
  if (module->workerPosted) {
    log.workerWoke = true;
  }
  // Only the timer wakes the module once its 30 ms have passed.
  if (std::chrono::steady_clock::now() - module->startedAt >= std::chrono::milliseconds(30)) {
    ++log.timerRuns;
  }
}

TEST_MODULE_EXPORT void TallowinModuleFontsChanged(TallowinModule* module) {
  if (module->log) {
    ++module->log->fontChanges;
  }
}

TEST_MODULE_EXPORT void TallowinModuleResize(TallowinModule* module, int32_t width, int32_t height,
                                             float scale) {
  module->width = width;
  module->height = height;
  module->scale = scale;
  if (module->log) {
    module->log->width = width;
    module->log->height = height;
    module->log->scale = scale;
  }
  // Asked for before the start as well; TallowinModuleRender then returns false for want of a log.
  module->host.schedule_frame(module->host.context);
}

TEST_MODULE_EXPORT bool TallowinModuleRender(TallowinModule* module, bool force,
                                             TallowinFrame* frame) {
  (void)force;
  if (!module->log || module->width <= 0 || module->height <= 0) {
    return false;
  }
  ++module->log->renders;
  // The cast comes first so that the product is computed as a size_t and not as an int. A module
  // of 4 by 3 gets 12 pixels, all of one colour.
  module->pixels.assign(static_cast<std::size_t>(module->width) * module->height, 0xff2e7d32);
  *frame = TallowinFrame{module->pixels.data(), module->width,  module->height, 0, 0,
                         module->width,         module->height, 0xfffafafa};
  return true;
}

TEST_MODULE_EXPORT void TallowinModulePointer(TallowinModule* module, int32_t kind, float, float) {
  if (module->log) {
    module->log->pointerKinds.push_back(kind);
  }
}

TEST_MODULE_EXPORT void TallowinModuleSetVisible(TallowinModule* module, bool visible) {
  if (module->log) {
    module->log->visibility.push_back(visible);
  }
}
// Before the start the line goes into contrastBeforeStart, which the start copies to the log, so
// the log keeps the order of the calls from the creation on.
TEST_MODULE_EXPORT void TallowinModuleSetContrast(TallowinModule* module,
                                                  const TallowinSystemColors* colors) {
  (module->log ? module->log->contrast : module->contrastBeforeStart)
      .push_back(describeContrast(colors));
}
TEST_MODULE_EXPORT void TallowinModuleTimeChanged(TallowinModule* module) {
  if (module->log) {
    ++module->log->timeChanges;
  }
}
TEST_MODULE_EXPORT void TallowinModuleWheel(TallowinModule*, float, float, float) {}
TEST_MODULE_EXPORT bool TallowinModuleKey(TallowinModule* module, int32_t key, bool) {
  if (module->log) {
    module->log->keys.push_back(key);
  }
  return true;
}
TEST_MODULE_EXPORT int32_t TallowinModuleCursor(TallowinModule*) {
  return TALLOWIN_CURSOR_ARROW;
}

TEST_MODULE_EXPORT void TallowinModuleReply(TallowinModule* module, uint64_t id, bool ok,
                                            const char* json, const char* code, const char*) {
  if (module->log) {
    // Only the string that belongs to the outcome is read: json when ok, code otherwise. The other
    // one may be null, which std::string could not be built from. Id 2 failing with code "x" is
    // recorded as "2 error x".
    module->log->replies.push_back(
        std::to_string(id) + (ok ? " ok " + std::string(json) : " error " + std::string(code)));
  }
}

TEST_MODULE_EXPORT void TallowinModuleEvent(TallowinModule* module, const char* component,
                                            const char* event, const char* argument) {
  if (module->log) {
    module->log->events.push_back(std::string(component) + " " + event + " " + argument);
  }
}

#ifdef TALLOWIN_TEST_MODULE_ACCESSIBLE
// Built a second time with a semantic view: a window holding a button, which records what
// assistive technology does to it, and a list of two entries.
TEST_MODULE_EXPORT const char* TallowinModuleAccessibilityTree(TallowinModule* module) {
  // Kept in the module because the caller gets a pointer into the string; the next call replaces
  // it and ends the earlier pointer.
  module->tree = R"({"id":"/","role":"window","name":"テスト画面","x":0,"y":0,"width":)" +
                 std::to_string(module->width) + R"(,"height":)" + std::to_string(module->height) +
                 R"(,"children":[{"id":"/0/","role":"button","name":"押す","x":10,"y":10,)"
                 R"("width":80,"height":30,"focusable":true},)"
                 R"({"id":"/1/","role":"list","name":"一覧","x":10,"y":50,"width":200,)"
                 R"("height":60,"children":[)"
                 R"({"id":"/1/0/","role":"listitem","name":"a.txt","x":10,"y":50,)"
                 R"("width":200,"height":30},)"
                 R"({"id":"/1/1/","role":"listitem","name":"b.txt","x":10,"y":80,)"
                 R"("width":200,"height":30}]}]})";
  return module->tree.c_str();
}

TEST_MODULE_EXPORT bool TallowinModuleAccessibilityAction(TallowinModule* module, const char* id,
                                                          const char* action, double) {
  if (module->log) {
    module->log->accessibilityActions.push_back(std::string(id) + " " + action);
  }
  return true;
}
#endif

TEST_MODULE_EXPORT void TallowinModuleDestroy(TallowinModule* module) {
  // The worker uses the module, so it has to end before the delete; destroying a std::thread that
  // is still joinable would also terminate the process. It is not joinable when the start was
  // refused, took the "end" path or never came.
  if (module->worker.joinable()) {
    module->worker.join();
  }
  if (module->log) {
    module->log->destroyed = true;
  }
  delete module;
}
