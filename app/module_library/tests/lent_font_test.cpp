// The module gives back the font bytes the engine lends it once nothing draws with them.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <vector>

#include "tallowin/module_api.h"
#include "ui/tests/test_font.h"

namespace {

// Binary mode keeps the bytes untranslated. A file that cannot be opened gives an empty vector,
// which the test's size check catches.
std::vector<std::uint8_t> readFontFile() {
  std::ifstream file(testFontPath(), std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A host that does nothing but count what the module gives back.
struct CountingHost {
  // Counts by address, so a buffer given back twice shows as 2 rather than passing unnoticed.
  std::map<const std::uint8_t*, int> givenBack;

  // The returned table points back at this object, which must stay in place for as long as a
  // module uses the table.
  TallowinHost functions() {
    TallowinHost host{};
    host.context = this;
    host.wake = [](void*) {};
    host.wake_after = [](void*, int64_t) {};
    host.schedule_frame = [](void*) {};
    host.send_request = [](void*, uint64_t, const char*, const char*, const char*) {};
    host.release_font = [](void* context, const std::uint8_t* bytes) {
      ++static_cast<CountingHost*>(context)->givenBack[bytes];
    };
    return host;
  }
};

// Holds the library loaded for its own lifetime; function pointers from find() are valid only that
// long.
class AppModule {
 public:
  AppModule() : library_(::LoadLibraryA(TALLOWIN_APP_MODULE)) {}
  ~AppModule() {
    if (library_) {
      ::FreeLibrary(library_);
    }
  }
  // Gives null for a name the library does not export, so callers check the result before calling
  // it.
  template <typename Function>
  Function find(const char* name) const {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(library_, name)));
  }
  explicit operator bool() const { return library_ != nullptr; }

 private:
  HMODULE library_;
};

}  // namespace

TEST(LentFont, EachFontIsGivenBackOnceWhenReplacedAndTheLastWhenTheModuleEnds) {
  const AppModule app;
  ASSERT_TRUE(app);
  const auto create = app.find<TallowinModuleCreateFn>(TALLOWIN_MODULE_CREATE);
  const auto setFont = app.find<TallowinModuleSetFontFn>(TALLOWIN_MODULE_SET_FONT);
  const auto resize = app.find<TallowinModuleResizeFn>(TALLOWIN_MODULE_RESIZE);
  const auto destroy = app.find<TallowinModuleDestroyFn>(TALLOWIN_MODULE_DESTROY);
  ASSERT_TRUE(create && setFont && resize && destroy);

  // Two copies of one font file: the module knows them apart only by where they are.
  const std::vector<std::uint8_t> first = readFontFile();
  const std::vector<std::uint8_t> second = first;
  // Stops here if the font file was missing or nearly empty.
  ASSERT_GT(first.size(), 1000u);

  CountingHost counting;
  TallowinHost host = counting.functions();
  // The first font is lent through the host table, so it has to be set before create.
  host.font_bytes = first.data();
  host.font_size = first.size();
  TallowinModule* module = create(&host);
  ASSERT_NE(module, nullptr);
  resize(module, 640, 480, 1);
  // The first font is still in use after a resize, so nothing may have come back yet.
  EXPECT_TRUE(counting.givenBack.empty());

  ASSERT_TRUE(setFont(module, second.data(), second.size(), 0));
  EXPECT_EQ(counting.givenBack, (std::map<const std::uint8_t*, int>{{first.data(), 1}}));
  // Lending the first buffer again should return the second (count 1); lending the second again
  // should return the first (count 2).
  ASSERT_TRUE(setFont(module, first.data(), first.size(), 0));
  ASSERT_TRUE(setFont(module, second.data(), second.size(), 0));
  EXPECT_EQ(counting.givenBack,
            (std::map<const std::uint8_t*, int>{{first.data(), 2}, {second.data(), 1}}));

  // Bytes that are no font are refused and stay the engine's.
  const std::vector<std::uint8_t> notAFont(64, 0x20);
  EXPECT_FALSE(setFont(module, notAFont.data(), notAFont.size(), 0));
  // Uses count() because operator[] would insert a zero entry and upset the map comparison at the
  // end.
  EXPECT_EQ(counting.givenBack.count(notAFont.data()), 0u);

  // The second buffer is the one still lent, so ending the module should raise its count from 1 to
  // 2. Each buffer was lent twice, and the final counts match that.
  destroy(module);
  EXPECT_EQ(counting.givenBack,
            (std::map<const std::uint8_t*, int>{{first.data(), 2}, {second.data(), 2}}));
}
