/* The engine's interface for native components: what a component's registration entry point
 * receives and may call. Requests from the application module arrive at named handlers and get
 * exactly one asynchronous reply; events go from the component to the module; delegates see each
 * main-window message before the host does.
 *
 * Texts are NUL-terminated UTF-8; arguments, results and events are JSON texts (protocol in
 * app/components/PROTOCOL.md). Unless said otherwise, call these on the window's thread. */
#ifndef TALLOWIN_COMPONENT_API_H
#define TALLOWIN_COMPONENT_API_H

#include <stdbool.h>
#include <stdint.h>
#include <windows.h>

#include "tallowin/engine_api.h"

#ifdef __cplusplus
extern "C" {
#endif

/* One pending request's answer. Answer it once, by ReplySuccess or ReplyError, from any thread;
 * the handle is gone after that. */
typedef struct TallowinReply* ReplyHandle;

/* Handles the request `method` with its JSON argument. `user_data` is what was registered. */
typedef void (*RequestHandler)(void* user_data, const char* method, const char* argument_json,
                               ReplyHandle reply);

/* Sees a main-window message first. Returns true when it handled the message; *result is then
 * what the window procedure returns, and the message goes no further. */
typedef bool (*TopLevelMessageDelegate)(void* user_data, HWND window, UINT message, WPARAM wparam,
                                        LPARAM lparam, LRESULT* result);

/* Called once when the engine ends, before the registrar goes: release what the component holds. */
typedef void (*ComponentCleanup)(void* user_data);

/* Receives every request for the registrar's component (one handler per registrar; a later one
 * replaces it). `cleanup` may be null. */
TALLOWIN_ENGINE_API void RegistrarSetRequestHandler(RegistrarHandle registrar,
                                                    RequestHandler handler, void* user_data,
                                                    ComponentCleanup cleanup);

/* Answers a request with a JSON result ("null" when there is nothing to return). Any thread. */
TALLOWIN_ENGINE_API void ReplySuccess(ReplyHandle reply, const char* result_json);

/* Answers a request with an error code and a message. Any thread. */
TALLOWIN_ENGINE_API void ReplyError(ReplyHandle reply, const char* code, const char* message);

/* Sends an event with a JSON argument to the module's listeners of this component. Any thread;
 * events of one component arrive in the order they were sent. */
TALLOWIN_ENGINE_API void RegistrarSendEvent(RegistrarHandle registrar, const char* event,
                                            const char* argument_json);

/* The program's main window (the view's parent); null until the view has one. */
TALLOWIN_ENGINE_API HWND RegistrarMainWindow(RegistrarHandle registrar);

/* The folder the engine takes its assets from (wide, without a trailing separator). */
TALLOWIN_ENGINE_API const wchar_t* RegistrarAssetFolder(RegistrarHandle registrar);

/* Adds a delegate for main-window messages; returns its id for removal (0 on failure). */
TALLOWIN_ENGINE_API int RegistrarAddTopLevelMessageDelegate(RegistrarHandle registrar,
                                                            TopLevelMessageDelegate delegate,
                                                            void* user_data);

TALLOWIN_ENGINE_API void RegistrarRemoveTopLevelMessageDelegate(RegistrarHandle registrar, int id);

#ifdef __cplusplus
}
#endif

#endif
