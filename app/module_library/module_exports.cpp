// The application module as the engine loads it: the exports the engine calls, on top of Module.
// The engine is C: nothing may unwind into it. Every export runs its body under a guard that
// writes a failure to the debugger's output and answers as if nothing had happened (or, where the
// engine can take a refusal, with one).
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdint>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/components/channel_notification_component.h"
#include "app/components/channel_tray_component.h"
#include "app/components/channel_window_component.h"
#include "app/file_launcher.h"
#include "app/module.h"
#include "app/module_library/host_channel.h"
#include "app/module_library/hosted_loop.h"
#include "runtime/errors.h"
#include "runtime/thread_reserve.h"
#include "runtime/thread_stack.h"
#include "runtime/wall_clock.h"
#include "runtime/worker_pool.h"
#include "tallowin/module_api.h"
#include "ui/accessibility.h"
#include "ui/text.h"

#define TALLOWIN_MODULE_EXPORT extern "C" __declspec(dllexport)

using namespace tallowin;
using namespace tallowin::app;

namespace {

// The program's blocking work (status queries, saves) runs on threads of one reserve, so a pass,
// the save after it and the confirmations that follow share one thread rather than each pool
// making its own. One thread stays between passes, however long the interval: starting and ending
// a thread at every pass costs more than the pass's own work under Wine, and a waiting thread
// that has given back its stack costs a few pages. Any further thread (a pass over a distant
// share, a hung query) ends this long after its last work.
constexpr std::size_t kKeptThreads = 1;
constexpr std::chrono::milliseconds kSpareThreadLife{2000};
// A pool's thread goes back to the reserve as soon as its pool has nothing queued, where it waits
// for either pool's next job.
constexpr std::chrono::milliseconds kPoolIdleLife{0};

// How long the end of the program waits for the saves already under way. At the end of a
// session Windows waits five seconds for a program before it offers the user to end it: the
// exit stays within that, on every path (終了, the session's end, the Restart Manager).
constexpr std::chrono::milliseconds kExitSaveLimit{4000};

}  // namespace

struct TallowinModule;

namespace {

void reportEscaped(const char* exportName, const char* what) {
  const std::string line =
      std::string("tallowin app module: ") + exportName + " failed: " + what + "\n";
  ::OutputDebugStringA(line.c_str());
}

// Runs an export's body; any failure is reported and `fallback` answered instead.
template <typename Result, typename Body>
Result guarded(const char* exportName, Result fallback, Body&& body) noexcept {
  try {
    return body();
  } catch (const std::exception& error) {
    reportEscaped(exportName, error.what());
  } catch (...) {
    reportEscaped(exportName, "an unknown exception");
  }
  return fallback;
}

template <typename Body>
void guarded(const char* exportName, Body&& body) noexcept {
  guarded(exportName, 0, [&] {
    body();
    return 0;
  });
}

}  // namespace

namespace {
// Module code run from an export (input, replies, events) may post work or arm and cancel timers
// outside the loop's own runs: what is now due runs at once, and the engine learns when to come
// back for the next timer.
void settle(TallowinModule* module);
}  // namespace

struct TallowinModule {
  explicit TallowinModule(const TallowinHost& hostFunctions,
                          std::shared_ptr<ui::TextEngine> textEngine)
      : host(hostFunctions),
        text(std::move(textEngine)),
        loop(host),
        channel(loop, host),
        notifications(channel),
        tray(channel),
        window(channel),
        module(ModuleEnvironment{
            loop, workers, saveWorkers, wallClock, ModuleComponents{notifications, tray, window},
            text, [this] { host.schedule_frame(host.context); },
            [this](std::chrono::milliseconds delay, std::function<void()> fire) {
              auto timer =
                  std::make_shared<runtime::Timer>(loop.startTimer(delay, std::move(fire)));
              return std::function<void()>([timer] { timer->cancel(); });
            },
            // The shell may take long for a file on a slow share, and runs a modal loop while it
            // works: never on the window's thread, where the module runs.
            [](const std::string& path) { openInBackground(path); }, std::cout,
            [this] { return makeSystemFileDialog(loop); },
            []() -> FileSystem& { return systemFileSystem(); }}) {}

  ~TallowinModule() {
    // Suspended work unwinds first, while everything it may touch still exists.
    loop.shutDown();
  }

  // Every save already started runs to its end before the module goes, for a bounded time;
  // nothing new is saved. The workers are still there to take the store's queued writes.
  void finishStartedSaves() {
    module.finishStartedSaves(kExitSaveLimit, [](const std::string& line) {
      ::OutputDebugStringA(("tallowin app module: " + line + "\n").c_str());
    });
  }

