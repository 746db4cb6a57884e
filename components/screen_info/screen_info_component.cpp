/*
 * Answers the display request with a fresh query each time, caching nothing, and turns a failed
 * lookup into an error outcome.
 */
#include "screen_info/screen_info_component.h"

#include "screen_info/primary_display.h"

namespace tallowin::components {

Outcome ScreenInfoComponent::GetPrimaryDisplay(const nlohmann::json& /*argument*/) {
  const auto display = PrimaryDisplay();
  if (!display) {
    return Outcome::Error("no_display", "the primary display is not known");
  }
  return Outcome::Success(DisplayJson(*display));
}

}  // namespace tallowin::components
