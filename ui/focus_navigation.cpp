/*
 * Turns navigation keys and layer changes into a new focused identity and new list scroll offsets.
 * Tab and menu moves choose among widgets already in the last layout's tree, so they change the
 * focus at once. List moves and layer changes only leave a request, because their target may not
 * be laid out yet; settle carries the requests out after the next layout. What is kept between
 * calls is strings and indexes, not widget pointers, so the tree may be rebuilt in between. A true
 * result from settle calls for another layout and another settle, since it may itself have left a
 * request.
 */
#include "ui/focus_navigation.h"

#include <algorithm>
#include <cmath>

#include "ui/list_view.h"

namespace tallowin::ui {

// Both references are kept, not copied, so the interaction state and the offset map must outlive
// this object.
FocusNavigation::FocusNavigation(InteractionState& interaction,
                                 std::map<std::string, float>& scrollOffsets, Window window)
    : interaction_(interaction), scrollOffsets_(scrollOffsets), window_(std::move(window)) {}

bool FocusNavigation::keyDown(const Frame& frame, Key key, bool shift) {
  switch (key) {
    case Key::Tab:
      return tab(frame, shift);
    case Key::Up:
    case Key::Down:
    case Key::Home:
    case Key::End:
      // The menu is asked first, and a key it takes never reaches the list; moveInMenu declines
      // when no focusable widget of the top layer is a menu item.
      return moveInMenu(frame, key) || moveInList(frame, key);
    case Key::PageUp:
    case Key::PageDown:
      return moveInList(frame, key);
    case Key::Enter:
    case Key::Space:
    case Key::Escape:
      return false;
  }
  return false;
}

void FocusNavigation::layerOpened() {
  // The ring shows in the layer when it showed on the control that opened it.
  focusFirstInLayer_ = interaction_.focusVisible;
  interaction_.focused.clear();
}

void FocusNavigation::layerClosed(const std::string& opener, bool ringShowing) {
  interaction_.focused.clear();
  // A layer that closes before any settle has run still has its request pending. Left in place, it
  // would give the focus to the first control of the layer below whenever the opener is gone.
  focusFirstInLayer_.reset();
  focusBack_ = std::pair{opener, ringShowing};
}

std::vector<Widget*> FocusNavigation::focusOrder(const Frame& frame) {
  std::vector<Widget*> order;
  if (!frame.topLayer) {
    return order;
  }
  std::function<void(const Widget&)> walk = [&](const Widget& widget) {
    // A widget comes before its children, and a container that can't take the focus is still
    // walked for those inside it.
    if (widget.interactive() && widget.focusable()) {
      order.push_back(const_cast<Widget*>(&widget));
    }
    widget.forEachChild([&](const Widget& child, Point) { walk(child); });
  };
  walk(*frame.topLayer);
  return order;
}

bool FocusNavigation::hasWidget(const Frame& frame, const std::string& id) const {
  return frame.root && findWidget(*frame.root, id);
}

bool FocusNavigation::tab(const Frame& frame, bool backwards) {
  const std::vector<Widget*> order = focusOrder(frame);
  if (order.empty()) {
    return false;
  }
  auto current = std::find_if(order.begin(), order.end(),
                              [&](const Widget* w) { return w->id() == interaction_.focused; });
  std::size_t next;
  if (current == order.end()) {
    next = backwards ? order.size() - 1 : 0;
  } else {
    const std::size_t at = static_cast<std::size_t>(current - order.begin());
    // Adding the size before subtracting keeps the unsigned index from wrapping below zero: with 4
    // controls, going back from 0 gives (0 + 3) % 4 = 3, the last.
    next = backwards ? (at + order.size() - 1) % order.size() : (at + 1) % order.size();
  }
  focusWidget(frame, order[next]->id());
  return true;
}

void FocusNavigation::focusWidget(const Frame& frame, const std::string& id) {
  // The old identity is repainted before it is overwritten, so its ring disappears while the new
  // one appears. A full redraw is needed only when the list scrolled, because its entries then
  // move.
  window_.repaint(interaction_.focused);
  interaction_.focused = id;
  interaction_.focusVisible = true;
  window_.repaint(id);
  if (const std::optional<EntryPlace> place = entryPlaceOf(frame, id)) {
    if (scrollEntryIntoView(*place->list, place->index)) {
      window_.redraw();
    }
  }
}

std::optional<FocusNavigation::EntryPlace> FocusNavigation::entryPlaceOf(const Frame& frame,
                                                                         const std::string& id) {
  if (!frame.root || id.empty()) {
    return std::nullopt;
  }
  // The chain of widgets from the root to `id`.
  std::vector<const Widget*> chain;
  std::function<bool(const Widget&)> walk = [&](const Widget& widget) {
    chain.push_back(&widget);
    if (widget.id() == id) {
      return true;
    }
    bool found = false;
    widget.forEachChild([&](const Widget& child, Point) {
      // The visitor can't stop forEachChild, so the flag skips the remaining siblings; walking
      // them would leave the chain intact but could replace a true result with false.
      if (!found) {
        found = walk(child);
      }
    });
    if (!found) {
      chain.pop_back();
    }
    return found;
  };
  if (!walk(*frame.root)) {
    return std::nullopt;
  }
  // The innermost list on the way, and its entry the chain goes through.
  for (std::size_t i = chain.size() - 1; i-- > 0;) {
    // The loop starts one before the chain's end, so chain[i + 1] exists: for a chain of 3 it
    // looks at 1, then 0. A list that is itself the widget sought therefore doesn't count as its
    // own container.
    if (const auto* list = dynamic_cast<const ListView*>(chain[i])) {
      const std::optional<std::size_t> index = list->indexOf(*chain[i + 1]);
      if (!index) {
        return std::nullopt;  // the list's scrollbar
      }
      // This relies on a widget's identity beginning with its entry's identity; the rest names the
      // same control in another entry.
      return EntryPlace{list, *index, id.substr(chain[i + 1]->id().size())};
    }
  }
  return std::nullopt;
}

const ListView* FocusNavigation::listWithKey(const Frame& frame, const std::string& key) {
  return firstListInTopLayer(frame, [&](const ListView& list) { return list.scrollKey() == key; });
}

const ListView* FocusNavigation::firstListInTopLayer(
    const Frame& frame, const std::function<bool(const ListView&)>& matches) {
  const ListView* found = nullptr;
  std::function<void(const Widget&)> walk = [&](const Widget& widget) {
    if (found) {
      return;
    }
    if (const auto* list = dynamic_cast<const ListView*>(&widget);
        list && (!matches || matches(*list))) {
      found = list;
      return;
    }
    widget.forEachChild([&](const Widget& child, Point) { walk(child); });
  };
  if (frame.topLayer) {
    walk(*frame.topLayer);
  }
  return found;
}

bool FocusNavigation::scrollEntryIntoView(const ListView& list, std::size_t index) {
  // A list that has no stored offset yet gets one of 0 here.
  float& offset = scrollOffsets_[list.scrollKey()];
  const float top = static_cast<float>(index) * list.stride();
  const float view = list.size().height;
  float wanted = offset;
  if (top < offset) {
    wanted = top;
  } else if (top + list.entryHeight() > offset + view) {
    // Scrolls just far enough to show the bottom edge. With entries 56 high, a stride of 57, a
    // view of 200 and offset 0, entry 4 spans 228 to 284, so the offset becomes 84.
    wanted = top + list.entryHeight() - view;
  }
  wanted = std::clamp(wanted, 0.0f, list.maxOffset());
  if (wanted == offset) {
    return false;
  }
  offset = wanted;
  return true;
}

void FocusNavigation::focusEntry(const ListView& list, std::size_t index, std::string suffix) {
  if (list.count() == 0) {
    return;
  }
  index = std::min(index, list.count() - 1);
  // The entry may lie outside the range the list has built, so there may be no widget to focus
  // yet. The offset changed below makes the next layout build it, and settle then finds it by key
  // and index.
  pendingFocus_ = EntryFocus{list.scrollKey(), index, std::move(suffix)};
  scrollEntryIntoView(list, index);
  interaction_.focusVisible = true;
  window_.redraw();
}

bool FocusNavigation::moveInList(const Frame& frame, Key key) {
  // The fallback below applies only when the focused widget is absent from the whole tree; a
  // focused control outside lists must not revive an old list position.
  std::optional<EntryPlace> place = entryPlaceOf(frame, interaction_.focused);
  // A focused entry that scrolled out of what the list builds is still where the keys start.
  if (!place && !interaction_.focused.empty() && !hasWidget(frame, interaction_.focused) &&
      lastFocusInList_) {
    if (const ListView* list = listWithKey(frame, lastFocusInList_->listKey)) {
      place = EntryPlace{list, lastFocusInList_->index, lastFocusInList_->suffix};
    }
  }
  const ListView* list = place ? place->list : firstListInTopLayer(frame);
  if (!list || list->count() == 0) {
    return false;
  }
  const std::size_t last = list->count() - 1;
  // Counts whole entries in view, and at least one so that page keys still move in a very low
  // list: a height of 200 with a stride of 57 gives 3.
  const auto perPage =
      static_cast<std::size_t>(std::max(1.0f, std::floor(list->size().height / list->stride())));
  if (!place) {
    // Nothing in the list has the focus: Home and End go to its ends, the page keys only scroll.
    switch (key) {
      case Key::Home:
        focusEntry(*list, 0, {});
        return true;
      case Key::End:
        focusEntry(*list, last, {});
        return true;
      case Key::PageUp:
      case Key::PageDown: {
        float& offset = scrollOffsets_[list->scrollKey()];
        const float page = static_cast<float>(perPage) * list->stride();
        offset = std::clamp(offset + (key == Key::PageUp ? -page : page), 0.0f, list->maxOffset());
        window_.redraw();
        return true;
      }
      default:
        return false;
    }
  }
  std::size_t index = place->index;
  switch (key) {
    case Key::Up:
      index = index > 0 ? index - 1 : 0;
      break;
    case Key::Down:
      index = std::min(index + 1, last);
      break;
    case Key::Home:
      index = 0;
      break;
    case Key::End:
      index = last;
      break;
    case Key::PageUp:
      // Subtracting at most the index itself stops at entry 0 instead of wrapping the unsigned
      // value.
      index -= std::min(index, perPage);
      break;
    case Key::PageDown:
      index = std::min(index + perPage, last);
      break;
    default:
      return false;
  }
  // Keeping the suffix stays in the same column of controls: Down from a button in entry 3 asks
  // for the matching button in entry 4.
  focusEntry(*list, index, place->suffix);
  return true;
}

bool FocusNavigation::moveInMenu(const Frame& frame, Key key) {
  const std::vector<Widget*> order = focusOrder(frame);
  // One menu item is enough to treat the whole focus order as a menu. An empty order yields false,
  // so count below is at least 1.
  const bool menu = std::any_of(order.begin(), order.end(), [](const Widget* widget) {
    return widget->semantics().role == Role::MenuItem;
  });
  if (!menu) {
    return false;
  }
  const auto current = std::find_if(order.begin(), order.end(), [&](const Widget* widget) {
    return widget->id() == interaction_.focused;
  });
  const std::size_t count = order.size();
  std::size_t next = 0;
  if (key == Key::End) {
    next = count - 1;
  } else if (key == Key::Home || current == order.end()) {
    // With nothing focused, Up enters at the bottom and Down at the top.
    next = key == Key::Up ? count - 1 : 0;
  } else {
    // Up and Down go round the menu.
    const auto at = static_cast<std::size_t>(current - order.begin());
    next = key == Key::Up ? (at + count - 1) % count : (at + 1) % count;
  }
  focusWidget(frame, order[next]->id());
  return true;
}

bool FocusNavigation::settle(const Frame& frame) {
  bool changed = false;
  // Tests whether a request exists, not its value: false still means a layer opened, only without
  // a ring. The exchange empties the request, so it is tried once even if the layer has no control
  // to focus.
  if (const std::optional<bool> ringShowing = std::exchange(focusFirstInLayer_, std::nullopt)) {
    const std::vector<Widget*> order = focusOrder(frame);
    if (!order.empty()) {
      // A menu starts on its chosen entry, a dialog on its first control.
      const Widget* first = order.front();
      for (const Widget* widget : order) {
        const Semantics meaning = widget->semantics();
        if (meaning.role == Role::MenuItem && meaning.checked.value_or(false)) {
          first = widget;
          break;
        }
      }
      interaction_.focused = first->id();
      interaction_.focusVisible = *ringShowing;
      changed = true;
    }
  }
  // The later steps overwrite the earlier ones, so an opener that still exists wins over a layer's
  // first control, and a pending list entry wins over both.
  if (const auto back = std::exchange(focusBack_, std::nullopt)) {
    if (!back->first.empty() && hasWidget(frame, back->first)) {
      interaction_.focused = back->first;
      interaction_.focusVisible = back->second;
      changed = true;
    }
  }
  if (const auto pending = std::exchange(pendingFocus_, std::nullopt)) {
    const ListView* list = listWithKey(frame, pending->listKey);
    const Widget* entry = list ? list->entryAt(pending->index) : nullptr;
    if (entry) {
      const Widget* target = nullptr;
      const Widget* first = nullptr;
      std::function<void(const Widget&)> walk = [&](const Widget& widget) {
        if (widget.interactive() && widget.focusable()) {
          if (!first) {
            first = &widget;
          }
          // An empty suffix never matches, so such a request falls to the entry's first focusable
          // widget in tree order.
          if (!pending->suffix.empty() && widget.id() == entry->id() + pending->suffix) {
            target = &widget;
          }
        }
        widget.forEachChild([&](const Widget& child, Point) { walk(child); });
      };
      walk(*entry);
      if (const Widget* chosen = target ? target : first) {
        interaction_.focused = chosen->id();
        changed = true;
      }
    }
  }
  // The focused control went with its entry (the entry was removed, or another record took its
  // place): the focus moves to the neighbouring entry's first control, never onto the same
  // control of the next record, which would act on that record on the next key.
  if (!interaction_.focused.empty() && !hasWidget(frame, interaction_.focused)) {
    const ListView* list =
        lastFocusInList_ ? listWithKey(frame, lastFocusInList_->listKey) : nullptr;
    if (!list || list->count() == 0) {
      interaction_.focused.clear();
      // A built entry without the focused control means its content was replaced. An index past
      // the end means the list shrank: index 5 with 5 entries left becomes 4.
      changed = true;
    } else if (lastFocusInList_->index >= list->count() || list->entryAt(lastFocusInList_->index)) {
      const std::size_t index = std::min(lastFocusInList_->index, list->count() - 1);
      pendingFocus_ = EntryFocus{lastFocusInList_->listKey, index, {}};
      scrollEntryIntoView(*list, index);
      // Ends the search after one attempt. If the neighbour has nothing to focus, the next settle
      // finds no remembered list and clears the focus, rather than asking for layouts again and
      // again.
      lastFocusInList_.reset();
      changed = true;
    }
    // Otherwise its entry only scrolled out of what the list builds: the focus stays on it.
  }
  // Runs last so that it records the final focus. When the focused entry is scrolled out there is
  // no place, and the earlier record stays for moveInList to start from.
  if (const std::optional<EntryPlace> place = entryPlaceOf(frame, interaction_.focused)) {
    lastFocusInList_ = EntryFocus{place->list->scrollKey(), place->index, place->suffix};
  }
  return changed;
}

}  // namespace tallowin::ui
