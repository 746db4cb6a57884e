// The control patterns of a fragment. Actions go to the module, which changes its state and
// draws a new frame; the new values reach clients with the property-changed events of that frame.
#include <cmath>

#include "engine/src/uia_fragment.h"

namespace tallowin::engine {

namespace {

// The Scroll pattern's small step: an eighth of the view, about a line of an entry.
constexpr double kSmallStepShare = 0.125;

}  // namespace

// The common path of the simple actions: finds the node, refuses a disabled one if asked, then
// passes the action to the document. A refusal by the document becomes kInvalidOperation, a
// missing node kElementNotAvailable from `withNode`. Capturing the bare `this` holds because
// `withNode` keeps a reference to the fragment for as long as the body may run.
HRESULT UiaFragment::act(const char* action, double argument, bool enabledOnly) {
  // `action` is always a literal: the record may keep the pointer past the caller.
  return withNode([this, action, argument, enabledOnly](const AccessibleNode& node) -> HRESULT {
    if (enabledOnly && !node.enabled) {
      return uia::kElementNotEnabled;
    }
    return document_->act(node.id, action, argument) ? S_OK : uia::kInvalidOperation;
  });
}

HRESULT UiaFragment::Invoke() {
  // The event is raised with the action, on the window's thread: a button pressed after its
  // caller stopped waiting was pressed all the same.
  return withNode([this](const AccessibleNode& node) -> HRESULT {
    if (!node.enabled) {
      return uia::kElementNotEnabled;
    }
    if (!document_->act(node.id, "invoke", 0)) {
      return uia::kInvalidOperation;
    }
    // Checked after the action, which may itself have ended the connection; the event is then left
    // out, though the call still succeeds.
    if (document_->connected()) {
      document_->events().automationEvent(simple(), uia::kInvokedEvent);
    }
    return S_OK;
  });
}

HRESULT UiaFragment::Toggle() {
  return act("toggle");
}

HRESULT UiaFragment::get_ToggleState(ToggleState* state) {
  return readNode(state, [](const AccessibleNode& node) {
    return node.checked.value_or(false) ? ToggleState_On : ToggleState_Off;
  });
}

HRESULT UiaFragment::Expand() {
  return act("expand");
}

HRESULT UiaFragment::Collapse() {
  return act("collapse");
}

// An unset state reads as collapsed; PartiallyExpanded and LeafNode are not answered.
HRESULT UiaFragment::get_ExpandCollapseState(ExpandCollapseState* state) {
  return readNode(state, [](const AccessibleNode& node) {
    return node.expanded.value_or(false) ? ExpandCollapseState_Expanded
                                         : ExpandCollapseState_Collapsed;
  });
}

HRESULT UiaFragment::GetSelection(SAFEARRAY** selection) {
  if (!selection) {
    return E_POINTER;
  }
  *selection = nullptr;
  return withNode(selection, [this](const AccessibleNode& node, SAFEARRAY** selection) {
    // The chosen entries among the drop-down's descendants (its open menu).
    const AccessibleTree& tree = document_->tree();
    std::vector<std::string> chosen;
    // A stack walk that visits the nodes in tree order: children go on reversed, so the first is
    // popped first. With children A and B, B is pushed before A; A's own children then land above
    // B and come out before it.
    std::vector<int> pending(node.children.rbegin(), node.children.rend());
    while (!pending.empty()) {
      const AccessibleNode& at = tree.at(pending.back());
      pending.pop_back();
      if (at.selected.value_or(false)) {
        chosen.push_back(at.id);
      }
      pending.insert(pending.end(), at.children.rbegin(), at.children.rend());
    }
    *selection = ::SafeArrayCreateVector(VT_UNKNOWN, 0, static_cast<ULONG>(chosen.size()));
    // With nothing chosen the array has length 0, which is still an array and not null; null means
    // the allocation failed.
    if (!*selection) {
      return E_OUTOFMEMORY;
    }
    for (LONG i = 0; i < static_cast<LONG>(chosen.size()); ++i) {
      if (IRawElementProviderFragment* item = document_->fragment(chosen[static_cast<size_t>(i)])) {
        IRawElementProviderSimple* element = nullptr;
        item->QueryInterface(__uuidof(IRawElementProviderSimple),
                             reinterpret_cast<void**>(&element));
        ::SafeArrayPutElement(*selection, &i, element);  // takes its own reference
        // Gives back the reference from QueryInterface; the next line gives back the one from
        // `fragment`.
        element->Release();
        item->Release();
      }
    }
    return S_OK;
  });
}

HRESULT UiaFragment::get_CanSelectMultiple(BOOL* multiple) {
  return readNode(multiple, [](const AccessibleNode&) { return FALSE; });
}

HRESULT UiaFragment::get_IsSelectionRequired(BOOL* required) {
  // A stored interval outside the choices leaves the drop-down with nothing chosen.
  return readNode(required, [](const AccessibleNode&) { return FALSE; });
}

HRESULT UiaFragment::Select() {
  return act("select");
}

HRESULT UiaFragment::AddToSelection() {
  // One entry at a time: adding is choosing, and choosing the chosen one changes nothing.
  return withNode([this](const AccessibleNode& node) -> HRESULT {
    // A chosen entry gives S_OK before `act` is reached, so it does so even when disabled.
    return node.selected.value_or(false) ? S_OK : act("select");
  });
}

HRESULT UiaFragment::RemoveFromSelection() {
  return withNode([](const AccessibleNode& node) -> HRESULT {
    // Nothing is deselected here: the chosen entry refuses, and for one that is not chosen the
    // request is already met.
    return node.selected.value_or(false) ? uia::kInvalidOperation : S_OK;
  });
}

HRESULT UiaFragment::get_IsSelected(BOOL* selected) {
  return readNode(selected, [](const AccessibleNode& node) {
    return node.selected.value_or(false) ? TRUE : FALSE;
  });
}

HRESULT UiaFragment::get_SelectionContainer(IRawElementProviderSimple** container) {
  if (!container) {
    return E_POINTER;
  }
  *container = nullptr;
  return withNode(
      container, [this](const AccessibleNode& node, IRawElementProviderSimple** container) {
        const AccessibleTree& tree = document_->tree();
        // Climbs from the parent to the nearest combobox; a negative parent index ends the climb.
        // If there is none, the call still succeeds with a null container.
        for (int at = node.parent; at >= 0; at = tree.at(at).parent) {
          if (tree.at(at).role == "combobox") {
            if (IRawElementProviderFragment* owner = document_->fragment(tree.at(at).id)) {
              owner->QueryInterface(__uuidof(IRawElementProviderSimple),
                                    reinterpret_cast<void**>(container));
              owner->Release();
            }
            break;
          }
        }
        return S_OK;
      });
}

HRESULT UiaFragment::Scroll(ScrollAmount horizontal, ScrollAmount vertical) {
  return withNode([this, horizontal, vertical](const AccessibleNode& node) -> HRESULT {
    if (horizontal != ScrollAmount_NoAmount || !node.scroll) {
      return uia::kInvalidOperation;  // lists scroll up and down only
    }
    const double page = node.scroll->viewport;
    // A viewport of 200 gives a line of 25; one of 3 gives 0.375, which rounds to 0 and is raised
    // to 1, so a small step is never zero.
    const double line = std::max(1.0, std::round(page * kSmallStepShare));
    double delta = 0;
    switch (vertical) {
      case ScrollAmount_LargeDecrement:
        delta = -page;
        break;
      case ScrollAmount_SmallDecrement:
        delta = -line;
        break;
      case ScrollAmount_LargeIncrement:
        delta = page;
        break;
      case ScrollAmount_SmallIncrement:
        delta = line;
        break;
      case ScrollAmount_NoAmount:
        // Nothing is asked in either direction: succeeds without calling the module.
        return S_OK;
    }
    return document_->act(node.id, "scroll_by", delta) ? S_OK : uia::kInvalidOperation;
  });
}

HRESULT UiaFragment::SetScrollPercent(double horizontal, double vertical) {
  return withNode([this, horizontal, vertical](const AccessibleNode& node) -> HRESULT {
    if (horizontal != uia::kNoScroll || !node.scroll) {
      return uia::kInvalidOperation;
    }
    // Must come before the range check, which would refuse -1 as out of range.
    if (vertical == uia::kNoScroll) {
      return S_OK;
    }
    if (vertical < 0 || vertical > 100) {
      return E_INVALIDARG;
    }
    // The farthest scroll offset: extent 500 and viewport 200 give 300, so 50 percent scrolls to
    // 150. Content shorter than the viewport gives 0 rather than a negative range, and every
    // accepted percentage then goes to 0.
    const double range = std::max(0, node.scroll->extent - node.scroll->viewport);
    return document_->act(node.id, "scroll_to", std::round(range * vertical / 100))
               ? S_OK
               : uia::kInvalidOperation;
  });
}

HRESULT UiaFragment::get_HorizontalScrollPercent(double* percent) {
  return readNode(percent, [](const AccessibleNode&) { return uia::kNoScroll; });
}

HRESULT UiaFragment::get_VerticalScrollPercent(double* percent) {
  return readNode(percent, &verticalPercent);
}

HRESULT UiaFragment::get_HorizontalViewSize(double* percent) {
  // The full width counts as in view, to match having no horizontal scrolling.
  return readNode(percent, [](const AccessibleNode&) { return 100.0; });
}

HRESULT UiaFragment::get_VerticalViewSize(double* percent) {
  return readNode(percent, &verticalViewSize);
}

HRESULT UiaFragment::get_HorizontallyScrollable(BOOL* scrollable) {
  return readNode(scrollable, [](const AccessibleNode&) { return FALSE; });
}

HRESULT UiaFragment::get_VerticallyScrollable(BOOL* scrollable) {
  return readNode(scrollable, [](const AccessibleNode& node) {
    // Uses the same function as the reported percentage, so both answers rest on one test of
    // whether the list scrolls.
    return verticalPercent(node) != uia::kNoScroll ? TRUE : FALSE;
  });
}

HRESULT UiaFragment::ScrollIntoView() {
  // A disabled entry may still be brought into view, so the enabled check is turned off.
  return act("scroll_into_view", 0, false);
}

}  // namespace tallowin::engine
