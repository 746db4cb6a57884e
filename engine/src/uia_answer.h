#pragma once

#include <type_traits>

#include "engine/src/uia_interfaces.h"

namespace tallowin::engine {

// What a provider call made on the window's thread hands back: its HRESULT and the value for the
// caller's out parameter. The answer owns the value (a VARIANT's contents, an interface
// reference, a SAFEARRAY) until the caller takes it, so a value nobody takes, because its caller
// gave up waiting, is released with the answer.
template <typename T>
class Answer {
 public:
  Answer() = default;
  ~Answer() { clear(); }
  Answer(Answer&& other) noexcept : result(other.result), value_(other.take()) {}
  Answer& operator=(Answer&& other) noexcept {
    if (this != &other) {
      clear();
      result = other.result;
      value_ = other.take();
    }
    return *this;
  }
  Answer(const Answer&) = delete;
  Answer& operator=(const Answer&) = delete;

  // Where the call writes the value.
  T* place() { return &value_; }
  // Hands the value over: the caller owns it from here on.
  T take() {
    T out = value_;
    value_ = T{};
    return out;
  }

  HRESULT result = uia::kElementNotAvailable;

 private:
  void clear() {
    if constexpr (std::is_same_v<T, VARIANT>) {
      ::VariantClear(&value_);
    } else if constexpr (std::is_same_v<T, SAFEARRAY*>) {
      if (value_) {
        ::SafeArrayDestroy(value_);
      }
    } else if constexpr (std::is_pointer_v<T> &&
                         std::is_base_of_v<IUnknown, std::remove_pointer_t<T>>) {
      if (value_) {
        value_->Release();
      }
    }
    value_ = T{};
  }

  T value_{};  // a zeroed VARIANT is an empty one
};

}  // namespace tallowin::engine
