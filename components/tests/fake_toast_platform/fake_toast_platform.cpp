/*
 * Plays the part of the Windows toast classes inside the test process. DllGetActivationFactory
 * hands out a factory by class name. From there an XmlDocument takes the text, ToastFactory copies
 * it into a Toast, and a Notifier's Show files that toast in the one shared Platform. The exported
 * functions read and steer that Platform under its mutex, and raise a toast's handlers on a
 * separate thread. Counts and indices run from the last FakeToastReset, so a test that relies on
 * them starts with it.
 */
#include "fake_toast_platform/fake_toast_platform.h"

#include <activation.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "notification/toast_api.h"

namespace {

using namespace tallowin::components;
using namespace tallowin::components::toast_api;

// combase's string functions, looked up once.
struct Strings {
  PCWSTR(WINAPI* buffer)(HSTRING, UINT32*);
  HRESULT(WINAPI* create)(LPCWSTR, UINT32, HSTRING*);
  Strings() {
    // The module is never freed, so both function pointers stay valid until the process ends.
    const HMODULE combase = ::LoadLibraryW(L"combase.dll");
    buffer = reinterpret_cast<decltype(buffer)>(
        reinterpret_cast<void*>(::GetProcAddress(combase, "WindowsGetStringRawBuffer")));
    create = reinterpret_cast<decltype(create)>(
        reinterpret_cast<void*>(::GetProcAddress(combase, "WindowsCreateString")));
  }
  // A null HSTRING is the Windows Runtime's empty string, so it gives an empty result instead of
  // an error. The length comes from the call, not from a terminator, so embedded nulls survive.
  std::wstring Text(HSTRING string) const {
    UINT32 length = 0;
    const PCWSTR text = string != nullptr ? buffer(string, &length) : nullptr;
    return text != nullptr ? std::wstring(text, length) : std::wstring();
  }
};

// Built on the first call; the language guarantees that threads racing here see one finished
// object.
const Strings& TheStrings() {
  static const Strings strings;
  return strings;
}

// Reference counting and IInspectable for the fake objects; QueryInterface is each object's.
template <class... Interfaces>
class Object : public Interfaces... {
 public:
  // Release deletes through this base class, so the destructor must be virtual for the derived
  // object's members to be destroyed.
  virtual ~Object() = default;
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count is kept in a local because the member no longer exists after the delete, and
    // another thread may change it in the meantime.
    const ULONG left = --references_;
    if (left == 0) {
      delete this;
    }
    return left;
  }
  HRESULT STDMETHODCALLTYPE GetIids(ULONG* count, IID** iids) override {
    *count = 0;
    *iids = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetRuntimeClassName(HSTRING* name) override {
    *name = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetTrustLevel(TrustLevel* level) override {
    *level = BaseTrust;
    return S_OK;
  }

 protected:
  // The caller passes a pointer already cast to the requested interface, because an object with
  // several interfaces has a different address for each. The reference added here belongs to
  // whoever asked, as COM requires.
  template <class Interface>
  HRESULT Give(Interface* given, void** object) {
    *object = given;
    AddRef();
    return S_OK;
  }

 private:
  // Starts at one: the creator owns the first reference, so a method that returns a new object
  // hands it over without calling AddRef.
  std::atomic<ULONG> references_{1};
};

// Holds the XML as plain text. Activation yields its IXmlDocument side, and a caller must query
// for IXmlDocumentIO to load text into it.
class XmlDocument final : public Object<IXmlDocument, IXmlDocumentIO> {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    // IUnknown and IInspectable are answered through the first interface each time, because COM
    // identifies an object by its IUnknown pointer. The explicit cast is needed since both
    // interfaces derive from IInspectable.
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, kIidInspectable) ||
        IsEqualIID(iid, kIidXmlDocument)) {
      return Give(static_cast<IXmlDocument*>(this), object);
    }
    if (IsEqualIID(iid, kIidXmlDocumentIO)) {
      return Give(static_cast<IXmlDocumentIO*>(this), object);
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE LoadXml(HSTRING xml) override {
    // Nothing is parsed: malformed XML is accepted and kept as it came, and only an empty text is
    // refused.
    text = TheStrings().Text(xml);
    return text.empty() ? E_INVALIDARG : S_OK;
  }
  HRESULT STDMETHODCALLTYPE LoadXmlWithSettings(HSTRING xml, IInspectable*) override {
    return LoadXml(xml);
  }
  HRESULT STDMETHODCALLTYPE SaveToFileAsync(IInspectable*, IInspectable**) override {
    return E_NOTIMPL;
  }

  // Public so that ToastFactory can copy it into a new toast.
  std::wstring text;
};

class ActivatedArgs final : public Object<IToastActivatedEventArgs> {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, kIidInspectable) ||
        IsEqualIID(iid, kIidToastActivatedEventArgs)) {
      return Give(static_cast<IToastActivatedEventArgs*>(this), object);
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // The null string is a valid empty argument here, hence success.
  HRESULT STDMETHODCALLTYPE get_Arguments(HSTRING* value) override {
    *value = nullptr;
    return S_OK;
  }
};