  TallowinHost host;
  // The platform's text: the installed fonts, read again when they change.
  std::shared_ptr<ui::TextEngine> text;
  HostedLoop loop;
  runtime::ThreadReserve threads{kSpareThreadLife, kKeptThreads};
  runtime::WorkerPool workers{kStatusQueryThreads, kPoolIdleLife, threads.starter()};
  runtime::WorkerPool saveWorkers{1, kPoolIdleLife, threads.starter()};
  runtime::SystemWallClock wallClock;
  HostChannel channel;
  ChannelNotificationComponent notifications;
  ChannelTrayComponent tray;
  ChannelWindowComponent window;
  Module module;
  bool shown = false;
  std::string accessibilityTree;  // the text last handed to the engine
};

namespace {
void settle(TallowinModule* module) {
  module->loop.runDue();
}

// The module's entry. The window is shown only by the application's first frame, so an entry
// that fails would leave a process nobody can see or end: it ends the program instead, with exit
// code 1 and a line on standard error.
runtime::Task<void> runEntry(TallowinModule* module) {
  std::string failure;
  try {
    co_await module->module.main();
    co_return;
  } catch (const runtime::LoopStopped&) {
    co_return;  // the program is ending anyway
  } catch (const std::exception& error) {
    failure = error.what();
  } catch (...) {
    failure = "an unknown failure";
  }
  std::cerr << "The application could not start: " << failure << std::endl;
  ::PostQuitMessage(1);
}
}  // namespace

TALLOWIN_MODULE_EXPORT TallowinModule* TallowinModuleCreate(const TallowinHost* host) {
  if (!host) {
    return nullptr;
  }
  try {
    // First of all: the installed fonts are read on a worker thread while the module starts.
    auto text = ui::makeTextEngine();
    auto module = std::make_unique<TallowinModule>(*host, std::move(text));
    module->module.registerComponents();
    return module.release();
  } catch (const std::exception& error) {
    std::cerr << "The application module could not start: " << error.what() << std::endl;
  } catch (...) {
    std::cerr << "The application module could not start." << std::endl;
  }
  return nullptr;
}

TALLOWIN_MODULE_EXPORT bool TallowinModuleStart(TallowinModule* module, const char*, int32_t,
                                                const char* const*) {
  return guarded("start", false, [&] {
    // The entry takes no arguments; the host's command line is ignored.
    runEntry(module).detach();
    settle(module);
    return true;
  });
}

TALLOWIN_MODULE_EXPORT void TallowinModuleRun(TallowinModule* module) {
  guarded("run", [&] { module->loop.runDue(); });
}

TALLOWIN_MODULE_EXPORT void TallowinModuleFontsChanged(TallowinModule* module) {
  guarded("fonts changed", [&] {
    module->module.ui().reloadFonts();
    settle(module);
  });
}

TALLOWIN_MODULE_EXPORT void TallowinModuleResize(TallowinModule* module, int32_t width,
                                                 int32_t height, float scale) {
  guarded("resize", [&] {
    module->module.ui().resize(width, height, scale);
    settle(module);
  });
}

TALLOWIN_MODULE_EXPORT bool TallowinModuleRender(TallowinModule* module, bool force,
                                                 TallowinFrame* frame) {
  return guarded("render", false, [&] {
    ui::Ui& ui = module->module.ui();
    // Nothing to show until the entry has handed over the application.
    if (!module->module.home()) {
      return false;
    }
    if (force) {
      ui.requestRedraw();
    }
    if (!ui.frameRequested()) {
      return false;
    }
    const ui::Pixmap& pixmap = ui.renderFrame();
    // The first frame creates the main screen's state, which starts up.
    settle(module);
    const ui::RectI damage = ui.lastDamage();
    *frame = TallowinFrame{pixmap.data(), pixmap.width(), pixmap.height(), damage.x,
                           damage.y,      damage.width,   damage.height,   ui.background()};
    return true;
  });
}

TALLOWIN_MODULE_EXPORT void TallowinModuleSetVisible(TallowinModule* module, bool visible) {
  guarded("set visible", [&] {
    // Hidden in the tray, the program keeps no pixels of its window nor rendered glyphs.
    if (!visible) {
      module->module.ui().releaseSurfaces();
    }
    settle(module);
    // Nor the stack that painting and text went deep into: the window's thread runs shallow
    // until it is shown again.
    if (!visible) {
      runtime::releaseUnusedStack();
    }
  });
}

