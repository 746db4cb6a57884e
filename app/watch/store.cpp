#include "app/watch/store.h"

#include <exception>
#include <stdexcept>
#include <utility>

#include "runtime/errors.h"
#include "runtime/offload.h"

namespace tallowin::app {

namespace {

constexpr const char* kFolderName = "Tallowin";
constexpr const char* kFileName = "settings.json";
// Copies kept of unreadable settings files: settings.json.bak, then .bak2 up to this number.
constexpr int kMostBackups = 99;

std::string backupName(const std::string& path, int number) {
  return path + ".bak" + (number == 1 ? std::string() : std::to_string(number));
}

// Copies the settings file aside before it is replaced. An existing copy is never overwritten: a
// copy with the same bytes is enough, otherwise the next free name is taken. Nothing to keep
// when the file is (strictly) absent; a file that cannot be read fails the save.
void keepAside(FileSystem& fs, const std::string& path) {
  if (!fs.fileExists(path)) {
    return;
  }
  const std::string original = fs.readFile(path);
  for (int number = 1; number <= kMostBackups; ++number) {
    const std::string backup = backupName(path, number);
    if (!fs.fileExists(backup)) {
      fs.copyFile(path, backup);
      return;
    }
    if (fs.readFile(backup) == original) {
      return;
    }
  }
  throw FileSystemError("no free name to keep \"" + path + "\" aside", 0);
}

// Whether arrays and objects nest deeper than `limit` anywhere in the text. Building and copying
// JSON values recurses once per level, so a file nested thousands deep could exhaust the stack;
// the settings document itself is three levels deep.
bool nestsDeeperThan(const std::string& text, int limit) {
  int depth = 0;
  bool inString = false;
  bool escaped = false;
  for (const char c : text) {
    if (inString) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) {
        return true;
      }
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}

constexpr int kDeepestNesting = 64;

}  // namespace

std::optional<Json> parseSettingsText(const std::string& text) {
  // The parser takes a NUL byte for the end of its input and would ignore what follows; a
  // settings file never holds one, so it is damaged and must be kept, not cut short.
  if (text.find('\0') != std::string::npos || nestsDeeperThan(text, kDeepestNesting)) {
    return std::nullopt;
  }
  Json document = Json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!document.is_object()) {
    return std::nullopt;
  }
  return document;
}

Store::Store(runtime::Loop& loop, runtime::WorkerPool& workers, FileSystem& fileSystem,
             std::chrono::milliseconds lockLimit)
    : loop_(loop),
      workers_(workers),
      fileSystem_(fileSystem),
      lockLimit_(lockLimit),
      turns_(loop) {}

// Work for the workers is always put in a named variable before it is offloaded: GCC 12 mishandles
// a lambda temporary with captured strings inside a co_await expression (it copies it bitwise,
// which corrupts a short string's inline buffer). Captures are copies: should the loop stop while
// a worker still runs, the coroutine's frame is gone but the worker's data is not.

runtime::Task<std::string> Store::file() {
  FileSystem& fs = fileSystem_;
  auto locate = [&fs]() -> std::string {
    // LOCALAPPDATA wins whenever it exists, also when empty: then the folder is joined onto "".
    std::optional<std::string> base = fs.environmentVariable("LOCALAPPDATA");
    if (!base) {
      base = fs.applicationDataFolder();
    }
    if (!base) {
      throw std::runtime_error("no per-user application-data folder");
    }
    const std::string separator(fs.separator());
    const std::string folder = *base + separator + kFolderName;
    fs.createDirectories(folder);
    return folder + separator + kFileName;
  };
  co_return co_await runtime::offload(loop_, workers_, std::move(locate));
}

runtime::Task<Json> Store::load() {
  auto turn = co_await turns_.turn();
  runtime::Task<Json> inTurn = loadInTurn();
  co_return co_await std::move(inTurn);
}

