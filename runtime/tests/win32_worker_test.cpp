// Worker offload on real Windows threads.
#include <gtest/gtest.h>
#include <windows.h>

#include "runtime/offload.h"
#include "runtime/thread_loop.h"
#include "test_support.h"

using namespace std::chrono_literals;
using namespace tallowin::runtime;

namespace {

struct ThreadIds {
  DWORD loop = 0;
  DWORD worker = 0;
  DWORD resumed = 0;
};

Task<void> recordThreads(ThreadLoop& loop, WorkerPool& pool, ThreadIds& ids) {
  ids.loop = GetCurrentThreadId();
  ids.worker = co_await offload(
      loop, pool, [] { return GetCurrentThreadId(); }, 10s);
  ids.resumed = GetCurrentThreadId();
  loop.quit();
}

}  // namespace

TEST(Win32Worker, RunsOnAnotherWindowsThreadAndResumesOnTheLoopThread) {
  ThreadLoop loop;
  WorkerPool pool(1, 20ms);
  ThreadIds ids;
  Task<void> task = recordThreads(loop, pool, ids);
  loop.run();
  ASSERT_TRUE(task.done());
  EXPECT_NE(ids.worker, 0u);
  EXPECT_NE(ids.worker, ids.loop);
  EXPECT_EQ(ids.resumed, ids.loop);
}

// The thread ends through FreeLibraryAndExitThread, dropping the module reference it took.
TEST(Win32Worker, AnIdleWorkerThreadEnds) {
  ThreadLoop loop;
  WorkerPool pool(1, 5ms);
  HANDLE workerThread = nullptr;
  pool.submit([&] {
    // A real handle to this worker thread, to wait for its end.
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &workerThread,
                    SYNCHRONIZE, FALSE, 0);
    loop.quit();
  });
  loop.run();
  ASSERT_NE(workerThread, nullptr);
  EXPECT_EQ(WaitForSingleObject(workerThread, 10000), WAIT_OBJECT_0);
  CloseHandle(workerThread);
  EXPECT_EQ(pool.threadCount(), 0u);
}
