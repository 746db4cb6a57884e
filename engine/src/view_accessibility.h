#pragma once

#include <memory>
#include <optional>

#include "engine/src/uia_core.h"
#include "engine/src/uia_document.h"

namespace tallowin::engine {

// The view window's UI Automation provider: it answers WM_GETOBJECT for the root with the
// fragment root over the module's semantic view, runs calls that arrive on other threads, and
// after each frame tells listening clients what changed. The module's tree is read only once a
// client has asked for the root. When it goes, the window stops offering the provider and every
// fragment handed out answers that its element is gone.
class ViewAccessibility {
 public:
  ViewAccessibility(HWND window, AccessibilitySource& source,
                    std::unique_ptr<UiaEventSink> events = systemUiaEvents());
  ~ViewAccessibility();
  ViewAccessibility(const ViewAccessibility&) = delete;
  ViewAccessibility& operator=(const ViewAccessibility&) = delete;

  // The window's message, when it is the provider's: the result to answer.
  std::optional<LRESULT> handleMessage(UINT message, WPARAM wparam, LPARAM lparam);
  // The module drew a frame: its tree may have changed.
  void frameDrawn();
  // The root fragment (a new reference; null while the module shows nothing), as WM_GETOBJECT
  // hands it to UI Automation. Asking for it starts the reading of the tree.
  IRawElementProviderFragment* root();

 private:
  void release();

  HWND window_;
  std::unique_ptr<UiaEventSink> events_;
  std::shared_ptr<UiaDocument> document_;
  bool served_ = false;  // a client asked: keep the tree current
};

}  // namespace tallowin::engine
