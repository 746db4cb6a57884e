#include "engine/src/view_accessibility.h"

#include <utility>

#include "engine/src/uia_fragment.h"

namespace tallowin::engine {

ViewAccessibility::ViewAccessibility(HWND window, AccessibilitySource& source,
                                     std::unique_ptr<UiaEventSink> events)
    : window_(window),
      events_(std::move(events)),
      document_(std::make_shared<UiaDocument>(window, source, *events_)) {}

ViewAccessibility::~ViewAccessibility() {
  release();
}

void ViewAccessibility::release() {
  // UI Automation lets go of what the window handed out, and the fragments of the document,
  // which clients may hold for longer, stop reaching the module.
  if (std::exchange(served_, false)) {
    if (const auto returnProvider = UiaCore::get().returnRawElementProvider) {
      returnProvider(window_, 0, 0, nullptr);
    }
  }
  document_->disconnect();
}

IRawElementProviderFragment* ViewAccessibility::root() {
  if (!document_->connected()) {
    return nullptr;
  }
  served_ = true;
  if (document_->tree().empty()) {
    document_->refresh();
  }
  const AccessibleNode* top = document_->tree().root();
  return top ? document_->fragment(top->id) : nullptr;
}

void ViewAccessibility::frameDrawn() {
  if (served_ && document_->connected()) {
    document_->refresh();
  }
}

std::optional<LRESULT> ViewAccessibility::handleMessage(UINT message, WPARAM wparam,
                                                        LPARAM lparam) {
  if (message == UiaDocument::callMessage()) {
    return UiaDocument::runCall(lparam);
  }
  if (message == WM_DESTROY) {
    // Destroyed from outside (its parent went first): the same end as when the view goes.
    release();
    return std::nullopt;
  }
  if (message != WM_GETOBJECT || static_cast<long>(lparam) != uia::kRootObjectId) {
    return std::nullopt;
  }
  const auto returnProvider = UiaCore::get().returnRawElementProvider;
  if (!returnProvider) {
    return std::nullopt;
  }
  IRawElementProviderFragment* top = root();
  if (!top) {
    return std::nullopt;
  }
  IRawElementProviderSimple* simple = nullptr;
  top->QueryInterface(__uuidof(IRawElementProviderSimple), reinterpret_cast<void**>(&simple));
  top->Release();
  const LRESULT result = returnProvider(window_, wparam, lparam, simple);
  simple->Release();
  return result;
}

}  // namespace tallowin::engine
