#include "runtime/thread_stack.h"

namespace tallowin::runtime {

// A POSIX thread's stack is only touched as it is used; the program's own threads run on Windows.
void releaseUnusedStack() noexcept {}

}  // namespace tallowin::runtime
