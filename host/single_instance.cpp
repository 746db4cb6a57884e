#include "host/single_instance.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "host/user_identity.h"
#include "host/window_class_registration.h"

namespace tallowin::host {

namespace {

constexpr wchar_t kBringToFrontMessageName[] = L"Tallowin.BringToFront";
// How often a later start looks for the running copy's window while it waits.
constexpr std::chrono::milliseconds kLookInterval{50};

// What the running copy publishes. The mapping is page-aligned, so the slot is aligned for atomic
// access from both processes.
struct WindowRecord {
  std::int64_t window;
};

std::atomic_ref<std::int64_t> WindowSlot(void* view) {
  return std::atomic_ref<std::int64_t>(static_cast<WindowRecord*>(view)->window);
}

std::int64_t SlotValue(HWND window) {
  return static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(window));
}

}  // namespace

UINT BringToFrontMessage() {
  static const UINT message = ::RegisterWindowMessageW(kBringToFrontMessageName);
  return message;
}

InstanceClaim::InstanceClaim(std::wstring_view program) : user_sid_(CurrentUserSid()) {
  if (user_sid_.empty()) {
    first_ = true;
    return;
  }
  const std::wstring base = L"Local\\" + std::wstring(program) + L"." + user_sid_;
  mutex_name_ = base + L".Running";
  record_name_ = base + L".MainWindow";
  mutex_.reset(::CreateMutexW(nullptr, FALSE, mutex_name_.c_str()));
  if (mutex_ == nullptr) {
    first_ = true;
    return;
  }
  first_ = TryOwn(0);
  if (first_) {
    OpenWindowRecord(/*create=*/true);
  }
}

InstanceClaim::~InstanceClaim() {
  if (first_ && record_view_ != nullptr && published_ != nullptr) {
    // Only our own window is withdrawn: a copy that took over may have published its own.
    std::int64_t expected = SlotValue(published_);
    WindowSlot(record_view_.get()).compare_exchange_strong(expected, 0);
  }
  record_view_.reset();
  record_mapping_.reset();
  // Ownership is the claiming thread's; from any other thread the mutex is not ours to release
  // (a thread that ended while owning it left it abandoned, which frees it as well).
  if (owns_mutex_ && ::GetCurrentThreadId() == owner_thread_) {
    ::ReleaseMutex(mutex_.get());
  }
}

bool InstanceClaim::TryOwn(DWORD wait_milliseconds) {
  const DWORD waited = ::WaitForSingleObject(mutex_.get(), wait_milliseconds);
  // Abandoned: the running copy ended without letting go (it crashed or was killed).
  if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) {
    owns_mutex_ = true;
    owner_thread_ = ::GetCurrentThreadId();
    return true;
  }
  return false;
}

void InstanceClaim::OpenWindowRecord(bool create) {
  record_view_.reset();
  record_mapping_.reset();
  UniqueKernelHandle mapping(
      create ? ::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                    sizeof(WindowRecord), record_name_.c_str())
             : ::OpenFileMappingW(FILE_MAP_READ | FILE_MAP_WRITE, FALSE, record_name_.c_str()));
  if (mapping == nullptr) {
    return;
  }
  UniqueMappedView view(
      ::MapViewOfFile(mapping.get(), FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, sizeof(WindowRecord)));
  if (view == nullptr) {
    return;
  }
  if (create) {
    // A record left by an earlier copy (kept open by a later start that was waiting on it) names
    // a window that is gone.
    WindowSlot(view.get()).store(0, std::memory_order_release);
  }
  record_mapping_ = std::move(mapping);
  record_view_ = std::move(view);
}

void InstanceClaim::PublishMainWindow(HWND window) {
  if (!first_ || mutex_ == nullptr) {
    return;
  }
  if (record_view_ == nullptr) {
    OpenWindowRecord(/*create=*/true);
    if (record_view_ == nullptr) {
      return;
    }
  }
  // A later start of the same user may run at a lower integrity level than this copy; without
  // this its request would be filtered out.
  ::ChangeWindowMessageFilterEx(window, BringToFrontMessage(), MSGFLT_ALLOW, nullptr);
  WindowSlot(record_view_.get()).store(SlotValue(window), std::memory_order_release);
  published_ = window;
}

HWND InstanceClaim::PublishedWindow() {
  if (record_view_ == nullptr) {
    // The running copy makes the record right after its claim: it may not be there yet.
    OpenWindowRecord(/*create=*/false);
    if (record_view_ == nullptr) {
      return nullptr;
    }
  }
  const std::int64_t value = WindowSlot(record_view_.get()).load(std::memory_order_acquire);
  return reinterpret_cast<HWND>(static_cast<std::intptr_t>(value));
}

bool InstanceClaim::IsRunningCopyWindow(HWND window) const {
  if (window == nullptr || !::IsWindow(window)) {
    return false;
  }
  // The record is only trusted as far as the window itself confirms it: the host's window class,
  // in a process of the same user.
  wchar_t class_name[64] = {};
  const int length = ::GetClassNameW(window, class_name, static_cast<int>(std::size(class_name)));
  if (std::wstring_view(class_name, static_cast<std::size_t>(std::max(length, 0))) !=
      kWindowClassName) {
    return false;
  }
  DWORD process_id = 0;
  if (::GetWindowThreadProcessId(window, &process_id) == 0) {
    return false;
  }
  return ProcessUserSid(process_id) == user_sid_;
}

InstanceClaim::HandOverResult InstanceClaim::HandOver(std::chrono::milliseconds patience) {
  if (first_) {
    return HandOverResult::kBecameFirst;
  }
  const auto deadline = std::chrono::steady_clock::now() + patience;
  for (;;) {
    const HWND window = PublishedWindow();
    if (IsRunningCopyWindow(window)) {
      DWORD process_id = 0;
      ::GetWindowThreadProcessId(window, &process_id);
      // A started program may take the foreground; it passes that on to the running copy.
      ::AllowSetForegroundWindow(process_id);
      if (::PostMessageW(window, BringToFrontMessage(), 0, 0)) {
        return HandOverResult::kHandedOver;
      }
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      return HandOverResult::kNoWindow;
    }
    // The pause between looks is a wait for the mutex, which notices the running copy's end.
    if (TryOwn(static_cast<DWORD>(std::min(left, kLookInterval).count()))) {
      first_ = true;
      OpenWindowRecord(/*create=*/true);
      return HandOverResult::kBecameFirst;
    }
  }
}

}  // namespace tallowin::host
