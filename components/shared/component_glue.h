// The C side of a component: its registration, request handler, top-level delegate and cleanup,
// around a C++ object. These are the only ways Windows and the engine call into a component, and
// nothing thrown inside gets past them: a fault is written to the debugger's output
// (OutputDebugString) and the call ends with a sensible answer (an internal_error reply, a message
// left to default processing, a component left unregistered).
#ifndef TALLOWIN_COMPONENTS_SHARED_COMPONENT_GLUE_H
#define TALLOWIN_COMPONENTS_SHARED_COMPONENT_GLUE_H

#include <exception>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string_view>
#include <utility>

#include "shared/outcome.h"
#include "tallowin/component_api.h"

namespace tallowin::components {

template <class Component>
struct Method {
  std::string_view name;
  Outcome (Component::*handle)(const nlohmann::json& argument);
};

// Writes one line to the debugger's output: where a fault happened (`action` and `subject`, for
// instance "request" and the method's name) and what was thrown. Allocates nothing.
void ReportFault(const char* action, const char* subject, std::exception_ptr fault) noexcept;

// Runs work(); anything it throws is reported and ends the call with `fallback`.
template <class Result, class Work>
Result RunGuarded(const char* action, const char* subject, Result fallback, Work&& work) noexcept {
  try {
    return std::forward<Work>(work)();
  } catch (...) {
    ReportFault(action, subject, std::current_exception());
    return fallback;
  }
}

template <class Work>
void RunGuarded(const char* action, const char* subject, Work&& work) noexcept {
  try {
    std::forward<Work>(work)();
  } catch (...) {
    ReportFault(action, subject, std::current_exception());
  }
}

// Parses the argument and sends the outcome as the one reply of the request. A handler that
// throws is answered with internal_error and the exception's text.
void Answer(ReplyHandle reply, const char* method, const char* argument_json,
            const std::function<Outcome(std::string_view, const nlohmann::json&)>& handle) noexcept;

void SendEvent(RegistrarHandle registrar, const char* event, const nlohmann::json& argument);

// Finds the method by name and runs it: unknown_method for a name it does not know,
// bad_argument for an argument that is not an object.
template <class Component, std::size_t N>
Outcome Dispatch(Component& component, const Method<Component> (&methods)[N], std::string_view name,
                 const nlohmann::json& argument) {
  for (const Method<Component>& method : methods) {
    if (method.name == name) {
      if (!argument.is_object()) {
        return Outcome::BadArgument("the argument is not an object");
      }
      return (component.*method.handle)(argument);
    }
  }
  return Outcome::Error("unknown_method", std::string(name));
}

// What every component keeps of its registration.
class ComponentBase {
 public:
  explicit ComponentBase(RegistrarHandle registrar) : registrar_(registrar) {}

  RegistrarHandle registrar() const { return registrar_; }
  int delegate_id() const { return delegate_id_; }
  void set_delegate_id(int id) { delegate_id_ = id; }

  // Releases what the component shows on the desktop; called when the engine ends.
  void End() {}

 private:
  RegistrarHandle registrar_;
  int delegate_id_ = 0;
};

// A component derives from ComponentBase and has `static constexpr Method<Component> kMethods[]`;
// when it watches the main window it also has
// `bool HandleMessage(HWND, UINT, WPARAM, LPARAM, LRESULT*)` (true to consume the message).
// The engine's cleanup removes the delegate, calls End() and deletes the component.
template <class Component>
class ComponentGlue {
 public:
  // A library's registration entry: makes the component from `arguments` and installs it. A
  // component that cannot be made stays unregistered; the engine then answers its requests with
  // unavailable.
  template <class... Arguments>
  static void Register(const char* name, RegistrarHandle registrar,
                       Arguments&&... arguments) noexcept {
    RunGuarded("registration", name, [&] {
      Install(registrar, std::make_unique<Component>(std::forward<Arguments>(arguments)...));
    });
  }

  static void Install(RegistrarHandle registrar, std::unique_ptr<Component> component) noexcept {
    if (registrar == nullptr || component == nullptr) {
      return;
    }
    Component* installed = component.release();
    ::RegistrarSetRequestHandler(registrar, &OnRequest, installed, &OnCleanup);
    if constexpr (requires { &Component::HandleMessage; }) {
      installed->set_delegate_id(
          ::RegistrarAddTopLevelMessageDelegate(registrar, &OnMessage, installed));
    }
  }

 private:
  static void OnRequest(void* user_data, const char* method, const char* argument_json,
                        ReplyHandle reply) noexcept {
    auto* component = static_cast<Component*>(user_data);
    // Answer replies exactly once whatever the handler does; only making its callable could
    // throw before that, and then this is the one reply.
    RunGuarded("request", method, [&] {
      try {
        Answer(reply, method, argument_json,
               [component](std::string_view name, const nlohmann::json& argument) {
                 return Dispatch(*component, Component::kMethods, name, argument);
               });
      } catch (...) {
        ::ReplyError(reply, "internal_error", "the request could not be handled");
        throw;
      }
    });
  }

  static bool OnMessage(void* user_data, HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                        LRESULT* result) noexcept {
    // A message the component failed on goes on to the window's own handling.
    return RunGuarded("main-window message", nullptr, false, [&] {
      return static_cast<Component*>(user_data)->HandleMessage(window, message, wparam, lparam,
                                                               result);
    });
  }

  static void OnCleanup(void* user_data) noexcept {
    auto* component = static_cast<Component*>(user_data);
    RunGuarded("cleanup", nullptr, [component] {
      if (component->delegate_id() != 0) {
        ::RegistrarRemoveTopLevelMessageDelegate(component->registrar(), component->delegate_id());
      }
      component->End();
    });
    delete component;
  }
};

}  // namespace tallowin::components

#endif
