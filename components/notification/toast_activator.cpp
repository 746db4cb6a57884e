/*
 * Carries a toast click from COM into the program. COM asks the registered factory for a callback
 * object, whose Activate passes the toast's argument to the function given at registration. The
 * registration, the factory and its callbacks share one revocable function, so an object that COM
 * still holds after the registration ended calls nothing.
 */
#include "notification/toast_activator.h"

#include <objbase.h>

#include <utility>

#include "notification/com_object.h"
#include "notification/toast_api.h"

namespace tallowin::components {

namespace {

class Callback final : public ComObject<toast_api::INotificationActivationCallback> {
 public:
  explicit Callback(std::shared_ptr<ToastActivator::Clicks> clicks)
      : ComObject(kIidNotificationActivationCallback), clicks_(std::move(clicks)) {}

  HRESULT STDMETHODCALLTYPE Activate(LPCWSTR, LPCWSTR invoked_args,
                                     const toast_api::NotificationUserInputData*, ULONG) override {
    (*clicks_)(invoked_args != nullptr ? invoked_args : L"");
    return S_OK;
  }

 private:
  std::shared_ptr<ToastActivator::Clicks> clicks_;
};

class Factory final : public ComObject<IClassFactory> {
 public:
  explicit Factory(std::shared_ptr<ToastActivator::Clicks> clicks)
      : ComObject(IID_IClassFactory), clicks_(std::move(clicks)) {}

  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
    if (object == nullptr) {
      return E_POINTER;
    }
    *object = nullptr;
    // The callback cannot be part of an outer object, and COM has its own error for that request.
    if (outer != nullptr) {
      return CLASS_E_NOAGGREGATION;
    }
    auto* callback = new Callback(clicks_);
    // The callback starts with its creator's reference and a successful query adds the caller's.
    // The Release below drops the first, so after a failed query it deletes the object.
    const HRESULT result = callback->QueryInterface(iid, object);
    callback->Release();
    return result;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

 private:
  std::shared_ptr<ToastActivator::Clicks> clicks_;
};

}  // namespace

std::unique_ptr<ToastActivator> ToastActivator::Register(const CLSID& clsid, Clicked clicked) {
  auto clicks = std::make_shared<Clicks>(std::move(clicked));
  auto* factory = new Factory(clicks);
  DWORD cookie = 0;
  const HRESULT result =
      ::CoRegisterClassObject(clsid, factory, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie);
  factory->Release();  // COM holds its own reference while registered
  if (FAILED(result)) {
    return nullptr;
  }
  return std::unique_ptr<ToastActivator>(new ToastActivator(cookie, std::move(clicks)));
}

ToastActivator::ToastActivator(DWORD cookie, std::shared_ptr<Clicks> clicks)
    : cookie_(cookie), clicks_(std::move(clicks)) {}

ToastActivator::~ToastActivator() {
  // Revoked before the class object, so that a click arriving between the two calls already finds
  // no function. A call that has copied the function by then still runs to its end.
  clicks_->Revoke();
  ::CoRevokeClassObject(cookie_);
}

}  // namespace tallowin::components
