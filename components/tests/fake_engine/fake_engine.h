/* A stand-in for the engine's component interface. It records the replies and events of the
 * components registered with it, and runs a hidden main window whose procedure offers each
 * message to their delegates first, as the engine does. Call everything on one thread. */
#ifndef TALLOWIN_COMPONENTS_TESTS_FAKE_ENGINE_H
#define TALLOWIN_COMPONENTS_TESTS_FAKE_ENGINE_H

#include <stdbool.h>
#include <windows.h>

#include "tallowin/component_api.h"

#if defined(TALLOWIN_ENGINE_BUILD)
#define FAKE_ENGINE_API __declspec(dllexport)
#else
#define FAKE_ENGINE_API __declspec(dllimport)
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* A fresh engine: no registrars, main window, requests or events. */
FAKE_ENGINE_API void FakeEngineStart(void);

/* Ends the engine: each registrar's cleanup runs once, in registration order. */
FAKE_ENGINE_API void FakeEngineEnd(void);

FAKE_ENGINE_API RegistrarHandle FakeEngineRegistrar(const char* name);

/* A hidden top-level window that every registrar then reports as the main window. */
FAKE_ENGINE_API HWND FakeEngineOpenMainWindow(void);

/* As the host does: the engine ends when its main window is destroyed. */
FAKE_ENGINE_API void FakeEngineEndOnDestroy(bool end);

FAKE_ENGINE_API void FakeEngineSetAssetFolder(const wchar_t* folder);

/* Hands a request to the registrar's handler; answers its number. */
FAKE_ENGINE_API int FakeEngineRequest(RegistrarHandle registrar, const char* method,
                                      const char* argument_json);

/* 0 while pending, 1 for a success, 2 for an error, 3 for a second answer (a fault). */
FAKE_ENGINE_API int FakeEngineReplyState(int request);
/* The result's JSON, or the error's code. */
FAKE_ENGINE_API const char* FakeEngineReplyText(int request);

FAKE_ENGINE_API int FakeEngineEventCount(void);
FAKE_ENGINE_API const char* FakeEngineEventComponent(int index);
FAKE_ENGINE_API const char* FakeEngineEventName(int index);
FAKE_ENGINE_API const char* FakeEngineEventArgument(int index);

/* The top-level delegates still added. */
FAKE_ENGINE_API int FakeEngineDelegateCount(void);

#ifdef __cplusplus
}
#endif

#endif
