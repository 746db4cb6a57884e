#pragma once

#include <string>

#include "app/watch/file_system.h"
#include "app/watch/json.h"
#include "runtime/loop.h"
#include "runtime/sequence.h"
#include "runtime/task.h"
#include "runtime/worker_pool.h"

namespace tallowin::app {

// Finds, reads and writes settings.json in the folder "Tallowin" under LOCALAPPDATA (or the
// per-user application-data folder). Every file-system step runs on a worker; the caller resumes
// on the loop.
class Store {
 public:
  Store(runtime::Loop& loop, runtime::WorkerPool& workers, FileSystem& fileSystem);

  // The settings file's path; creates the settings folder.
  runtime::Task<std::string> file();
  // The settings file's object, or an empty object when it is missing or cannot be read. A file
  // that exists but cannot be read as an object is copied to settings.json.bak before the next
  // save replaces it.
  runtime::Task<Json> load();
  // Writes the document to settings.json.tmp, flushed, then renames it over settings.json.
  // Overlapping saves run one after another in call order. Fails with the first error.
  runtime::Task<void> save(Json document);

  // Asks the next save to keep the present settings file as settings.json.bak first: for a
  // document whose values could not all be read.
  void keepOriginalBeforeNextSave() { keepOriginal_ = true; }

 private:
  runtime::Task<void> saveInTurn(Json document);

  runtime::Loop& loop_;
  runtime::WorkerPool& workers_;
  FileSystem& fileSystem_;
  runtime::Sequence saves_;
  bool keepOriginal_ = false;
};

}  // namespace tallowin::app
