#include "host/system_font_warmup.h"

#include <windows.h>

#include <utility>

namespace tallowin::host {

namespace {

using CreateFactoryFunction = HRESULT(WINAPI*)(DWRITE_FACTORY_TYPE, REFIID, IUnknown**);

}  // namespace

// The library is loaded here, on the starting thread, before the window: loading a library on
// another thread later would wait for whatever the window's first messages load meanwhile.
SystemFontWarmup::SystemFontWarmup()
    : library_(::LoadLibraryExW(L"dwrite.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)),
      thread_([this] { Read(); }) {}

SystemFontWarmup::~SystemFontWarmup() {
  LetGo();
  thread_.join();
}

void SystemFontWarmup::LetGo() {
  Microsoft::WRL::ComPtr<IDWriteFactory> factory;
  Microsoft::WRL::ComPtr<IDWriteFontCollection> collection;
  const std::lock_guard lock(mutex_);
  let_go_ = true;
  // Released after the lock, in this order: the collection before its factory.
  factory = std::move(factory_);
  collection = std::move(collection_);
}

void SystemFontWarmup::Read() {
  // The library stays loaded: the module uses it for the rest of the run.
  const auto create = library_ == nullptr
                          ? nullptr
                          : reinterpret_cast<CreateFactoryFunction>(reinterpret_cast<void*>(
                                ::GetProcAddress(library_, "DWriteCreateFactory")));
  Microsoft::WRL::ComPtr<IDWriteFactory> factory;
  if (create == nullptr || FAILED(create(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory),
                                         reinterpret_cast<IUnknown**>(factory.GetAddressOf())))) {
    return;
  }
  Microsoft::WRL::ComPtr<IDWriteFontCollection> collection;
  factory->GetSystemFontCollection(&collection, FALSE);
  const std::lock_guard lock(mutex_);
  if (!let_go_) {
    factory_ = std::move(factory);
    collection_ = std::move(collection);
  }
}

}  // namespace tallowin::host
