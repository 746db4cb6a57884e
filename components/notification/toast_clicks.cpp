#include "notification/toast_clicks.h"

#include "shared/component_glue.h"
#include "shared/wide_text.h"

namespace tallowin::components {

void ToastClicks::Remember(const std::string& identity) {
  const std::lock_guard lock(mutex_);
  shown_.emplace(WideFromUtf8(identity), identity);
}

void ToastClicks::FromToast(const std::string& identity) {
  const std::lock_guard lock(mutex_);
  Report(identity);
}

void ToastClicks::FromActivator(const std::wstring& launch_argument) {
  const std::lock_guard lock(mutex_);
  const auto found = shown_.find(launch_argument);
  if (found != shown_.end()) {
    Report(found->second);
  }
}

void ToastClicks::Stop() {
  const std::lock_guard lock(mutex_);
  registrar_ = nullptr;
}

void ToastClicks::Report(const std::string& identity) {
  if (registrar_ == nullptr) {
    return;
  }
  const ULONGLONG now = ::GetTickCount64();
  if (identity == last_ && now - last_at_ < kSameClickMs) {
    return;
  }
  last_ = identity;
  last_at_ = now;
  SendEvent(registrar_, "click", {{"id", identity}});
}

}  // namespace tallowin::components
