#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tallowin::engine {

// One node of the module's semantic view, as the module describes it (module_api.h).
struct AccessibleNode {
  struct Scroll {
    int offset = 0;
    int extent = 0;
    int viewport = 0;
  };

  std::string id;
  std::string role;
  std::string name;
  int x = 0, y = 0, width = 0, height = 0;  // physical pixels in the view
  bool enabled = true;
  bool focusable = false;
  bool focused = false;
  std::optional<bool> checked;
  std::optional<bool> expanded;
  std::optional<bool> selected;
  std::optional<Scroll> scroll;
  int parent = -1;            // index of the parent; -1 for the root
  std::vector<int> children;  // indices, in reading order

  bool contains(int px, int py) const {
    return px >= x && py >= y && px < x + width && py < y + height;
  }
};

// The semantic view of one frame, flattened: the root is node 0, every node is found by its id.
class AccessibleTree {
 public:
  AccessibleTree() = default;
  // What cannot be read as the module's tree (not JSON, a node without an id) gives an empty tree;
  // a later node with an id already seen is left out with its children.
  static AccessibleTree parse(std::string_view json);

  bool empty() const { return nodes_.empty(); }
  std::size_t size() const { return nodes_.size(); }
  const AccessibleNode& at(int index) const { return nodes_.at(static_cast<std::size_t>(index)); }
  // -1 when there is no such node.
  int indexOf(const std::string& id) const;
  const AccessibleNode* find(const std::string& id) const;
  const AccessibleNode* root() const { return nodes_.empty() ? nullptr : &nodes_.front(); }
  // The node with the keyboard focus; null when none has it.
  const AccessibleNode* focused() const;
  // The deepest node at a point of the view; a later sibling lies on top of an earlier one.
  // -1 when the point is outside the root.
  int hit(int x, int y) const;

 private:
  int add(const void* json, int parent);

  std::vector<AccessibleNode> nodes_;
  std::unordered_map<std::string, int> byId_;
};

// What changed from one frame's tree to the next, as assistive technology is told.
struct TreeChanges {
  enum class Property { Name, Enabled, Checked, Expanded, Selected, Scroll, Bounds };
  struct PropertyChange {
    std::string id;
    Property property;
  };
  // Nodes (of the later tree) whose children came, went or moved.
  std::vector<std::string> structure;
  std::vector<PropertyChange> properties;
  // The node that took the focus, when the focus moved to a node.
  std::optional<std::string> focus;
};

TreeChanges compareTrees(const AccessibleTree& before, const AccessibleTree& after);

}  // namespace tallowin::engine
