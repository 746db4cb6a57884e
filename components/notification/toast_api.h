// The few Windows Runtime interfaces that show toast notifications, and the shell's notification
// activator, declared here because MinGW-w64's headers lack them. Identifiers and method order
// follow the Windows SDK's windows.ui.notifications, windows.data.xml.dom and
// notificationactivationcallback declarations; a method this program never calls keeps its slot
// with a placeholder signature.
#ifndef TALLOWIN_COMPONENTS_NOTIFICATION_TOAST_API_H
#define TALLOWIN_COMPONENTS_NOTIFICATION_TOAST_API_H

#include <windows.h>
// windows.h first: the COM headers build on it.
#include <eventtoken.h>
#include <hstring.h>
#include <inspectable.h>

namespace tallowin::components::toast_api {

// ToastChannel::Open asks for a factory of each of these three classes by name. If one cannot be
// had, set-up falls back to balloons, so a misspelled name would look like a Windows without
// toasts.
inline constexpr wchar_t kToastManagerClass[] =
    L"Windows.UI.Notifications.ToastNotificationManager";
inline constexpr wchar_t kToastNotificationClass[] = L"Windows.UI.Notifications.ToastNotification";
// Made through the general IActivationFactory, as a document starts empty and needs no arguments;
// a toast needs its document and so has a factory interface of its own.
inline constexpr wchar_t kXmlDocumentClass[] = L"Windows.Data.Xml.Dom.XmlDocument";

// Windows.Data.Xml.Dom.IXmlDocument: only passed on, never called.
struct IXmlDocument : IInspectable {};

// A second view of the object behind IXmlDocument. LoadXmlDocument asks a new instance for both,
// fills it through this one and returns the other for the toast to be made from.
struct IXmlDocumentIO : IInspectable {
  // Parses the text, so malformed XML fails here, before a toast exists. Open loads an empty toast
  // element through it as a trial.
  virtual HRESULT STDMETHODCALLTYPE LoadXml(HSTRING xml) = 0;
  virtual HRESULT STDMETHODCALLTYPE LoadXmlWithSettings(HSTRING xml, IInspectable* settings) = 0;
  virtual HRESULT STDMETHODCALLTYPE SaveToFileAsync(IInspectable* file, IInspectable** action) = 0;
};

// Declared ahead because the handlers take a toast and the toast's add methods take the handlers.
struct IToastNotification;

struct IToastActivatedEventArgs : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE get_Arguments(HSTRING* value) = 0;
};

struct IToastFailedEventArgs : IInspectable {
  // Two results: the returned HRESULT says whether the reading worked, and value receives the
  // toast's error. FailedHandler stores E_FAIL unless the reading worked and the value is itself a
  // failure.
  virtual HRESULT STDMETHODCALLTYPE get_ErrorCode(HRESULT* value) = 0;
};

// TypedEventHandler<ToastNotification, IInspectable>: the Activated event.
struct IToastActivatedHandler : IUnknown {
  // The program implements this and the platform calls it. ActivatedHandler ignores both
  // arguments, since it was made with its toast's identity.
  virtual HRESULT STDMETHODCALLTYPE Invoke(IToastNotification* sender, IInspectable* args) = 0;
};

// TypedEventHandler<ToastNotification, ToastDismissedEventArgs>: the Dismissed event; the
// arguments (the reason) are not read.
struct IToastDismissedHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(IToastNotification* sender, IInspectable* args) = 0;
};

// TypedEventHandler<ToastNotification, ToastFailedEventArgs>: the Failed event.
struct IToastFailedHandler : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Invoke(IToastNotification* sender,
                                           IToastFailedEventArgs* args) = 0;
};

