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

}  // namespace

Store::Store(runtime::Loop& loop, runtime::WorkerPool& workers, FileSystem& fileSystem)
    : loop_(loop), workers_(workers), fileSystem_(fileSystem), saves_(loop) {}

// Work for the workers is always put in a named variable before it is offloaded: GCC 12 mishandles
// a lambda temporary with captured strings inside a co_await expression (it copies it bitwise,
// which corrupts a short string's inline buffer).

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
  std::string path;
  try {
    path = co_await file();
  } catch (const runtime::LoopStopped&) {
    throw;
  } catch (...) {
    // No settings folder: nothing on disk to keep aside either.
    co_return Json::object();
  }

  // Captures are copies: should the loop stop while a worker still runs, this frame is gone but
  // the worker's data is not.
  FileSystem& fs = fileSystem_;
  try {
    auto exists = [&fs, path] { return fs.fileExists(path); };
    if (!co_await runtime::offload(loop_, workers_, std::move(exists))) {
      co_return Json::object();
    }
    auto read = [&fs, path] { return fs.readFile(path); };
    const std::string text = co_await runtime::offload(loop_, workers_, std::move(read));
    Json document = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (document.is_object()) {
      co_return document;
    }
  } catch (const runtime::LoopStopped&) {
    throw;
  } catch (...) {
    // Falls through: a file that may exist but could not be read.
  }
  // The file is there but is not a readable object: the next save keeps it as settings.json.bak
  // rather than silently replacing what the user had.
  keepOriginal_ = true;
  co_return Json::object();
}

runtime::Task<void> Store::save(Json document) {
  // The document is the caller's state at the moment of the call; it waits here for earlier
  // saves, which all write the same temporary file.
  auto turn = co_await saves_.turn();
  runtime::Task<void> inTurn = saveInTurn(std::move(document));
  co_await std::move(inTurn);
}

runtime::Task<void> Store::saveInTurn(Json document) {
  const std::string path = co_await file();
  const std::string temporary = path + ".tmp";
  FileSystem& fs = fileSystem_;

  if (keepOriginal_) {
    auto keep = [&fs, path] {
      if (fs.fileExists(path)) {
        fs.copyFile(path, path + ".bak");
      }
    };
    co_await runtime::offload(loop_, workers_, std::move(keep));
    // Cleared only once the original is safe (or gone): a failed copy fails this save and the
    // next one tries again.
    keepOriginal_ = false;
  }

  auto write = [&fs, temporary, text = encodeCompact(document)] {
    fs.writeFileFlushed(temporary, text);
  };
  co_await runtime::offload(loop_, workers_, std::move(write));
  auto rename = [&fs, temporary, path] { fs.replaceFile(temporary, path); };
  co_await runtime::offload(loop_, workers_, std::move(rename));
}

}  // namespace tallowin::app