TALLOWIN_MODULE_EXPORT void TallowinModuleSetContrast(TallowinModule* module,
                                                      const TallowinSystemColors* colors) {
  guarded("set contrast", [&] {
    std::optional<ui::SystemColors> highContrast;
    if (colors) {
      auto color = [](std::uint32_t argb) { return ui::Color::rgb(argb & 0xffffff); };
      highContrast = ui::SystemColors{color(colors->window),     color(colors->window_text),
                                      color(colors->highlight),  color(colors->highlight_text),
                                      color(colors->gray_text),  color(colors->button_face),
                                      color(colors->button_text)};
    }
    module->module.ui().setTheme(app::App::theme(highContrast));
    settle(module);
  });
}

TALLOWIN_MODULE_EXPORT void TallowinModuleTimeChanged(TallowinModule* module) {
  guarded("time changed", [&] {
    module->module.timeZoneChanged();
    settle(module);
  });
}

TALLOWIN_MODULE_EXPORT void TallowinModulePointer(TallowinModule* module, int32_t kind, float x,
                                                  float y) {
  guarded("pointer", [&] {
    ui::Ui& ui = module->module.ui();
    switch (kind) {
      case TALLOWIN_POINTER_MOVE:
        ui.pointerMove({x, y});
        break;
      case TALLOWIN_POINTER_DOWN:
        ui.pointerDown({x, y});
        break;
      case TALLOWIN_POINTER_UP:
        ui.pointerUp({x, y});
        break;
      case TALLOWIN_POINTER_LEAVE:
        ui.pointerLeave();
        break;
      case TALLOWIN_POINTER_CANCEL:
        ui.pointerCancel();
        break;
      default:
        break;
    }
    settle(module);
  });
}

TALLOWIN_MODULE_EXPORT void TallowinModuleWheel(TallowinModule* module, float x, float y,
                                                float delta) {
  guarded("wheel", [&] {
    module->module.ui().wheel({x, y}, delta);
    settle(module);
  });
}

TALLOWIN_MODULE_EXPORT bool TallowinModuleKey(TallowinModule* module, int32_t key, bool shift) {
  // In the order of TallowinKey.
  static constexpr ui::Key kKeys[] = {
      ui::Key::Tab,  ui::Key::Enter, ui::Key::Space, ui::Key::Escape, ui::Key::Up,
      ui::Key::Down, ui::Key::Home,  ui::Key::End,   ui::Key::PageUp, ui::Key::PageDown};
  if (key < 0 || key > TALLOWIN_KEY_PAGE_DOWN) {
    return false;
  }
  return guarded("key", false, [&] {
    const bool used = module->module.ui().keyDown(kKeys[key], shift);
    settle(module);
    return used;
  });
}

TALLOWIN_MODULE_EXPORT int32_t TallowinModuleCursor(TallowinModule* module) {
  return guarded("cursor", int32_t{TALLOWIN_CURSOR_ARROW}, [&] {
    return module->module.ui().cursor() == ui::Cursor::Hand ? int32_t{TALLOWIN_CURSOR_HAND}
                                                            : int32_t{TALLOWIN_CURSOR_ARROW};
  });
}

TALLOWIN_MODULE_EXPORT void TallowinModuleReply(TallowinModule* module, uint64_t id, bool ok,
                                                const char* json, const char* code,
                                                const char* message) {
  guarded("reply", [&] {
    module->channel.reply(id, ok, json, code, message);
    settle(module);
  });
}

TALLOWIN_MODULE_EXPORT void TallowinModuleEvent(TallowinModule* module, const char* component,
                                                const char* event, const char* argumentJson) {
  guarded("event", [&] {
    module->channel.event(component, event, argumentJson);
    settle(module);
  });
}

TALLOWIN_MODULE_EXPORT const char* TallowinModuleAccessibilityTree(TallowinModule* module) {
  return guarded("accessibility tree", "null", [&] {
    module->accessibilityTree = ui::accessibilityTree(module->module.ui());
    return module->accessibilityTree.c_str();
  });
}

TALLOWIN_MODULE_EXPORT bool TallowinModuleAccessibilityAction(TallowinModule* module,
                                                              const char* id, const char* action,
                                                              double argument) {
  if (!id || !action) {
    return false;
  }
  return guarded("accessibility action", false, [&] {
    const bool taken = ui::performAccessibilityAction(module->module.ui(), id, action, argument);
    settle(module);
    return taken;
  });
}

TALLOWIN_MODULE_EXPORT void TallowinModuleDestroy(TallowinModule* module) {
  guarded("finish saves", [&] { module->finishStartedSaves(); });
  guarded("destroy", [&] { delete module; });
}
