#include "notification/toast_channel.h"

#include <atomic>
#include <deque>
#include <mutex>
#include <utility>

#include "notification/com_object.h"
#include "notification/toast_limits.h"

namespace tallowin::components {

using toast_api::IToastActivatedHandler;
using toast_api::IToastDismissedHandler;
using toast_api::IToastFailedEventArgs;
using toast_api::IToastFailedHandler;
using toast_api::IToastNotification;
using toast_api::IToastNotificationFactory;
using toast_api::IToastNotificationHistory;
using toast_api::IToastNotificationManagerStatics;
using toast_api::IToastNotificationManagerStatics2;
using toast_api::IToastNotifier;
using toast_api::IXmlDocument;
using toast_api::IXmlDocumentIO;

// The newest kToastsKept toasts shown, oldest first, each with its object until the toast was
// clicked, dismissed or failed; an older toast is gone from the notification centre.
class ToastChannel::HeldToasts {
 public:
  void Hold(const std::string& identity, ComRef<IToastNotification> toast) {
    // Released after the lock: the toast's release may run its handlers' destructors.
    ComRef<IToastNotification> oldest;
    const std::lock_guard lock(mutex_);
    toasts_.emplace_back(identity, std::move(toast));
    if (toasts_.size() > kToastsKept) {
      oldest = std::move(toasts_.front().second);
      toasts_.pop_front();
    }
  }

  void LetGo(const std::string& identity) {
    ComRef<IToastNotification> toast;
    const std::lock_guard lock(mutex_);
    for (auto& held : toasts_) {
      if (held.first == identity && held.second) {
        toast = std::move(held.second);
        return;
      }
    }
  }

  void Clear() {
    std::deque<std::pair<std::string, ComRef<IToastNotification>>> toasts;
    const std::lock_guard lock(mutex_);
    toasts.swap(toasts_);
  }

 private:
  std::mutex mutex_;
  std::deque<std::pair<std::string, ComRef<IToastNotification>>> toasts_;
};

namespace {

constexpr int kRoInitSingleThreaded = 0;

// The handlers' way to let go of their toast: weak, since the toast holds its handlers.
using HeldToastsRef = std::weak_ptr<ToastChannel::HeldToasts>;

void LetGo(const HeldToastsRef& held, const std::string& identity) {
  if (const auto alive = held.lock()) {
    alive->LetGo(identity);
  }
}

// The platform raises toast events on threads of its own.
template <class Interface>
class AgileHandler : public ComObject<Interface> {
 public:
  explicit AgileHandler(const IID& iid) : ComObject<Interface>(iid, &kIidAgileObject) {}
};

// Reports a click on its toast with the toast's identity. A clicked toast leaves the screen and
// the notification centre, so its object is let go.
class ActivatedHandler final : public AgileHandler<IToastActivatedHandler> {
 public:
  ActivatedHandler(std::shared_ptr<ToastChannel::Clicks> clicks, HeldToastsRef held,
                   std::string identity)
      : AgileHandler(kIidToastActivatedHandler),
        clicks_(std::move(clicks)),
        held_(std::move(held)),
        identity_(std::move(identity)) {}

  HRESULT STDMETHODCALLTYPE Invoke(IToastNotification*, IInspectable*) override {
    (*clicks_)(identity_);
    LetGo(held_, identity_);
    return S_OK;
  }

 private:
  std::shared_ptr<ToastChannel::Clicks> clicks_;
  HeldToastsRef held_;
  std::string identity_;
};

// Lets go of its toast once it left the screen: a later click in the notification centre comes
// through the activator, which needs no toast object.
class DismissedHandler final : public AgileHandler<IToastDismissedHandler> {
 public:
  DismissedHandler(HeldToastsRef held, std::string identity)
      : AgileHandler(kIidToastDismissedHandler),
        held_(std::move(held)),
        identity_(std::move(identity)) {}

