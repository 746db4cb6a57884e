// A reference-counted COM object of one interface besides IUnknown, for the small callback objects
// the toast platform and COM's class registry call into.
#ifndef TALLOWIN_COMPONENTS_NOTIFICATION_COM_OBJECT_H
#define TALLOWIN_COMPONENTS_NOTIFICATION_COM_OBJECT_H

#include <windows.h>

#include <atomic>

namespace tallowin::components {

// `also` is a second interface answered with the same object (IAgileObject, for objects the
// platform may call from threads of its own), or null for none. The object starts with one
// reference, its creator's.
template <class Interface>
class ComObject : public Interface {
 public:
  explicit ComObject(const IID& iid, const IID* also = nullptr) : iid_(iid), also_(also) {}
  virtual ~ComObject() = default;
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) {
      return E_POINTER;
    }
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, iid_) ||
        (also_ != nullptr && IsEqualIID(iid, *also_))) {
      *object = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) {
      delete this;
    }
    return left;
  }

 private:
  const IID& iid_;
  const IID* also_;
  std::atomic<ULONG> references_{1};
};

}  // namespace tallowin::components

#endif
