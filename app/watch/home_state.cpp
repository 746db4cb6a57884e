#include "app/watch/home_state.h"

#include <chrono>
#include <utility>

#include "runtime/errors.h"

namespace tallowin::app {

namespace {

using namespace std::chrono_literals;

constexpr runtime::Duration kFirstQueryLimit = 4s;
constexpr runtime::Duration kConfirmationDelay = 800ms;
constexpr std::int64_t kDefaultInterval = 10;
// Longer periods are clamped so the timer's arithmetic cannot overflow (about 68 years).
constexpr std::int64_t kLongestInterval = std::int64_t{1} << 31;

// Clears a flag however the scope ends.
class ClearOnExit {
 public:
  explicit ClearOnExit(bool& flag) : flag_(flag) {}
  ~ClearOnExit() { flag_ = false; }
  ClearOnExit(const ClearOnExit&) = delete;
  ClearOnExit& operator=(const ClearOnExit&) = delete;

 private:
  bool& flag_;
};

DateTime localNow(const runtime::WallClock& clock) {
  const auto sinceEpoch = clock.now().time_since_epoch();
  return DateTime(std::chrono::duration_cast<std::chrono::microseconds>(sinceEpoch).count(), false);
}

}  // namespace

HomeState::HomeState(HomeServices services, std::optional<HomeDesktop> desktop)
    : store(services.store), services_(std::move(services)), desktop_(std::move(desktop)) {}

HomeState::~HomeState() {
  timer.cancel();
}

runtime::Duration HomeState::period() const {
  const std::int64_t seconds =
      interval < 1 ? kDefaultInterval : std::min(interval, kLongestInterval);
  return std::chrono::seconds(seconds);
}

runtime::Task<void> HomeState::load() {
  Json document = co_await store.load();
  LenientReading reading = readDocumentLeniently(document);
  if (!reading.complete) {
    store.keepOriginalBeforeNextSave();
  }
  interval = reading.settings.interval;
  sound = reading.settings.sound;
  for (auto& target : reading.settings.targets) {
    targets.push_back(std::move(target));
  }
}

void HomeState::_start() {
  timer.cancel();
  running = true;
  timer = services_.loop.startPeriodicTimer(period(), [this] { _check().detach(); });
  _check().detach();
  redrawIfMounted();
}

void HomeState::_stop() {
  timer.cancel();
  running = false;
  redrawIfMounted();
}

runtime::Task<void> HomeState::_check() {
  if (busy || !running) {
    co_return;
  }
  // Keeps this state alive until the pass has ended, also when the screen lets go of it.
  const std::shared_ptr<HomeState> keepAlive = weak_from_this().lock();
  busy = true;
  ClearOnExit clearBusy(busy);

  // The first queries of all enabled records are asked at once, so a file that does not answer
  // holds up only its own result. A first answer that differs starts its confirmation as soon as
  // it comes, so confirmations of several changed files overlap. What they found is taken into
  // the records, and notified, strictly in list order.
  const std::size_t length = targets.size();
  struct Pass {
    std::vector<std::shared_ptr<Target>> asked;  // the records asked for, by list position
    std::vector<runtime::Task<Examination>> confirming;
  };
  auto pass = std::make_shared<Pass>();
  pass->asked.resize(length);
  pass->confirming.resize(length);
  auto round = std::make_shared<AnswerRound>(services_.loop, length);
  const DateTime startedAt = localNow(services_.wallClock);
  // Set before any query is asked; runs on the loop as each first answer comes, also after a
  // pass that ended early (its confirmations then run to their end unseen).
  round->onAnswer = [this, weakPass = std::weak_ptr<Pass>(pass), round = round.get(), startedAt,
                     keepAlive](std::size_t index) {
    const std::shared_ptr<Pass> pass = weakPass.lock();
    if (!pass) {
      return;
    }
    const auto* status = std::get_if<FileStatus>(&round->outcome(index));
    const Target& target = *pass->asked[index];
    // A size that is none differs from every size.
    if (status && target.modified &&
        (target.modifiedDiffersFrom(status->modified) || target.size != status->size)) {
      Examination found;
      found.startedAt = startedAt;
      found.first = *status;
      found.changed = true;
      pass->confirming[index] = confirm(target.path, std::move(found), keepAlive);
    }
  };
  std::vector<RoundQuery> firstQueries;
  firstQueries.reserve(length);
  for (std::size_t index = 0; index < length; ++index) {
    if (targets[index]->enabled) {
      pass->asked[index] = targets[index];
      firstQueries.push_back(RoundQuery{
          index, std::shared_ptr<const std::string>(targets[index], &targets[index]->path)});
    }
  }
  askFirst(round, std::move(firstQueries));

  for (std::size_t next = 0;; ++next) {
    if (targets.size() != length) {
      throw WatchListChanged();
    }
    if (next >= length) {
      break;
    }
    std::shared_ptr<Target> target = targets[next];
    if (!target->enabled) {
      continue;  // switched off meanwhile: what its examination finds is not taken
    }
    Examination found;
    if (pass->asked[next] != target) {
      found = co_await examine(target, keepAlive);  // switched on since the pass began
    } else {
      if (!round->settled(next)) {
        co_await round->until(next);
      }
      if (pass->confirming[next].valid()) {
        found = co_await std::move(pass->confirming[next]);
      } else {
        found.startedAt = startedAt;
        if (const auto* status = std::get_if<FileStatus>(&round->outcome(next))) {
          found.first = *status;
        } else {
          found.failure = std::get<std::exception_ptr>(round->outcome(next));
        }
      }
    }
    // Only an accepted change suspends the walk here; every other result is taken at once.
    if (take(*target, found)) {
      co_await notifyTaken(std::move(target));
    }
  }
  co_await _save();
  redrawIfMounted();
}

void HomeState::askFirst(const std::shared_ptr<AnswerRound>& round,
                         std::vector<RoundQuery> queries) {
  if (services_.askRound) {
    services_.askRound(round, std::move(queries), kFirstQueryLimit);
    return;
  }
  // One coroutine per query where the queries come one by one.
  auto settle = [](std::shared_ptr<AnswerRound> round, std::size_t index,
                   runtime::Task<FileStatus> answer) -> runtime::Task<void> {
    AnswerRound::Outcome outcome{std::exception_ptr()};
    try {
      outcome = co_await std::move(answer);
    } catch (const runtime::LoopStopped&) {
      co_return;  // the program is going away
    } catch (...) {
      outcome = std::current_exception();
    }
    round->settle(index, std::move(outcome));
  };
  for (const RoundQuery& query : queries) {
    settle(round, query.slot, services_.queryStatus(*query.path, kFirstQueryLimit)).detach();
  }
}

runtime::Task<HomeState::Examination> HomeState::examine(std::shared_ptr<Target> target,
                                                         std::shared_ptr<HomeState> keepAlive) {
  Examination found;
  found.startedAt = localNow(services_.wallClock);
  try {
    found.first = co_await services_.queryStatus(target->path, kFirstQueryLimit);
  } catch (const runtime::LoopStopped&) {
    throw;  // the program is going away
  } catch (...) {
    found.failure = std::current_exception();
    co_return found;
  }
  // A size that is none differs from every size.
  found.changed = target->modified && (target->modifiedDiffersFrom(found.first->modified) ||
                                       target->size != found.first->size);
  if (found.changed) {
    found = co_await confirm(target->path, std::move(found), std::move(keepAlive));
  }
  co_return found;
}

runtime::Task<HomeState::Examination> HomeState::confirm(std::string path, Examination found,
                                                         std::shared_ptr<HomeState> /*keepAlive*/) {
  // The frame holds the state alive: a confirmation left behind by a pass that ended early still
  // runs to its end.
  try {
    co_await services_.loop.sleep(kConfirmationDelay);
    found.second = co_await services_.queryStatus(path, std::nullopt);
  } catch (const runtime::LoopStopped&) {
    throw;  // the program is going away
  } catch (...) {
    found.failure = std::current_exception();
  }
  co_return found;
}

bool HomeState::take(Target& target, const Examination& found) {
  // The check's time is when it began; the walk that reaches the record sets it.
  target.lastChecked = found.startedAt;
  try {
    if (found.failure) {
      std::rethrow_exception(found.failure);
    }
  } catch (const runtime::LoopStopped&) {
    throw;  // the program is going away; no status to keep
  } catch (...) {
    setFailureStatus(target);
    return false;
  }
  if (!found.changed) {
    // The same time, or the instant a time read from the settings file named besides the one it
    // was read as: either way the record now holds the file's own.
    target.modified = found.first->modified;
    target.modifiedFromLocalText = false;
    if (!target.size) {
      target.size = found.first->size;
    }
    target.status = kStatusWatching;
    return false;
  }
  if (found.second == found.first) {
    target.modified = found.second->modified;
    target.modifiedFromLocalText = false;
    target.size = found.second->size;
    target.status = kStatusWatching;
    return true;
  }
  // Otherwise the file is still being written: nothing is taken, the next pass tries again.
  return false;
}

void HomeState::setFailureStatus(Target& target) {
  try {
    throw;
  } catch (const FileSystemError&) {
    target.status = kStatusWaiting;
  } catch (...) {
    target.status = kStatusError;
  }
}

runtime::Task<void> HomeState::notifyTaken(std::shared_ptr<Target> target) {
  try {
    co_await _notify(target);
  } catch (const runtime::LoopStopped&) {
    throw;  // the program is going away; no status to keep
  } catch (...) {
    setFailureStatus(*target);
  }
}

runtime::Task<void> HomeState::_save() {
  // The document is made now, before the first suspension: later changes belong to later saves.
  co_await store.saveText(documentText_.encode(interval, sound, targets));
}

void HomeState::redrawIfMounted() {
  if (mounted_ && services_.requestRedraw) {
    services_.requestRedraw();
  }
}

}  // namespace tallowin::app
