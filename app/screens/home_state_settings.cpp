// The settings dialog's session: a working copy, the dialog over the main screen, and "保存".
#include "app/screens/settings_dialog.h"
#include "app/watch/home_state.h"
#include "runtime/completion.h"
#include "ui/ui.h"

namespace tallowin::app {

namespace {

// One opening of the dialog: its working copy and whether it is still open.
struct SettingsSession {
  explicit SettingsSession(runtime::Loop& loop) : closed(loop) {}
  SettingsWorkingCopy copy;
  ui::Ui::ModalId modal = 0;
  bool open = true;
  runtime::Completion<void> closed;

  // Marks the session closed; the dialog's layer is gone or going.
  void ended() {
    if (open) {
      open = false;
      closed.resolve();
    }
  }
};

}  // namespace

runtime::Task<void> HomeState::_settings() {
  if (settingsOpen_) {
    co_return;
  }
  const std::shared_ptr<HomeState> keepAlive = weak_from_this().lock();
  settingsOpen_ = true;
  ui::Ui& ui = desktop().ui;
  auto session = std::make_shared<SettingsSession>(services_.loop);
  session->copy = {interval, sound};
  const std::weak_ptr<HomeState> weakState = weak_from_this();

  auto close = [&ui, session] {
    if (session->open) {
      ui.closeModal(session->modal);
      session->ended();
    }
  };
  SettingsDialogActions actions;
  actions.chooseInterval = [&ui, session](std::int64_t seconds) {
    session->copy.interval = seconds;
    ui.requestRedraw();
  };
  actions.setSound = [&ui, session](bool on) {
    session->copy.sound = on;
    ui.requestRedraw();
  };
  actions.cancel = close;
  actions.save = [weakState, session, close] {
    if (const std::shared_ptr<HomeState> state = weakState.lock()) {
      state->applySettings(session->copy, close).detach();
    }
  };
  auto build = [&ui, session, actions] {
    return buildSettingsDialog(ui.theme(), session->copy, actions);
  };
  session->modal = ui.showModal(build, [session] { session->ended(); });
  co_await session->closed;
  settingsOpen_ = false;
}

runtime::Task<void> HomeState::applySettings(SettingsWorkingCopy copy,
                                             std::function<void()> closeDialog) {
  const std::shared_ptr<HomeState> keepAlive = weak_from_this().lock();
  interval = copy.interval;
  sound = copy.sound;
  // A failed write ends here: the values stay in the state and the dialog stays open.
  co_await _save();
  _start();
  closeDialog();
}

}  // namespace tallowin::app
