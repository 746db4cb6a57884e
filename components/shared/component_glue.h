// The C side of a component: its request handler, top-level delegate and cleanup, around a C++
// object. Nothing thrown inside gets past these functions.
#ifndef TALLOWIN_COMPONENTS_SHARED_COMPONENT_GLUE_H
#define TALLOWIN_COMPONENTS_SHARED_COMPONENT_GLUE_H

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string_view>

#include "shared/outcome.h"
#include "tallowin/component_api.h"

namespace tallowin::components {

template <class Component>
struct Method {
  std::string_view name;
  Outcome (Component::*handle)(const nlohmann::json& argument);
};

// Parses the argument and sends the outcome as the one reply of the request.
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
                        ReplyHandle reply) {
    auto* component = static_cast<Component*>(user_data);
    Answer(reply, method, argument_json,
           [component](std::string_view name, const nlohmann::json& argument) {
             return Dispatch(*component, Component::kMethods, name, argument);
           });
  }

  static bool OnMessage(void* user_data, HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                        LRESULT* result) {
    try {
      return static_cast<Component*>(user_data)->HandleMessage(window, message, wparam, lparam,
                                                               result);
    } catch (...) {
      return false;
    }
  }

  static void OnCleanup(void* user_data) {
    auto* component = static_cast<Component*>(user_data);
    if (component->delegate_id() != 0) {
      ::RegistrarRemoveTopLevelMessageDelegate(component->registrar(), component->delegate_id());
    }
    try {
      component->End();
    } catch (...) {
    }
    delete component;
  }
};

}  // namespace tallowin::components

#endif
