#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "app/watch/file_system.h"
#include "app/watch/json.h"
#include "runtime/loop.h"
#include "runtime/sequence.h"
#include "runtime/task.h"
#include "runtime/worker_pool.h"

namespace tallowin::app {

// A save asked for after the program began to end: nothing new is written on the way out.
class SavingEnded : public std::runtime_error {
 public:
  SavingEnded() : std::runtime_error("the program is ending: no new save") {}
};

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
  // How long a save waits for another copy to let go of the lock before it fails (and the next
  // save tries again): a copy that hangs or is suspended while it holds the lock must not stall
  // this one's saves, and with them its check passes.
  static constexpr std::chrono::milliseconds kLockLimit{5000};

  Store(runtime::Loop& loop, runtime::WorkerPool& workers, FileSystem& fileSystem,
        std::chrono::milliseconds lockLimit = kLockLimit);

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
  // The same for a text shared with the caller, which may hand the same one again: it is never
  // copied, and a save of the text last written compares no bytes.
  runtime::Task<void> saveText(std::shared_ptr<const std::string> text);

  // Asks the next save to keep the present settings file first: for a document whose values
  // could not all be read.
  void keepOriginalBeforeNextSave() { keepOriginal_ = true; }

  // Saves called and not yet ended: waiting for their turn, writing, or between two steps.
  std::size_t unfinishedSaves() const { return unfinishedSaves_; }
  // The program is ending: saves called from now on fail with SavingEnded and write nothing;
  // those called before go on to their end.
  void refuseNewSaves() { refusingSaves_ = true; }

 private:
  runtime::Task<Json> loadInTurn();
  runtime::Task<void> saveInTurn(std::shared_ptr<const std::string> text);

  runtime::Loop& loop_;
  runtime::WorkerPool& workers_;
  FileSystem& fileSystem_;
  std::chrono::milliseconds lockLimit_;
  runtime::Sequence turns_;
  bool keepOriginal_ = false;
  std::size_t unfinishedSaves_ = 0;
  bool refusingSaves_ = false;
  // What the last completed save put on disk, to recognise a save that would change nothing.
  struct Written {
    std::shared_ptr<const std::string> bytes;
    FileStamp stamp;
  };
  std::optional<Written> lastWritten_;
};

// Reads a settings file's bytes as a JSON object; none when they are not exactly one object
// (anything after it, a NUL byte included, makes the whole file unreadable) or when they nest
// deeper than any settings file does.
std::optional<Json> parseSettingsText(const std::string& text);

}  // namespace tallowin::app
