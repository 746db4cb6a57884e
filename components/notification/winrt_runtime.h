// The Windows Runtime's entry points, looked up in combase.dll when first needed so the program
// still starts where they are missing, with owning wrappers for its strings and for COM
// references.
#ifndef TALLOWIN_COMPONENTS_NOTIFICATION_WINRT_RUNTIME_H
#define TALLOWIN_COMPONENTS_NOTIFICATION_WINRT_RUNTIME_H

#include <windows.h>
// windows.h first: the COM headers build on it.
#include <hstring.h>
#include <inspectable.h>

#include <string>
#include <string_view>
#include <utility>

namespace tallowin::components {

struct WinRt {
  HRESULT(WINAPI* initialize)(int type);
  void(WINAPI* uninitialize)();
  HRESULT(WINAPI* get_activation_factory)(HSTRING class_id, REFIID iid, void** factory);
  HRESULT(WINAPI* activate_instance)(HSTRING class_id, IInspectable** instance);
  HRESULT(WINAPI* create_string)(LPCWSTR text, UINT32 length, HSTRING* string);
  HRESULT(WINAPI* delete_string)(HSTRING string);
  PCWSTR(WINAPI* string_buffer)(HSTRING string, UINT32* length);

  // The runtime of this system; null where combase.dll or one of its functions is missing.
  static const WinRt* Get();
};

// A reference to a COM object, released when it goes.
template <class Interface>
class ComRef {
 public:
  ComRef() = default;
  // Takes over a reference the caller owns.
  explicit ComRef(Interface* owned) : pointer_(owned) {}
  ComRef(const ComRef& other) : pointer_(other.pointer_) {
    if (pointer_ != nullptr) {
      pointer_->AddRef();
    }
  }
  ComRef(ComRef&& other) noexcept : pointer_(std::exchange(other.pointer_, nullptr)) {}
  ComRef& operator=(ComRef other) noexcept {
    std::swap(pointer_, other.pointer_);
    return *this;
  }
  ~ComRef() {
    if (pointer_ != nullptr) {
      pointer_->Release();
    }
  }

  Interface* get() const { return pointer_; }
  Interface* operator->() const { return pointer_; }
  explicit operator bool() const { return pointer_ != nullptr; }

  // For a call that hands out a new reference; drops the one held.
  Interface** put() {
    *this = ComRef();
    return &pointer_;
  }
  void** put_void() { return reinterpret_cast<void**>(put()); }

  // The object's other interface, or an empty reference.
  template <class Other>
  ComRef<Other> As(REFIID iid) const {
    ComRef<Other> other;
    if (pointer_ != nullptr) {
      pointer_->QueryInterface(iid, other.put_void());
    }
    return other;
  }

 private:
  Interface* pointer_ = nullptr;
};

// A runtime string made from a text, deleted when it goes.
class HString {
 public:
  HString(const WinRt& runtime, std::wstring_view text);
  ~HString();
  HString(const HString&) = delete;
  HString& operator=(const HString&) = delete;

  HSTRING get() const { return string_; }
  bool ok() const { return ok_; }

 private:
  const WinRt& runtime_;
  HSTRING string_ = nullptr;
  bool ok_ = false;
};

// The text of a runtime string the caller owns; the string is deleted.
std::wstring TakeText(const WinRt& runtime, HSTRING string);

}  // namespace tallowin::components

#endif
