#include "app/module.h"

#include <exception>
#include <string>

#include "app/watch/local_time.h"

namespace tallowin::app {

namespace {

template <typename Install>
void installGuarded(std::ostream& console, const char* component, Install install) {
  try {
    install();
  } catch (const std::exception& error) {
    console << "Could not register the " << component << " (" << error.what()
            << "); the application may not work as expected." << std::endl;
  } catch (...) {
    console << "Could not register the " << component
            << "; the application may not work as expected." << std::endl;
  }
}

}  // namespace

Module::Module(ModuleEnvironment environment)
    : env_(std::move(environment)),
      ui_(
          App::theme(), env_.text, [this] { return build(); }, env_.scheduleFrame) {
  ui_.setTimerSource(env_.startTimer);
  // The screen holds the text engine it draws with.
  env_.text.reset();
}

Module::~Module() {
  // The screen goes first: its state stops listening before the components go.
  home_.reset();
}

void Module::registerComponents() {
  installGuarded(env_.console, "file dialog", [this] { fileDialog_ = env_.makeFileDialog(); });
  installGuarded(env_.console, "standard directories service",
                 [this] { fileSystem_ = &env_.standardDirectories(); });
}

void Module::timeZoneChanged() {
  localTimeZoneChanged();
  ui_.requestRedraw();
}

runtime::Task<void> Module::main() {
  co_await env_.components.window.initialize();
  notifications_ = std::make_unique<Notifications>(env_.components.notifications, env_.openFile);
  co_await notifications_->setup();

  // Components that could not be registered: adding files offers nothing, settings live in the
  // system's folders all the same.
  if (!fileDialog_) {
    fileDialog_ = std::make_unique<NoFileDialog>();
  }
  if (!fileSystem_) {
    fileSystem_ = &systemFileSystem();
  }
  store_ = std::make_unique<Store>(env_.loop, env_.saveWorkers, *fileSystem_);
  queries_ = std::make_unique<StatusQueries>(env_.loop, env_.workers, *fileSystem_);
  HomeServices services{
      env_.loop,
      env_.wallClock,
      *store_,
      [queries = queries_.get()](const std::string& path, std::optional<runtime::Duration> limit) {
        return queries->query(path, limit);
      },
      nullptr,
      [this] { ui_.requestRedraw(); },
      [queries = queries_.get()](const std::shared_ptr<AnswerRound>& round,
                                 std::vector<RoundQuery> asked, runtime::Duration limit) {
        queries->askRound(round, std::move(asked), limit);
      }};
  home_ = std::make_unique<Home>(std::move(services),
                                 HomeDesktop{env_.components.tray, env_.components.window,
                                             *notifications_, *fileDialog_, ui_});
  // Frames asked for before this point (a resize) were declined, as there was nothing to show:
  // the first frame of the application is asked for anew.
  if (ui_.frameRequested()) {
    if (env_.scheduleFrame) {
      env_.scheduleFrame();
    }
  } else {
    ui_.requestRedraw();
  }
}

bool Module::finishStartedSaves(std::chrono::milliseconds limit,
                                const std::function<void(const std::string&)>& report) {
  if (!store_) {
    return true;  // the entry never got as far as the settings
  }
  store_->refuseNewSaves();
  // Only posted work runs meanwhile: the answers of the store's thread and the turns handed on
  // from one save to the next. No timer fires, so no check pass starts; a pass that was under
  // way may still reach its end, but its save is refused.
  if (env_.loop.runPostedUntil([this] { return store_->unfinishedSaves() == 0; }, limit)) {
    return true;
  }
  const std::size_t unfinished = store_->unfinishedSaves();
  report(std::to_string(unfinished) + (unfinished == 1 ? " settings save" : " settings saves") +
         " still unfinished after " + std::to_string(limit.count()) +
         " ms at the exit; given up. settings.json keeps the last complete save.");
  return false;
}

ui::WidgetPtr Module::build() {
  if (!home_) {
    // Before the application is shown the window stays blank.
    return ui::make<ui::SizedBox>(ui::kUnbounded, ui::kUnbounded);
  }
  return buildApp(*home_, ui_.theme());
}

}  // namespace tallowin::app
