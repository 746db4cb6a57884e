#include "host/debug_console.h"

#include <io.h>
#include <windows.h>

#include <cstdio>
#include <iostream>

#include "tallowin/engine_api.h"

namespace tallowin::host {

void OpenDebugConsole() {
  if (!::AllocConsole()) {
    return;
  }
  FILE* reopened = nullptr;
  if (::freopen_s(&reopened, "CONOUT$", "w", stdout) != 0) {
    ::_dup2(::_fileno(stdout), 1);
  }
  if (::freopen_s(&reopened, "CONOUT$", "w", stderr) != 0) {
    ::_dup2(::_fileno(stdout), 2);
  }
  // std::cout and std::cerr then write through the reopened C streams.
  std::ios::sync_with_stdio(true);
  ::ResyncOutputStreams();
}

}  // namespace tallowin::host
