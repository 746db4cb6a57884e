#pragma once

#include <functional>
#include <string>

#include "app/watch/json.h"
#include "runtime/task.h"

namespace tallowin::app {

// The names under which the native components register with the engine.
inline constexpr const char* kNotificationComponent = "notification";
inline constexpr const char* kScreenInfoComponent = "screen_info";
inline constexpr const char* kTrayComponent = "tray";
inline constexpr const char* kWindowComponent = "window";

// The module's end of the message channels to the native components. A request names a component
// and a method and carries one JSON argument; the component answers once, with a JSON result or an
// error. Components send events (a name and a JSON argument) the other way. Everything is
// delivered on the module's loop.
class ComponentChannel {
 public:
  using EventHandler = std::function<void(const std::string& event, const Json& argument)>;

  virtual ~ComponentChannel() = default;

  // Completes with the component's result; throws ComponentError with the component's error (or
  // "unavailable" when no such component is registered).
  virtual runtime::Task<Json> request(const std::string& component, const std::string& method,
                                      Json argument) = 0;
  // Receives the component's events from now on; replaces an earlier handler for it. An empty
  // handler drops them (a proxy clears its handler when it goes away).
  virtual void setEventHandler(const std::string& component, EventHandler handler) = 0;
};

}  // namespace tallowin::app
