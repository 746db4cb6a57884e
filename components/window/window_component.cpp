#include "window/window_component.h"

#include "shared/shell_icon.h"

namespace tallowin::components {

namespace {

// Runs the action on the main window, or answers no_window while there is none.
template <class Action>
Outcome OnMainWindow(RegistrarHandle registrar, Action action) {
  const HWND window = ::RegistrarMainWindow(registrar);
  if (window == nullptr) {
    return Outcome::Error("no_window", "there is no main window yet");
  }
  return action(window);
}

}  // namespace

Outcome WindowComponent::Initialize(const nlohmann::json& /*argument*/) {
  // Every method finds the main window when it runs, so there is nothing to prepare.
  return Outcome::Success();
}

Outcome WindowComponent::IsMinimized(const nlohmann::json& /*argument*/) {
  return OnMainWindow(registrar(),
                      [](HWND window) { return Outcome::Success(::IsIconic(window) != FALSE); });
}

Outcome WindowComponent::Restore(const nlohmann::json& /*argument*/) {
  return OnMainWindow(registrar(), [](HWND window) {
    ::ShowWindow(window, SW_RESTORE);
    return Outcome::Success();
  });
}

Outcome WindowComponent::Show(const nlohmann::json& /*argument*/) {
  // A minimised window stays minimised; the module restores it first when it wants that.
  return OnMainWindow(registrar(), [](HWND window) {
    ::ShowWindow(window, SW_SHOW);
    ::SetForegroundWindow(window);
    return Outcome::Success();
  });
}

Outcome WindowComponent::Hide(const nlohmann::json& /*argument*/) {
  return OnMainWindow(registrar(), [](HWND window) {
    ::ShowWindow(window, SW_HIDE);
    return Outcome::Success();
  });
}

Outcome WindowComponent::Focus(const nlohmann::json& /*argument*/) {
  return OnMainWindow(registrar(), [](HWND window) {
    ::SetForegroundWindow(window);
    // A child that has the focus (the engine's view) keeps it.
    const HWND focused = ::GetFocus();
    if (focused != window && ::IsChild(window, focused) == FALSE) {
      ::SetFocus(window);
    }
    return Outcome::Success();
  });
}

Outcome WindowComponent::Destroy(const nlohmann::json& /*argument*/) {
  return OnMainWindow(registrar(), [](HWND window) {
    // Destroying the main window ends the engine and this component with it, so the reply goes
    // first and nothing runs on this object afterwards.
    Outcome outcome = Outcome::Success();
    outcome.after_reply = [window] { ::DestroyWindow(window); };
    return outcome;
  });
}

bool WindowComponent::HandleMessage(HWND window, UINT message, WPARAM /*wparam*/, LPARAM /*lparam*/,
                                    LRESULT* result) {
  if (message != WM_CLOSE) {
    return false;
  }
  // Without an icon in the notification area a hidden window could never be reached again:
  // closing it then ends the program.
  if (!ShellIconShown(window)) {
    return false;
  }
  // The module decides what closing means (it hides the window); going on would end the program.
  SendEvent(registrar(), "close", nlohmann::json::object());
  *result = 0;
  return true;
}

}  // namespace tallowin::components
