/* The UI engine library's C interface, as the host program binds it.
 *
 * Handles are opaque. Sizes are physical pixels. Every call is made on the thread that runs the
 * main window's message loop. Passing a null handle is allowed everywhere: the operation then does
 * nothing (and HandleTopLevelMessage reports the message as not handled). */
#ifndef TALLOWIN_ENGINE_API_H
#define TALLOWIN_ENGINE_API_H

#include <stdbool.h>
#include <stdint.h>
#include <windows.h>

#if defined(TALLOWIN_ENGINE_BUILD)
#define TALLOWIN_ENGINE_API __declspec(dllexport)
#else
#define TALLOWIN_ENGINE_API __declspec(dllimport)
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct TallowinEngine* EngineHandle;
typedef struct TallowinViewController* ViewControllerHandle;
typedef struct TallowinView* ViewHandle;
typedef struct TallowinMessenger* MessengerHandle;
typedef struct TallowinRegistrar* RegistrarHandle;

/* What CreateEngine starts the engine with. Read during the call only. */
typedef struct EngineStartOptions {
  const wchar_t* asset_folder_path;
  const wchar_t* icu_data_path;
  const wchar_t* module_path;
  /* UTF-8; the empty text (never null) selects the module's default entry. */
  const char* entry_point_name;
  int32_t argument_count;
  /* UTF-8 texts; null when argument_count is 0. */
  const char* const* arguments;
  int32_t option_1;
  int32_t option_2;
} EngineStartOptions;

/* Called once, on the window's thread, after the engine has drawn its next frame. */
typedef void (*NextFrameCallback)(void* user_data);

/* Null on failure. */
TALLOWIN_ENGINE_API EngineHandle CreateEngine(const EngineStartOptions* options);

/* The engine's message-channel endpoint. */
TALLOWIN_ENGINE_API MessengerHandle EngineMessenger(EngineHandle engine);

/* Takes the engine over in every case: on success the view controller owns and runs it; on
 * failure (null result, also for a null engine) the engine is destroyed here. */
TALLOWIN_ENGINE_API ViewControllerHandle CreateViewController(int32_t width, int32_t height,
                                                              EngineHandle engine);

TALLOWIN_ENGINE_API ViewHandle ViewOfController(ViewControllerHandle controller);

/* The view's child window, to be reparented into the main window. */
TALLOWIN_ENGINE_API HWND ViewWindow(ViewHandle view);

/* One registrar per registration name (UTF-8). */
TALLOWIN_ENGINE_API RegistrarHandle RegistrarFor(EngineHandle engine,
                                                 const char* registration_name);

/* A later callback replaces a pending one. */
TALLOWIN_ENGINE_API void SetNextFrameCallback(EngineHandle engine, NextFrameCallback callback,
                                              void* user_data);

/* Draws a frame soon even when nothing changed. */
TALLOWIN_ENGINE_API void ForceRedraw(ViewControllerHandle controller);

/* Offers a main-window message to the engine. True when handled; the result is then in *result. */
TALLOWIN_ENGINE_API bool HandleTopLevelMessage(ViewControllerHandle controller, HWND window,
                                               UINT message, WPARAM wparam, LPARAM lparam,
                                               LRESULT* result);

TALLOWIN_ENGINE_API void ReloadSystemFonts(EngineHandle engine);

/* Ends the view and the engine it took over. */
TALLOWIN_ENGINE_API void DestroyViewController(ViewControllerHandle controller);

/* Only for an engine that no view controller took over. */
TALLOWIN_ENGINE_API void DestroyEngine(EngineHandle engine);

TALLOWIN_ENGINE_API unsigned DpiForMonitor(HMONITOR monitor);

/* Lets tests stand in for the DPI Windows gives a window (its monitor's, under per-monitor
   awareness); null restores Windows' answer. */
TALLOWIN_ENGINE_API void ReplaceWindowDpiForTests(unsigned (*dpi)(HWND window));

/* Lets tests say whether Windows' high contrast is on (Wine cannot switch it); null restores
   Windows' answer. The colours are always the system's. */
TALLOWIN_ENGINE_API void ReplaceHighContrastStateForTests(bool (*is_on)(void));

/* Makes the engine's own output follow standard streams that were reopened on a new console. */
TALLOWIN_ENGINE_API void ResyncOutputStreams(void);

#ifdef __cplusplus
}
#endif

#endif
