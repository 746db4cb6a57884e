#include "engine/src/heap_compaction.h"

#include <malloc.h>
#include <windows.h>

namespace tallowin::engine {

void compactHeaps() {
  // Only these two: they are made to be used from every thread. Another library's private heap
  // may be one that only its own thread may touch.
  ::HeapCompact(::GetProcessHeap(), 0);
  if (const auto runtime = reinterpret_cast<HANDLE>(_get_heap_handle()); runtime != nullptr) {
    ::HeapCompact(runtime, 0);
  }
}

}  // namespace tallowin::engine