  HRESULT STDMETHODCALLTYPE Invoke(IToastNotification*, IInspectable*) override {
    LetGo(held_, identity_);
    return S_OK;
  }

 private:
  HeldToastsRef held_;
  std::string identity_;
};

// Keeps the error of its toast's failure and lets go of the toast, which was never shown.
class FailedHandler final : public AgileHandler<IToastFailedHandler> {
 public:
  FailedHandler(std::shared_ptr<std::atomic<HRESULT>> failure, HeldToastsRef held,
                std::string identity)
      : AgileHandler(kIidToastFailedHandler),
        failure_(std::move(failure)),
        held_(std::move(held)),
        identity_(std::move(identity)) {}

  HRESULT STDMETHODCALLTYPE Invoke(IToastNotification*, IToastFailedEventArgs* args) override {
    HRESULT error = E_FAIL;
    if (args == nullptr || FAILED(args->get_ErrorCode(&error)) || SUCCEEDED(error)) {
      error = E_FAIL;
    }
    failure_->store(error);
    LetGo(held_, identity_);
    return S_OK;
  }

 private:
  std::shared_ptr<std::atomic<HRESULT>> failure_;
  HeldToastsRef held_;
  std::string identity_;
};

template <class Interface>
ComRef<Interface> Factory(const WinRt& runtime, const wchar_t* class_id, const IID& iid) {
  ComRef<Interface> factory;
  const HString name(runtime, class_id);
  if (name.ok() && FAILED(runtime.get_activation_factory(name.get(), iid, factory.put_void()))) {
    return {};
  }
  return factory;
}

// An XML document of the runtime holding `xml`, or an empty reference. Made through the class's
// factory, which is looked up once: each lookup costs a registry search (and, under Wine, a
// handle that is never closed).
ComRef<IXmlDocument> LoadXmlDocument(const WinRt& runtime, IActivationFactory& documents,
                                     const std::wstring& xml, HRESULT& error) {
  ComRef<IInspectable> instance;
  error = documents.ActivateInstance(instance.put());
  if (SUCCEEDED(error) && !instance) {
    error = E_POINTER;
  }
  if (FAILED(error)) {
    return {};
  }
  const auto io = instance.As<IXmlDocumentIO>(kIidXmlDocumentIO);
  auto document = instance.As<IXmlDocument>(kIidXmlDocument);
  if (!io || !document) {
    error = E_NOINTERFACE;
    return {};
  }
  const HString text(runtime, xml);
  error = text.ok() ? io->LoadXml(text.get()) : E_OUTOFMEMORY;
  return SUCCEEDED(error) ? document : ComRef<IXmlDocument>();
}

}  // namespace

std::unique_ptr<ToastChannel> ToastChannel::Open(const std::wstring& app_id, Clicked clicked,
                                                 const Prepare& prepare) {
  const WinRt* runtime = WinRt::Get();
  if (runtime == nullptr) {
    return nullptr;
  }
  // The thread's apartment is the program's single-threaded one; this only makes sure of it,
  // and is undone when the channel closes.
  struct Initialized {
    const WinRt& runtime;
    bool done;
    ~Initialized() {
      if (done) {
        runtime.uninitialize();
      }
    }
  } initialized{*runtime, SUCCEEDED(runtime->initialize(kRoInitSingleThreaded))};
  auto statics = Factory<IToastNotificationManagerStatics>(*runtime, toast_api::kToastManagerClass,
                                                           kIidToastNotificationManagerStatics);
  auto factory = Factory<IToastNotificationFactory>(*runtime, toast_api::kToastNotificationClass,
                                                    kIidToastNotificationFactory);
  // The documents the toasts are made of come from another class, which must be there too.
  auto documents =
      Factory<IActivationFactory>(*runtime, toast_api::kXmlDocumentClass, kIidActivationFactory);
  HRESULT error = S_OK;
  if (!statics || !factory || !documents ||
      !LoadXmlDocument(*runtime, *documents.get(), L"<toast/>", error) || !prepare()) {
    return nullptr;
  }
  ComRef<IToastNotifier> notifier;
  const HString id(*runtime, app_id);
  if (!id.ok() || FAILED(statics->CreateToastNotifierWithId(id.get(), notifier.put())) ||
      !notifier) {
    return nullptr;
  }
  auto clicks = std::make_shared<Clicks>(std::move(clicked));
  std::unique_ptr<ToastChannel> channel(
      new ToastChannel(*runtime, app_id, statics.As<IInspectable>(kIidInspectable),
                       std::move(notifier), std::move(factory), std::move(clicks)));
  channel->documents_ = std::move(documents);
  channel->initialized_ = std::exchange(initialized.done, false);
  channel->ClearHistory();
  return channel;
}

ToastChannel::ToastChannel(const WinRt& runtime, std::wstring app_id, ComRef<IInspectable> manager,
                           ComRef<IToastNotifier> notifier,
                           ComRef<IToastNotificationFactory> factory,
                           std::shared_ptr<Clicks> clicks)
    : runtime_(runtime),
      app_id_(std::move(app_id)),
      manager_(std::move(manager)),
      notifier_(std::move(notifier)),
      factory_(std::move(factory)),
      clicks_(std::move(clicks)),
      held_(std::make_shared<HeldToasts>()) {}

ToastChannel::~ToastChannel() {
  Close();
}

int ToastChannel::Setting() const {
  int setting = toast_api::kNotificationSettingEnabled;
  if (!notifier_ || FAILED(notifier_->get_Setting(&setting))) {
    return toast_api::kNotificationSettingEnabled;
  }
  return setting;
}

HRESULT ToastChannel::Show(const std::string& identity, const std::wstring& xml) {
  if (!notifier_) {
    return E_UNEXPECTED;
  }
  HRESULT error = S_OK;
  const ComRef<IXmlDocument> document = LoadXmlDocument(runtime_, *documents_.get(), xml, error);
  if (!document) {
    return error;
  }
  ComRef<IToastNotification> toast;
  error = factory_->CreateToastNotification(document.get(), toast.put());
  if (FAILED(error) || !toast) {
    return FAILED(error) ? error : E_POINTER;
  }
  EventRegistrationToken token{};
  const ComRef<IToastActivatedHandler> activated(new ActivatedHandler(clicks_, held_, identity));
  const ComRef<IToastDismissedHandler> dismissed(new DismissedHandler(held_, identity));
  auto failure = std::make_shared<std::atomic<HRESULT>>(S_OK);
  const ComRef<IToastFailedHandler> failed(new FailedHandler(failure, held_, identity));
  if (FAILED(error = toast->add_Activated(activated.get(), &token)) ||
      FAILED(error = toast->add_Dismissed(dismissed.get(), &token)) ||
      FAILED(error = toast->add_Failed(failed.get(), &token))) {
    return error;
  }
  // Held before it shows: its events may come at once, before Show returns.
  held_->Hold(identity, toast);
  error = notifier_->Show(toast.get());
  if (SUCCEEDED(error)) {
    error = failure->load();
  }
  if (FAILED(error)) {
    held_->LetGo(identity);
  }
  return error;
}

void ToastChannel::ClearHistory() {
  const auto statics2 =
      manager_.As<IToastNotificationManagerStatics2>(kIidToastNotificationManagerStatics2);
  ComRef<IToastNotificationHistory> history;
  if (statics2 && SUCCEEDED(statics2->get_History(history.put())) && history) {
    const HString id(runtime_, app_id_);
    if (id.ok()) {
      history->ClearWithId(id.get());
    }
  }
}

void ToastChannel::Close() {
  if (!notifier_) {
    return;
  }
  clicks_->Revoke();
  ClearHistory();
  held_->Clear();
  notifier_ = {};
  factory_ = {};
  documents_ = {};
  manager_ = {};
  if (std::exchange(initialized_, false)) {
    runtime_.uninitialize();
  }
}

}  // namespace tallowin::components
