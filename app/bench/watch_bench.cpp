// A check pass over real files against the bare status calls on the same files, and a save.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/watch/home_state.h"
#include "app/watch/status_queries.h"
#include "memory_file_system.h"
#include "runtime/thread_loop.h"
#include "runtime/wall_clock.h"

using namespace tallowin::app;
using namespace tallowin::runtime;

namespace {

// N small files in a temporary folder, made once per size.
const std::vector<std::string>& filesOnDisk(std::size_t count) {
  static std::map<std::size_t, std::vector<std::string>> made;
  auto& paths = made[count];
  if (paths.empty()) {
    const auto folder =
        std::filesystem::temp_directory_path() / ("tallowin-bench-" + std::to_string(count));
    std::filesystem::create_directories(folder);
    for (std::size_t i = 0; i < count; ++i) {
      const auto path = folder / ("file-" + std::to_string(i) + ".txt");
      std::ofstream(path) << "contents " << i;
      paths.push_back(path.string());
    }
  }
  return paths;
}

// 10, 1,000 and 10,000 files; the whole process's CPU time beside the wall time, as a pass uses
// several threads.
void overFileCounts(benchmark::internal::Benchmark* bench) {
  bench->Arg(10)->Arg(1000)->Arg(10000)->MeasureProcessCPUTime()->UseRealTime()->Unit(
      benchmark::kMicrosecond);
}

// The physical limit: one stat() per file, nothing else.
void BM_RawStatusCalls(benchmark::State& state) {
  const auto& paths = filesOnDisk(state.range(0));
  for (auto _ : state) {
    for (const auto& path : paths) {
      struct stat info;
      benchmark::DoNotOptimize(::stat(path.c_str(), &info));
    }
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RawStatusCalls)->Apply(overFileCounts);

Task<void> passThenQuit(HomeState& home, ThreadLoop& loop) {
  co_await home._check();
  loop.quit();
}

// A monitor on the real loop with the program's own query threads, over the given file system;
// settings are encoded and written to memory.
struct PassBench {
  explicit PassBench(FileSystem& files) : queries(loop, workers, files) {
    home = std::make_shared<HomeState>(HomeServices{
        loop, clock, store,
        [this](const std::string& path, std::optional<Duration> limit) {
          return queries.query(path, limit);
        },
        [](std::shared_ptr<Target>) -> Task<void> { co_return; }, [] {},
        [this](const std::shared_ptr<AnswerRound>& round, std::vector<RoundQuery> asked,
               Duration limit) { queries.askRound(round, std::move(asked), limit); }});
  }
  void watch(const std::string& path) {
    auto target = std::make_shared<Target>();
    target->path = path;
    home->targets.push_back(target);
  }
  void runPass() {
    Task<void> pass = passThenQuit(*home, loop);
    loop.run();
  }

  ThreadLoop loop;
  WorkerPool workers{kStatusQueryThreads, std::chrono::seconds(30)};
  SystemWallClock clock;
  MemoryFileSystem settingsDisk;
  WorkerPool inlineWorkers{WorkerPool::RunInline{}};
  Store store{loop, inlineWorkers, settingsDisk};
  StatusQueries queries;
  std::shared_ptr<HomeState> home;
};

// A file system of status calls only: everything else does nothing.
class StatusOnlyFiles : public FileSystem {
 public:
  std::string_view separator() const override { return "/"; }
  std::optional<std::string> environmentVariable(const std::string&) const override { return {}; }
  std::optional<std::string> applicationDataFolder() const override { return {}; }
  void createDirectories(const std::string&) override {}
  bool fileExists(const std::string&) override { return false; }
  std::optional<FileStamp> fileStamp(const std::string&) override { return {}; }
  std::string readFile(const std::string&) override { return {}; }
  void writeFileFlushed(const std::string&, std::string_view) override {}
  void replaceFile(const std::string&, const std::string&) override {}
  void copyFile(const std::string&, const std::string&) override {}
  std::unique_ptr<FileLock> lockExclusive(const std::string&, std::chrono::milliseconds) override {
    return nullptr;
  }
};

// The context switches of every thread of the process so far.
long contextSwitches() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_nvcsw + usage.ru_nivcsw;
}

// Passes over N files on disk through `files`' status calls, one pass per iteration.
void passesOver(benchmark::State& state, FileSystem& files) {
  PassBench bench(files);
  for (const auto& path : filesOnDisk(state.range(0))) {
    bench.watch(path);
  }
  const long switchesBefore = contextSwitches();
  for (auto _ : state) {
    bench.runPass();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  // Each is a thread going to sleep and being woken: the cross-thread wake-ups a pass costs.
  state.counters["switches_per_pass"] =
      static_cast<double>(contextSwitches() - switchesBefore) / state.iterations();
}

// One whole check pass on the real loop, with the program's own query threads: each query on a
// worker with its 4-second limit, the settings document built and encoded at the end (written to
// memory; the disk write is measured by BM_Save below). CPU time is the whole process's.
void BM_CheckPass(benchmark::State& state) {
  passesOver(state, systemFileSystem());
}
BENCHMARK(BM_CheckPass)->Apply(overFileCounts);

// Status calls that answer at once with the same values: what a pass costs beyond the calls.
class InstantFiles : public StatusOnlyFiles {
 public:
  FileStatus queryStatus(const std::string&) override { return {DateTime(1'000'000, false), 5}; }
};

// The pass's own cost: BM_CheckPass with status calls that cost nothing.
void BM_CheckPassOverhead(benchmark::State& state) {
  InstantFiles files;
  passesOver(state, files);
}
BENCHMARK(BM_CheckPassOverhead)->Apply(overFileCounts);

// Status calls that never return for paths under "/dead/": a share whose server is gone.
class HangingShare : public StatusOnlyFiles {
 public:
  void hang() {
    std::lock_guard lock(mutex_);
    released_ = false;
  }
  void release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }

  FileStatus queryStatus(const std::string& path) override {
    if (path.starts_with("/dead/")) {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return released_; });
    }
    return systemFileSystem().queryStatus(path);
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool released_ = false;
};

