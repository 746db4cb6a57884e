#include "runtime/loop.h"

#include <stdexcept>

#include "runtime/errors.h"

namespace tallowin::runtime {

Timer& Timer::operator=(Timer&& other) noexcept {
  if (this != &other) {
    cancel();
    state_ = std::move(other.state_);
  }
  return *this;
}

void Timer::cancel() noexcept {
  if (state_) {
    state_->active = false;
    // Release what the callback captured now, not when the loop gets round to the entry.
    state_->callback = nullptr;
  }
}

bool Timer::active() const noexcept {
  return state_ && state_->active;
}

Loop::Loop() : inbox_(std::make_shared<Inbox>()) {}

Loop::~Loop() {
  stop();
}

void Loop::post(Callback callback) {
  inbox_->post(std::move(callback));
}

Timer Loop::startTimer(Duration delay, Callback callback) {
  return arm(delay, Duration::zero(), std::move(callback));
}

Timer Loop::startPeriodicTimer(Duration period, Callback callback) {
  if (period <= Duration::zero()) {
    throw std::invalid_argument("a periodic timer needs a positive period");
  }
  return arm(period, period, std::move(callback));
}

Timer Loop::arm(Duration delay, Duration period, Callback callback) {
  auto state = std::make_shared<Timer::State>();
  state->period = period;
  if (stopped_) {
    state->active = false;
    return Timer(std::move(state));
  }
  state->callback = std::move(callback);
  schedule(now() + std::max(delay, Duration::zero()), state);
  return Timer(std::move(state));
}

void Loop::schedule(TimePoint due, std::shared_ptr<Timer::State> timer) {
  timers_.push(Scheduled{due, nextSequence_++, std::move(timer)});
  if (timers_.size() >= compactAt_) {
    compactTimers();
  }
}

void Loop::compactTimers() {
  // Cancelled timers leave their entries behind until they come due; a pass that arms and
  // cancels a time limit for every file would otherwise grow the heap for seconds. Sweeping when
  // the heap has doubled keeps the cost per timer constant.
  std::vector<Scheduled> live;
  live.reserve(timers_.size());
  while (!timers_.empty()) {
    if (timers_.top().timer->active) {
      live.push_back(timers_.top());
    }
    timers_.pop();
  }
  timers_ = decltype(timers_)(std::greater<>(), std::move(live));
  compactAt_ = std::max<std::size_t>(64, timers_.size() * 2);
}

void Loop::dropCancelledTimers() {
  while (!timers_.empty() && !timers_.top().timer->active) {
    timers_.pop();
  }
}

std::optional<TimePoint> Loop::nextTimerDue() {
  dropCancelledTimers();
  if (timers_.empty()) {
    return std::nullopt;
  }
  return timers_.top().due;
}

bool Loop::runOneDueTimer() {
  dropCancelledTimers();
  if (timers_.empty()) {
    return false;
  }
  const TimePoint current = now();
  if (timers_.top().due > current) {
    return false;
  }
  Scheduled entry = timers_.top();
  timers_.pop();
  Timer::State& timer = *entry.timer;
  Callback callback;
  if (timer.period > Duration::zero()) {
    // Next tick on the original phase; ticks missed while the loop was held up are skipped.
    const auto missed = (current - entry.due) / timer.period;
    schedule(entry.due + (missed + 1) * timer.period, entry.timer);
    callback = timer.callback;
  } else {
    timer.active = false;
    callback = std::move(timer.callback);
  }
  // The callback runs from a local copy: it may cancel or destroy its own timer.
  callback();
  return true;
}

bool Loop::runReady() {
  bool ranAny = false;
  while (!stopped_) {
    if (auto callback = inbox_->take()) {
      (*callback)();
    } else if (!runOneDueTimer()) {
      break;
    }
    ranAny = true;
  }
  return ranAny;
}

bool Loop::runPostedUntil(const std::function<bool()>& settled,
                          std::chrono::milliseconds realLimit) {
  const TimePoint giveUp = Clock::now() + realLimit;
  for (;;) {
    // The limit holds also against callbacks that keep posting more.
    while (!stopped_ && Clock::now() < giveUp) {
      std::optional<Callback> callback = inbox_->take();
      if (!callback) {
        break;
      }
      (*callback)();
    }
    if (settled()) {
      return true;
    }
    if (stopped_ || Clock::now() >= giveUp) {
      return false;
    }
    inbox_->waitForPost(giveUp);
  }
}

void Loop::addWaiter(Waiter& waiter) noexcept {
  waiter.previous_ = lastWaiter_;
  waiter.next_ = nullptr;
  if (lastWaiter_) {
    lastWaiter_->next_ = &waiter;
  } else {
    firstWaiter_ = &waiter;
  }
  lastWaiter_ = &waiter;
}

void Loop::removeWaiter(Waiter& waiter) noexcept {
  if (waiter.previous_) {
    waiter.previous_->next_ = waiter.next_;
  } else if (firstWaiter_ == &waiter) {
    firstWaiter_ = waiter.next_;
  }
  if (waiter.next_) {
    waiter.next_->previous_ = waiter.previous_;
  } else if (lastWaiter_ == &waiter) {
    lastWaiter_ = waiter.previous_;
  }
  waiter.previous_ = waiter.next_ = nullptr;
}

void Loop::stop() {
  if (stopped_) {
    return;
  }
  stopped_ = true;
  inbox_->close();
  while (!timers_.empty()) {
    timers_.top().timer->active = false;
    timers_.top().timer->callback = nullptr;
    timers_.pop();
  }
  // Each resumed coroutine unwinds with LoopStopped; any wait it starts on the way fails at
  // once, so the list empties.
  while (Waiter* waiter = firstWaiter_) {
    removeWaiter(*waiter);
    waiter->abandon();
  }
}

bool Loop::SleepAwaiter::await_suspend(std::coroutine_handle<> coroutine) {
  if (loop_.stopped()) {
    abandoned_ = true;
    return false;
  }
  coroutine_ = coroutine;
  loop_.addWaiter(*this);
  timer_ = loop_.startTimer(delay_, [this] {
    loop_.removeWaiter(*this);
    coroutine_.resume();
  });
  return true;
}

void Loop::SleepAwaiter::await_resume() const {
  if (abandoned_) {
    throw LoopStopped();
  }
}

void Loop::SleepAwaiter::abandon() noexcept {
  abandoned_ = true;
  timer_.cancel();
  coroutine_.resume();
}

}  // namespace tallowin::runtime
