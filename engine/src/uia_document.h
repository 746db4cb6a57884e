#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/src/accessibility_tree.h"
#include "engine/src/uia_core.h"
#include "engine/src/window_call.h"

namespace tallowin::engine {

class UiaFragment;

// Where the provider reads the semantic view and takes actions: the application module.
class AccessibilitySource {
 public:
  virtual ~AccessibilitySource() = default;
  // The module's tree as JSON (module_api.h).
  virtual std::string accessibilityTree() = 0;
  virtual bool accessibilityAction(const std::string& id, const char* action, double argument) = 0;
};

// What the view's fragments share: the window, the last frame's tree, the way to the module and
// the runtime ids. Fragments keep the document, never the engine: once it is disconnected (the
// view is going) every fragment answers that its element is no longer available.
class UiaDocument : public std::enable_shared_from_this<UiaDocument> {
 public:
  // Made shared (std::make_shared): each fragment holds the document.
  UiaDocument(HWND window, AccessibilitySource& source, UiaEventSink& events);
  ~UiaDocument();
  UiaDocument(const UiaDocument&) = delete;
  UiaDocument& operator=(const UiaDocument&) = delete;

  HWND window() const { return window_; }
  bool connected() const { return source_ != nullptr; }
  const AccessibleTree& tree() const { return tree_; }

  // Reads the module's tree again and tells assistive technology what changed since the last
  // reading (focus, names and states, children). Called after each frame.
  void refresh();
  // Lets go of the module and of every fragment; fragments still held elsewhere answer that
  // their element is gone.
  void disconnect();

  // The fragment for a node of the tree (a new reference), or null when there is none.
  IRawElementProviderFragment* fragment(const std::string& id);
  // The node's runtime id: the same for the same node id for as long as the document lives.
  std::vector<int> runtimeId(const std::string& id);
  // A node's rectangle on the screen, in physical pixels.
  RECT screenRect(const AccessibleNode& node) const;
  POINT clientOrigin() const;

  bool act(const std::string& id, const char* action, double argument = 0);
  UiaEventSink& events() { return events_; }

  // Whether `id` names the root of the tree last read. Safe on any thread: UI Automation asks
  // for the fragment root on its own threads, while the window's thread may be reading a new tree.
  bool isRoot(const std::string& id) const;

  // Runs `body` on the window's thread, where the tree and the module live (UI Automation may
  // call from its own threads): see callOnWindowThread. False when the window's thread did not
  // finish it within the limit; `into` is then left alone.
  template <typename Result>
  bool onWindowThread(std::function<void(Result&)> body, Result& into) const {
    return callOnWindowThread(window_, thread_, std::move(body), into);
  }
  // The message that carries such a call; the window hands it to runCall().
  static UINT callMessage() { return windowCallMessage(); }
  static LRESULT runCall(LPARAM call) { return runWindowCall(call); }

 private:
  UiaFragment* cached(const std::string& id);
  void keepRootId();
  void raise(const AccessibleTree& before, const TreeChanges& changes);

  HWND window_;
  DWORD thread_;
  AccessibilitySource* source_;
  UiaEventSink& events_;
  AccessibleTree tree_;
  bool read_ = false;
  mutable std::mutex rootMutex_;
  std::string rootId_;  // the root's id in tree_ (empty without one), for isRoot()
  std::map<std::string, int> runtimeIds_;
  int nextRuntimeId_ = 1;
  std::map<std::string, UiaFragment*> fragments_;  // each holds one reference
};

}  // namespace tallowin::engine
