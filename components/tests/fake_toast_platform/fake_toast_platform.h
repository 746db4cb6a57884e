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

// How many toasts were shown. Like Windows' notification centre, the platform keeps the newest
// 20: an older index names no toast any more.
FAKE_TOAST_API int FakeToastCount();

// How many toast objects are alive, held by the platform or by anybody else.
FAKE_TOAST_API int FakeToastLiveCount();

// The XML of the shown toast `index`, and the application id of its notifier; false when there
// is no such toast or the buffer is too small.
FAKE_TOAST_API bool FakeToastXml(int index, wchar_t* buffer, int capacity);
FAKE_TOAST_API bool FakeToastAppId(int index, wchar_t* buffer, int capacity);

// Clicks the shown toast `index`: its Activated handlers are called on a thread of the platform.
FAKE_TOAST_API bool FakeToastClick(int index);

// The shown toast `index` leaves the screen: its Dismissed handlers are called on a thread of the
// platform. It stays in the notification centre.
FAKE_TOAST_API bool FakeToastDismiss(int index);

// What the notifiers answer as their NotificationSetting from now on (Enabled after a reset).
FAKE_TOAST_API void FakeToastSetSetting(int setting);

// `made` is called with `context` whenever a notifier is made, before it is handed out.
FAKE_TOAST_API void FakeToastOnNotifierMade(void (*made)(void* context), void* context);

// The next Show fails: with `error` returned, or, when `as_event`, with the toast's Failed
// event carrying `error` and Show returning success.
FAKE_TOAST_API void FakeToastFailNextShow(HRESULT error, bool as_event);

// How often the history was cleared, and for which application id the last time.
FAKE_TOAST_API int FakeToastClearCount();
FAKE_TOAST_API bool FakeToastClearedAppId(wchar_t* buffer, int capacity);

#endif
