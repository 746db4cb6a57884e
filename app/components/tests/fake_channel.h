#pragma once

#include <map>
#include <string>
#include <vector>

#include "app/components/channel.h"
#include "app/components/component_error.h"
#include "runtime/completion.h"
#include "runtime/loop.h"

namespace tallowin::app {

// A channel whose requests wait until the test answers them, and whose events the test sends.
class FakeChannel final : public ComponentChannel {
 public:
  struct Request {
    std::string component;
    std::string method;
    Json argument;
  };

  explicit FakeChannel(runtime::Loop& loop) : loop_(loop) {}

  runtime::Task<Json> request(const std::string& component, const std::string& method,
                              Json argument) override {
    requests_.push_back({component, method, std::move(argument)});
    pending_.emplace_back(loop_);
    runtime::Completion<Json> answer = pending_.back();
    co_return co_await answer;
  }

  void setEventHandler(const std::string& component, EventHandler handler) override {
    handlers_[component] = std::move(handler);
  }

  // Every request so far, oldest first.
  const std::vector<Request>& requests() const { return requests_; }
  const Request& lastRequest() const { return requests_.at(requests_.size() - 1); }

  // Answers request `index` (in the order they came). The answer runs the requester on, which
  // may send further requests, so the completion is copied out of the list first.
  void answer(std::size_t index, Json result) {
    runtime::Completion<Json> pending = pending_.at(index);
    pending.resolve(std::move(result));
  }
  void refuse(std::size_t index, const std::string& code) {
    runtime::Completion<Json> pending = pending_.at(index);
    pending.fail(std::make_exception_ptr(ComponentError(code, "refused: " + code)));
  }
  void answerLast(Json result = nullptr) { answer(requests_.size() - 1, std::move(result)); }
  void refuseLast(const std::string& code) { refuse(requests_.size() - 1, code); }

  // Sends an event from `component`, as the engine would.
  void send(const std::string& component, const std::string& event, const Json& argument) {
    const auto handler = handlers_.find(component);
    if (handler != handlers_.end() && handler->second) {
      handler->second(event, argument);
    }
  }

  bool hasHandler(const std::string& component) const {
    const auto handler = handlers_.find(component);
    return handler != handlers_.end() && handler->second;
  }

 private:
  runtime::Loop& loop_;
  std::vector<Request> requests_;
  std::vector<runtime::Completion<Json>> pending_;
  std::map<std::string, EventHandler> handlers_;
};

}  // namespace tallowin::app
