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

  const std::size_t length = targets.size();
  for (std::size_t next = 0;; ++next) {
    if (targets.size() != length) {
      throw WatchListChanged();
    }
    if (next >= targets.size()) {
      break;
    }
    std::shared_ptr<Target> target = targets[next];
    if (target->enabled) {
      co_await examine(std::move(target));
    }
  }
  co_await _save();
  redrawIfMounted();
}

runtime::Task<void> HomeState::examine(std::shared_ptr<Target> target) {
  target->lastChecked = localNow(services_.wallClock);
  try {
    const FileStatus first = co_await services_.queryStatus(target->path, kFirstQueryLimit);
    // A size that is none differs from every size.
    const bool changed =
        target->modified && (*target->modified != first.modified || target->size != first.size);
    if (changed) {
      co_await services_.loop.sleep(kConfirmationDelay);
      const FileStatus second = co_await services_.queryStatus(target->path, std::nullopt);
      if (second == first) {
        target->modified = second.modified;
        target->size = second.size;
        target->status = kStatusWatching;
        co_await _notify(target);
      }
      // Otherwise the file is still being written: nothing is taken, the next pass tries again.
    } else {
      if (!target->modified) {
        target->modified = first.modified;
      }
      if (!target->size) {
        target->size = first.size;
      }
      target->status = kStatusWatching;
    }
  } catch (const runtime::LoopStopped&) {
    throw;  // the program is going away; no status to keep
  } catch (const FileSystemError&) {
    target->status = kStatusWaiting;
  } catch (...) {
    target->status = kStatusError;
  }
}

runtime::Task<void> HomeState::_save() {
  // The document is made now, before the first suspension: later changes belong to later saves.
  co_await store.save(writeDocument(interval, sound, targets));
}

void HomeState::redrawIfMounted() {
  if (mounted_ && services_.requestRedraw) {
    services_.requestRedraw();
  }
}

}  // namespace tallowin::app
