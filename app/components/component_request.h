#pragma once

#include <string>

#include "app/components/channel.h"
#include "app/watch/json.h"
#include "runtime/task.h"

namespace tallowin::app {

// Requests over a channel. The names and the argument live in this coroutine's frame until the
// component answers, however the channel holds on to them.

// Completes on any result.
runtime::Task<void> requestDone(ComponentChannel& channel, std::string component,
                                std::string method, Json argument);

// A JSON boolean result; anything else is a ComponentError "bad_reply".
runtime::Task<bool> requestBoolean(ComponentChannel& channel, std::string component,
                                   std::string method, Json argument);

}  // namespace tallowin::app
