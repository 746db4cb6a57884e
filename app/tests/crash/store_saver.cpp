// Saves two clearly different settings documents in turn, forever, through the real store: the
// process a crash test kills at random moments. Marks its start and its first landed save with
// files beside the settings folder. Usage: store_saver LOCALAPPDATA NAME
#include <cstdlib>
#include <fstream>
#include <string>

#include "app/tests/crash/saved_documents.h"
#include "app/watch/store.h"
#include "runtime/task.h"
#include "runtime/thread_loop.h"

using namespace tallowin;

namespace {

runtime::Task<void> saveForever(app::Store& store, std::string folder, std::string name) {
  co_await store.save(crash::smallDocument(name));
  // Tells the test that one save has landed: some rounds kill the saver only from here on, so
  // that a slow disk cannot keep every round from saving anything.
  std::ofstream(folder + "/saved-" + name) << "saved";
  for (;;) {
    co_await store.save(crash::largeDocument(name));
    co_await store.save(crash::smallDocument(name));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    return 2;
  }
  ::setenv("LOCALAPPDATA", argv[1], 1);
  runtime::ThreadLoop loop;
  runtime::WorkerPool workers(runtime::WorkerPool::RunInline{});  // as fast as the disk allows
  app::Store store(loop, workers, app::systemFileSystem());
  // Tells the test that saving begins: it kills the process at a random moment from here on.
  std::ofstream(std::string(argv[1]) + "/ready-" + argv[2]) << "ready";
  runtime::Task<void> saving = saveForever(store, argv[1], argv[2]);
  loop.run();
  return 0;
}
