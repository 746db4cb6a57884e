/*
 * Holds the tree last read from the module and hands out one cached fragment per node id. After a
 * frame, refresh() swaps in a new tree, releases fragments whose nodes are gone, then compares old
 * and new and raises events for the differences. The tree, the fragments and the runtime ids have
 * no lock and belong to the window's thread; only the root's id is guarded for other threads.
 * disconnect() empties all but the runtime ids.
 */
#include "engine/src/uia_document.h"

#include "engine/src/uia_fragment.h"
#include "engine/src/uia_variant.h"

namespace tallowin::engine {

UiaDocument::UiaDocument(HWND window, AccessibilitySource& source, UiaEventSink& events)
    : window_(window), thread_(::GetCurrentThreadId()), source_(&source), events_(events) {}

UiaDocument::~UiaDocument() {
  // Cached fragments hold the document by shared_ptr, so this cannot run while the map has
  // entries. Whoever owns the view must call disconnect() to break that cycle.
  disconnect();
}

bool UiaDocument::isRoot(const std::string& id) const {
  const std::lock_guard lock(rootMutex_);
  // Without a tree the kept id is empty, and then nothing counts as the root.
  return !rootId_.empty() && rootId_ == id;
}

// Must follow every change of tree_, or isRoot() answers for the old tree.
void UiaDocument::keepRootId() {
  const AccessibleNode* root = tree_.root();
  const std::lock_guard lock(rootMutex_);
  rootId_ = root ? root->id : std::string();
}

void UiaDocument::disconnect() {
  source_ = nullptr;
  tree_ = AccessibleTree();
  keepRootId();
  // The map is emptied before the loop, so nothing that runs during it can find a fragment about
  // to be released.
  std::map<std::string, UiaFragment*> fragments = std::exchange(fragments_, {});
  for (auto& [id, fragment] : fragments) {
    if (const auto disconnectProvider = UiaCore::get().disconnectProvider) {
      disconnectProvider(fragment->simple());
    }
    fragment->Release();
  }
}

UiaFragment* UiaDocument::cached(const std::string& id) {
  // The pointer returned is borrowed from the map; fragment() adds a reference before giving it to
  // a client.
  auto& fragment = fragments_[id];
  if (!fragment) {
    fragment = new UiaFragment(shared_from_this(), id);
  }
  return fragment;
}

IRawElementProviderFragment* UiaDocument::fragment(const std::string& id) {
  if (!connected()) {
    return nullptr;
  }
  // A client may ask before the first frame has been read.
  if (!read_) {
    refresh();
  }
  if (!tree_.find(id)) {
    return nullptr;
  }
  UiaFragment* found = cached(id);
  found->AddRef();
  return found;
}

std::vector<int> UiaDocument::runtimeId(const std::string& id) {
  // Entries are never removed, so a node that disappears and returns keeps its number. The first
  // id asked for gets 1, the next 2, and asking for the first again gives 1.
  auto [at, added] = runtimeIds_.try_emplace(id, nextRuntimeId_);
  if (added) {
    ++nextRuntimeId_;
  }
  return {uia::kAppendRuntimeId, at->second};
}

POINT UiaDocument::clientOrigin() const {
  POINT origin{0, 0};
  ::ClientToScreen(window_, &origin);
  return origin;
}

RECT UiaDocument::screenRect(const AccessibleNode& node) const {
  const POINT origin = clientOrigin();
  // With the client origin at (100, 50), a 200 by 30 node at (10, 20) gives left 110, top 70,
  // right 310, bottom 100.
  return {origin.x + node.x, origin.y + node.y, origin.x + node.x + node.width,
          origin.y + node.y + node.height};
}

bool UiaDocument::act(const std::string& id, const char* action, double argument) {
  return source_ && source_->accessibilityAction(id, action, argument);
}

void UiaDocument::refresh() {
  if (!source_) {
    return;
  }
  // The old tree is kept whole, because raise() needs the earlier values for its events.
  AccessibleTree before = std::exchange(tree_, AccessibleTree::parse(source_->accessibilityTree()));
  keepRootId();
  const bool first = !std::exchange(read_, true);
  // Fragments of nodes that are gone are let go here; a client that still holds one hears from
  // it that its element is no longer available.
  for (auto it = fragments_.begin(); it != fragments_.end();) {
    if (tree_.find(it->first)) {
      ++it;
    } else {
      it->second->Release();
      it = fragments_.erase(it);
    }
  }
  // The first reading has no earlier tree to differ from, so it raises nothing.
  if (!first && events_.listening()) {
    raise(before, compareTrees(before, tree_));
  }
}

void UiaDocument::raise(const AccessibleTree& before, const TreeChanges& changes) {
  for (const std::string& id : changes.structure) {
    UiaFragment* parent = cached(id);
    events_.structureChanged(parent->simple(), StructureChangeType_ChildrenInvalidated,
                             runtimeId(id));
  }
  using Property = TreeChanges::Property;
  for (const TreeChanges::PropertyChange& change : changes.properties) {
    const AccessibleNode* was = before.find(change.id);
    const AccessibleNode* now = tree_.find(change.id);
    // Both values are needed for the event, so a node found in only one tree is skipped.
    if (!was || !now) {
      continue;
    }
    IRawElementProviderSimple* element = cached(change.id)->simple();
    // The variants are held here by value and stay alive until the sink returns.
    auto tell = [&](int property, Variant from, Variant to) {
      events_.propertyChanged(element, property, from.get(), to.get());
    };
    switch (change.property) {
      case Property::Name:
        tell(UIA_NamePropertyId, Variant::text(was->name), Variant::text(now->name));
        break;
      case Property::Enabled:
        tell(UIA_IsEnabledPropertyId, Variant::boolean(was->enabled),
             Variant::boolean(now->enabled));
        break;
      case Property::Checked:
        tell(UIA_ToggleToggleStatePropertyId, Variant::toggleState(was->checked),
             Variant::toggleState(now->checked));
        break;
      case Property::Expanded:
        // A missing state is reported as collapsed.
        tell(UIA_ExpandCollapseExpandCollapseStatePropertyId,
             Variant::integer(was->expanded.value_or(false) ? ExpandCollapseState_Expanded
                                                            : ExpandCollapseState_Collapsed),
             Variant::integer(now->expanded.value_or(false) ? ExpandCollapseState_Expanded
                                                            : ExpandCollapseState_Collapsed));
        break;
      case Property::Selected:
        tell(UIA_SelectionItemIsSelectedPropertyId, Variant::boolean(was->selected.value_or(false)),
             Variant::boolean(now->selected.value_or(false)));
        break;
      case Property::Scroll:
        tell(UIA_ScrollVerticalScrollPercentPropertyId, Variant::real(verticalPercent(*was)),
             Variant::real(verticalPercent(*now)));
        break;
      case Property::Bounds:
        break;  // every scroll moves every entry: clients read bounds when they need them
    }
  }
  if (changes.focus) {
    events_.automationEvent(cached(*changes.focus)->simple(), uia::kFocusChangedEvent);
  }
}

}  // namespace tallowin::engine
