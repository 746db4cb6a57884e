#pragma once

#include <memory>
#include <vector>

#include "engine/src/uia_interfaces.h"

namespace tallowin::engine {

// The functions of the system's uiautomationcore.dll that the provider uses, bound at first use
// from the system folder (a Windows without the library still runs the program, unread by
// assistive technology). Each is null where the library or the function is missing.
struct UiaCore {
  LRESULT(WINAPI* returnRawElementProvider)
  (HWND, WPARAM, LPARAM, IRawElementProviderSimple*) = nullptr;
  HRESULT(WINAPI* hostProviderFromHwnd)(HWND, IRawElementProviderSimple**) = nullptr;
  HRESULT(WINAPI* raiseAutomationEvent)(IRawElementProviderSimple*, int) = nullptr;
  HRESULT(WINAPI* raisePropertyChangedEvent)
  (IRawElementProviderSimple*, int, VARIANT, VARIANT) = nullptr;
  HRESULT(WINAPI* raiseStructureChangedEvent)
  (IRawElementProviderSimple*, StructureChangeType, int*, int) = nullptr;
  BOOL(WINAPI* clientsAreListening)() = nullptr;
  HRESULT(WINAPI* disconnectProvider)(IRawElementProviderSimple*) = nullptr;

  static const UiaCore& get();
};

// Where the provider's events go: to UI Automation, or to a test's record.
class UiaEventSink {
 public:
  virtual ~UiaEventSink() = default;
  // Whether anyone listens: nothing is worked out for events nobody hears.
  virtual bool listening() = 0;
  virtual void automationEvent(IRawElementProviderSimple* element, int event) = 0;
  virtual void propertyChanged(IRawElementProviderSimple* element, int property,
                               const VARIANT& before, const VARIANT& after) = 0;
  virtual void structureChanged(IRawElementProviderSimple* element, StructureChangeType change,
                                std::vector<int> runtimeId) = 0;
};

// The sink that raises events through uiautomationcore.
std::unique_ptr<UiaEventSink> systemUiaEvents();

}  // namespace tallowin::engine
