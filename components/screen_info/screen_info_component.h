// Facts about the displays, on request.
#ifndef TALLOWIN_COMPONENTS_SCREEN_INFO_SCREEN_INFO_COMPONENT_H
#define TALLOWIN_COMPONENTS_SCREEN_INFO_SCREEN_INFO_COMPONENT_H

#include <nlohmann/json.hpp>

#include "shared/component_glue.h"

namespace tallowin::components {

// Offers display facts through a method table that Dispatch searches by name, rejecting arguments
// that are not objects before the handler runs. Having no HandleMessage, it gets no window
// delegate from Install.
class ScreenInfoComponent : public ComponentBase {
 public:
  using ComponentBase::ComponentBase;

  Outcome GetPrimaryDisplay(const nlohmann::json& argument);

  static constexpr Method<ScreenInfoComponent> kMethods[] = {
      {"getPrimaryDisplay", &ScreenInfoComponent::GetPrimaryDisplay},
  };
};

}  // namespace tallowin::components

#endif
