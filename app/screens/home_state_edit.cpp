// The main screen state's edits of the watch list: adding a file, switching and removing one.
#include <algorithm>

#include "app/watch/home_state.h"

namespace tallowin::app {

runtime::Task<void> HomeState::_add() {
  const std::shared_ptr<HomeState> keepAlive = weak_from_this().lock();
  const std::optional<std::vector<std::string>> chosen = co_await desktop().fileDialog.chooseFile();
  if (!chosen || chosen->empty() || chosen->front().empty()) {
    co_return;
  }
  auto target = std::make_shared<Target>();
  target->path = chosen->front();
  target->enabled = true;
  target->status = std::string(kStatusWaiting);
  targets.push_back(std::move(target));
  // A failed save ends here: the entry stays in the list for the next pass and save.
  co_await _save();
  redrawIfMounted();
  _check().detach();
}

void HomeState::setEnabled(const std::shared_ptr<Target>& target, bool enabled) {
  target->enabled = enabled;
  _save().detach();
  redrawIfMounted();
}

void HomeState::remove(const std::shared_ptr<Target>& target) {
  const auto found = std::find(targets.begin(), targets.end(), target);
  if (found == targets.end()) {
    return;
  }
  targets.erase(found);
  _save().detach();
  redrawIfMounted();
}

}  // namespace tallowin::app
