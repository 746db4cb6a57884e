#include <windows.h>

#include <algorithm>
#include <cstdint>

#include "runtime/thread_stack.h"

namespace tallowin::runtime {
namespace {

// Room left under the caller's frame for the calls below and for what the system may put on the
// stack while this runs.
constexpr std::uintptr_t kKeptBelowFrame = 16 * 1024;

std::uintptr_t pageSize() {
  SYSTEM_INFO system{};
  GetSystemInfo(&system);
  return system.dwPageSize;
}

}  // namespace

void releaseUnusedStack() noexcept {
  static const std::uintptr_t page = pageSize();
  const auto frame = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  MEMORY_BASIC_INFORMATION here{};
  if (!VirtualQuery(reinterpret_cast<void*>(frame), &here, sizeof here)) {
    return;
  }
  const auto bottom = reinterpret_cast<std::uintptr_t>(here.AllocationBase);
  if (frame - bottom <= kKeptBelowFrame) {
    return;
  }
  const std::uintptr_t end = (frame - kKeptBelowFrame) & ~(page - 1);
  // The stack's reservation runs up from the allocation base: a no-access page, the guard page
  // the stack grows through, and the committed pages, some or all of them written.
  for (std::uintptr_t at = bottom; at < end;) {
    MEMORY_BASIC_INFORMATION region{};
    if (!VirtualQuery(reinterpret_cast<void*>(at), &region, sizeof region) ||
        region.AllocationBase != here.AllocationBase || region.RegionSize == 0) {
      return;
    }
    const auto base = reinterpret_cast<std::uintptr_t>(region.BaseAddress);
    const std::uintptr_t regionEnd = std::min(base + region.RegionSize, end);
    if (region.State == MEM_COMMIT && (region.Protect & (PAGE_GUARD | PAGE_NOACCESS)) == 0) {
      // The pages stay committed for the stack to grow into again; their contents may go.
      // Unlocking pages that were never locked takes them out of the working set.
      if (VirtualAlloc(region.BaseAddress, regionEnd - base, MEM_RESET, PAGE_READWRITE)) {
        VirtualUnlock(region.BaseAddress, regionEnd - base);
      }
    }
    at = regionEnd;
  }
}

}  // namespace tallowin::runtime
