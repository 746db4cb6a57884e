/*
 * Drives HomeState, which examines a list of watched files, notifies changes and saves the list,
 * against a scripted disk in virtual time, so that minutes of monitoring need no real waiting. A
 * test fills the disk's answers and the target list, starts a single pass with _check or the
 * repeating timer with _start, advances the loop, then reads the records, the notified paths, the
 * redraw count and the saved text. A pass compares the first answer with the record and, on a
 * difference, asks again 800 ms later; the change is taken when the two answers agree. Tasks run
 * at once up to their first wait, so the answers must be in place before the pass starts. The last
 * fixture swaps the memory store for the real disk with a save thread and a competing process, and
 * so also waits in real time.
 */
#include "app/watch/home_state.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/tests/local_app_data_folder.h"
#include "app/tests/lock_holder_process.h"
#include "memory_file_system.h"
#include "runtime/errors.h"
#include "runtime/offload.h"
#include "runtime/tests/test_support.h"
#include "runtime/virtual_loop.h"
#include "runtime/wall_clock.h"
#include "test_time_zone.h"

using namespace std::chrono_literals;
using namespace tallowin::app;
using namespace tallowin::runtime;

namespace {

const std::string kReport = "\\\\fs01\\share\\report.xlsx";
const std::string kPlan = "C:\\Share\\plan.docx";

// A local file time, milliseconds after 2026-12-01 00:00:00 UTC.
DateTime fileTime(std::int64_t ms) {
  // DateTime counts microseconds, hence the factor 1000: fileTime(5) is 1,796,083,200,005,000. The
  // false marks the value as local, the kind of time the records hold for files that exist.
  return DateTime((1'796'083'200'000 + ms) * 1000, false);
}

// Files whose status the fake query answers; each answer can take virtual time or fail.
class FakeDisk {
 public:
  // A default entry answers as a missing file does, at once and without error, so a test sets just
  // the parts that matter to it.
  struct File {
    FileStatus status{DateTime::notFound(), -1};
    // The wait applies to first and confirming queries alike, unless the path has an entry of its
    // own in `confirmations`. A changed file with a 2 s delay therefore costs 2 s + 800 ms + 2 s.
    Duration delay{};
    // Thrown after the delay and in place of the status, which is then ignored.
    std::exception_ptr error;
  };

  explicit FakeDisk(VirtualLoop& loop) : loop_(loop) {}

  std::map<std::string, File> files;
  // Answers for confirming queries (those without a limit), where they differ from `files`.
  std::map<std::string, File> confirmations;
  // Both kinds of query go into this one log in the order asked, so a count of 2 after one pass
  // over one file means that its change was confirmed.
  std::vector<std::pair<std::string, Duration>> queries;  // path, when asked

  // The presence of a limit tells the two kinds of query apart: first queries carry one and are
  // cut off by withTimeLimit, confirming queries carry none and may take as long as the entry's
  // delay says. The choice of table is made per path, so a path without its own confirmation gets
  // the same answer source both times.
  Task<FileStatus> query(const std::string& path, std::optional<Duration> limit) {
    if (limit) {
      return withTimeLimit(loop_, *limit, answer(path, files));
    }
    return answer(path, confirmations.contains(path) ? confirmations : files);
  }

 private:
  // `path` is taken by value because the coroutine goes on after its caller's string may be gone.
  // `from` may stay a reference, since both tables are members that live as long as the disk.
  Task<FileStatus> answer(std::string path, const std::map<std::string, File>& from) {
    // Logged before the wait, so a query that later times out or fails still counts, and the time
    // noted is when it was asked, not when it was answered.
    queries.emplace_back(path, loop_.now() - TimePoint{});
    const auto& files = from;
    auto found = files.find(path);
    if (found != files.end() && found->second.delay > Duration::zero()) {
      co_await loop_.sleep(found->second.delay);
      // The lookup is repeated after the sleep because the test may have changed the table
      // meanwhile, which could leave the iterator dangling. The answer is thus the file's state at
      // the end of the delay, not at its start.
      found = files.find(path);
    }
    if (found == files.end()) {
      co_return FileStatus{DateTime::notFound(), -1};
    }
    // Rethrown inside the coroutine, so the error comes out where the answer is awaited and not
    // where the query is made.
    if (found->second.error) {
      std::rethrow_exception(found->second.error);
    }
    co_return found->second.status;
  }

  VirtualLoop& loop_;
};

// The fixture hands HomeState its services as lambdas over the fixture's own members. `state` is
// declared after the loop, clock, store and disk that it refers to, so it is destroyed before
// them.
class Monitor : public ::testing::Test {
 protected:
  Monitor() {
    state = std::make_shared<HomeState>(
        HomeServices{loop, clock, store,
                     [this](const std::string& path, std::optional<Duration> limit) {
                       return disk.query(path, limit);
                     },
                     [this](std::shared_ptr<Target> target) { return notify(std::move(target)); },
                     [this] { ++redraws; }});
  }
  // Runs in the destructor body, while the disk, store and state that unfinished passes refer to
  // still exist; members are destroyed after it.
  ~Monitor() override { loop.shutDown(); }

  // Puts the record straight into the list, without a save. Leaving out the time makes it a new
  // record, whose first status is taken without a notification; giving one makes it look loaded
  // from an earlier run.
  std::shared_ptr<Target> add(std::string path, std::optional<DateTime> modified = std::nullopt,
                              std::optional<std::int64_t> size = std::nullopt) {
    auto target = std::make_shared<Target>();
    target->path = std::move(path);
    target->modified = modified;
    target->size = size;
    state->targets.push_back(target);
    return target;
  }

