/* The interface between the engine and the application module (data/app.so, a DLL).
 *
 * The engine loads the module and finds these exports by name; the module reaches the engine only
 * through the functions of TallowinHost. Everything is C: texts are NUL-terminated UTF-8, JSON is
 * text, sizes are physical pixels. Unless said otherwise, calls in both directions happen on the
 * window's thread. */
#ifndef TALLOWIN_MODULE_API_H
#define TALLOWIN_MODULE_API_H

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* What the engine offers the module. */
typedef struct TallowinHost {
  void* context;
  /* Asks for TallowinModuleRun soon on the window's thread. Any thread. */
  void (*wake)(void* context);
  /* Asks for TallowinModuleRun in `milliseconds` (replacing an earlier request of this kind); a
   * negative value cancels it. */
  void (*wake_after)(void* context, int64_t milliseconds);
  /* Asks for a frame: the engine calls TallowinModuleRender soon. */
  void (*schedule_frame)(void* context);
  /* Sends a request to a component; the answer comes back through TallowinModuleReply with the
   * same id, exactly once (also when no such component exists). */
  void (*send_request)(void* context, uint64_t id, const char* component, const char* method,
                       const char* argument_json);
} TallowinHost;

/* A frame as the module painted it: 32-bit pixels (0xAARRGGBB), rows top to bottom, no padding.
 * The pixels stay valid until the next call into the module. The damage is the part that changed
 * since the frame before. */
typedef struct TallowinFrame {
  const uint32_t* pixels;
  int32_t width;
  int32_t height;
  int32_t damage_x, damage_y, damage_width, damage_height;
  /* The page's background (0xAARRGGBB), for parts of the view no frame covers yet; 0 for none. */
  uint32_t background;
} TallowinFrame;

enum TallowinPointerKind {
  TALLOWIN_POINTER_MOVE = 0,
  TALLOWIN_POINTER_DOWN = 1,
  TALLOWIN_POINTER_UP = 2,
  TALLOWIN_POINTER_LEAVE = 3,
  /* The press ended without a release in the view (the capture was taken away). */
  TALLOWIN_POINTER_CANCEL = 4
};

enum TallowinKey {
  TALLOWIN_KEY_TAB = 0,
  TALLOWIN_KEY_ENTER = 1,
  TALLOWIN_KEY_SPACE = 2,
  TALLOWIN_KEY_ESCAPE = 3,
  TALLOWIN_KEY_UP = 4,
  TALLOWIN_KEY_DOWN = 5,
  TALLOWIN_KEY_HOME = 6,
  TALLOWIN_KEY_END = 7,
  TALLOWIN_KEY_PAGE_UP = 8,
  TALLOWIN_KEY_PAGE_DOWN = 9
};

enum TallowinCursor { TALLOWIN_CURSOR_ARROW = 0, TALLOWIN_CURSOR_HAND = 1 };

typedef struct TallowinModule TallowinModule;

/* Creates the module's instance and runs its component registration step. Null on failure. */
typedef TallowinModule* (*TallowinModuleCreateFn)(const TallowinHost* host);
/* Runs the entry named `entry` ("" for the default one) with its arguments. */
typedef bool (*TallowinModuleStartFn)(TallowinModule* module, const char* entry, int32_t count,
                                      const char* const* arguments);
/* Runs what is due: posted work and timers. */
typedef void (*TallowinModuleRunFn)(TallowinModule* module);
/* The system's installed fonts changed (WM_FONTCHANGE): the module reads them again and redraws
 * with them. The module finds its fonts itself; the engine lends none. */
typedef void (*TallowinModuleFontsChangedFn)(TallowinModule* module);
typedef void (*TallowinModuleResizeFn)(TallowinModule* module, int32_t width, int32_t height,
                                       float scale);
/* Paints the next frame when one was asked for (or `force` is true); false when nothing to show. */
typedef bool (*TallowinModuleRenderFn)(TallowinModule* module, bool force, TallowinFrame* frame);
typedef void (*TallowinModulePointerFn)(TallowinModule* module, int32_t kind, float x, float y);
/* A wheel turn in logical pixels, positive down. */
typedef void (*TallowinModuleWheelFn)(TallowinModule* module, float x, float y, float delta);
/* True when the key was used. */
typedef bool (*TallowinModuleKeyFn)(TallowinModule* module, int32_t key, bool shift);
typedef int32_t (*TallowinModuleCursorFn)(TallowinModule* module);
/* A component's answer to a request. `ok`: `json` holds the result; otherwise code and message. */
typedef void (*TallowinModuleReplyFn)(TallowinModule* module, uint64_t id, bool ok,
                                      const char* json, const char* code, const char* message);
