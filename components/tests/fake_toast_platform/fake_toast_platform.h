// A stand-in for Windows' toast platform, reached by the notification component through combase
// exactly as the real one: registered as the runtime classes ToastNotificationManager,
// ToastNotification and XmlDocument. Tests read what was shown and act as the user or the
// platform through the functions below.
#ifndef TALLOWIN_COMPONENTS_TESTS_FAKE_TOAST_PLATFORM_H
#define TALLOWIN_COMPONENTS_TESTS_FAKE_TOAST_PLATFORM_H

#include <windows.h>

#ifdef FAKE_TOAST_PLATFORM_BUILD
#define FAKE_TOAST_API extern "C" __declspec(dllexport)
#else
#define FAKE_TOAST_API extern "C" __declspec(dllimport)
#endif

// Forgets every toast, notifier and failure.
FAKE_TOAST_API void FakeToastReset();

// How many toasts were shown.
FAKE_TOAST_API int FakeToastCount();

// The XML of the shown toast `index`, and the application id of its notifier; false when there
// is no such toast or the buffer is too small.
FAKE_TOAST_API bool FakeToastXml(int index, wchar_t* buffer, int capacity);
FAKE_TOAST_API bool FakeToastAppId(int index, wchar_t* buffer, int capacity);

// Clicks the shown toast `index`: its Activated handlers are called on a thread of the platform.
FAKE_TOAST_API bool FakeToastClick(int index);

// The next Show fails: with `error` returned, or, when `as_event`, with the toast's Failed
// event carrying `error` and Show returning success.
FAKE_TOAST_API void FakeToastFailNextShow(HRESULT error, bool as_event);

// How often the history was cleared, and for which application id the last time.
FAKE_TOAST_API int FakeToastClearCount();
FAKE_TOAST_API bool FakeToastClearedAppId(wchar_t* buffer, int capacity);

#endif