  // The virtual wall clock in the form a record's lastChecked has, microseconds and local, so the
  // two can be compared directly.
  DateTime wallNow() const {
    return DateTime(
        std::chrono::duration_cast<std::chrono::microseconds>(clock.now().time_since_epoch())
            .count(),
        false);
  }

  // Returns an empty string while nothing has been saved, which is how tests check that a pass has
  // not reached its save yet.
  std::string settingsFile() const {
    auto found = fs.files.find(MemoryFileSystem::kSettings);
    return found == fs.files.end() ? "" : found->second;
  }

  std::vector<std::string> notified;
  bool failNotify = false;

  VirtualLoop loop;
  LoopWallClock clock{loop, std::chrono::sys_days{std::chrono::year{2026} / 12 / 15} + 9h};
  MemoryFileSystem fs;
  // The store's file work runs inline, without a real thread, so a save is finished within the
  // virtual time the test advances and its text can be read right after.
  WorkerPool pool{WorkerPool::RunInline{}};
  Store store{loop, pool, fs};
  FakeDisk disk{loop};
  int redraws = 0;
  std::shared_ptr<HomeState> state;

 private:
  Task<void> notify(std::shared_ptr<Target> target) {
    // Noted before the possible throw, so `notified` counts attempts. A refused notification is in
    // the list too, which lets a test see whether it is tried again.
    notified.push_back(target->path);
    if (failNotify) {
      throw std::runtime_error("the desktop refused the notification");
    }
    co_return;
  }
};

}  // namespace

TEST_F(Monitor, FirstPassOfLoadedAndNewRecords) {
  struct Case {
    const char* what;
    std::optional<DateTime> modified;
    std::optional<std::int64_t> size;
    bool fileExists;
    DateTime expectModified;
    std::int64_t expectSize;
    bool expectNotified;
  };
  // The time decides whether a record is new: without one, the file's time is taken silently. A
  // time without a size counts as a difference, since no size is not 100, and is notified. A size
  // without a time is kept as it is, so 7 stays although the file has 100 bytes.
  const Case cases[] = {
      {"new record", std::nullopt, std::nullopt, true, fileTime(5), 100, false},
      {"new record, file missing", std::nullopt, std::nullopt, false, DateTime::notFound(), -1,
       false},
      {"loaded, unchanged", fileTime(5), 100, true, fileTime(5), 100, false},
      {"hand-edited: time without size", fileTime(5), std::nullopt, true, fileTime(5), 100, true},
      {"hand-edited: size without time", std::nullopt, 7, true, fileTime(5), 7, false},
      {"loaded, changed on disk", fileTime(1), 90, true, fileTime(5), 100, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    state->targets.clear();
    notified.clear();
    disk.files.clear();
    if (c.fileExists) {
      disk.files[kReport].status = {fileTime(5), 100};
    }
    auto target = add(kReport, c.modified, c.size);
    const DateTime passStart = wallNow();
    const int redrawsBefore = redraws;
    Task<void> pass = state->_check();
    // One second covers the 800 ms before a confirmation, so the changed cases finish as well as
    // the unchanged ones.
    loop.advance(1s);
    ASSERT_TRUE(pass.done());
    EXPECT_EQ(target->modified, c.expectModified);
    EXPECT_EQ(target->size, c.expectSize);
    EXPECT_EQ(target->status, kStatusWatching);
    // The time of check is that of the pass's start, even where the confirmation ended it 800 ms
    // later.
    EXPECT_EQ(target->lastChecked, passStart);
    EXPECT_EQ(notified.size(), c.expectNotified ? 1u : 0u);
    EXPECT_EQ(redraws, redrawsBefore + 1);
    EXPECT_FALSE(state->busy);
  }
}

// The first pass takes the time but leaves the size 7. The second finds the time equal and 7
// against 100, confirms the difference and notifies it, after which the record holds the real
// size.
TEST_F(Monitor, ASizeTakenWithoutTimeIsReportedAtTheSecondPass) {
  disk.files[kReport].status = {fileTime(5), 100};
  auto target = add(kReport, std::nullopt, 7);
  state->_check().detach();
  loop.advance(1s);
  EXPECT_TRUE(notified.empty());
  state->_check().detach();
  loop.advance(1s);
  EXPECT_EQ(notified, std::vector<std::string>{kReport});
  EXPECT_EQ(target->size, 100);
}

TEST_F(Monitor, AChangeIsConfirmedAfter800MsAndNotifiedOnce) {
  disk.files[kReport].status = {fileTime(5), 100};
  auto target = add(kReport, fileTime(1), 90);
  state->_start();
  // The first query goes out at 0 ms and answers at once, the confirming one at 800 ms. One
  // millisecond earlier there must be no notification yet.
  loop.advance(799ms);
  EXPECT_TRUE(notified.empty());
  loop.advance(1ms);
  EXPECT_EQ(notified, std::vector<std::string>{kReport});
  ASSERT_EQ(disk.queries.size(), 2u);
  EXPECT_EQ(disk.queries[1].second - disk.queries[0].second, 800ms);
  // The whole text is compared, so key order and spacing count. The path shows four and two
  // backslashes because JSON escapes each one.
  EXPECT_EQ(settingsFile(),
            R"({"interval":10,"sound":true,"targets":[{"path":"\\\\fs01\\share\\report.xlsx",)"
            R"("enabled":true,"modified":")" +
                fileTime(5).toIso8601() + R"(","size":100}]})");
  loop.advance(60s);  // six more passes find nothing different
  EXPECT_EQ(notified.size(), 1u);
  // Two queries from the first pass and one from each of the passes at 10, 20, 30, 40, 50 and 60 s
  // make 8; an unchanged file needs no confirmation.
  EXPECT_EQ(disk.queries.size(), 8u);
}