class FailedArgs final : public Object<IToastFailedEventArgs> {
 public:
  explicit FailedArgs(HRESULT error) : error_(error) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, kIidInspectable) ||
        IsEqualIID(iid, kIidToastFailedEventArgs)) {
      return Give(static_cast<IToastFailedEventArgs*>(this), object);
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE get_ErrorCode(HRESULT* value) override {
    *value = error_;
    return S_OK;
  }

 private:
  HRESULT error_;
};

// Toast objects alive, whoever holds them.
std::atomic<int> live_toasts{0};

// Keeps the XML, the notifier's application id and one list of handlers per event. The lists have
// no lock of their own, so handlers must be added before another thread can raise the toast's
// events.
class Toast final : public Object<IToastNotification> {
 public:
  explicit Toast(std::wstring xml) : xml(std::move(xml)) { ++live_toasts; }
  // Gives back the reference that each add_ method took. Because nothing is released earlier, a
  // handler that itself owns the toast keeps both alive, which then shows in FakeToastLiveCount.
  ~Toast() override {
    for (IUnknown* handler : activated) {
      handler->Release();
    }
    for (IUnknown* handler : dismissed) {
      handler->Release();
    }
    for (IUnknown* handler : failed) {
      handler->Release();
    }
    --live_toasts;
  }
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, kIidInspectable) ||
        IsEqualIID(iid, kIidToastNotification)) {
      return Give(static_cast<IToastNotification*>(this), object);
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE get_Content(IXmlDocument**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_ExpirationTime(IUnknown*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_ExpirationTime(IUnknown**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE add_Dismissed(IToastDismissedHandler* handler,
                                          EventRegistrationToken* token) override {
    // The caller may release its own reference right after adding, so the list needs one of its
    // own.
    handler->AddRef();
    dismissed.push_back(handler);
    // The token is the handler's place counted from one: the first gets 1, the second 2. Each
    // event counts separately, so tokens of different events can be equal.
    token->value = static_cast<INT64>(dismissed.size());
    return S_OK;
  }
  // Reports success but leaves the handler in the list, where it stays referenced until the toast
  // is destroyed. The other two remove_ methods do the same.
  HRESULT STDMETHODCALLTYPE remove_Dismissed(EventRegistrationToken) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE add_Activated(IToastActivatedHandler* handler,
                                          EventRegistrationToken* token) override {
    handler->AddRef();
    activated.push_back(handler);
    token->value = static_cast<INT64>(activated.size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE remove_Activated(EventRegistrationToken) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE add_Failed(IToastFailedHandler* handler,
                                       EventRegistrationToken* token) override {
    handler->AddRef();
    failed.push_back(handler);
    token->value = static_cast<INT64>(failed.size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE remove_Failed(EventRegistrationToken) override { return S_OK; }

  std::wstring xml;
  // Empty until Show accepts the toast.
  std::wstring app_id;
  std::vector<IToastActivatedHandler*> activated;
  std::vector<IToastDismissedHandler*> dismissed;
  std::vector<IToastFailedHandler*> failed;
};

// As Windows' notification centre, the platform keeps the newest 20 toasts.
constexpr std::size_t kCentreKeeps = 20;

// What the tests read and steer.
struct Platform {
  // Guards every field below. It is not recursive, so code holding it must not call an exported
  // function that locks it again.
  std::mutex mutex;
  std::deque<Toast*> shown;  // the newest toasts, one reference each
  // Keeps the tests' indices stable while old toasts drop out. After 23 shows the deque holds
  // toasts 3 to 22 and this is 3, so index 5 is found at position 2.
  int first_shown = 0;       // the index of shown.front()
  // Applies to one Show only, which takes it and sets it back to S_OK.
  HRESULT next_failure = S_OK;
  bool next_failure_as_event = false;
  int setting = kNotificationSettingEnabled;
  int clears = 0;
  std::wstring cleared_app_id;
  void (*notifier_made)(void*) = nullptr;
  void* notifier_made_context = nullptr;

  // Gives up only the platform's own references. A toast that somebody else still holds lives on,
  // which is why the count of live toasts is not reset here.
  void Reset() {
    const std::lock_guard lock(mutex);
    for (Toast* toast : shown) {
      toast->Release();
    }
    shown.clear();
    first_shown = 0;
    next_failure = S_OK;
    next_failure_as_event = false;
    setting = kNotificationSettingEnabled;
    clears = 0;
    cleared_app_id.clear();
    notifier_made = nullptr;
    notifier_made_context = nullptr;
  }
};

Platform& ThePlatform() {
  static Platform platform;
  return platform;
}

class Notifier final : public Object<IToastNotifier> {
 public:
  explicit Notifier(std::wstring app_id) : app_id_(std::move(app_id)) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, kIidInspectable) ||
        IsEqualIID(iid, kIidToastNotifier)) {
      return Give(static_cast<IToastNotifier*>(this), object);
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // Has three outcomes: a returned error, a Failed event with success returned, or a toast filed
  // as shown. In the first two the toast is not stored and does not count as shown.
  HRESULT STDMETHODCALLTYPE Show(IToastNotification* notification) override {
    // Valid only for toasts made by this platform's ToastFactory, since the cast is not checked.
    auto* toast = static_cast<Toast*>(notification);
    Platform& platform = ThePlatform();
    HRESULT failure = S_OK;
    bool as_event = false;
    {
      const std::lock_guard lock(platform.mutex);
      // Both values are taken and cleared under one lock, so a planned failure hits exactly one
      // Show even when several threads call it.
      failure = std::exchange(platform.next_failure, S_OK);
      as_event = std::exchange(platform.next_failure_as_event, false);
    }
    if (FAILED(failure) && !as_event) {
      return failure;
    }
    if (FAILED(failure)) {
      // One argument object serves all handlers and is released after the last. They run on the
      // calling thread before Show returns, without the lock, so they may call back into the
      // platform.
      auto* args = new FailedArgs(failure);
      for (IToastFailedHandler* handler : toast->failed) {
        handler->Invoke(toast, args);
      }
      args->Release();
      return S_OK;
    }
    // Set before the toast enters the deque, because from then on other threads can find it and
    // read the id.
    toast->app_id = app_id_;
    // This reference belongs to the deque; it is given back when the toast drops out or at a
    // reset.
    toast->AddRef();
    Toast* dropped = nullptr;
    {
      const std::lock_guard lock(platform.mutex);
      platform.shown.push_back(toast);
      // With the 21st toast the size is 21, so the oldest goes and first_shown rises from 0 to 1.
      if (platform.shown.size() > kCentreKeeps) {
        dropped = platform.shown.front();
        platform.shown.pop_front();
        ++platform.first_shown;
      }
    }
    // Released outside the lock, because the last release destroys the toast and releases its
    // handlers, which may run code that needs the platform again.
    if (dropped != nullptr) {
      dropped->Release();
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Hide(IToastNotification*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_Setting(int* value) override {
    Platform& platform = ThePlatform();
    const std::lock_guard lock(platform.mutex);
    *value = platform.setting;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE AddToSchedule(IInspectable*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE RemoveFromSchedule(IInspectable*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetScheduledToastNotifications(IInspectable**) override {
    return E_NOTIMPL;
  }

 private:
  std::wstring app_id_;
};

class History final : public Object<IToastNotificationHistory> {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, kIidInspectable) ||
        IsEqualIID(iid, kIidToastNotificationHistory)) {
      return Give(static_cast<IToastNotificationHistory*>(this), object);
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE RemoveGroup(HSTRING) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE RemoveGroupWithId(HSTRING, HSTRING) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE RemoveGroupedTagWithId(HSTRING, HSTRING, HSTRING) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE RemoveGroupedTag(HSTRING, HSTRING) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Remove(HSTRING) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Clear() override { return E_NOTIMPL; }
  // Only records the call and its application id; the shown toasts stay readable by index.
  HRESULT STDMETHODCALLTYPE ClearWithId(HSTRING app_id) override {
    Platform& platform = ThePlatform();
    const std::lock_guard lock(platform.mutex);
    ++platform.clears;
    platform.cleared_app_id = TheStrings().Text(app_id);
    return S_OK;
  }
};

// One object serves as both the activation factory and the two statics interfaces, so a caller
// reaches the statics by querying the factory it was given.
class ManagerStatics final : public Object<IActivationFactory, IToastNotificationManagerStatics,
                                           IToastNotificationManagerStatics2> {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, kIidInspectable) ||
        IsEqualIID(iid, kIidActivationFactory)) {
      return Give(static_cast<IActivationFactory*>(this), object);
    }
    if (IsEqualIID(iid, kIidToastNotificationManagerStatics)) {
      return Give(static_cast<IToastNotificationManagerStatics*>(this), object);
    }
    if (IsEqualIID(iid, kIidToastNotificationManagerStatics2)) {
      return Give(static_cast<IToastNotificationManagerStatics2*>(this), object);
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE ActivateInstance(IInspectable**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CreateToastNotifier(IToastNotifier**) override {
    // A program without a package must name its application id.
    return E_INVALIDARG;
  }
  // The hook is copied under the lock but called after it is released, so it may itself use the
  // exported functions, for instance to change the setting before the caller gets the notifier.
  HRESULT STDMETHODCALLTYPE CreateToastNotifierWithId(HSTRING app_id,
                                                      IToastNotifier** notifier) override {
    void (*made)(void*) = nullptr;
    void* context = nullptr;
    {
      Platform& platform = ThePlatform();
      const std::lock_guard lock(platform.mutex);
      made = platform.notifier_made;
      context = platform.notifier_made_context;
    }
    if (made != nullptr) {
      made(context);
    }
    *notifier = new Notifier(TheStrings().Text(app_id));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTemplateContent(int, IXmlDocument**) override { return E_NOTIMPL; }
  // Each call makes a new object. History holds no data of its own, so all of them act on the same
  // Platform.
  HRESULT STDMETHODCALLTYPE get_History(IToastNotificationHistory** history) override {
    *history = new History();
    return S_OK;
  }
};

class ToastFactory final : public Object<IActivationFactory, IToastNotificationFactory> {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, kIidInspectable) ||
        IsEqualIID(iid, kIidActivationFactory)) {
      return Give(static_cast<IActivationFactory*>(this), object);
    }
    if (IsEqualIID(iid, kIidToastNotificationFactory)) {
      return Give(static_cast<IToastNotificationFactory*>(this), object);
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE ActivateInstance(IInspectable**) override { return E_NOTIMPL; }
  // Copies the document's text at this moment; loading other XML into the document later does not
  // change the toast. The content must be an XmlDocument from this platform, as the cast is
  // unchecked.
  HRESULT STDMETHODCALLTYPE CreateToastNotification(IXmlDocument* content,
                                                    IToastNotification** toast) override {
    if (content == nullptr) {
      return E_INVALIDARG;
    }
    *toast = new Toast(static_cast<XmlDocument*>(content)->text);
    return S_OK;
  }
};

class XmlDocumentFactory final : public Object<IActivationFactory> {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, kIidInspectable) ||
        IsEqualIID(iid, kIidActivationFactory)) {
      return Give(static_cast<IActivationFactory*>(this), object);
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // The document starts with no text. The cast selects one of its two IInspectable bases, without
  // which the conversion would be ambiguous.
  HRESULT STDMETHODCALLTYPE ActivateInstance(IInspectable** instance) override {
    *instance = static_cast<IXmlDocument*>(new XmlDocument());
    return S_OK;
  }
};

// Needs room for the terminator: a text of 5 characters fits a capacity of 6 but not 5. On failure
// the buffer is left untouched. Capacities of zero or less are refused first, since a negative one
// would turn into a huge unsigned number.
bool CopyOut(const std::wstring& text, wchar_t* buffer, int capacity) {
  if (capacity <= 0 || text.size() >= static_cast<std::size_t>(capacity)) {
    return false;
  }
  text.copy(buffer, text.size());
  buffer[text.size()] = L'\0';
  return true;
}

}  // namespace

// The entry point by which the Windows Runtime asks a DLL for a class's factory. Each call creates
// a new factory whose first reference goes to the caller; an unknown name sets the result to null
// and returns an error.
extern "C" __declspec(dllexport) HRESULT WINAPI
    DllGetActivationFactory(HSTRING class_id, IActivationFactory** factory) {
  const std::wstring name = TheStrings().Text(class_id);
  if (name == kToastManagerClass) {
    *factory = new ManagerStatics();
  } else if (name == kToastNotificationClass) {
    *factory = new ToastFactory();
  } else if (name == kXmlDocumentClass) {
    *factory = new XmlDocumentFactory();
  } else {
    *factory = nullptr;
    return CLASS_E_CLASSNOTAVAILABLE;
  }
  return S_OK;
}

FAKE_TOAST_API void FakeToastReset() {
  ThePlatform().Reset();
}

FAKE_TOAST_API int FakeToastCount() {
  Platform& platform = ThePlatform();
  const std::lock_guard lock(platform.mutex);
  // Includes toasts that have dropped out: after 23 shows this is 3 + 20.
  return platform.first_shown + static_cast<int>(platform.shown.size());
}

FAKE_TOAST_API int FakeToastLiveCount() {
  return live_toasts.load();
}

namespace {
// Returns the toast with an added reference, so it survives even if another thread pushes it out
// of the deque; the caller must release it. With first_shown at 3, index 2 gives position -1 and
// so null.
Toast* ShownToast(int index) {
  Platform& platform = ThePlatform();
  const std::lock_guard lock(platform.mutex);
  const int position = index - platform.first_shown;
  if (position < 0 || position >= static_cast<int>(platform.shown.size())) {
    return nullptr;
  }
  Toast* toast = platform.shown[static_cast<std::size_t>(position)];
  toast->AddRef();
  return toast;
}
}  // namespace

FAKE_TOAST_API bool FakeToastXml(int index, wchar_t* buffer, int capacity) {
  Toast* toast = ShownToast(index);
  const bool copied = toast != nullptr && CopyOut(toast->xml, buffer, capacity);
  if (toast != nullptr) {
    toast->Release();
  }
  return copied;
}

FAKE_TOAST_API bool FakeToastAppId(int index, wchar_t* buffer, int capacity) {
  Toast* toast = ShownToast(index);
  const bool copied = toast != nullptr && CopyOut(toast->app_id, buffer, capacity);
  if (toast != nullptr) {
    toast->Release();
  }
  return copied;
}

// Waits for the handlers to finish, so a test can check their effects as soon as this returns. The
// calling thread is blocked meanwhile, so a handler must not wait for it, for instance by sending
// a message to one of its windows.
FAKE_TOAST_API bool FakeToastClick(int index) {
  Toast* toast = ShownToast(index);
  if (toast == nullptr) {
    return false;
  }
  // The platform raises the event on a thread of its own.
  std::thread([toast] {
    auto* args = new ActivatedArgs();
    for (IToastActivatedHandler* handler : toast->activated) {
      handler->Invoke(toast, static_cast<IToastActivatedEventArgs*>(args));
    }
    args->Release();
  }).join();
  // Kept until after the join, because the thread uses the toast without a reference of its own.
  toast->Release();
  return true;
}

FAKE_TOAST_API bool FakeToastDismiss(int index) {
  Toast* toast = ShownToast(index);
  if (toast == nullptr) {
    return false;
  }
  std::thread([toast] {
    for (IToastDismissedHandler* handler : toast->dismissed) {
      // The event arguments are null, so a handler cannot read a reason for the dismissal from
      // them.
      handler->Invoke(toast, nullptr);
    }
  }).join();
  toast->Release();
  return true;
}

FAKE_TOAST_API void FakeToastSetSetting(int setting) {
  Platform& platform = ThePlatform();
  const std::lock_guard lock(platform.mutex);
  platform.setting = setting;
}

// Passing null for `made` removes the hook. The context must stay valid as long as the hook is
// set.
FAKE_TOAST_API void FakeToastOnNotifierMade(void (*made)(void* context), void* context) {
  Platform& platform = ThePlatform();
  const std::lock_guard lock(platform.mutex);
  platform.notifier_made = made;
  platform.notifier_made_context = context;
}

// Only an error code makes Show fail; a success code such as S_OK cancels a failure still waiting.
FAKE_TOAST_API void FakeToastFailNextShow(HRESULT error, bool as_event) {
  Platform& platform = ThePlatform();
  const std::lock_guard lock(platform.mutex);
  platform.next_failure = error;
  platform.next_failure_as_event = as_event;
}

FAKE_TOAST_API int FakeToastClearCount() {
  Platform& platform = ThePlatform();
  const std::lock_guard lock(platform.mutex);
  return platform.clears;
}

// Before any clear the id is empty, which still copies successfully if the buffer has room for the
// terminator.
FAKE_TOAST_API bool FakeToastClearedAppId(wchar_t* buffer, int capacity) {
  Platform& platform = ThePlatform();
  const std::lock_guard lock(platform.mutex);
  return CopyOut(platform.cleared_app_id, buffer, capacity);
}
