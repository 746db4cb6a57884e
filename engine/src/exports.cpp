// The engine library's exported operations: thin C wrappers around Engine.
#include <cstdio>
#include <iostream>

#include "engine/src/engine.h"
#include "tallowin/component_api.h"
#include "tallowin/engine_api.h"

using tallowin::engine::Engine;

namespace {

// Both handle kinds are the same Engine pointer under two types, so the casts change nothing and
// null stays null.
Engine* engineOf(EngineHandle handle) {
  return reinterpret_cast<Engine*>(handle);
}
Engine* engineOf(ViewControllerHandle handle) {
  return reinterpret_cast<Engine*>(handle);
}

}  // namespace

extern "C" {

// Ownership passes to the caller through release(). No exception may cross the C boundary, so a
// failed load and a throw both come back as null.
EngineHandle CreateEngine(const EngineStartOptions* options) {
  if (!options) {
    return nullptr;
  }
  try {
    return reinterpret_cast<EngineHandle>(Engine::create(*options).release());
  } catch (...) {
    return nullptr;
  }
}

MessengerHandle EngineMessenger(EngineHandle engine) {
  // The host keeps the endpoint and sends nothing on it: the engine itself is the endpoint.
  return reinterpret_cast<MessengerHandle>(engine);
}

// Takes the engine over before anything can fail: when startView returns false or throws, owned
// deletes the engine, so the caller's engine handle is dead after a null result. On success the
// same pointer comes back as the controller.
ViewControllerHandle CreateViewController(int32_t width, int32_t height, EngineHandle engine) {
  std::unique_ptr<Engine> owned(engineOf(engine));
  if (!owned) {
    return nullptr;
  }
  try {
    if (!owned->startView(width, height)) {
      return nullptr;
    }
  } catch (...) {
    return nullptr;
  }
  return reinterpret_cast<ViewControllerHandle>(owned.release());
}

ViewHandle ViewOfController(ViewControllerHandle controller) {
  Engine* engine = engineOf(controller);
  return engine ? reinterpret_cast<ViewHandle>(engine->view()) : nullptr;
}

HWND ViewWindow(ViewHandle view) {
  auto* window = reinterpret_cast<tallowin::engine::ViewWindow*>(view);
  return window ? window->window() : nullptr;
}

// The registrar stays owned by the engine, so the caller must not free it. The name is checked
// first because building a std::string from null is undefined.
RegistrarHandle RegistrarFor(EngineHandle engine, const char* registrationName) {
  Engine* self = engineOf(engine);
  return self && registrationName ? self->registrarFor(registrationName) : nullptr;
}

void SetNextFrameCallback(EngineHandle engine, NextFrameCallback callback, void* userData) {
  if (Engine* self = engineOf(engine)) {
    self->setNextFrameCallback(callback, userData);
  }
}

void ForceRedraw(ViewControllerHandle controller) {
  if (Engine* engine = engineOf(controller)) {
    engine->forceRedraw();
  }
}

bool HandleTopLevelMessage(ViewControllerHandle controller, HWND window, UINT message,
                           WPARAM wparam, LPARAM lparam, LRESULT* result) {
  Engine* engine = engineOf(controller);
  return engine && engine->handleTopLevelMessage(window, message, wparam, lparam, result);
}

void ReloadSystemFonts(EngineHandle engine) {
  if (Engine* self = engineOf(engine)) {
    self->reloadFonts();
  }
}

// Deletes the engine itself, not just its view. DestroyEngine deletes through the same pointer, so
// an engine gets one of the two calls, and neither after CreateViewController has failed.
void DestroyViewController(ViewControllerHandle controller) {
  delete engineOf(controller);
}

void DestroyEngine(EngineHandle engine) {
  delete engineOf(engine);
}

unsigned DpiForMonitor(HMONITOR monitor) {
  return tallowin::engine::dpiForMonitor(monitor);
}

void ReplaceWindowDpiForTests(unsigned (*dpi)(HWND window)) {
  tallowin::engine::replaceWindowDpiForTests(dpi);
}

void ReplaceHighContrastStateForTests(bool (*isOn)(void)) {
  tallowin::engine::replaceHighContrastStateForTests(isOn);
}

void ResyncOutputStreams(void) {
  // The C streams were reopened on the new console; the C++ streams follow them again.
  std::fflush(stdout);
  std::fflush(stderr);
  std::ios::sync_with_stdio(true);
  // A stream that has failed keeps its error bits and drops all output until they are cleared.
  std::cout.clear();
  std::cerr.clear();
}

// The component interface.

void RegistrarSetRequestHandler(RegistrarHandle registrar, RequestHandler handler, void* userData,
                                ComponentCleanup cleanup) {
  if (registrar) {
    registrar->handler = handler;
    registrar->handlerData = userData;
    registrar->cleanup = cleanup;
  }
}

// Uses up the reply: the handle is freed on return, so it can be answered only once. The answer
// itself runs later from the mailbox, on the task window's thread, which lets a component reply
// from another thread. Once the mailbox is closed, post refuses the work and nothing is delivered.
void ReplySuccess(ReplyHandle reply, const char* resultJson) {
  if (!reply) {
    return;
  }
  std::unique_ptr<TallowinReply> owned(reply);
  // The closure holds its own copies, since the reply and the caller's text may be gone when it
  // runs. A null result becomes the JSON text null.
  owned->mailbox->post(
      [deliver = std::move(owned->deliver), json = std::string(resultJson ? resultJson : "null")] {
        deliver(true, json, {}, {});
      });
}

void ReplyError(ReplyHandle reply, const char* code, const char* message) {
  if (!reply) {
    return;
  }
  std::unique_ptr<TallowinReply> owned(reply);
  owned->mailbox->post(
      [deliver = std::move(owned->deliver), code = std::string(code ? code : ""),
       message = std::string(message ? message : "")] { deliver(false, {}, code, message); });
}

void RegistrarSendEvent(RegistrarHandle registrar, const char* event, const char* argumentJson) {
  if (registrar && registrar->engine) {
    registrar->engine->sendEvent(*registrar, event, argumentJson);
  }
}

HWND RegistrarMainWindow(RegistrarHandle registrar) {
  return registrar && registrar->engine ? registrar->engine->mainWindow() : nullptr;
}

// The pointer leads into the engine's own string, so it must not be used after the engine is
// destroyed.
const wchar_t* RegistrarAssetFolder(RegistrarHandle registrar) {
  return registrar && registrar->engine ? registrar->engine->assetFolder().c_str() : L"";
}

int RegistrarAddTopLevelMessageDelegate(RegistrarHandle registrar, TopLevelMessageDelegate delegate,
                                        void* userData) {
  // Without an engine the id is 0; the engine's counter starts at 1.
  return registrar && registrar->engine
             ? registrar->engine->addDelegate(*registrar, delegate, userData)
             : 0;
}

void RegistrarRemoveTopLevelMessageDelegate(RegistrarHandle registrar, int id) {
  if (registrar && registrar->engine) {
    registrar->engine->removeDelegate(*registrar, id);
  }
}

}  // extern "C"
