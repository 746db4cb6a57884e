/*
 * Finds the module that holds this code from the address of its own function, without taking a
 * reference.
 */
#include "engine/src/engine_module.h"

namespace tallowin::engine {

HINSTANCE engineModule() {
  HMODULE module = nullptr;
  ::GetModuleHandleExW(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCWSTR>(&engineModule), &module);
  return module;
}

}  // namespace tallowin::engine
