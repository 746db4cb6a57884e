// The toolkit window's semantic view by layer and the actions that assistive technology takes on
// its widgets by identity.
#include <algorithm>

#include "ui/ui.h"

namespace tallowin::ui {

namespace {

struct Placed {
  Widget* widget;
  Rect bounds;  // logical pixels, in the view
};

// The widgets from the root down to `id`, each with its place; empty when `id` is not in the tree.
std::vector<Placed> pathTo(const Widget& root, const std::string& id) {
  std::vector<Placed> path;
  std::function<bool(const Widget&, Point)> walk = [&](const Widget& widget, Point at) {
    path.push_back(
        {const_cast<Widget*>(&widget), {at.x, at.y, widget.size().width, widget.size().height}});
    if (widget.id() == id) {
      return true;
    }
    bool found = false;
    widget.forEachChild([&](const Widget& child, Point offset) {
      if (!found) {
        found = walk(child, {at.x + offset.x, at.y + offset.y});
      }
    });
    if (!found) {
      path.pop_back();
    }
    return found;
  };
  walk(root, {0, 0});
  return path;
}

}  // namespace

void Ui::annotate(SemanticNode& node) const {
  node.focused = !node.id.empty() && node.id == interaction_.focused;
  if (node.semantics.role == Role::ComboBox) {
    node.expanded = std::any_of(modals_.begin(), modals_.end(), [&](const Modal& modal) {
      return !modal.placement.owner.empty() && modal.placement.owner == node.id;
    });
  }
  for (SemanticNode& child : node.children) {
    annotate(child);
  }
}

std::vector<Ui::SemanticLayer> Ui::semanticLayers() const {
  std::vector<SemanticLayer> layers;
  if (!tree_) {
    return layers;
  }
  if (modals_.empty()) {
    layers.push_back({semantics(), {}});
    return layers;
  }
  // With modal layers the tree is a stack: the application's tree, then one barrier per layer.
  std::size_t index = 0;
  tree_->forEachChild([&](const Widget& layer, Point) {
    SemanticLayer entry{semanticTree(layer), {}};
    if (index > 0 && index - 1 < modals_.size()) {
      entry.owner = modals_[index - 1].placement.owner;
    }
    annotate(entry.tree);
    layers.push_back(std::move(entry));
    ++index;
  });
  return layers;
}

Widget* Ui::findInTopLayer(const std::string& id) const {
  if (!topLayer_ || !id.starts_with(topLayer_->id())) {
    return nullptr;
  }
  return find(id);
}

bool Ui::activate(const std::string& id) {
  Widget* target = findInTopLayer(id);
  if (!target || !target->interactive() || !target->focusable()) {
    return false;
  }
  target->activate();
  requestRedraw();
  return true;
}

bool Ui::focus(const std::string& id) {
  Widget* target = findInTopLayer(id);
  if (!target || !target->interactive() || !target->focusable()) {
    return false;
  }
  repaint(interaction_.focused);
  interaction_.focused = id;
  interaction_.focusVisible = true;
  repaint(id);
  return true;
}

bool Ui::scrollTo(const std::string& id, float offset) {
  Widget* target = findInTopLayer(id);
  if (!target || target->scrollKey().empty()) {
    return false;
  }
  scrollOffsets_[target->scrollKey()] = std::max(0.0f, offset);
  requestRedraw();
  return true;
}

bool Ui::scrollBy(const std::string& id, float delta) {
  Widget* target = findInTopLayer(id);
  if (!target || target->scrollKey().empty()) {
    return false;
  }
  float& offset = scrollOffsets_[target->scrollKey()];
  offset = std::max(0.0f, offset + delta);
  requestRedraw();
  return true;
}

bool Ui::scrollIntoView(const std::string& id) {
  if (!topLayer_ || !id.starts_with(topLayer_->id()) || !tree_) {
    return false;
  }
  const std::vector<Placed> path = pathTo(*tree_, id);
  if (path.empty()) {
    return false;
  }
  const Rect item = path.back().bounds;
  for (auto it = path.rbegin() + 1; it != path.rend(); ++it) {
    const std::string key = it->widget->scrollKey();
    if (key.empty()) {
      continue;
    }
    const Rect view = it->bounds;
    float& offset = scrollOffsets_[key];
    if (item.y < view.y) {
      offset = std::max(0.0f, offset - (view.y - item.y));
    } else if (item.bottom() > view.bottom()) {
      // A widget taller than the view shows its top.
      offset += std::min(item.bottom() - view.bottom(), item.y - view.y);
    } else {
      return true;  // already in view
    }
    requestRedraw();
    return true;
  }
  return true;  // nothing scrolls it: it is as much in view as it can be
}

bool Ui::closeLayerOpenedBy(const std::string& id) {
  const auto found = std::find_if(modals_.begin(), modals_.end(), [&](const Modal& modal) {
    return !id.empty() && modal.placement.owner == id;
  });
  if (found == modals_.end()) {
    return false;
  }
  closeModal(found->id);
  return true;
}

}  // namespace tallowin::ui