TEST_F(Monitor, AFileStillBeingWrittenIsNotTakenUntilItHoldsStill) {
  disk.files[kReport].status = {fileTime(5), 100};
  auto target = add(kReport, fileTime(1), 90);
  state->_check().detach();
  loop.advance(400ms);
  disk.files[kReport].status = {fileTime(6), 150};  // written again between the two queries
  // The confirmation at 800 ms answers (6, 150) against the first answer (5, 100). As they
  // disagree, neither is taken, and the record keeps (1, 90), so the next pass still sees a
  // difference.
  loop.advance(1s);
  EXPECT_TRUE(notified.empty());
  EXPECT_EQ(target->modified, fileTime(1));
  EXPECT_EQ(target->size, 90);
  EXPECT_EQ(target->status, kStatusWaiting);  // as loaded
  state->_check().detach();
  loop.advance(1s);
  EXPECT_EQ(notified.size(), 1u);
  EXPECT_EQ(target->modified, fileTime(6));
}

TEST_F(Monitor, AFileThatDisappearsAndComesBackIsNotifiedBothTimes) {
  auto target = add(kReport, fileTime(5), 100);
  state->_check().detach();  // missing: answers the not-found time
  loop.advance(1s);
  // A missing file is an ordinary answer, stored as the not-found time with size -1. It therefore
  // passes through the same compare, confirm and notify steps as a change, and the return of the
  // file is simply another one.
  EXPECT_EQ(target->modified, DateTime::notFound());
  EXPECT_EQ(target->size, -1);
  EXPECT_EQ(target->status, kStatusWatching);
  // The not-found time is saved with a Z, unlike file times, which are saved as local text without
  // an offset.
  EXPECT_NE(settingsFile().find(R"("modified":"1970-01-01T00:00:00.000Z","size":-1)"),
            std::string::npos);
  disk.files[kReport].status = {fileTime(9), 120};
  state->_check().detach();
  loop.advance(1s);
  EXPECT_EQ(notified, (std::vector<std::string>{kReport, kReport}));
  EXPECT_EQ(target->modified, fileTime(9));
}

