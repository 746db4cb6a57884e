/*
 * Turns the module's JSON description of a frame into a flat vector of nodes, answers lookups on
 * it, and works out what differs between two such trees. Parsing walks the JSON depth first, so a
 * parent always has a lower index than its descendants, and an id map filled on the same walk
 * serves the lookups and rejects duplicates. The comparison matches nodes by id, because indices
 * shift whenever a node comes or goes.
 */
#include "engine/src/accessibility_tree.h"

#include <nlohmann/json.hpp>

namespace tallowin::engine {

namespace {

using Json = nlohmann::json;

// Absent and non-boolean values both give nullopt, which keeps "does not apply" apart from false
// and lets the caller pick its own default.
std::optional<bool> optionalBool(const Json& node, const char* key) {
  const auto found = node.find(key);
  if (found == node.end() || !found->is_boolean()) {
    return std::nullopt;
  }
  return found->get<bool>();
}

// A fractional number loses its fraction: 12.9 becomes 12. A missing or non-numeric value counts
// as 0.
int integer(const Json& node, const char* key) {
  const auto found = node.find(key);
  return found != node.end() && found->is_number() ? found->get<int>() : 0;
}

std::string text(const Json& node, const char* key) {
  const auto found = node.find(key);
  return found != node.end() && found->is_string() ? found->get<std::string>() : std::string();
}

}  // namespace

AccessibleTree AccessibleTree::parse(std::string_view json) {
  AccessibleTree tree;
  // With exceptions turned off, malformed text yields a discarded value. That is not an object, so
  // it ends in the empty tree just as the text "null" does.
  const Json root = Json::parse(json, nullptr, false);
  if (!root.is_object() || text(root, "id").empty()) {
    return tree;
  }
  tree.add(&root, -1);
  return tree;
}

// Appends the node and then its subtree, returning the node's index or -1 if it was rejected. A
// root with children a and c, where a contains b, is stored as root 0, a 1, b 2, c 3.
int AccessibleTree::add(const void* from, int parent) {
  const Json& json = *static_cast<const Json*>(from);
  if (!json.is_object()) {
    return -1;
  }
  AccessibleNode node;
  node.id = text(json, "id");
  if (node.id.empty() || byId_.contains(node.id)) {
    return -1;
  }
  node.role = text(json, "role");
  node.name = text(json, "name");
  node.x = integer(json, "x");
  node.y = integer(json, "y");
  node.width = integer(json, "width");
  node.height = integer(json, "height");
  node.enabled = optionalBool(json, "enabled").value_or(true);
  node.focusable = optionalBool(json, "focusable").value_or(false);
  node.focused = optionalBool(json, "focused").value_or(false);
  node.checked = optionalBool(json, "checked");
  node.expanded = optionalBool(json, "expanded");
  node.selected = optionalBool(json, "selected");
  if (const auto scroll = json.find("scroll"); scroll != json.end() && scroll->is_object()) {
    node.scroll = AccessibleNode::Scroll{integer(*scroll, "offset"), integer(*scroll, "extent"),
                                         integer(*scroll, "viewport")};
  }
  node.parent = parent;
  const int index = static_cast<int>(nodes_.size());
  // The id is entered before the children are read, so a descendant repeating it is rejected too.
  // It must also happen before the node is moved from.
  byId_.emplace(node.id, index);
  nodes_.push_back(std::move(node));
  if (const auto children = json.find("children"); children != json.end() && children->is_array()) {
    for (const Json& child : *children) {
      if (const int added = add(&child, index); added >= 0) {
        // The parent is looked up by index again each time, since the recursive call may have
        // reallocated the vector and a reference kept across it would dangle.
        nodes_[static_cast<std::size_t>(index)].children.push_back(added);
      }
    }
  }
  return index;
}

int AccessibleTree::indexOf(const std::string& id) const {
  const auto found = byId_.find(id);
  return found == byId_.end() ? -1 : found->second;
}

const AccessibleNode* AccessibleTree::find(const std::string& id) const {
  const int index = indexOf(id);
  return index < 0 ? nullptr : &nodes_[static_cast<std::size_t>(index)];
}

// If several nodes are marked as focused, the first in depth-first order wins.
const AccessibleNode* AccessibleTree::focused() const {
  for (const AccessibleNode& node : nodes_) {
    if (node.focused) {
      return &node;
    }
  }
  return nullptr;
}

// Descends one level at a time, trying siblings from last to first. A child that reaches beyond
// its parent is found only at points the parent also contains.
int AccessibleTree::hit(int x, int y) const {
  if (nodes_.empty() || !nodes_.front().contains(x, y)) {
    return -1;
  }
  int at = 0;
  for (;;) {
    const std::vector<int>& children = nodes_[static_cast<std::size_t>(at)].children;
    int next = -1;
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
      if (nodes_[static_cast<std::size_t>(*it)].contains(x, y)) {
        next = *it;
        break;
      }
    }
    if (next < 0) {
      return at;
    }
    at = next;
  }
}

TreeChanges compareTrees(const AccessibleTree& before, const AccessibleTree& after) {
  TreeChanges changes;
  if (after.empty()) {
    return changes;
  }
  // With no earlier tree, this entry and perhaps the focus are all that is reported, as no node
  // has a predecessor to compare with.
  if (before.empty() || before.root()->id != after.root()->id) {
    changes.structure.push_back(after.root()->id);
  }
  auto childIds = [](const AccessibleTree& tree, const AccessibleNode& node) {
    std::vector<std::string> ids;
    for (const int child : node.children) {
      ids.push_back(tree.at(child).id);
    }
    return ids;
  };
  using Property = TreeChanges::Property;
  for (std::size_t i = 0; i < after.size(); ++i) {
    const AccessibleNode& now = after.at(static_cast<int>(i));
    const AccessibleNode* was = before.find(now.id);
    if (!was) {
      continue;  // new: its parent's children changed
    }
    // The id lists are compared in order, so a mere reordering counts. The second condition keeps
    // the root from being listed twice when its id is new as root but belonged to an inner node
    // before.
    if (childIds(before, *was) != childIds(after, now) && (i > 0 || changes.structure.empty())) {
      changes.structure.push_back(now.id);
    }
    auto changed = [&](bool differs, Property property) {
      if (differs) {
        changes.properties.push_back({now.id, property});
      }
    };
    changed(was->name != now.name, Property::Name);
    changed(was->enabled != now.enabled, Property::Enabled);
    changed(was->checked != now.checked, Property::Checked);
    changed(was->expanded != now.expanded, Property::Expanded);
    changed(was->selected != now.selected, Property::Selected);
    // Presence is compared first: once both sides agree and the new one has a value, the old one
    // has one to dereference as well.
    changed(was->scroll.has_value() != now.scroll.has_value() ||
                (now.scroll && (was->scroll->offset != now.scroll->offset ||
                                was->scroll->extent != now.scroll->extent ||
                                was->scroll->viewport != now.scroll->viewport)),
            Property::Scroll);
    changed(
        was->x != now.x || was->y != now.y || was->width != now.width || was->height != now.height,
        Property::Bounds);
  }
  const AccessibleNode* focusBefore = before.focused();
  const AccessibleNode* focusNow = after.focused();
  // Focus that disappears without moving to another node leaves this unset.
  if (focusNow && (!focusBefore || focusBefore->id != focusNow->id)) {
    changes.focus = focusNow->id;
  }
  return changes;
}

}  // namespace tallowin::engine
