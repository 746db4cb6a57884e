// Draws the main window's screens to PNG without a window, in chosen states: for looking at them
// at any size and display scale, and for the README's picture.
//
//   tallowin_render_screens --state empty|watching|stopped|scripts [--dialog] [--width W] [--height
//   H]
//                           [--scale S] [--entries N] [--scroll Y] [--contrast black|white]
//                           [--font FAMILY] --out FILE.png
//
// Width and height are logical pixels; the PNG is scaled by S. "watching" shows five files, one
// in each status, one switched off and one on a deep path; "scripts" watches files named in
// many scripts (Arabic, Hebrew, Thai, Devanagari, Greek, an emoji ...); --entries repeats them to
// N files,
// --scroll turns the wheel over the list by Y logical pixels, and --contrast draws with Windows'
// "High Contrast Black" or "White" colours.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iterator>
#include <optional>
#include <span>
#include <string>

#include "app/screens/app_root.h"
#include "app/screens/home_screen.h"
#include "app/tools/inert_desktop.h"
#include "app/watch/home_state.h"
#include "app/watch/notifications.h"
#include "app/watch/store.h"
#include "runtime/virtual_loop.h"
#include "runtime/wall_clock.h"
#include "runtime/worker_pool.h"
#include "ui/scaffold.h"
#include "ui/ui.h"

using namespace tallowin;
using namespace tallowin::app;

namespace {

// The defaults describe the picture drawn when an option is left out. The output file has none, so
// parse() refuses a command line without it.
struct Options {
  std::string state = "watching";
  bool dialog = false;
  float width = 800;
  float height = 600;
  float scale = 1;
  int entries = 5;
  float scroll = 0;
  std::string contrast;
  std::string font;  // the UI face's family; the platform's choice when empty
  std::string out;
};

// Fills the options from left to right, a repeated one taking its last value. Returns false for an
// unknown name, a missing value, a malformed number or a value out of range; the options may then
// be partly filled, and main() only prints the usage.
bool parse(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    // The one option without a value, so it is handled before the check that another argument
    // follows.
    if (name == "--dialog") {
      options.dialog = true;
      continue;
    }
    if (i + 1 >= argc) {
      return false;
    }
    const std::string value = argv[++i];
    // Stays null for the options that take text, which skips the number check at the end of the
    // loop.
    char* end = nullptr;
    if (name == "--state") {
      options.state = value;
    } else if (name == "--out") {
      options.out = value;
    } else if (name == "--font") {
      options.font = value;
    } else if (name == "--width") {
      options.width = std::strtof(value.c_str(), &end);
    } else if (name == "--height") {
      options.height = std::strtof(value.c_str(), &end);
    } else if (name == "--scale") {
      options.scale = std::strtof(value.c_str(), &end);
    } else if (name == "--entries") {
      options.entries = static_cast<int>(std::strtol(value.c_str(), &end, 10));
    } else if (name == "--scroll") {
      options.scroll = std::strtof(value.c_str(), &end);
    } else if (name == "--contrast") {
      options.contrast = value;
    } else {
      return false;
    }
    // The number must use up the whole argument: "12x" stops at the x and is refused. An empty
    // argument passes here as 0, which the range check below refuses for width, height and scale.
    if (end && *end != '\0') {
      return false;
    }
  }
  // Checked after the loop, so the defaults go through the same rules as given values and the
  // order of the options does not matter.
  const bool knownState = options.state == "empty" || options.state == "watching" ||
                          options.state == "stopped" || options.state == "scripts";
  const bool knownContrast =
      options.contrast.empty() || options.contrast == "black" || options.contrast == "white";
  return knownState && knownContrast && !options.out.empty() && options.width > 0 &&
         options.height > 0 && options.scale > 0 && options.entries >= 0 &&
         options.entries <= 10000;
}

