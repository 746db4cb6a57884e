#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ui/widget.h"

namespace tallowin::ui {

enum class Key { Tab, Enter, Space, Escape, Up, Down, Home, End, PageUp, PageDown };

class ListView;

// Where the keyboard focus goes in a window: Tab through the controls of the layer that takes
// input, arrows round a menu, arrows and page keys through a list's entries (scrolling the entry
// into view), a new layer's first control, the opener's control when a layer closes, and a
// neighbouring entry when the focused one's record went. The focus itself lives in the window's
// interaction state, where widgets read it to paint their ring.
class FocusNavigation {
 public:
  // The last layout's tree, and the part of it that takes input (the top modal layer, or the
  // whole tree); both null before the first layout.
  struct Frame {
    const Widget* root = nullptr;
    const Widget* topLayer = nullptr;
  };
  // What moving the focus asks of the window.
  struct Window {
    // Paints the widget `id` again at the next frame (nothing for an empty identity).
    std::function<void(const std::string&)> repaint;
    // Lays out and paints the whole view again at the next frame.
    std::function<void()> redraw;
  };

  FocusNavigation(InteractionState& interaction, std::map<std::string, float>& scrollOffsets,
                  Window window);

  // Tab (backwards with `shift`), the arrows, Home, End and the page keys; returns whether the
  // key moved the focus or scrolled. The other keys are not for moving and are left alone.
  bool keyDown(const Frame& frame, Key key, bool shift);

  // A modal layer opened: its first control takes the focus at the next layout.
  void layerOpened();
  // A modal layer closed: the control `opener` that had the focus when it opened gets it back at
  // the next layout, with its ring as it was, if it is still there.
  void layerClosed(const std::string& opener, bool ringShowing);

  // After a layout: the focus asked for, the layer's first control, the opener's focus back, or
  // the neighbour of an entry that went. True when the focus or a scroll offset changed, so the
  // tree must be laid out again.
  bool settle(const Frame& frame);

 private:
  // Where a widget sits in a list: the list, the entry's index and the widget's identity below
  // the entry's (empty for the entry itself).
  struct EntryPlace {
    const ListView* list;
    std::size_t index;
    std::string suffix;
  };
  // An entry's control by the list's key, so it outlives the frame it was found in.
  struct EntryFocus {
    std::string listKey;
    std::size_t index;
    std::string suffix;
  };

  // The controls of the top layer in Tab order.
  static std::vector<Widget*> focusOrder(const Frame& frame);
  static std::optional<EntryPlace> entryPlaceOf(const Frame& frame, const std::string& id);
  // The first list of the top layer (that `matches`, when given).
  static const ListView* firstListInTopLayer(
      const Frame& frame, const std::function<bool(const ListView&)>& matches = {});
  static const ListView* listWithKey(const Frame& frame, const std::string& key);
  bool hasWidget(const Frame& frame, const std::string& id) const;

  // Moves the focus with its ring showing and scrolls its list entry into view.
  void focusWidget(const Frame& frame, const std::string& id);
  // Scrolls the list so its entry `index` shows whole; true when the offset changed.
  bool scrollEntryIntoView(const ListView& list, std::size_t index);
  // Focuses, at the next layout, the control of the list's entry `index` with the identity
  // suffix given (its first control when it has none such), scrolling the entry into view.
  void focusEntry(const ListView& list, std::size_t index, std::string suffix);
  bool tab(const Frame& frame, bool backwards);
  bool moveInList(const Frame& frame, Key key);
  bool moveInMenu(const Frame& frame, Key key);

  InteractionState& interaction_;
  std::map<std::string, float>& scrollOffsets_;
  Window window_;

  std::optional<EntryFocus> pendingFocus_;
  // A layer opened: its first control takes the focus, with the ring as the opener's was.
  std::optional<bool> focusFirstInLayer_;
  std::optional<std::pair<std::string, bool>> focusBack_;  // identity, ring showing
  // Where the focus was at the last layout, when it was in a list.
  std::optional<EntryFocus> lastFocusInList_;
};

}  // namespace tallowin::ui
