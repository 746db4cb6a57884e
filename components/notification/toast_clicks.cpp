/*
 * Turns toast clicks arriving on any thread into events. Remember and Forget maintain the bounded
 * list that FromActivator searches, while FromToast goes straight to Report. The callers of Report
 * already hold the mutex, which is not recursive, so Report must not lock it again.
 */
#include "notification/toast_clicks.h"

#include <algorithm>

#include "notification/toast_limits.h"
#include "shared/component_glue.h"
#include "shared/wide_text.h"

namespace tallowin::components {

void ToastClicks::Remember(const std::string& identity) {
  const std::lock_guard lock(mutex_);
  shown_.emplace_back(WideFromUtf8(identity), identity);
  if (shown_.size() > kToastsKept) {
    shown_.pop_front();
  }
}

void ToastClicks::Forget(const std::string& identity) {
  const std::lock_guard lock(mutex_);
  std::erase_if(shown_, [&](const auto& shown) { return shown.second == identity; });
}

void ToastClicks::FromToast(const std::string& identity) {
  const std::lock_guard lock(mutex_);
  Report(identity);
}

void ToastClicks::FromActivator(const std::wstring& launch_argument) {
  const std::lock_guard lock(mutex_);
  const auto found = std::find_if(shown_.begin(), shown_.end(), [&](const auto& shown) {
    return shown.first == launch_argument;
  });
  if (found != shown_.end()) {
    Report(found->second);
  }
}

// The lock is held through SendEvent, so this waits for a report in progress before the registrar
// goes.
void ToastClicks::Stop() {
  const std::lock_guard lock(mutex_);
  registrar_ = nullptr;
}

void ToastClicks::Report(const std::string& identity) {
  if (registrar_ == nullptr) {
    return;
  }
  const ULONGLONG now = ::GetTickCount64();
  // A repeat after 1499 ms is dropped, one after 1500 ms is sent. Dropped repeats leave last_at_
  // alone, so they don't extend the window.
  if (identity == last_ && now - last_at_ < kSameClickMs) {
    return;
  }
  last_ = identity;
  last_at_ = now;
  SendEvent(registrar_, "click", {{"id", identity}});
}

}  // namespace tallowin::components