// Twenty healthy files behind thirty whose share hangs, three passes in a row as the timer would
// run them: how long each pass takes, and how many query threads there are.
void BM_PassesWithHangingFiles(benchmark::State& state) {
  // Lives as long as the process: threads still asleep in it end only after their release.
  static HangingShare share;
  share.hang();
  PassBench bench(share);
  for (int i = 0; i < 30; ++i) {
    bench.watch("/dead/file-" + std::to_string(i));
  }
  for (const auto& path : filesOnDisk(20)) {
    bench.watch(path);
  }
  double longest = 0;
  for (auto _ : state) {
    for (int pass = 0; pass < 3; ++pass) {
      const auto start = std::chrono::steady_clock::now();
      bench.runPass();
      longest = std::max(
          longest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
  }
  int taken = 0;
  for (const auto& target : bench.home->targets) {
    taken += target->status == kStatusWatching ? 1 : 0;
  }
  state.counters["longest_pass_s"] = longest;
  state.counters["query_threads"] = static_cast<double>(bench.workers.threadCount());
  state.counters["healthy_taken"] = taken;
  share.release();
}
BENCHMARK(BM_PassesWithHangingFiles)->Iterations(1)->Unit(benchmark::kSecond);

// Status calls that each take a chosen time, as on a distant share, and answer like a local file.
class DistantShare : public StatusOnlyFiles {
 public:
  explicit DistantShare(std::chrono::microseconds latency) : latency_(latency) {}
  FileStatus queryStatus(const std::string&) override {
    std::this_thread::sleep_for(latency_);
    return {DateTime(1'000'000, false), 5};
  }

 private:
  std::chrono::microseconds latency_;
};

// 400 files on a share whose every status call takes 1 ms or 20 ms.
void overLatencies(benchmark::internal::Benchmark* bench) {
  bench->ArgNames({"files", "latency_us"})
      ->Args({400, 1000})
      ->Args({400, 20000})
      ->UseRealTime()
      ->MeasureProcessCPUTime()
      ->Unit(benchmark::kMillisecond);
}

// What the share allows: the same calls from 64 threads at once, each taking the next path.
void BM_DistantShareFrom64Threads(benchmark::State& state) {
  DistantShare share{std::chrono::microseconds(state.range(1))};
  const std::size_t count = state.range(0);
  for (auto _ : state) {
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 64; ++i) {
      threads.emplace_back([&] {
        while (next.fetch_add(1) < count) {
          benchmark::DoNotOptimize(share.queryStatus("x"));
        }
      });
    }
    for (auto& thread : threads) {
      thread.join();
    }
  }
}
BENCHMARK(BM_DistantShareFrom64Threads)->Apply(overLatencies);

// A whole pass over the same share with the program's own query threads, which persist between
// passes as they do between the timer's ticks; the most threads seen at once is reported.
void BM_PassOverDistantShare(benchmark::State& state) {
  DistantShare share{std::chrono::microseconds(state.range(1))};
  PassBench bench(share);
  for (int i = 0; i < state.range(0); ++i) {
    bench.watch("/share/file-" + std::to_string(i));
  }
  bench.runPass();  // the first pass learns how long the share takes
  for (auto _ : state) {
    bench.runPass();
  }
  state.counters["query_threads"] = static_cast<double>(bench.workers.threadCount());
}
BENCHMARK(BM_PassOverDistantShare)->Apply(overLatencies);

// A pass over 20 healthy files while two queries from an earlier pass still hang (their files
// have since been removed): how long until the pass has saved.
void BM_HealthyPassBesideHungQueries(benchmark::State& state) {
  static HangingShare share;
  share.hang();
  PassBench bench(share);
  bench.watch("/dead/left-1");
  bench.watch("/dead/left-2");
  const auto& healthy = filesOnDisk(20);
  for (const auto& path : healthy) {
    bench.watch(path);
  }
  bench.runPass();  // the dead files time out after 4 s; their queries go on hanging
  bench.home->targets.erase(bench.home->targets.begin(), bench.home->targets.begin() + 2);
  for (auto _ : state) {
    bench.runPass();
  }
  share.release();
  state.SetItemsProcessed(state.iterations() * healthy.size());
}
BENCHMARK(BM_HealthyPassBesideHungQueries)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

Task<void> saveThenQuit(HomeState& home, ThreadLoop& loop) {
  co_await home._save();
  loop.quit();
}

// One save of 1,000 records to the real disk: encode, write, flush, rename.
void BM_Save(benchmark::State& state) {
  const auto folder = std::filesystem::temp_directory_path() / "tallowin-bench-settings";
  std::filesystem::create_directories(folder);
  setenv("LOCALAPPDATA", folder.c_str(), 1);
  ThreadLoop loop;
  WorkerPool workers;
  SystemWallClock clock;
  Store store(loop, workers, systemFileSystem());
  auto home =
      std::make_shared<HomeState>(HomeServices{loop, clock, store, nullptr, nullptr, [] {}});
  for (int i = 0; i < state.range(0); ++i) {
    auto target = std::make_shared<Target>();
    target->path = "\\\\fs01\\共有\\部署\\report-" + std::to_string(i) + ".xlsx";
    target->modified = DateTime(1'796'083'200'000'000 + i * 1000, false);
    target->size = 4096 + i;
    home->targets.push_back(target);
  }
  for (auto _ : state) {
    Task<void> save = saveThenQuit(*home, loop);
    loop.run();
  }
}
BENCHMARK(BM_Save)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
