/*
 * Runs the body on a detached standard thread, where an escaping exception would end the program.
 */
#include <thread>

#include "runtime/worker_pool.h"

namespace tallowin::runtime {

void startDetachedThread(std::function<void()> body) {
  std::thread(std::move(body)).detach();
}

}  // namespace tallowin::runtime
