#pragma once

#include <optional>
#include <string>

#include "app/watch/file_system.h"
#include "app/watch/json.h"
#include "runtime/loop.h"
#include "runtime/sequence.h"
#include "runtime/task.h"
#include "runtime/worker_pool.h"

namespace tallowin::app {

// Finds, reads and writes settings.json in the folder "Tallowin" under LOCALAPPDATA (or the
// per-user application-data folder). Every file-system step runs on the store's workers (never
// shared with status queries, so a hanging share cannot hold a save); the caller resumes on the
// loop.
//
// Loads and saves take turns in call order. Each save holds a lock shared with every other copy
// of the program (settings.json.lock beside the file), so copies in two sessions of one user never
// interleave their writes.
class Store {
 public:
  Store(runtime::Loop& loop, runtime::WorkerPool& workers, FileSystem& fileSystem);

  // The settings file's path; creates the settings folder.
  runtime::Task<std::string> file();
  // The settings file's object, or an empty object when it is missing or cannot be read. Only a
  // clean "no settings file yet" (the folder is there and the file is not) comes without
  // protection: after any other outcome the next save first keeps the file as it is on disk
  // (settings.json.bak, or the next free settings.json.bak2, .bak3, … so an earlier copy is never
  // replaced), and it fails rather than replace a file it cannot read.
  runtime::Task<Json> load();
  // Writes the document to settings.json.tmp, flushed, then renames it over settings.json.
  // Writes nothing when the bytes equal what this store last wrote and the file on disk is
  // still that file. Fails with the first error.
  runtime::Task<void> save(Json document);
  // The same for a document already encoded as compact JSON text.
  runtime::Task<void> saveText(std::string text);

  // Asks the next save to keep the present settings file first: for a document whose values
  // could not all be read.
  void keepOriginalBeforeNextSave() { keepOriginal_ = true; }

 private:
  runtime::Task<Json> loadInTurn();
  runtime::Task<void> saveInTurn(std::string text);

  runtime::Loop& loop_;
  runtime::WorkerPool& workers_;
  FileSystem& fileSystem_;
  runtime::Sequence turns_;
  bool keepOriginal_ = false;
  // What the last completed save put on disk, to recognise a save that would change nothing.
  struct Written {
    std::string bytes;
    FileStamp stamp;
  };
  std::optional<Written> lastWritten_;
};

// Reads a settings file's bytes as a JSON object; none when they are not exactly one object
// (anything after it, a NUL byte included, makes the whole file unreadable) or when they nest
// deeper than any settings file does.
std::optional<Json> parseSettingsText(const std::string& text);

}  // namespace tallowin::app