runtime::Task<Json> Store::loadInTurn() {
  struct Read {
    std::optional<std::string> text;  // none: there is no settings file
    std::optional<FileStamp> stamp;
  };
  FileSystem& fs = fileSystem_;
  try {
    const std::string path = co_await file();
    auto read = [&fs, path]() -> Read {
      // The stamp before the bytes: should the file be replaced in between, the stamp is the
      // older one and a later save writes rather than wrongly skipping.
      std::optional<FileStamp> stamp = fs.fileStamp(path);
      if (!stamp) {
        return {};
      }
      return {fs.readFile(path), stamp};
    };
    const Read found = co_await runtime::offload(loop_, workers_, std::move(read));
    if (!found.text) {
      co_return Json::object();  // no settings file yet: nothing to protect
    }
    if (std::optional<Json> document = parseSettingsText(*found.text)) {
      // Saving the same bytes again would change nothing on disk.
      lastWritten_ =
          Written{std::make_shared<const std::string>(std::move(*found.text)), *found.stamp};
      co_return std::move(*document);
    }
  } catch (const runtime::LoopStopped&) {
    throw;
  } catch (...) {
    // The folder or the file could not be examined or read: a file may well be there.
  }
  // Whatever is on disk is kept before anything replaces it.
  keepOriginal_ = true;
  co_return Json::object();
}

runtime::Task<void> Store::save(Json document) {
  return saveText(encodeCompact(document));
}

namespace {

// Counts a save from its call to its end, however it ends.
class CountedWhileUnfinished {
 public:
  explicit CountedWhileUnfinished(std::size_t& count) : count_(count) { ++count_; }
  ~CountedWhileUnfinished() { --count_; }
  CountedWhileUnfinished(const CountedWhileUnfinished&) = delete;
  CountedWhileUnfinished& operator=(const CountedWhileUnfinished&) = delete;

 private:
  std::size_t& count_;
};

}  // namespace

runtime::Task<void> Store::saveText(std::string text) {
  return saveText(std::make_shared<const std::string>(std::move(text)));
}

runtime::Task<void> Store::saveText(std::shared_ptr<const std::string> text) {
  if (refusingSaves_) {
    throw SavingEnded();
  }
  const CountedWhileUnfinished unfinished(unfinishedSaves_);
  // The document is the caller's state at the moment of the call; it waits here for earlier
  // loads and saves, which all use the same files.
  auto turn = co_await turns_.turn();
  runtime::Task<void> inTurn = saveInTurn(std::move(text));
  co_await std::move(inTurn);
}

runtime::Task<void> Store::saveInTurn(std::shared_ptr<const std::string> text) {
  const std::string path = co_await file();
  FileSystem& fs = fileSystem_;

  struct Outcome {
    bool written = false;
    std::optional<FileStamp> stamp;  // of the file written, when it could be read back
  };
  auto write = [&fs, path, text, keep = keepOriginal_, previous = lastWritten_,
                lockLimit = lockLimit_]() -> Outcome {
    const std::unique_ptr<FileLock> lock = fs.lockExclusive(path + ".lock", lockLimit);
    if (keep) {
      keepAside(fs, path);
    } else if (previous && (previous->bytes == text || *previous->bytes == *text) &&
               fs.fileStamp(path) == previous->stamp) {
      return {};  // the file on disk is still exactly this document
    }
    const std::string temporary = path + ".tmp";
    fs.writeFileFlushed(temporary, *text);
    fs.replaceFile(temporary, path);
    try {
      return {true, fs.fileStamp(path)};
    } catch (const FileSystemError&) {
      return {true, std::nullopt};  // saved; only the next save's shortcut is lost
    }
  };
  const Outcome outcome = co_await runtime::offload(loop_, workers_, std::move(write));
  // Cleared only once the original is safe (or gone): a failed copy fails this save and the next
  // one tries again.
  keepOriginal_ = false;
  if (outcome.stamp) {
    lastWritten_ = Written{std::move(text), *outcome.stamp};
  } else if (outcome.written) {
    lastWritten_.reset();
  }
}

}  // namespace tallowin::app
