#include "notification/toast_channel.h"

#include <atomic>
#include <utility>

#include "notification/com_object.h"

namespace tallowin::components {

using toast_api::IToastActivatedHandler;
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

namespace {

constexpr int kRoInitSingleThreaded = 0;

// The platform raises toast events on threads of its own.
template <class Interface>
class AgileHandler : public ComObject<Interface> {
 public:
  explicit AgileHandler(const IID& iid) : ComObject<Interface>(iid, &kIidAgileObject) {}
};

// Reports a click on its toast with the toast's identity.
class ActivatedHandler final : public AgileHandler<IToastActivatedHandler> {
 public:
  ActivatedHandler(std::shared_ptr<ToastChannel::Clicks> clicks, std::string identity)
      : AgileHandler(kIidToastActivatedHandler),
        clicks_(std::move(clicks)),
        identity_(std::move(identity)) {}

  HRESULT STDMETHODCALLTYPE Invoke(IToastNotification*, IInspectable*) override {
    (*clicks_)(identity_);
    return S_OK;
  }

 private:
  std::shared_ptr<ToastChannel::Clicks> clicks_;
  std::string identity_;
};

// Keeps the error of its toast's failure.
class FailedHandler final : public AgileHandler<IToastFailedHandler> {
 public:
  explicit FailedHandler(std::shared_ptr<std::atomic<HRESULT>> failure)
      : AgileHandler(kIidToastFailedHandler), failure_(std::move(failure)) {}

  HRESULT STDMETHODCALLTYPE Invoke(IToastNotification*, IToastFailedEventArgs* args) override {
    HRESULT error = E_FAIL;
    if (args == nullptr || FAILED(args->get_ErrorCode(&error)) || SUCCEEDED(error)) {
      error = E_FAIL;
    }
    failure_->store(error);
    return S_OK;
  }

 private:
  std::shared_ptr<std::atomic<HRESULT>> failure_;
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

// An XML document of the runtime holding `xml`, or an empty reference.
ComRef<IXmlDocument> LoadXmlDocument(const WinRt& runtime, const std::wstring& xml,
                                     HRESULT& error) {
  ComRef<IInspectable> instance;
  const HString name(runtime, toast_api::kXmlDocumentClass);
  error = name.ok() ? runtime.activate_instance(name.get(), instance.put()) : E_OUTOFMEMORY;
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

std::unique_ptr<ToastChannel> ToastChannel::Open(const std::wstring& app_id, Clicked clicked) {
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
  if (!statics || !factory) {
    return nullptr;
  }
  ComRef<IToastNotifier> notifier;
  const HString id(*runtime, app_id);
  if (!id.ok() || FAILED(statics->CreateToastNotifierWithId(id.get(), notifier.put())) ||
      !notifier) {
    return nullptr;
  }
  // The documents the toasts are made of come from another class, which must be there too.
  HRESULT error = S_OK;
  if (!LoadXmlDocument(*runtime, L"<toast/>", error)) {
    return nullptr;
  }
  auto clicks = std::make_shared<Clicks>(std::move(clicked));
  std::unique_ptr<ToastChannel> channel(
      new ToastChannel(*runtime, app_id, statics.As<IInspectable>(kIidInspectable),
                       std::move(notifier), std::move(factory), std::move(clicks)));
  channel->initialized_ = std::exchange(initialized.done, false);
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
      clicks_(std::move(clicks)) {}

ToastChannel::~ToastChannel() {
  Close();
}

HRESULT ToastChannel::Show(const std::string& identity, const std::wstring& xml) {
  if (!notifier_) {
    return E_UNEXPECTED;
  }
  HRESULT error = S_OK;
  const ComRef<IXmlDocument> document = LoadXmlDocument(runtime_, xml, error);
  if (!document) {
    return error;
  }
  ComRef<IToastNotification> toast;
  error = factory_->CreateToastNotification(document.get(), toast.put());
  if (FAILED(error) || !toast) {
    return FAILED(error) ? error : E_POINTER;
  }
  EventRegistrationToken token{};
  const ComRef<IToastActivatedHandler> activated(new ActivatedHandler(clicks_, identity));
  auto failure = std::make_shared<std::atomic<HRESULT>>(S_OK);
  const ComRef<IToastFailedHandler> failed(new FailedHandler(failure));
  if (FAILED(error = toast->add_Activated(activated.get(), &token)) ||
      FAILED(error = toast->add_Failed(failed.get(), &token))) {
    return error;
  }
  error = notifier_->Show(toast.get());
  if (SUCCEEDED(error)) {
    error = failure->load();
  }
  if (SUCCEEDED(error)) {
    shown_.push_back(std::move(toast));
  }
  return error;
}

void ToastChannel::Close() {
  if (!notifier_) {
    return;
  }
  clicks_->Revoke();
  const auto statics2 =
      manager_.As<IToastNotificationManagerStatics2>(kIidToastNotificationManagerStatics2);
  ComRef<IToastNotificationHistory> history;
  if (statics2 && SUCCEEDED(statics2->get_History(history.put())) && history) {
    const HString id(runtime_, app_id_);
    if (id.ok()) {
      history->ClearWithId(id.get());
    }
  }
  shown_.clear();
  notifier_ = {};
  factory_ = {};
  manager_ = {};
  if (std::exchange(initialized_, false)) {
    runtime_.uninitialize();
  }
}

}  // namespace tallowin::components
