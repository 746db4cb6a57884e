/*
 * Binds the UI Automation functions at run time and raises provider events through them. The first
 * UiaCore::get() loads the library and fills the table; later calls return the same table. The
 * event sink looks its functions up there and turns an event into a no-op when its function is
 * null.
 */
#include "engine/src/uia_core.h"

#include "engine/src/unique_handles.h"

namespace tallowin::engine {

namespace {

template <typename Function>
void bind(HMODULE library, const char* name, Function& into) {
  // GetProcAddress returns null for an unknown name, which leaves that entry null, so callers must
  // test an entry before calling it. The step through void* allows the cast between unrelated
  // function pointer types.
  into = reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(library, name)));
}

UiaCore load() {
  UiaCore core;
  // Loaded once for the process: providers handed out may be called until it ends.
  static const UniqueLibrary library(
      ::LoadLibraryExW(L"uiautomationcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
  if (!library) {
    return core;
  }
  HMODULE module = library.get();
  bind(module, "UiaReturnRawElementProvider", core.returnRawElementProvider);
  bind(module, "UiaHostProviderFromHwnd", core.hostProviderFromHwnd);
  bind(module, "UiaRaiseAutomationEvent", core.raiseAutomationEvent);
  bind(module, "UiaRaiseAutomationPropertyChangedEvent", core.raisePropertyChangedEvent);
  bind(module, "UiaRaiseStructureChangedEvent", core.raiseStructureChangedEvent);
  bind(module, "UiaClientsAreListening", core.clientsAreListening);
  bind(module, "UiaDisconnectProvider", core.disconnectProvider);
  return core;
}

class SystemEvents final : public UiaEventSink {
 public:
  bool listening() override {
    const UiaCore& core = UiaCore::get();
    return core.clientsAreListening && core.clientsAreListening();
  }
  void automationEvent(IRawElementProviderSimple* element, int event) override {
    if (const auto raise = UiaCore::get().raiseAutomationEvent) {
      raise(element, event);
    }
  }
  void propertyChanged(IRawElementProviderSimple* element, int property, const VARIANT& before,
                       const VARIANT& after) override {
    if (const auto raise = UiaCore::get().raisePropertyChangedEvent) {
      // The function takes both VARIANTs by value, which copies only the structures; their
      // contents still belong to the caller.
      raise(element, property, before, after);
    }
  }
  void structureChanged(IRawElementProviderSimple* element, StructureChangeType change,
                        std::vector<int> runtimeId) override {
    if (const auto raise = UiaCore::get().raiseStructureChangedEvent) {
      // The function wants a non-const int*, which the by-value vector can give.
      raise(element, change, runtimeId.data(), static_cast<int>(runtimeId.size()));
    }
  }
};

}  // namespace

const UiaCore& UiaCore::get() {
  // A local static is initialised once even when several threads arrive together.
  static const UiaCore core = load();
  return core;
}

std::unique_ptr<UiaEventSink> systemUiaEvents() {
  return std::make_unique<SystemEvents>();
}

}  // namespace tallowin::engine
