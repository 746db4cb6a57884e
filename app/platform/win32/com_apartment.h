#pragma once

#include <objbase.h>

namespace tallowin::app::win32 {

// COM initialised on the current thread for the object's lifetime. A thread that already runs
// in another apartment keeps it; only a successful initialisation is undone.
class ComApartment {
 public:
  explicit ComApartment(DWORD model) : initialised_(SUCCEEDED(::CoInitializeEx(nullptr, model))) {}
  ComApartment(const ComApartment&) = delete;
  ComApartment& operator=(const ComApartment&) = delete;
  ~ComApartment() {
    if (initialised_) {
      ::CoUninitialize();
    }
  }

 private:
  bool initialised_;
};

}  // namespace tallowin::app::win32
