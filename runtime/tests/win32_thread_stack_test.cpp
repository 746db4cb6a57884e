// Giving back a Windows thread's unused stack, on a real thread.
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h.
#include <psapi.h>

#include <algorithm>
#include <cstdint>
#include <thread>

#include "runtime/thread_stack.h"

using namespace tallowin::runtime;

namespace {

constexpr std::size_t kFrameBytes = 16 * 1024;

// Calls itself `depth` times, each call writing a 16 KiB frame; returns a sum of what was written
// and lowers `lowest` to the deepest frame's address.
__attribute__((noinline)) std::uint64_t deepCall(int depth, std::uintptr_t& lowest) {
  volatile unsigned char frame[kFrameBytes];
  for (std::size_t i = 0; i < kFrameBytes; i += 256) {
    frame[i] = static_cast<unsigned char>(depth * 7 + i / 256);
  }
  lowest = std::min(lowest, reinterpret_cast<std::uintptr_t>(&frame[0]));
  std::uint64_t sum = depth > 0 ? deepCall(depth - 1, lowest) : 0;
  for (std::size_t i = 0; i < kFrameBytes; i += 256) {
    sum = sum * 31 + frame[i];
  }
  return sum;
}

bool resident(std::uintptr_t address) {
  PSAPI_WORKING_SET_EX_INFORMATION page{};
  page.VirtualAddress = reinterpret_cast<void*>(address);
  return K32QueryWorkingSetEx(GetCurrentProcess(), &page, sizeof page) &&
         page.VirtualAttributes.Valid;
}

}  // namespace

TEST(ThreadStack, PagesBelowTheFrameLeaveTheWorkingSetAndTheStackServesDeepCallsAgain) {
  struct Seen {
    std::uint64_t firstSum = 0, secondSum = 0;
    bool deepBefore = false, deepAfter = true, middleAfter = true;
  } seen;
  std::thread([&seen] {
    std::uintptr_t lowest = UINTPTR_MAX;
    seen.firstSum = deepCall(32, lowest);  // half a megabyte below this frame
    seen.deepBefore = resident(lowest);
    releaseUnusedStack();
    seen.deepAfter = resident(lowest);
    seen.middleAfter = resident(lowest + 16 * kFrameBytes);
    std::uintptr_t again = UINTPTR_MAX;
    seen.secondSum = deepCall(32, again);
  }).join();
  EXPECT_TRUE(seen.deepBefore);
  EXPECT_FALSE(seen.deepAfter);
  EXPECT_FALSE(seen.middleAfter);
  EXPECT_EQ(seen.secondSum, seen.firstSum);
}