// A time on one fixed day, so the times in the picture do not depend on when it is drawn. The
// false marks it as local: at(9, 41, 2) stands for 09:41:02 on the wall clock, with no shift from
// UTC.
DateTime at(int hour, int minute, int second) {
  const auto time = std::chrono::sys_days{std::chrono::year{2026} / 12 / 15} +
                    std::chrono::hours{hour} + std::chrono::minutes{minute} +
                    std::chrono::seconds{second};
  // DateTime takes microseconds since the start of 1970, hence the cast from the coarser sum of
  // days and seconds.
  return DateTime(
      std::chrono::duration_cast<std::chrono::microseconds>(time.time_since_epoch()).count(),
      false);
}

// Windows' own contrast themes, as Windows 10 gives their colours.
std::optional<ui::SystemColors> contrastColors(const std::string& name) {
  using ui::Color;
  if (name == "black") {
    return ui::SystemColors{Color::rgb(0x000000), Color::rgb(0xffffff), Color::rgb(0x1aebff),
                            Color::rgb(0x000000), Color::rgb(0x3ff23f), Color::rgb(0x000000),
                            Color::rgb(0xffffff)};
  }
  if (name == "white") {
    return ui::SystemColors{Color::rgb(0xffffff), Color::rgb(0x000000), Color::rgb(0x37006e),
                            Color::rgb(0xffffff), Color::rgb(0x600000), Color::rgb(0xffffff),
                            Color::rgb(0x000000)};
  }
  // No contrast was asked for; parse() has already refused names other than the two above.
  return std::nullopt;
}

// One row of the list. When examined is false, the modified and last-checked times stay empty, as
// for a file that has not been looked at yet.
struct Sample {
  const char* path;
  bool enabled;
  std::string_view status;
  bool examined;
};

// Taken in this order, so the default of five entries ends with the Greek path and --entries 9
// shows each row once. The last path has combining accents and a character beyond 16 bits.
const Sample kScriptSamples[] = {
    {"\\\\fs01\\共有\\海外\\تقرير_المبيعات.pdf", true, kStatusWatching, true},
    {"\\\\fs01\\共有\\ישראל\\דוח שנתי.txt", true, kStatusWatching, true},
    {"\\\\fs02\\営業\\ประเทศไทย\\รายงาน.txt", true, kStatusError, true},
    {"C:\\Users\\tanaka\\Documents\\रिपोर्ट.txt", true, kStatusWaiting, false},
    {"\\\\fs01\\共有\\Ελλάδα\\Παρουσίαση.pptx", true, kStatusWatching, true},
    {"\\\\fs01\\共有\\Отчёты\\Отчёт за квартал.docx", false, kStatusWatching, true},
    {"\\\\fs01\\共有\\회의\\회의록.xlsx", true, kStatusWatching, true},
    {"C:\\Users\\tanaka\\Desktop\\😀お知らせ.txt", true, kStatusWatching, true},
    {"\\\\fs01\\共有\\Re\u0301sume\u0301s\\\U00020BB7野家_メニュー.xlsx", true, kStatusWatching,
     true},
};

// Appends count records, going round the samples as often as needed. The samples are only read;
// each record is a Target of its own.
void addSampleFiles(TargetList& targets, int count, bool scripts) {
  const Sample ordinary[] = {
      {"\\\\fs01\\共有\\総務部\\月次連絡事項.xlsx", true, kStatusWatching, true},
      {"\\\\fs02\\営業\\週報_2026年12月.docx", true, kStatusError, true},
      {"C:\\Users\\tanaka\\Documents\\議事録.txt", true, kStatusWaiting, false},
      {"\\\\fs01\\共有\\経理部\\請求書一覧.pdf", false, kStatusWatching, true},
      {"\\\\fileserver-tokyo-01\\部署共有\\プロジェクト管理\\2026年度\\第3四半期\\定例会議\\"
       "議事録_最終版.docx",
       true, kStatusWatching, true},
  };
  // The two arrays differ in length and so in type; spans give both branches a common type.
  const std::span<const Sample> samples =
      scripts ? std::span<const Sample>(kScriptSamples) : std::span<const Sample>(ordinary);
  int minute = 0;
  for (int i = 0; i < count; ++i) {
    const Sample& sample = samples[i % samples.size()];
    auto target = std::make_shared<Target>();
    target->path = sample.path;
    // With the five ordinary samples, record 5 repeats the first and becomes
    // "\\fs01\共有\総務部\5\月次連絡事項.xlsx": the index goes in as a folder, so the path is new but the
    // file name stays.
    if (i >= static_cast<int>(samples.size())) {
      // Further copies differ by a folder, as many files of one share do.
      const std::string path = sample.path;
      const std::size_t name = path.rfind('\\');
      target->path = path.substr(0, name) + "\\" + std::to_string(i) + path.substr(name);
    }
    target->enabled = sample.enabled;
    target->status = std::string(sample.status);
    if (sample.examined) {
      target->modified = at(8, 30 + minute, 15);
      target->lastChecked = at(9, 41, 2 + minute);
    }
    // Runs 0, 7, 14, 21 and round again, so modified times stay between 08:30 and 08:51 and the
    // seconds of the last check between 2 and 23, both within range however many records there
    // are. It advances for unexamined records too.
    minute = (minute + 7) % 28;
    targets.push_back(std::move(target));
  }
}

}  // namespace

