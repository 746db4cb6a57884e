#include "notification/toast_activator.h"

#include <objbase.h>

#include <atomic>
#include <mutex>
#include <utility>

#include "notification/toast_api.h"

namespace tallowin::components {

struct ToastActivator::Shared {
  std::mutex mutex;
  Clicked clicked;  // empty once revoked

  void Click(const std::wstring& argument) {
    Clicked callback;
    {
      const std::lock_guard lock(mutex);
      callback = clicked;
    }
    if (callback) {
      callback(argument);
    }
  }
};

namespace {

// Counts references for the two objects below.
class Counted {
 protected:
  ULONG Add() { return ++references_; }
  ULONG Drop() { return --references_; }

 private:
  std::atomic<ULONG> references_{1};
};

class Callback final : public toast_api::INotificationActivationCallback, Counted {
 public:
  explicit Callback(std::shared_ptr<ToastActivator::Shared> shared) : shared_(std::move(shared)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) {
      return E_POINTER;
    }
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, kIidNotificationActivationCallback)) {
      *object = static_cast<toast_api::INotificationActivationCallback*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return Add(); }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = Drop();
    if (left == 0) {
      delete this;
    }
    return left;
  }

  HRESULT STDMETHODCALLTYPE Activate(LPCWSTR, LPCWSTR invoked_args,
                                     const toast_api::NotificationUserInputData*, ULONG) override {
    shared_->Click(invoked_args != nullptr ? invoked_args : L"");
    return S_OK;
  }

 private:
  std::shared_ptr<ToastActivator::Shared> shared_;
};

class Factory final : public IClassFactory, Counted {
 public:
  explicit Factory(std::shared_ptr<ToastActivator::Shared> shared) : shared_(std::move(shared)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) {
      return E_POINTER;
    }
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
      *object = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return Add(); }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = Drop();
    if (left == 0) {
      delete this;
    }
    return left;
  }

  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
    if (object == nullptr) {
      return E_POINTER;
    }
    *object = nullptr;
    if (outer != nullptr) {
      return CLASS_E_NOAGGREGATION;
    }
    auto* callback = new Callback(shared_);
    const HRESULT result = callback->QueryInterface(iid, object);
    callback->Release();
    return result;
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

 private:
  std::shared_ptr<ToastActivator::Shared> shared_;
};

}  // namespace

std::unique_ptr<ToastActivator> ToastActivator::Register(const CLSID& clsid, Clicked clicked) {
  auto shared = std::make_shared<Shared>();
  shared->clicked = std::move(clicked);
  auto* factory = new Factory(shared);
  DWORD cookie = 0;
  const HRESULT result =
      ::CoRegisterClassObject(clsid, factory, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie);
  factory->Release();  // COM holds its own reference while registered
  if (FAILED(result)) {
    return nullptr;
  }
  return std::unique_ptr<ToastActivator>(new ToastActivator(cookie, std::move(shared)));
}

ToastActivator::ToastActivator(DWORD cookie, std::shared_ptr<Shared> shared)
    : cookie_(cookie), shared_(std::move(shared)) {}

ToastActivator::~ToastActivator() {
  {
    const std::lock_guard lock(shared_->mutex);
    shared_->clicked = nullptr;
  }
  ::CoRevokeClassObject(cookie_);
}

}  // namespace tallowin::components