/* A component's event. */
typedef void (*TallowinModuleEventFn)(TallowinModule* module, const char* component,
                                      const char* event, const char* argument_json);
/* Optional. The window was hidden (false) or shown again (true): while hidden the module may let
 * go of its frame's pixels and other caches of drawing; no frame is asked for until it is shown. */
typedef void (*TallowinModuleSetVisibleFn)(TallowinModule* module, bool visible);
/* The colours of Windows' high-contrast scheme (0xAARRGGBB), from the system's colour settings. */
typedef struct TallowinSystemColors {
  uint32_t window, window_text;
  uint32_t highlight, highlight_text;
  uint32_t gray_text;
  uint32_t button_face, button_text;
} TallowinSystemColors;
/* Optional. High contrast is on, with these colours (`colors` set), or off (null). Called before
 * the entry runs when it is on from the start, then whenever it comes, goes or changes colours.
 * The colours are copied; the pointer is valid for the call only. */
typedef void (*TallowinModuleSetContrastFn)(TallowinModule* module,
                                            const TallowinSystemColors* colors);
/* Optional. Windows announced that its time, its time zone or its regional settings changed:
 * local times are to be read in the zone as it is now. */
typedef void (*TallowinModuleTimeChangedFn)(TallowinModule* module);
/* Optional, with TallowinModuleAccessibilityAction: what assistive technology reads. The semantic
 * view of the last frame as UTF-8 JSON, one object per node:
 *   "id"        text: the node's identity, the same for the same widget from frame to frame
 *   "role"      text: "window", "group", "header", "text", "button", "switch", "combobox", "list",
 *               "listitem" or "dialog"
 *   "name"      text: what it is called
 *   "x", "y", "width", "height"   physical pixels from the view's top-left corner
 *   "enabled", "focusable", "focused"   booleans
 *   "checked"   a switch's state; "expanded" a drop-down's (its menu is open); "selected" an entry
 *               of a drop-down's menu. Each only where it applies.
 *   "scroll"    a list's {"offset", "extent", "viewport"}: physical pixels scrolled, the content's
 *               whole height, the height in view. Only the entries in view are its children.
 *   "children"  array of nodes, in reading order
 * The root is the application's window; an open dialog is among its children, and a drop-down's
 * open menu is a "list" of "listitem"s inside the drop-down. The text stays valid until the next
 * call into the module; "null" before anything is shown. The tree changes only with a frame. */
typedef const char* (*TallowinModuleAccessibilityTreeFn)(TallowinModule* module);
/* Optional, with the one above. Takes `action` on the node `id` of the last tree: "invoke",
 * "toggle", "expand", "collapse", "select", "focus", "scroll_into_view", and for a list
 * "scroll_by" and "scroll_to" with `argument` in physical pixels. What it changes shows in a
 * later frame. False when the node is gone or cannot take the action now. */
typedef bool (*TallowinModuleAccessibilityActionFn)(TallowinModule* module, const char* id,
                                                    const char* action, double argument);
/* Ends the module: its screens, timers and work; nothing of it runs afterwards. */
typedef void (*TallowinModuleDestroyFn)(TallowinModule* module);

/* The export names. */
#define TALLOWIN_MODULE_CREATE "TallowinModuleCreate"
#define TALLOWIN_MODULE_START "TallowinModuleStart"
#define TALLOWIN_MODULE_RUN "TallowinModuleRun"
#define TALLOWIN_MODULE_FONTS_CHANGED "TallowinModuleFontsChanged"
#define TALLOWIN_MODULE_RESIZE "TallowinModuleResize"
#define TALLOWIN_MODULE_RENDER "TallowinModuleRender"
#define TALLOWIN_MODULE_POINTER "TallowinModulePointer"
#define TALLOWIN_MODULE_WHEEL "TallowinModuleWheel"
#define TALLOWIN_MODULE_KEY "TallowinModuleKey"
#define TALLOWIN_MODULE_CURSOR "TallowinModuleCursor"
#define TALLOWIN_MODULE_REPLY "TallowinModuleReply"
#define TALLOWIN_MODULE_EVENT "TallowinModuleEvent"
#define TALLOWIN_MODULE_DESTROY "TallowinModuleDestroy"
#define TALLOWIN_MODULE_SET_VISIBLE "TallowinModuleSetVisible"
#define TALLOWIN_MODULE_SET_CONTRAST "TallowinModuleSetContrast"
#define TALLOWIN_MODULE_TIME_CHANGED "TallowinModuleTimeChanged"
#define TALLOWIN_MODULE_ACCESSIBILITY_TREE "TallowinModuleAccessibilityTree"
#define TALLOWIN_MODULE_ACCESSIBILITY_ACTION "TallowinModuleAccessibilityAction"

#ifdef __cplusplus
}
#endif

#endif
