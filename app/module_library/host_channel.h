#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "app/components/channel.h"
#include "runtime/completion.h"
#include "runtime/loop.h"
#include "tallowin/module_api.h"

namespace tallowin::app {

// The module's end of the engine's channels: requests go out through the host with an id, and the
// engine hands back each answer and each component event.
class HostChannel final : public ComponentChannel {
 public:
  HostChannel(runtime::Loop& loop, const TallowinHost& host);

  runtime::Task<Json> request(const std::string& component, const std::string& method,
                              Json argument) override;
  void setEventHandler(const std::string& component, EventHandler handler) override;

  // From the engine, on the loop's thread.
  void reply(std::uint64_t id, bool ok, const char* json, const char* code, const char* message);
  void event(const char* component, const char* event, const char* argumentJson);

 private:
  runtime::Loop& loop_;
  const TallowinHost& host_;
  std::uint64_t nextId_ = 1;
  std::map<std::uint64_t, runtime::Completion<Json>> pending_;
  std::map<std::string, EventHandler> handlers_;
};

}  // namespace tallowin::app
