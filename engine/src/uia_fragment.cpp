/*
 * Answers UI Automation's calls for one node, which a fragment knows only by its id. Calls that
 * read the tree share one path: reject a null out pointer, clear the result, then let withNode run
 * a lambda on the window's thread with the node as it stands in the current tree. The lambdas
 * write to their own parameter and do not capture the caller's pointer. Elements found on the way
 * come from UiaDocument::fragment() with a reference that passes to the caller. The same object
 * also serves as provider for the patterns its role offers.
 */
#include "engine/src/uia_fragment.h"

#include <algorithm>

#include "engine/src/uia_variant.h"

namespace tallowin::engine {

namespace {

int controlType(const AccessibleNode& node, bool root) {
  // Tested first, so the root is a window whatever its role says.
  if (root || node.role == "window") {
    return uia::kWindow;
  }
  if (node.role == "button" || node.role == "switch") {
    return uia::kButton;  // a switch is a toggle button, as the system's own toggle switches are
  }
  if (node.role == "text") {
    return uia::kText;
  }
  if (node.role == "combobox") {
    return uia::kComboBox;
  }
  if (node.role == "list") {
    return uia::kList;
  }
  if (node.role == "listitem") {
    return uia::kListItem;
  }
  return uia::kGroup;  // header bars, dialogs and any other group
}

// Returns a zero-based array that the caller owns, or null when it cannot be allocated.
SAFEARRAY* integers(const std::vector<int>& values) {
  SAFEARRAY* array = ::SafeArrayCreateVector(VT_I4, 0, static_cast<ULONG>(values.size()));
  if (!array) {
    return nullptr;
  }
  for (LONG i = 0; i < static_cast<LONG>(values.size()); ++i) {
    // SafeArrayPutElement copies from an address, hence the local variable.
    int value = values[static_cast<std::size_t>(i)];
    ::SafeArrayPutElement(array, &i, &value);
  }
  return array;
}

}  // namespace

// How far the list is scrolled, as a share of the distance it can scroll. An extent of 800 in a
// viewport of 300 leaves a range of 500, so offset 150 gives 30 percent. Offset 620 would give 124
// and is clamped to 100. UiaDocument::raise() uses this for both the old and the new value.
double verticalPercent(const AccessibleNode& node) {
  // Content that fits has no range; leaving here also keeps the division below from dividing by
  // zero.
  if (!node.scroll || node.scroll->extent <= node.scroll->viewport) {
    return uia::kNoScroll;
  }
  const double range = node.scroll->extent - node.scroll->viewport;
  return std::clamp(node.scroll->offset * 100.0 / range, 0.0, 100.0);
}

// The share of the content in view: a viewport of 300 over an extent of 800 gives 37.5. Content
// shorter than its viewport is capped at 100, and a node without scroll data counts as wholly in
// view.
double verticalViewSize(const AccessibleNode& node) {
  if (!node.scroll || node.scroll->extent <= 0) {
    return 100;
  }
  return std::min(100.0, node.scroll->viewport * 100.0 / node.scroll->extent);
}

UiaFragment::UiaFragment(std::shared_ptr<UiaDocument> document, std::string id)
    : document_(std::move(document)), id_(std::move(id)) {}

HRESULT UiaFragment::QueryInterface(REFIID iid, void** object) {
  if (!object) {
    return E_POINTER;
  }
  *object = nullptr;
  // IUnknown goes through the same base each time, because COM compares IUnknown pointers to tell
  // whether two interfaces belong to one object. The casts matter: each base has its own address
  // within the fragment. Pattern interfaces are given whatever the node's role; GetPatternProvider
  // decides by role which patterns are offered.
  if (iid == __uuidof(IUnknown) || iid == __uuidof(IRawElementProviderSimple)) {
    *object = static_cast<IRawElementProviderSimple*>(this);
  } else if (iid == __uuidof(IRawElementProviderFragment)) {
    *object = static_cast<IRawElementProviderFragment*>(this);
  } else if (iid == __uuidof(IRawElementProviderFragmentRoot)) {
    // Only the root is the fragment root. Asked on any thread: the tree itself is not read here.
    if (document_->isRoot(id_)) {
      *object = static_cast<IRawElementProviderFragmentRoot*>(this);
    }
  } else if (iid == __uuidof(IInvokeProvider)) {
    *object = static_cast<IInvokeProvider*>(this);
  } else if (iid == __uuidof(IToggleProvider)) {
    *object = static_cast<IToggleProvider*>(this);
  } else if (iid == __uuidof(IExpandCollapseProvider)) {
    *object = static_cast<IExpandCollapseProvider*>(this);
  } else if (iid == __uuidof(ISelectionProvider)) {
    *object = static_cast<ISelectionProvider*>(this);
  } else if (iid == __uuidof(ISelectionItemProvider)) {
    *object = static_cast<ISelectionItemProvider*>(this);
  } else if (iid == __uuidof(IScrollProvider)) {
    *object = static_cast<IScrollProvider*>(this);
  } else if (iid == __uuidof(IScrollItemProvider)) {
    *object = static_cast<IScrollItemProvider*>(this);
  }
  // Reached for an unknown interface, and for the fragment root interface on a node that is not
  // the root.
  if (!*object) {
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

ULONG UiaFragment::AddRef() {
  return ++references_;
}

ULONG UiaFragment::Release() {
  // The count is copied because the member is gone once the object has deleted itself.
  const ULONG left = --references_;
  if (left == 0) {
    delete this;
  }
  return left;
}

HRESULT UiaFragment::get_ProviderOptions(ProviderOptions* options) {
  if (!options) {
    return E_POINTER;
  }
  // No COM threading: UI Automation may call the fragments on any of its threads, and each call
  // brings itself to the window's thread with a sent message (withNode), which the window answers
  // even while it waits in a send of its own. Asking UI Automation to call through the window's
  // apartment instead makes it post the calls there, and a window thread that waits inside UI
  // Automation for a helper thread never sees them: both wait for ever.
  *options = ProviderOptions_ServerSideProvider;
  return S_OK;
}

// Decides from role and state which patterns a node supports. GetPatternProvider relies on this
// alone, so a new pattern needs a case here as well as its interface in QueryInterface.
bool UiaFragment::offers(const AccessibleTree& tree, const AccessibleNode& node,
                         PATTERNID pattern) {
  // Climbs the parents until the index turns negative above the root. An item inside a group
  // inside a scrolling list still counts, and a list without scroll data is passed over in favour
  // of one further up.
  auto inScrollingList = [&] {
    for (int at = node.parent; at >= 0; at = tree.at(at).parent) {
      if (tree.at(at).role == "list" && tree.at(at).scroll) {
        return true;
      }
    }
    return false;
  };
  switch (pattern) {
    case UIA_InvokePatternId:
      return node.role == "button";
    case UIA_TogglePatternId:
      return node.role == "switch";
    case UIA_ExpandCollapsePatternId:
    case UIA_SelectionPatternId:
      return node.role == "combobox";
    case UIA_SelectionItemPatternId:
      // An item without a selected value is not selectable, which differs from one whose value is
      // false.
      return node.role == "listitem" && node.selected.has_value();
    case UIA_ScrollPatternId:
      return node.role == "list" && node.scroll.has_value();
    case UIA_ScrollItemPatternId:
      return node.role == "listitem" && inScrollingList();
    default:
      return false;
  }
}

HRESULT UiaFragment::GetPatternProvider(PATTERNID pattern, IUnknown** provider) {
  if (!provider) {
    return E_POINTER;
  }
  *provider = nullptr;
  // A node that lacks the pattern is not an error: the call succeeds and the provider stays null.
  return withNode(provider, [this, pattern](const AccessibleNode& node, IUnknown** offered) {
    if (!offers(document_->tree(), node, pattern)) {
      return S_OK;  // no such pattern: a null provider
    }
    *offered = static_cast<IRawElementProviderSimple*>(this);
    // The caller receives a reference of its own and must release it.
    AddRef();
    return S_OK;
  });
}

HRESULT UiaFragment::GetPropertyValue(PROPERTYID property, VARIANT* value) {
  if (!value) {
    return E_POINTER;
  }
  ::VariantInit(value);
  return withNode(value, [this, property](const AccessibleNode& node, VARIANT* value) {
    // The lambda's node lives in the document's tree, so comparing addresses is enough to
    // recognise the root.
    const bool root = document_->tree().root() == &node;
    Variant answer;
    switch (property) {
      case UIA_ControlTypePropertyId:
        answer = Variant::integer(controlType(node, root));
        break;
      // Switches and dialogs report the control types button and group, so their spoken type is
      // given here. For other roles the value stays empty and UI Automation supplies the wording.
      case UIA_LocalizedControlTypePropertyId:
        if (node.role == "switch") {
          answer = Variant::text("トグル スイッチ");
        } else if (node.role == "dialog") {
          answer = Variant::text("ダイアログ");
        }
        break;
      case UIA_NamePropertyId:
        answer = Variant::text(node.name);
        break;
      case UIA_AutomationIdPropertyId:
        answer = Variant::text(node.id);
        break;
      case UIA_IsEnabledPropertyId:
        answer = Variant::boolean(node.enabled);
        break;
      case UIA_HasKeyboardFocusPropertyId:
        answer = Variant::boolean(node.focused);
        break;
      case UIA_IsKeyboardFocusablePropertyId:
        answer = Variant::boolean(node.focusable);
        break;
      case UIA_IsControlElementPropertyId:
        answer = Variant::boolean(true);
        break;
      case UIA_IsContentElementPropertyId:
        // Groups that only hold other controls are structure, not content.
        answer = Variant::boolean(controlType(node, root) != uia::kGroup || node.role == "dialog");
        break;
      case UIA_IsOffscreenPropertyId: {
        const AccessibleNode& view = *document_->tree().root();
        // Only a node wholly outside the root's rectangle is offscreen. Touching edges count as
        // outside: in a view 800 wide starting at 0, a node at x 800 is offscreen, while one at x
        // 799 that overlaps vertically is not.
        const bool outside = node.x + node.width <= view.x || node.y + node.height <= view.y ||
                             node.x >= view.x + view.width || node.y >= view.y + view.height;
        answer = Variant::boolean(outside);
        break;
      }
      case uia::kIsDialogProperty:
        answer = Variant::boolean(node.role == "dialog");
        break;
      case UIA_FrameworkIdPropertyId:
        answer = Variant::text("Tallowin");
        break;
      case UIA_ProcessIdPropertyId:
        answer = Variant::integer(static_cast<int>(::GetCurrentProcessId()));
        break;
      case UIA_ToggleToggleStatePropertyId:
        // Other roles leave the value empty, as they do not offer the toggle pattern.
        if (node.role == "switch") {
          answer = Variant::toggleState(node.checked);
        }
        break;
      case UIA_ExpandCollapseExpandCollapseStatePropertyId:
        // The state is optional: an absent one leaves the value empty and does not read as
        // collapsed.
        if (node.expanded) {
          answer = Variant::integer(*node.expanded ? ExpandCollapseState_Expanded
                                                   : ExpandCollapseState_Collapsed);
        }
        break;
      case UIA_SelectionItemIsSelectedPropertyId:
        if (node.selected) {
          answer = Variant::boolean(*node.selected);
        }
        break;
      default:
        break;  // left empty: UI Automation answers its default
    }
    *value = answer.release();
    return S_OK;
  });
}

HRESULT UiaFragment::get_HostRawElementProvider(IRawElementProviderSimple** host) {
  if (!host) {
    return E_POINTER;
  }
  *host = nullptr;
  return withNode(host, [this](const AccessibleNode& node, IRawElementProviderSimple** host) {
    // The root stands for the view's window; UI Automation takes the window's own properties
    // (process, native handle) from the window's provider.
    const auto hostFromHwnd = UiaCore::get().hostProviderFromHwnd;
    // Other nodes have no window of their own and answer success with null, as does the root when
    // the library function is missing.
    if (document_->tree().root() == &node && hostFromHwnd) {
      return hostFromHwnd(document_->window(), host);
    }
    return S_OK;
  });
}

HRESULT UiaFragment::Navigate(NavigateDirection direction, IRawElementProviderFragment** found) {
  if (!found) {
    return E_POINTER;
  }
  *found = nullptr;
  return withNode(
      found, [this, direction](const AccessibleNode& node, IRawElementProviderFragment** found) {
        const AccessibleTree& tree = document_->tree();
        const std::string* target = nullptr;
        // Finds the node's place among its parent's children and moves by step. With children {4,
        // 7, 9} and the node at index 7, step 1 gives 9 and step -1 gives 4; from 9, step 1 lands
        // on position 3, past the end, and gives null.
        auto siblingAt = [&](int step) -> const std::string* {
          if (node.parent < 0) {
            return nullptr;  // the root has no siblings within this tree
          }
          const std::vector<int>& siblings = tree.at(node.parent).children;
          const auto at = std::find(siblings.begin(), siblings.end(), tree.indexOf(node.id));
          const auto index = (at - siblings.begin()) + step;
          if (at == siblings.end() || index < 0 || index >= static_cast<long>(siblings.size())) {
            return nullptr;
          }
          return &tree.at(siblings[static_cast<std::size_t>(index)]).id;
        };
        // A null target means there is nothing that way, and the call still succeeds with a null
        // element.
        switch (direction) {
          case NavigateDirection_Parent:
            target = node.parent >= 0 ? &tree.at(node.parent).id : nullptr;
            break;
          case NavigateDirection_NextSibling:
            target = siblingAt(1);
            break;
          case NavigateDirection_PreviousSibling:
            target = siblingAt(-1);
            break;
          case NavigateDirection_FirstChild:
            target = node.children.empty() ? nullptr : &tree.at(node.children.front()).id;
            break;
          case NavigateDirection_LastChild:
            target = node.children.empty() ? nullptr : &tree.at(node.children.back()).id;
            break;
        }
        if (target) {
          *found = document_->fragment(*target);
        }
        return S_OK;
      });
}

HRESULT UiaFragment::GetRuntimeId(SAFEARRAY** id) {
  if (!id) {
    return E_POINTER;
  }
  *id = nullptr;
  return withNode(id, [this](const AccessibleNode& node, SAFEARRAY** id) {
    // The root is the window's own element: UI Automation takes the window's runtime id for it.
    if (document_->tree().root() == &node) {
      return S_OK;
    }
    *id = integers(document_->runtimeId(node.id));
    // The array is null here only when it could not be allocated.
    return *id ? S_OK : E_OUTOFMEMORY;
  });
}

HRESULT UiaFragment::get_BoundingRectangle(UiaRect* rect) {
  if (!rect) {
    return E_POINTER;
  }
  *rect = UiaRect{};
  return withNode(rect, [this](const AccessibleNode& node, UiaRect* rect) {
    // UI Automation wants width and height in place of right and bottom: 110, 70, 310, 100 becomes
    // left 110, top 70, width 200, height 30.
    const RECT screen = document_->screenRect(node);
    *rect = UiaRect{static_cast<double>(screen.left), static_cast<double>(screen.top),
                    static_cast<double>(screen.right - screen.left),
                    static_cast<double>(screen.bottom - screen.top)};
    return S_OK;
  });
}

HRESULT UiaFragment::GetEmbeddedFragmentRoots(SAFEARRAY** roots) {
  if (!roots) {
    return E_POINTER;
  }
  *roots = nullptr;  // nothing of another framework is embedded
  // There is nothing to read, but going through withNode lets a vanished element answer as it does
  // for other calls.
  return withNode([](const AccessibleNode&) { return S_OK; });
}

HRESULT UiaFragment::SetFocus() {
  return act("focus");
}

HRESULT UiaFragment::get_FragmentRoot(IRawElementProviderFragmentRoot** root) {
  if (!root) {
    return E_POINTER;
  }
  *root = nullptr;
  return withNode(root, [this](const AccessibleNode&, IRawElementProviderFragmentRoot** root) {
    // The lambda only runs with a node, so the tree has a root.
    IRawElementProviderFragment* top = document_->fragment(document_->tree().root()->id);
    if (!top) {
      return uia::kElementNotAvailable;
    }
    // QueryInterface takes its own reference for the caller, so the one from fragment() is dropped
    // afterwards whether it succeeds or not.
    const HRESULT result = top->QueryInterface(__uuidof(IRawElementProviderFragmentRoot),
                                               reinterpret_cast<void**>(root));
    top->Release();
    return result;
  });
}

HRESULT UiaFragment::ElementProviderFromPoint(double x, double y,
                                              IRawElementProviderFragment** found) {
  if (!found) {
    return E_POINTER;
  }
  *found = nullptr;
  return withNode(found, [this, x, y](const AccessibleNode&, IRawElementProviderFragment** found) {
    // The point arrives in screen coordinates, while the tree uses the window's client area. With
    // the origin at (100, 50), the point (130, 80) is looked up as (30, 30).
    const POINT origin = document_->clientOrigin();
    const int at =
        document_->tree().hit(static_cast<int>(x) - origin.x, static_cast<int>(y) - origin.y);
    // A negative index means no node lies there, and the element stays null.
    if (at >= 0) {
      *found = document_->fragment(document_->tree().at(at).id);
    }
    return S_OK;
  });
}

HRESULT UiaFragment::GetFocus(IRawElementProviderFragment** found) {
  if (!found) {
    return E_POINTER;
  }
  *found = nullptr;
  return withNode(found, [this](const AccessibleNode&, IRawElementProviderFragment** found) {
    const AccessibleNode* focused = document_->tree().focused();
    // Null tells the caller that no element below the root has the focus, so a focused root is
    // answered like no focus at all.
    if (focused && focused != document_->tree().root()) {
      *found = document_->fragment(focused->id);
    }
    return S_OK;
  });
}

}  // namespace tallowin::engine