// Exits with 2 for a bad command line, 1 when drawing or writing fails, and 0 once the PNG is
// written.
int main(int argc, char** argv) {
  Options options;
  if (!parse(argc, argv, options)) {
    std::fprintf(
        stderr,
        "usage: %s --state empty|watching|stopped|scripts [--dialog] [--width W] [--height H] "
        "[--scale S] [--entries N] [--scroll Y] [--contrast black|white] [--font FAMILY] "
        "--out FILE.png\n",
        argv[0]);
    return 2;
  }
  try {
    runtime::VirtualLoop loop;
    runtime::LoopWallClock clock{loop, std::chrono::system_clock::now()};
    runtime::WorkerPool workers{runtime::WorkerPool::RunInline{}};
    Store store(loop, workers, systemFileSystem());  // never used: nothing is saved here
    tools::InertNotifications notificationComponent;
    tools::InertTray tray;
    tools::InertWindow window;
    NoFileDialog fileDialog;
    Notifications notifications(notificationComponent, nullptr);

    // Declared empty ahead of the Ui because each needs the other: the builder below reads this
    // pointer by reference, while HomeState is given the Ui.
    std::shared_ptr<HomeState> state;
    ui::TextEngineOptions fonts;
    if (!options.font.empty()) {
      fonts.uiFamilies = {options.font};
    }
    ui::Ui ui(App::theme(contrastColors(options.contrast)), ui::makeTextEngine(fonts), [&] {
      return ui::make<ui::AppRoot>(App::kTitle, buildHomeScreen(state, ui.theme()));
    });
    // Must come before the first renderFrame(), so that the builder has a state to draw.
    state = std::make_shared<HomeState>(
        HomeServices{loop, clock, store, nullptr, nullptr, [&ui] { ui.requestRedraw(); }},
        HomeDesktop{tray, window, notifications, fileDialog, ui});
    if (options.state != "empty") {
      addSampleFiles(state->targets, options.entries, options.state == "scripts");
    }
    // The empty list is drawn as running too; only "stopped" turns it off.
    state->running = options.state != "stopped";

    // The size is passed in device pixels, with fractions cut off: 801 by 600 at scale 1.25 gives
    // 1001 by 750.
    ui.resize(static_cast<int>(options.width * options.scale),
              static_cast<int>(options.height * options.scale), options.scale);
    ui.renderFrame();
    if (options.scroll != 0) {
      // The pointer position is in pixels of the picture, centred and three quarters down, to be
      // over the list: (400, 450) for 800 by 600 at scale 1. Another frame is then drawn so that
      // the picture shows the new position.
      ui.wheel({ui.pixmap().width() / 2.0f, ui.pixmap().height() * 0.75f}, options.scroll);
      ui.renderFrame();
    }
    if (options.dialog) {
      // main() is no coroutine and cannot await the dialog, so its task is detached and the next
      // frame draws what it has put up.
      state->_settings().detach();
      ui.renderFrame();
    }
    // The result is kept until the loop has been shut down, so a failed write goes through the
    // same shutdown as a good one.
    const bool written = ui.pixmap().writePng(options.out);
    loop.shutDown();
    if (!written) {
      std::fprintf(stderr, "cannot write %s\n", options.out.c_str());
      return 1;
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