TEST_F(Monitor, FailuresBecomeStatusTextsAndThePassGoesOn) {
  struct Case {
    const char* what;
    Duration delay;
    std::exception_ptr error;
    std::string_view expectStatus;
  };
  // First queries have 4 s: a 5 s answer is given up, one after 3.999 s still counts. A
  // FileSystemError leaves the record waiting, while a timeout or another exception marks it as an
  // error.
  const Case cases[] = {
      {"no answer within 4 seconds", 5s, nullptr, kStatusError},
      {"answer just within 4 seconds", 4s - 1ms, nullptr, kStatusWatching},
      {"file-system error", 0s, std::make_exception_ptr(FileSystemError("denied", 5)),
       kStatusWaiting},
      {"other error", 0s, std::make_exception_ptr(std::runtime_error("?")), kStatusError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    state->targets.clear();
    disk.files.clear();
    disk.files[kReport] = {{fileTime(5), 100}, c.delay, c.error};
    disk.files[kPlan].status = {fileTime(2), 10};
    auto report = add(kReport, fileTime(5), 100);
    auto plan = add(kPlan);
    const DateTime passStart = wallNow();
    state->_check().detach();
    loop.advance(10s);
    EXPECT_EQ(report->status, c.expectStatus);
    // A failed query leaves the known time alone. Were it cleared, the file would look new at the
    // next pass and a change made meanwhile would go unnoticed.
    EXPECT_EQ(report->modified, fileTime(5));
    EXPECT_EQ(report->lastChecked, passStart);
    EXPECT_EQ(plan->status, kStatusWatching);  // the next record is still examined
    EXPECT_EQ(plan->modified, fileTime(2));
    EXPECT_FALSE(state->busy);
  }
}

// The new time and size are kept and saved even though the notification throws. The second pass
// then finds no difference, so it sends nothing and puts the status back to watching.
TEST_F(Monitor, AFailedNotificationKeepsTheChangeAndIsNotRepeated) {
  disk.files[kReport].status = {fileTime(5), 100};
  auto target = add(kReport, fileTime(1), 90);
  failNotify = true;
  state->_check().detach();
  loop.advance(1s);
  EXPECT_EQ(target->modified, fileTime(5));
  EXPECT_EQ(target->status, kStatusError);
  EXPECT_NE(settingsFile().find(R"("size":100)"), std::string::npos);
  state->_check().detach();
  loop.advance(1s);
  EXPECT_EQ(notified.size(), 1u);
  EXPECT_EQ(target->status, kStatusWatching);
}

TEST_F(Monitor, DisabledRecordsAreSkippedAndEnabledIsReadWhenTheWalkGetsThere) {
  // The 2 s answer of the first record holds the walk, which gives the test time to enable the
  // second before its turn comes.
  disk.files[kReport] = {{fileTime(5), 100}, 2s, nullptr};
  disk.files[kPlan].status = {fileTime(2), 10};
  auto report = add(kReport);
  auto plan = add(kPlan);
  plan->enabled = false;
  plan->status = "接続エラー";
  state->_check().detach();
  loop.advance(1s);
  EXPECT_FALSE(plan->lastChecked);
  plan->enabled = true;  // switched on while the pass waits on the first record
  loop.advance(2s);
  EXPECT_EQ(plan->status, kStatusWatching);

  report->enabled = false;
  const auto lastChecked = report->lastChecked;
  report->status = "接続エラー";
  // Three passes over a disabled record change neither its time of check nor its status, so an old
  // error text stays until the record is enabled again.
  for (int pass = 0; pass < 3; ++pass) {
    state->_check().detach();
    loop.advance(1s);
  }
  EXPECT_EQ(report->lastChecked, lastChecked);
  EXPECT_EQ(report->status, kStatusError);
}

TEST_F(Monitor, FirstQueriesRunTogetherAndResultsAreTakenAndNotifiedInListOrder) {
  const std::string kMinutes = "C:\\Share\\minutes.txt";
  disk.files[kReport] = {{fileTime(5), 100}, 3s, nullptr};  // slow, changed
  disk.files[kPlan] = {{fileTime(6), 20}, 1s, nullptr};     // quicker, changed
  disk.files[kMinutes].status = {fileTime(7), 30};          // new: taken at once
  auto report = add(kReport, fileTime(1), 100);
  auto plan = add(kPlan, fileTime(1), 20);
  auto minutes = add(kMinutes);
  state->_check().detach();
  loop.runUntilIdle();
  // Every first query is asked at once.
  EXPECT_EQ(disk.queries, (std::vector<std::pair<std::string, Duration>>{
                              {kReport, 0s}, {kPlan, 0s}, {kMinutes, 0s}}));
  // By 3 s the plan has answered at 1 s, been asked again at 1.8 s and answered at 2.8 s. The
  // report's first answer is just arriving, and its confirmation is due at 3.8 s.
  loop.advance(3s);
  // The plan's confirmation has run while the report's first answer was awaited; nothing of
  // either is taken before the report, first in the list, has its answer.
  EXPECT_EQ(plan->modified, fileTime(1));
  EXPECT_FALSE(minutes->modified);
  loop.advance(800ms);
  EXPECT_EQ(disk.queries[3], (std::pair<std::string, Duration>{kPlan, 1800ms}));
  EXPECT_EQ(disk.queries[4], (std::pair<std::string, Duration>{kReport, 3800ms}));
  // The report's confirmation takes 3 s from 3.8 s, so at 6.799 s the pass is still busy and
  // nothing is saved: there is one save, at the end. Done one after the other, the two files would
  // need 6.8 s + 2.8 s.
  loop.advance(3s - 1ms);
  EXPECT_TRUE(settingsFile().empty());
  EXPECT_TRUE(state->busy);
  loop.advance(1ms);  // 6.8 s: the confirmations overlapped instead of adding up
  EXPECT_EQ(notified, (std::vector<std::string>{kReport, kPlan}));
  EXPECT_EQ(report->modified, fileTime(5));
  EXPECT_EQ(plan->modified, fileTime(6));
  EXPECT_EQ(minutes->modified, fileTime(7));
  EXPECT_FALSE(settingsFile().empty());
  EXPECT_FALSE(state->busy);
}

TEST_F(Monitor, AFileThatDoesNotAnswerHoldsUpNothingButItsOwnResult) {
  disk.files[kReport] = {{fileTime(5), 100}, 1h, nullptr};  // a share that hangs
  disk.files[kPlan].status = {fileTime(2), 10};
  auto report = add(kReport, fileTime(1), 100);
  auto plan = add(kPlan);
  state->_check().detach();
  // The pass ends when the 4 s limit of the hanging query runs out, not after its hour. The plan's
  // result is taken and saved, and the report keeps its old time, so its change can still be found
  // later.
  loop.advance(4s);
  EXPECT_EQ(report->status, kStatusError);
  EXPECT_EQ(report->modified, fileTime(1));
  EXPECT_EQ(plan->status, kStatusWatching);
  EXPECT_EQ(plan->modified, fileTime(2));
  EXPECT_NE(settingsFile().find(R"("size":10)"), std::string::npos);
  EXPECT_FALSE(state->busy);
}

TEST_F(Monitor, AFailedConfirmationTakesNothingAndSetsTheStatusByItsKind) {
  struct Case {
    const char* what;
    std::exception_ptr error;
    std::string_view expectStatus;
  };
  const Case cases[] = {
      {"file-system error", std::make_exception_ptr(FileSystemError("sharing violation", 32)),
       kStatusWaiting},
      {"other error", std::make_exception_ptr(std::runtime_error("?")), kStatusError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    state->targets.clear();
    notified.clear();
    disk.files[kReport].status = {fileTime(5), 100};
    // Only the confirming query fails: the first still answers from `files` and shows the change,
    // so the pass gets as far as asking again.
    disk.confirmations[kReport] = {{fileTime(5), 100}, 0s, c.error};
    auto report = add(kReport, fileTime(1), 100);
    state->_check().detach();
    loop.advance(1s);
    EXPECT_EQ(report->status, c.expectStatus);
    // With the old time kept, the difference remains for a later pass to find once the file can be
    // read.
    EXPECT_EQ(report->modified, fileTime(1));
    EXPECT_TRUE(notified.empty());
    EXPECT_FALSE(state->busy);
  }
}

TEST_F(Monitor, AnEmptyListIsSavedAndRedrawnOnce) {
  state->_check().detach();
  loop.runUntilIdle();
  EXPECT_EQ(settingsFile(), R"({"interval":10,"sound":true,"targets":[]})");
  EXPECT_EQ(redraws, 1);
  EXPECT_TRUE(disk.queries.empty());
}

TEST_F(Monitor, StartRunsAPassAtOnceAndThenEveryInterval) {
  state->interval = 5;
  disk.files[kReport].status = {fileTime(5), 100};
  add(kReport);
  // Starting at 3 s instead of 0 shows that the ticks count from _start: the queries fall at 3, 8,
  // 13 and 18 s.
  loop.advance(3s);
  state->_start();
  EXPECT_EQ(disk.queries.size(), 1u);
  loop.advance(5s - 1ms);
  EXPECT_EQ(disk.queries.size(), 1u);
  loop.advance(1ms);
  EXPECT_EQ(disk.queries.size(), 2u);
  loop.advance(10s);
  ASSERT_EQ(disk.queries.size(), 4u);
  EXPECT_EQ(disk.queries[3].second, 18s);

  state->_stop();
  EXPECT_FALSE(state->running);
  loop.advance(1min);
  EXPECT_EQ(disk.queries.size(), 4u);
  // _check works before the first _start, as other tests use it, but after _stop it returns a
  // finished task without asking the disk.
  Task<void> refused = state->_check();
  EXPECT_TRUE(refused.done());
  EXPECT_EQ(disk.queries.size(), 4u);
}

TEST_F(Monitor, StopDuringAPassLetsItFinishAndStartDuringAPassAddsNone) {
  disk.files[kReport] = {{fileTime(5), 100}, 2s, nullptr};
  auto target = add(kReport, fileTime(1), 90);
  state->_start();
  loop.advance(1s);
  state->_start();  // busy: no second pass, but a new timer phase
  EXPECT_EQ(disk.queries.size(), 1u);
  state->_stop();
  // Counted after both starts, because _start asks for a redraw of its own; the one expected below
  // belongs to the end of the pass.
  const int redrawsBefore = redraws;
  // The answer comes at 2 s, the confirmation is asked at 2.8 s and answered at 4.8 s, so the pass
  // is over by the 6 s reached here.
  loop.advance(5s);
  EXPECT_EQ(notified.size(), 1u);  // the pass still finished, notified, saved and redrew
  EXPECT_EQ(target->modified, fileTime(5));
  EXPECT_FALSE(settingsFile().empty());
  EXPECT_EQ(redraws, redrawsBefore + 1);
  loop.advance(1min);
  EXPECT_EQ(disk.queries.size(), 2u);  // no pass until the next start
}

TEST_F(Monitor, APassLongerThanTheIntervalIsFollowedAtTheFirstTickAfterIt) {
  state->interval = 5;
  disk.files[kReport] = {{fileTime(5), 100}, 3s, nullptr};
  disk.files[kPlan] = {{fileTime(2), 10}, 3s, nullptr};
  add(kReport, fileTime(1), 100);  // changed: confirmed 800 ms after its first answer
  add(kPlan);
  state->_start();  // the pass runs from 0 s to 6.8 s; the tick at 5 s does nothing
  loop.advance(9s);
  // Two first queries and one confirmation. The tick missed at 5 s is not made up when the pass
  // ends at 6.8 s; the next pass waits for the tick at 10 s.
  EXPECT_EQ(disk.queries.size(), 3u);
  loop.advance(1s);  // tick at 10 s
  ASSERT_EQ(disk.queries.size(), 5u);
  EXPECT_EQ(disk.queries[3].second, 10s);
}

TEST_F(Monitor, ChangingTheListDuringAPassEndsItWithoutSaveOrRedraw) {
  for (bool removeInsteadOfAdd : {true, false}) {
    SCOPED_TRACE(removeInsteadOfAdd ? "removed" : "added");
    fs.files.clear();
    state->targets.clear();
    notified.clear();
    disk.files.clear();
    disk.files[kReport] = {{fileTime(5), 100}, 1s, nullptr};
    disk.files[kPlan].status = {fileTime(2), 10};
    auto report = add(kReport, fileTime(1), 90);
    auto plan = add(kPlan);
    const int redrawsBefore = redraws;
    state->_check().detach();
    // At 500 ms the pass is waiting for the report's first answer, so the list changes under a
    // walk in progress. The test's own pointer keeps an erased record readable afterwards.
    loop.advance(500ms);
    if (removeInsteadOfAdd) {
      state->targets.erase(state->targets.begin());
    } else {
      add("C:\new.txt");
    }
    loop.advance(5s);
    EXPECT_EQ(notified, std::vector<std::string>{kReport});  // the record in hand is finished
    EXPECT_EQ(report->modified, fileTime(5));
    EXPECT_FALSE(plan->lastChecked);  // the rest is not visited
    EXPECT_TRUE(settingsFile().empty());
    EXPECT_EQ(redraws, redrawsBefore);
    EXPECT_FALSE(state->busy);
    // The pass that was cut short cleared `busy`, without which this call would be turned away.
    state->_check().detach();  // the next pass is a full one
    loop.advance(5s);
    EXPECT_TRUE(plan->lastChecked);
    EXPECT_FALSE(settingsFile().empty());
  }
}

TEST_F(Monitor, AFailedSaveEndsThePassWithoutRedrawAndMonitoringGoesOn) {
  fs.failWrites = true;
  disk.files[kReport].status = {fileTime(5), 100};
  add(kReport);
  state->_start();
  // Passes run at 0, 10 and 20 s, one query each, as a new record is taken without confirmation.
  // None of them redraws, because the redraw comes after the save; the pass at 30 s saves again
  // and brings the count to 2.
  loop.advance(25s);
  EXPECT_EQ(redraws, 1);  // only _start's own request
  EXPECT_FALSE(state->busy);
  EXPECT_EQ(disk.queries.size(), 3u);
  fs.failWrites = false;
  loop.advance(10s);
  EXPECT_EQ(redraws, 2);
}

// Hiding the screen holds back redraws but not the work: the pass still runs and saves.
TEST_F(Monitor, RedrawsAreRequestedOnlyWhileTheScreenIsShown) {
  state->setMounted(false);
  state->_start();
  loop.advance(1s);
  state->_stop();
  EXPECT_EQ(redraws, 0);
  EXPECT_FALSE(settingsFile().empty());
}

TEST_F(Monitor, APassKeepsTheStateAliveAfterTheScreenLetsGo) {
  disk.files[kReport] = {{fileTime(5), 100}, 2s, nullptr};
  add(kReport, fileTime(1), 90);
  state->_check().detach();
  loop.advance(1s);
  // The pass itself holds a reference to the state, so dropping the screen's one does not destroy
  // it. The change is confirmed at 2.8 s and answered at 4.8 s, the notification goes out, and the
  // state is released with the finished pass.
  std::weak_ptr<HomeState> weak = state;
  state.reset();
  EXPECT_FALSE(weak.expired());
  loop.advance(5s);
  EXPECT_TRUE(weak.expired());
  EXPECT_EQ(notified.size(), 1u);
}

TEST_F(Monitor, LoadingReadsTheDocumentAndKeepsAnUnreadableOneBesideTheNext) {
  struct Case {
    const char* what;
    std::string file;
    std::int64_t interval;
    bool sound;
    std::size_t targets;
    bool keptAsBackup;
  };
  // Values are read one by one: in the last case the interval of the wrong type falls back to 10,
  // while sound is still read as false and one of the two entries is kept. The backup is expected
  // whenever something could not be read, not just when the whole text is broken.
  const Case cases[] = {
      {"no file", "", 10, true, 0, false},
      {"valid", R"({"interval":30,"sound":false,"targets":[{"path":"C:\\a.txt"}]})", 30, false, 1,
       false},
      {"not JSON", "{interval:", 10, true, 0, true},
      {"wrong types",
       R"({"interval":"5","sound":false,"targets":[{"path":"C:\\a.txt","size":1.5},{"enabled":true}]})",
       10, false, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs.files.clear();
    // An empty string in the table stands for no file at all, not for a file without content.
    if (!c.file.empty()) {
      fs.files[MemoryFileSystem::kSettings] = c.file;
    }
    auto fresh = std::make_shared<HomeState>(HomeServices{
        loop, clock, store, [this](const std::string& p, auto l) { return disk.query(p, l); },
        [](std::shared_ptr<Target>) -> Task<void> { co_return; }, [] {}});
    Task<void> loading = fresh->load();
    loop.runUntilIdle();
    ASSERT_TRUE(loading.done());
    EXPECT_EQ(fresh->interval, c.interval);
    EXPECT_EQ(fresh->sound, c.sound);
    EXPECT_EQ(fresh->targets.size(), c.targets);
    // The backup is looked for after a save, since that is the step that replaces the document and
    // would otherwise lose the text that could not be read.
    Task<void> saving = fresh->_save();
    loop.runUntilIdle();
    ASSERT_TRUE(saving.done());
    const std::string backup = std::string(MemoryFileSystem::kSettings) + ".bak";
    EXPECT_EQ(fs.files.contains(backup), c.keptAsBackup);
    if (c.keptAsBackup) {
      EXPECT_EQ(fs.files[backup], c.file);
    }
  }
}

TEST_F(Monitor, AnIntervalBelowOneRunsAtTenSecondsAndIsWrittenBackUnchanged) {
  for (std::int64_t stored : {0, -5}) {
    SCOPED_TRACE(stored);
    disk.queries.clear();
    state->interval = stored;
    state->_start();
    // Stops 1 ms short of the tick at 10 s. The saved text comes from the pass at the start and
    // shows 0 or -5 as stored, so the fallback applies to the timer and not to the setting.
    loop.advance(10s - 1ms);
    EXPECT_EQ(settingsFile(),
              "{\"interval\":" + std::to_string(stored) + ",\"sound\":true,\"targets\":[]}");
    state->_stop();
  }
  state->interval = 0;
  add(kPlan);
  state->_start();
  loop.advance(10s);
  // One query at the start and one at 10 s, which shows that 0 really runs as ten seconds. The
  // passes in the loop above had an empty list and asked nothing.
  EXPECT_EQ(disk.queries.size(), 2u);
}

namespace {

// A local value at the instant that a UTC text names.
DateTime localAt(const char* utcText) {
  // Keeps the instant and changes just the flag to local. The value does not depend on the zone in
  // force when it is made, so the constants below can be built before a test sets its zone.
  return DateTime(DateTime::parseIso8601(utcText).microsecondsSinceEpoch(), false);
}

// 02:30 on the last Sunday of October 2024 in Central European time, when the clocks go back from
// 03:00 to 02:00: first in summer time, then an hour later in winter time.
const DateTime kFirstHalfPastTwo = localAt("2024-10-27T00:30:00.000Z");
const DateTime kSecondHalfPastTwo = localAt("2024-10-27T01:30:00.000Z");

// Written exactly as a save writes it, down to key order and spacing, so a test can compare the
// saved file with it as a whole.
std::string documentWithReport(const char* modified, std::int64_t size) {
  return std::string(
             R"({"interval":10,"sound":true,"targets":[{"path":"\\\\fs01\\share\\report.xlsx",)") +
         R"("enabled":true,"modified":")" + modified + R"(","size":)" + std::to_string(size) +
         "}]}";
}

}  // namespace

// The settings file keeps local wall-clock times without an offset, so a time in the hour that
// comes twice when the clocks go back names two instants. A file whose time has not changed is not
// reported whichever of them it has, and its record takes the file's own instant; a change within
// that hour is still reported.
TEST_F(Monitor, AStoredTimeInTheRepeatedHourMatchesTheFileWhicheverInstantItHas) {
  tallowin::app::testing::ScopedTimeZone zone(tallowin::app::testing::kCentralEurope);
  // 00:30 UTC is still at +2 hours and 01:30 UTC already at +1, so both give 02:30. Without an
  // offset the text cannot tell them apart, and the cases below depend on that.
  ASSERT_EQ(kFirstHalfPastTwo.toIso8601(), "2024-10-27T02:30:00.000");
  ASSERT_EQ(kSecondHalfPastTwo.toIso8601(), "2024-10-27T02:30:00.000");
  struct Case {
    const char* what;
    DateTime fileTime;
    std::int64_t fileSize;
    bool expectNotified;
  };
  // Each time is judged against the stored 02:30:00.000. The two instants with that text match;
  // 02:45 in either hour, or one millisecond more, does not. A matching time does not hide a new
  // size: 101 against 100 is still a change.
  const Case cases[] = {
      {"unchanged, the first 02:30", kFirstHalfPastTwo, 100, false},
      {"unchanged, the second 02:30", kSecondHalfPastTwo, 100, false},
      {"written later in the first hour", localAt("2024-10-27T00:45:00.000Z"), 100, true},
      {"written later in the repeated hour", localAt("2024-10-27T01:45:00.000Z"), 100, true},
      {"written at the second 02:30 a millisecond on", localAt("2024-10-27T01:30:00.001Z"), 100,
       true},
      {"the same time with a new size", kSecondHalfPastTwo, 101, true},
  };
  const std::string stored = documentWithReport("2024-10-27T02:30:00.000", 100);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs.files.clear();
    fs.files[MemoryFileSystem::kSettings] = stored;
    disk.files[kReport].status = {c.fileTime, c.fileSize};
    notified.clear();
    auto fresh = std::make_shared<HomeState>(HomeServices{
        loop, clock, store, [this](const std::string& p, auto l) { return disk.query(p, l); },
        [this](std::shared_ptr<Target> target) -> Task<void> {
          notified.push_back(target->path);
          co_return;
        },
        [] {}});
    Task<void> loading = fresh->load();
    loop.runUntilIdle();
    ASSERT_TRUE(loading.done());
    ASSERT_EQ(fresh->targets.size(), 1u);

    Task<void> pass = fresh->_check();
    loop.advance(1s);
    ASSERT_TRUE(pass.done());
    EXPECT_EQ(notified.size(), c.expectNotified ? 1u : 0u);
    EXPECT_EQ(fresh->targets[0]->status, kStatusWatching);
    // The record ends with the file's own instant whether or not a change was notified.
    EXPECT_EQ(fresh->targets[0]->modified, c.fileTime);
    if (!c.expectNotified) {
      // Moving to the other instant leaves the saved text as it was, because both are written as
      // 02:30.
      EXPECT_EQ(fs.files[MemoryFileSystem::kSettings], stored);
    }

    // Nothing more to report at the next pass.
    Task<void> next = fresh->_check();
    loop.advance(1s);
    ASSERT_TRUE(next.done());
    EXPECT_EQ(notified.size(), c.expectNotified ? 1u : 0u);
  }
}

// Only a time read back from the settings file stands for either instant. Once the record holds
// the file's own time, the file moving to the other 02:30 is a change like any other.
TEST_F(Monitor, AfterTheFirstPassTheOtherInstantOfTheRepeatedHourIsAChange) {
  tallowin::app::testing::ScopedTimeZone zone(tallowin::app::testing::kCentralEurope);
  // Both ways lead to a record that holds the exact first instant: a loaded one gives up its
  // ambiguity at the first pass, a new one never had it.
  for (const bool loaded : {true, false}) {
    SCOPED_TRACE(loaded ? "read from the settings file" : "taken while running");
    state->targets.clear();
    notified.clear();
    disk.files[kReport].status = {kFirstHalfPastTwo, 100};
    if (loaded) {
      fs.files[MemoryFileSystem::kSettings] = documentWithReport("2024-10-27T02:30:00.000", 100);
      Task<void> loading = state->load();
      loop.runUntilIdle();
      ASSERT_TRUE(loading.done());
    } else {
      add(kReport);
    }
    state->_check().detach();
    loop.advance(1s);
    ASSERT_TRUE(notified.empty());
    ASSERT_EQ(state->targets.at(0)->modified, kFirstHalfPastTwo);

    // One hour later but with the same local text, so this change can be seen only by comparing
    // instants, not the saved form.
    disk.files[kReport].status = {kSecondHalfPastTwo, 100};
    state->_check().detach();
    loop.advance(1s);
    EXPECT_EQ(notified, std::vector<std::string>{kReport});
    EXPECT_EQ(state->targets.at(0)->modified, kSecondHalfPastTwo);
  }
}

namespace {

// The monitor over the real disk, its saves on a thread of their own as in the program, and
// another copy of the program that may hold the settings lock.
class MonitorOnDisk : public ::testing::Test {
 protected:
  // Real time, not virtual: how long the store tries for the lock before the save fails. It is far
  // below the 20 s that the test allows, so a slow machine does not blur the two.
  static constexpr std::chrono::milliseconds kLockLimit{200};

  MonitorOnDisk() {
    const std::string sep(systemFileSystem().separator());
    settings = localAppData.base() + sep + "Tallowin" + sep + "settings.json";
    // The folder must be there before the first save, because the other process puts its lock file
    // in it.
    std::filesystem::create_directories(pathOf(settings).parent_path());
    // The query reports a missing file for each path, and a new record of a missing file is taken
    // without a notification. That is why the notifier can be null here.
    state = std::make_shared<HomeState>(
        HomeServices{loop, clock, store,
                     [](const std::string&, std::optional<Duration>) -> Task<FileStatus> {
                       co_return FileStatus{DateTime::notFound(), -1};
                     },
                     nullptr, [] {}});
  }
  ~MonitorOnDisk() override {
    // The other process goes first, so that a save still waiting for its lock can end; then the
    // loop shuts down, and last the save thread is waited for.
    otherCopy.reset();
    loop.shutDown();
    // The save thread ends before the test's folder goes.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Polls by the real clock, since advancing virtual time does not move a worker thread. After
    // 20 s it gives up, so a stuck thread cannot hang the test run here.
    while (saveThread.threadCount() > 0 && std::chrono::steady_clock::now() < giveUp) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  void add(const std::string& path) {
    auto target = std::make_shared<Target>();
    target->path = path;
    state->targets.push_back(std::move(target));
  }

  // Returns the paths in saved order. A missing or incomplete document makes the parse throw,
  // which fails the test instead of giving an empty list.
  std::vector<std::string> savedPaths() const {
    std::ifstream in(pathOf(settings), std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    std::vector<std::string> paths;
    const Json document = Json::parse(text);
    for (const auto& target : document.at("targets")) {
      paths.push_back(target.at("path").get<std::string>());
    }
    return paths;
  }

  // Declared first and so destroyed last: the folder outlives the store and the thread that write
  // into it.
  LocalAppDataFolder localAppData;
  std::string settings;
  VirtualLoop loop;
  LoopWallClock clock{loop, std::chrono::sys_days{std::chrono::year{2026} / 12 / 15} + 9h};
  WorkerPool saveThread{1, std::chrono::milliseconds(1)};
  Store store{loop, saveThread, systemFileSystem(), kLockLimit};
  std::shared_ptr<HomeState> state;
  // Optional so that the test chooses when the lock is taken; the destructor ends the process by
  // resetting it.
  std::optional<LockHolderProcess> otherCopy;
};

}  // namespace

TEST_F(MonitorOnDisk, ALockHeldByAnotherCopyFailsTheSaveAtTheLimitAndTheNextPassSavesAll) {
  add(kReport);
  otherCopy.emplace(settings + ".lock");
  // Without this check a helper that failed to take the lock would let the save succeed, and the
  // test would fail later for a misleading reason.
  ASSERT_TRUE(otherCopy->holding());

  Task<void> pass = state->_check();
  // A save that waited without limit would hold the pass, and every later one, for as long as
  // the other copy holds on: it is let go after a generous while so the test can end.
  const bool ended = loop.runUntil([&] { return pass.done(); }, std::chrono::seconds(20));
  if (!ended) {
    otherCopy->letGo();
  }
  ASSERT_TRUE(ended) << "the pass still waited for the lock after 20 s";
  // The save's error comes out through the pass's task to whoever awaits it, yet `busy` is cleared
  // on the way, so the next pass can start.
  EXPECT_THROW(resultOf(pass), FileSystemError);
  EXPECT_FALSE(state->busy);
  EXPECT_FALSE(std::filesystem::exists(pathOf(settings)));

  // What changes meanwhile stays in memory; once the lock is free the next pass writes it all.
  add(kPlan);
  otherCopy->letGo();
  Task<void> next = state->_check();
  ASSERT_TRUE(loop.runUntil([&] { return next.done(); }));
  EXPECT_NO_THROW(resultOf(next));
  EXPECT_FALSE(state->busy);
  // The first path is here although its own save failed, since each save writes the whole list
  // from memory.
  EXPECT_EQ(savedPaths(), (std::vector<std::string>{kReport, kPlan}));
}
