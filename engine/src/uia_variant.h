#pragma once

#include <optional>
#include <string>
#include <utility>

#include "engine/src/uia_interfaces.h"

namespace tallowin::engine {

// A VARIANT that owns what it holds (a BSTR, an interface) and clears it when it goes.
class Variant {
 public:
  Variant() { ::VariantInit(&value_); }
  ~Variant() { ::VariantClear(&value_); }
  Variant(Variant&& other) noexcept : value_(other.value_) { ::VariantInit(&other.value_); }
  Variant& operator=(Variant&& other) noexcept {
    if (this != &other) {
      ::VariantClear(&value_);
      value_ = std::exchange(other.value_, VARIANT{});
      ::VariantInit(&other.value_);
    }
    return *this;
  }
  Variant(const Variant&) = delete;
  Variant& operator=(const Variant&) = delete;

  // A UTF-8 text as a BSTR.
  static Variant text(const std::string& utf8);
  static Variant boolean(bool value);
  static Variant integer(int value);
  static Variant real(double value);
  // A switch's state; a node that is no switch reads as off.
  static Variant toggleState(std::optional<bool> checked) {
    return integer(checked.value_or(false) ? ToggleState_On : ToggleState_Off);
  }
  // An interface, with a reference of its own.
  static Variant unknown(IUnknown* object);

  const VARIANT& get() const { return value_; }
  // Hands the value over to the caller, who clears it.
  VARIANT release() {
    VARIANT out = value_;
    ::VariantInit(&value_);
    return out;
  }

 private:
  VARIANT value_;
};

// A UTF-8 text as a new BSTR (null for an empty text that cannot be allocated).
BSTR utf8ToBstr(const std::string& utf8);

}  // namespace tallowin::engine
