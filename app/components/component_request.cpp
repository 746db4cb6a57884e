/*
 * Wraps a channel request in a coroutine that either discards the result or checks that it is a
 * boolean. Errors thrown by the request pass through to the caller unchanged.
 */
#include "app/components/component_request.h"

#include "app/components/component_error.h"

namespace tallowin::app {

runtime::Task<void> requestDone(ComponentChannel& channel, std::string component,
                                std::string method, Json argument) {
  runtime::Task<Json> answered = channel.request(component, method, std::move(argument));
  co_await answered;
}

runtime::Task<bool> requestBoolean(ComponentChannel& channel, std::string component,
                                   std::string method, Json argument) {
  runtime::Task<Json> answered = channel.request(component, method, std::move(argument));
  const Json result = co_await answered;
  // Nothing is converted: 0 or null is an error too, not false.
  if (!result.is_boolean()) {
    throw ComponentError("bad_reply", component + "." + method + " answered " +
                                          encodeCompact(result) + " instead of true or false");
  }
  co_return result.get<bool>();
}

}  // namespace tallowin::app
