// Costs of the runtime's building blocks, each beside a plain baseline measured in the same run.
#include <benchmark/benchmark.h>

#include <functional>

#include "runtime/completion.h"
#include "runtime/task.h"
#include "runtime/virtual_loop.h"

using namespace std::chrono_literals;
using namespace tallowin::runtime;

namespace {

Task<int> leaf(int value) {
  co_return value;
}

Task<int> awaitLeaf(int value) {
  co_return co_await leaf(value) + 1;
}

Task<int> awaitCompletion(Completion<int> completion) {
  co_return co_await completion;
}

}  // namespace

// Baseline: calling through a std::function, what a posted callback costs at least.
static void BM_FunctionCall(benchmark::State& state) {
  std::function<int(int)> call = [](int value) { return value + 1; };
  int value = 0;
  for (auto _ : state) {
    value = call(value);
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK(BM_FunctionCall);

// A coroutine awaiting another that completes at once: two frames per iteration.
static void BM_TaskAwaitSynchronous(benchmark::State& state) {
  int value = 0;
  for (auto _ : state) {
    Task<int> task = awaitLeaf(value);
    benchmark::DoNotOptimize(task.done());
  }
}
BENCHMARK(BM_TaskAwaitSynchronous);

// A suspension and a resumption through a completion settled on the loop.
static void BM_CompletionRoundTrip(benchmark::State& state) {
  VirtualLoop loop;
  for (auto _ : state) {
    Completion<int> completion(loop);
    Task<int> task = awaitCompletion(completion);
    completion.resolve(1);
    benchmark::DoNotOptimize(task.done());
  }
}
BENCHMARK(BM_CompletionRoundTrip);

// Arming and firing one-shot timers: the cost of each sleep in a check pass.
static void BM_TimerArmAndFire(benchmark::State& state) {
  VirtualLoop loop;
  const auto count = state.range(0);
  for (auto _ : state) {
    std::vector<Timer> timers;
    timers.reserve(count);
    int fired = 0;
    for (int64_t i = 0; i < count; ++i) {
      timers.push_back(loop.startTimer(std::chrono::milliseconds(i % 97), [&] { ++fired; }));
    }
    loop.advance(100ms);
    benchmark::DoNotOptimize(fired);
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_TimerArmAndFire)->Arg(1000);
