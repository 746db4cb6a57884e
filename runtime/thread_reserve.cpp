/*
 * Runs each body on a detached thread that then waits for another body. Starter either queues a
 * body for a waiting thread or starts a thread in serve(), which loops until closing or a timeout
 * ends it. The counters and the queue live in the shared core, under its mutex.
 */
#include "runtime/thread_reserve.h"

#include <utility>

#include "runtime/thread_stack.h"
#include "runtime/worker_pool.h"

namespace tallowin::runtime {

ThreadReserve::ThreadReserve(std::chrono::milliseconds spareLife, std::size_t kept)
    : core_(std::make_shared<Core>()) {
  core_->spareLife = spareLife;
  core_->kept = kept;
}

ThreadReserve::~ThreadReserve() {
  std::lock_guard lock(core_->mutex);
  core_->closing = true;
  core_->handedOver.notify_all();
}

void ThreadReserve::Starter::operator()(Body body) const {
  {
    std::lock_guard lock(core_->mutex);
    // A woken thread stays in `waiting` until it retakes the lock, so queued bodies are set
    // against it: with two waiting and two handed, a third body gets a new thread.
    if (!core_->closing && core_->waiting > core_->handed.size()) {
      core_->handed.push_back(std::move(body));
      core_->handedOver.notify_one();
      return;
    }
    ++core_->threads;
  }
  try {
    startDetachedThread(
        [core = core_, first = std::move(body)]() mutable { serve(core, std::move(first)); });
  } catch (...) {
    std::lock_guard lock(core_->mutex);
    --core_->threads;
    throw;
  }
}

void ThreadReserve::serve(const std::shared_ptr<Core>& core, Body first) {
  Body body = std::move(first);
  std::unique_lock lock(core->mutex, std::defer_lock);
  for (;;) {
    try {
      body();
    } catch (...) {
      // A body reports its own failures; the thread goes on serving.
    }
    // Frees what the body captured before the wait, and outside the lock.
    body = nullptr;
    releaseUnusedStack();
    lock.lock();
    if (core->closing) {
      break;
    }
    const auto workOrEnd = [&] { return core->closing || !core->handed.empty(); };
    ++core->waiting;
    if (core->keptWaiting < core->kept) {
      ++core->keptWaiting;
      core->handedOver.wait(lock, workOrEnd);
      --core->keptWaiting;
    } else {
      core->handedOver.wait_for(lock, core->spareLife, workOrEnd);
    }
    --core->waiting;
    // Tests the queue, not `closing` or the timeout, so a body already handed over still runs.
    if (core->handed.empty()) {
      break;  // the reserve ends, or no work came within the thread's spare life
    }
    body = std::move(core->handed.front());
    core->handed.pop_front();
    lock.unlock();
  }
  // Both breaks leave the loop with the lock held.
  --core->threads;
}

std::size_t ThreadReserve::threadCount() const {
  std::lock_guard lock(core_->mutex);
  return core_->threads;
}

std::size_t ThreadReserve::waitingCount() const {
  std::lock_guard lock(core_->mutex);
  return core_->waiting;
}

}  // namespace tallowin::runtime
