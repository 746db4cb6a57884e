#pragma once

#include <windows.h>

#include <chrono>
#include <string>
#include <string_view>

#include "host/unique_handles.h"

namespace tallowin::host {

// What a later start posts to the running copy's main window: come to the front (restored when
// minimised, shown when hidden, activated).
UINT BringToFrontMessage();

// One copy of the program per user and session. The first copy owns a named mutex in the session's
// Local\ namespace whose name holds the user's SID, so another user on the same desktop (runas)
// has a copy of their own; it publishes its main window in a small named mapping beside it. A
// later start finds the mutex owned, hands over to that window and ends.
//
// The claim belongs to the thread that made it (the mutex is owned by that thread) and is given up
// when the object goes, or when that thread or process ends.
class InstanceClaim {
 public:
  enum class HandOverResult {
    // The running copy was asked to come to the front.
    kHandedOver,
    // The running copy published no window of ours in time.
    kNoWindow,
    // The running copy ended meanwhile: this one has the claim now.
    kBecameFirst,
  };

  // Claims `program` for the current user. When the claim cannot be made at all (the user's SID
  // cannot be read, the mutex cannot be made) this copy counts as the first: there is nothing to
  // hand over to, and refusing to start would help nobody.
  explicit InstanceClaim(std::wstring_view program);
  ~InstanceClaim();

  InstanceClaim(const InstanceClaim&) = delete;
  InstanceClaim& operator=(const InstanceClaim&) = delete;

  // Whether this process is the running copy.
  bool is_first() const { return first_; }

  // The running copy makes its main window reachable for later starts. The window stays published
  // until another is published or the claim goes.
  void PublishMainWindow(HWND window);

  // A later start: waits up to `patience` for the running copy's main window, then lets that
  // copy take the foreground and asks it to come to the front.
  HandOverResult HandOver(std::chrono::milliseconds patience);

 private:
  bool TryOwn(DWORD wait_milliseconds);
  void OpenWindowRecord(bool create);
  HWND PublishedWindow();
  bool IsRunningCopyWindow(HWND window) const;

  std::wstring user_sid_;
  std::wstring mutex_name_;
  std::wstring record_name_;
  UniqueKernelHandle mutex_;
  UniqueKernelHandle record_mapping_;
  UniqueMappedView record_view_;
  HWND published_ = nullptr;
  DWORD owner_thread_ = 0;
  bool first_ = false;
  bool owns_mutex_ = false;
};

}  // namespace tallowin::host
