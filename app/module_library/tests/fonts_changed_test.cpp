// The application module reads the installed fonts itself; told they changed, it reads them again
// and asks for a frame drawn with them.
#include <gtest/gtest.h>
#include <windows.h>

#include "tallowin/module_api.h"

namespace {

// A host that does nothing but count the frames asked for.
struct CountingHost {
  int framesAsked = 0;

  TallowinHost functions() {
    TallowinHost host{};
    host.context = this;
    host.wake = [](void*) {};
    host.wake_after = [](void*, int64_t) {};
    host.schedule_frame = [](void* context) { ++static_cast<CountingHost*>(context)->framesAsked; };
    host.send_request = [](void*, uint64_t, const char*, const char*, const char*) {};
    return host;
  }
};

class AppModule {
 public:
  AppModule() : library_(::LoadLibraryA(TALLOWIN_APP_MODULE)) {}
  ~AppModule() {
    if (library_) {
      ::FreeLibrary(library_);
    }
  }
  template <typename Function>
  Function find(const char* name) const {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(library_, name)));
  }
  explicit operator bool() const { return library_ != nullptr; }

 private:
  HMODULE library_;
};

TEST(ModuleFonts, AChangeOfTheInstalledFontsAsksForAFrame) {
  const AppModule app;
  ASSERT_TRUE(app);
  const auto create = app.find<TallowinModuleCreateFn>(TALLOWIN_MODULE_CREATE);
  const auto fontsChanged = app.find<TallowinModuleFontsChangedFn>(TALLOWIN_MODULE_FONTS_CHANGED);
  const auto render = app.find<TallowinModuleRenderFn>(TALLOWIN_MODULE_RENDER);
  const auto destroy = app.find<TallowinModuleDestroyFn>(TALLOWIN_MODULE_DESTROY);
  ASSERT_TRUE(create && fontsChanged && render && destroy);
  // The old interface lent the module a font file's bytes; the module no longer takes any.
  EXPECT_EQ(nullptr, app.find<void (*)()>("TallowinModuleSetFont"));

  CountingHost counting;
  const TallowinHost host = counting.functions();
  TallowinModule* module = create(&host);
  ASSERT_NE(module, nullptr);
  const int before = counting.framesAsked;
  fontsChanged(module);
  fontsChanged(module);
  EXPECT_GT(counting.framesAsked, before);
  destroy(module);
}

}  // namespace