// Calls go by position in the method table, so the order here must stay. IUnknown and IInspectable
// take slots 0 to 5, which puts get_Content at 6, add_Dismissed at 9, add_Activated at 11 and
// add_Failed at 13. Leaving out one method would send later calls to the wrong one.
struct IToastNotification : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE get_Content(IXmlDocument** value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_ExpirationTime(IUnknown* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_ExpirationTime(IUnknown** value) = 0;
  // The toast takes its own reference to the handler, so ToastChannel::Show can drop its reference
  // on return. The token serves only to remove the handler again; Show uses one variable for its
  // three tokens, each overwriting the last.
  virtual HRESULT STDMETHODCALLTYPE add_Dismissed(IToastDismissedHandler* handler,
                                                  EventRegistrationToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_Dismissed(EventRegistrationToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_Activated(IToastActivatedHandler* handler,
                                                  EventRegistrationToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_Activated(EventRegistrationToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_Failed(IToastFailedHandler* handler,
                                               EventRegistrationToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_Failed(EventRegistrationToken token) = 0;
};

struct IToastNotificationFactory : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE CreateToastNotification(IXmlDocument* content,
                                                            IToastNotification** toast) = 0;
};

struct IToastNotifier : IInspectable {
  // Success means that the toast was accepted, not that it was seen. A failure can also come
  // through the Failed event, so ToastChannel::Show reads the stored error after this call
  // succeeds.
  virtual HRESULT STDMETHODCALLTYPE Show(IToastNotification* toast) = 0;
  virtual HRESULT STDMETHODCALLTYPE Hide(IToastNotification* toast) = 0;
  // The value is a Windows Runtime enumeration, which is 32 bits wide, so an int receives it
  // whole.
  virtual HRESULT STDMETHODCALLTYPE get_Setting(int* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE AddToSchedule(IInspectable* toast) = 0;
  virtual HRESULT STDMETHODCALLTYPE RemoveFromSchedule(IInspectable* toast) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetScheduledToastNotifications(IInspectable** toasts) = 0;
};

struct IToastNotificationHistory : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE RemoveGroup(HSTRING group) = 0;
  virtual HRESULT STDMETHODCALLTYPE RemoveGroupWithId(HSTRING group, HSTRING app_id) = 0;
  virtual HRESULT STDMETHODCALLTYPE RemoveGroupedTagWithId(HSTRING tag, HSTRING group,
                                                           HSTRING app_id) = 0;
  virtual HRESULT STDMETHODCALLTYPE RemoveGroupedTag(HSTRING tag, HSTRING group) = 0;
  virtual HRESULT STDMETHODCALLTYPE Remove(HSTRING tag) = 0;
  virtual HRESULT STDMETHODCALLTYPE Clear() = 0;
  // Clears the toasts filed under the given identity. ToastChannel calls it on opening and on
  // closing and ignores the result, so a failed clearing stops neither.
  virtual HRESULT STDMETHODCALLTYPE ClearWithId(HSTRING app_id) = 0;
};

struct IToastNotificationManagerStatics : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE CreateToastNotifier(IToastNotifier** notifier) = 0;
  // Takes the identity as an argument, as a program without a package needs; the form above relies
  // on the package's. Open checks the notifier for null as well as the result.
  virtual HRESULT STDMETHODCALLTYPE CreateToastNotifierWithId(HSTRING app_id,
                                                              IToastNotifier** notifier) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetTemplateContent(int type, IXmlDocument** content) = 0;
};

// A separate interface of the same manager class, queried for when the history is cleared. Where
// it is not available ClearHistory does nothing and toasts still work.
struct IToastNotificationManagerStatics2 : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE get_History(IToastNotificationHistory** history) = 0;
};

// The shell's call into the program when a toast is clicked in the notification centre.
struct NotificationUserInputData {
  LPCWSTR key;
  LPCWSTR value;
};

// A classic COM interface, not a Windows Runtime one: it derives from IUnknown directly, so
// Activate is slot 3. Basing it on IInspectable would move it to slot 6, where the shell does not
// call.
struct INotificationActivationCallback : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Activate(LPCWSTR app_user_model_id, LPCWSTR invoked_args,
                                             const NotificationUserInputData* data,
                                             ULONG count) = 0;
};

// NotificationSetting, what IToastNotifier::get_Setting answers: Enabled lets the program show
// toasts; each other value names who turned them off.
inline constexpr int kNotificationSettingEnabled = 0;
// ToastsOffText has a wording for each of these four. Another number is reported as it is: 5 would
// give "Windows answers setting 5".
inline constexpr int kNotificationSettingDisabledForApplication = 1;
inline constexpr int kNotificationSettingDisabledForUser = 2;
inline constexpr int kNotificationSettingDisabledByGroupPolicy = 3;
inline constexpr int kNotificationSettingDisabledByManifest = 4;

}  // namespace tallowin::components::toast_api

namespace tallowin::components {
// Windows' identifiers of the interfaces above, and of IInspectable, which MinGW-w64's uuid
// library lacks.
inline constexpr IID kIidInspectable = {
    0xaf86e2e0, 0xb12d, 0x4c6a, {0x9c, 0x5a, 0xd7, 0xaa, 0x65, 0x10, 0x1e, 0x90}};
// An identifier and its struct are passed side by side in calls such as As and Factory, and the
// compiler does not check that they belong together. A wrong pair would give a pointer whose slots
// are another interface's.
inline constexpr IID kIidXmlDocument = {
    0xf7f3a506, 0x1e87, 0x42d6, {0xbc, 0xfb, 0xb8, 0xc8, 0x09, 0xfa, 0x54, 0x94}};
inline constexpr IID kIidXmlDocumentIO = {
    0x6cd0e74e, 0xee65, 0x4489, {0x9e, 0xbf, 0xca, 0x43, 0xe8, 0x7b, 0xa6, 0x37}};
inline constexpr IID kIidToastActivatedEventArgs = {
    0xe3bf92f3, 0xc197, 0x436f, {0x82, 0x65, 0x06, 0x25, 0x82, 0x4f, 0x8d, 0xac}};
inline constexpr IID kIidToastFailedEventArgs = {
    0x35176862, 0xcfd4, 0x44f8, {0xad, 0x64, 0xf5, 0x00, 0xfd, 0x89, 0x6c, 0x3b}};
// The three handler identifiers differ although the structs look alike, because each belongs to
// one instance of the generic TypedEventHandler. The Windows Runtime derives such identifiers from
// the type arguments, hence the version digit 5 in 0x5528, 0x5a18 and 0x5e3a.
inline constexpr IID kIidToastActivatedHandler = {
    0xab54de2d, 0x97d9, 0x5528, {0xb6, 0xad, 0x10, 0x5a, 0xfe, 0x15, 0x65, 0x30}};
inline constexpr IID kIidToastDismissedHandler = {
    0x61c2402f, 0x0ed0, 0x5a18, {0xab, 0x69, 0x59, 0xf4, 0xaa, 0x99, 0xa3, 0x68}};
inline constexpr IID kIidToastFailedHandler = {
    0x95e3e803, 0xc969, 0x5e3a, {0x97, 0x53, 0xea, 0x2a, 0xd2, 0x2a, 0x9a, 0x33}};
inline constexpr IID kIidToastNotification = {
    0x997e2675, 0x059e, 0x4e60, {0x8b, 0x06, 0x17, 0x60, 0x91, 0x7c, 0x8b, 0x80}};
inline constexpr IID kIidToastNotificationFactory = {
    0x04124b20, 0x82c6, 0x4229, {0xb1, 0x09, 0xfd, 0x9e, 0xd4, 0x66, 0x2b, 0x53}};
inline constexpr IID kIidToastNotifier = {
    0x75927b93, 0x03f3, 0x41ec, {0x91, 0xd3, 0x6e, 0x5b, 0xac, 0x1b, 0x38, 0xe7}};
inline constexpr IID kIidToastNotificationHistory = {
    0x5caddc63, 0x01d3, 0x4c97, {0x98, 0x6f, 0x05, 0x33, 0x48, 0x3f, 0xee, 0x14}};
inline constexpr IID kIidToastNotificationManagerStatics = {
    0x50ac103f, 0xd235, 0x4598, {0xbb, 0xef, 0x98, 0xfe, 0x4d, 0x1a, 0x3a, 0xd4}};
inline constexpr IID kIidToastNotificationManagerStatics2 = {
    0x7ab93c52, 0x0e48, 0x4750, {0xba, 0x9d, 0x1a, 0x41, 0x13, 0x98, 0x18, 0x47}};
// ComObject keeps a reference to the identifier it is given, not a copy. Constants like this one
// live as long as the program, so objects that COM releases late can still compare against it.
inline constexpr IID kIidNotificationActivationCallback = {
    0x53e31837, 0x6600, 0x4a81, {0x93, 0x95, 0x75, 0xcf, 0xfe, 0x74, 0x6f, 0x94}};
inline constexpr IID kIidActivationFactory = {
    0x00000035, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// IAgileObject: the event handlers may be called from any thread.
inline constexpr IID kIidAgileObject = {
    0x94ea2b94, 0xe9cc, 0x49e0, {0xc0, 0xff, 0xee, 0x64, 0xca, 0x8f, 0x5b, 0x90}};
}  // namespace tallowin::components

#endif
