/*
 * Turns the toolkit's semantic layers into one JSON tree and carries out actions named against
 * that tree. Reading converts the first layer recursively, then hangs each later one under the
 * drop-down that owns it or under the root. Acting maps the public identity back, looks it up in
 * the layers and hands it to the Ui. The two identity mappings must stay each other's inverse, or
 * names handed out would no longer lead back to their widgets.
 */
#include "ui/accessibility.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>

namespace tallowin::ui {

namespace {

using Json = nlohmann::ordered_json;

// With no default label, compilers that warn about unhandled enumerators point at a role added
// later; until it gets a case it reads as "group".
const char* roleName(Role role) {
  switch (role) {
    case Role::Window:
      return "window";
    case Role::Header:
      return "header";
    case Role::Text:
      return "text";
    case Role::Button:
      return "button";
    case Role::Switch:
      return "switch";
    case Role::ListItem:
    case Role::MenuItem:
      return "listitem";
    case Role::Dialog:
      return "dialog";
    case Role::ComboBox:
      return "combobox";
    case Role::List:
      return "list";
    case Role::Group:
    case Role::None:
    case Role::Icon:
      break;
  }
  return "group";
}

// Rounds to the nearest pixel, halves away from zero: 15 at scale 1.5 is 22.5 and becomes 23.
int device(float logical, float scale) {
  return static_cast<int>(std::lround(logical * scale));
}

void putBounds(Json& out, const Rect& bounds, float scale) {
  out["x"] = device(bounds.x, scale);
  out["y"] = device(bounds.y, scale);
  out["width"] = device(bounds.width, scale);
  out["height"] = device(bounds.height, scale);
}

// While modal layers are open the toolkit's tree is a stack whose first layer is the application's
// tree, so its widgets' identities gain the layer's "/0" in front. Assistive technology keeps
// one identity per widget: the application's widgets are named as without layers, and the
// names the toolkit uses are found again from them. (Layers above the first start with "/1/",
// "/2/" and so on, which no widget of the application's own tree does.)
std::string publicId(const std::string& id, bool layered) {
  // Cutting two characters keeps the second slash: "/0/0/3" becomes "/0/3", while "/1/2" from a
  // higher layer stays as it is.
  return layered && id.starts_with("/0/") ? id.substr(2) : id;
}

std::string widgetId(const std::string& id, bool layered) {
  // The way back: "/0/3" becomes "/0/0/3" and the root "/" becomes "/0/".
  return layered && (id == "/" || id.starts_with("/0/")) ? "/0" + id : id;
}

// `rename` is true only for the first layer of a stack; nodes of higher layers keep the toolkit's
// identities.
Json toJson(const SemanticNode& node, float scale, bool rename) {
  Json out;
  out["id"] = publicId(node.id, rename);
  out["role"] = roleName(node.semantics.role);
  out["name"] = node.semantics.label;
  putBounds(out, node.bounds, scale);
  out["enabled"] = node.semantics.enabled;
  out["focusable"] = node.focusable;
  out["focused"] = node.focused;
  // The optional keys are written only for nodes that have such a state, so a missing key means
  // "does not apply", not false.
  if (node.semantics.checked) {
    out[node.semantics.role == Role::MenuItem ? "selected" : "checked"] = *node.semantics.checked;
  }
  if (node.expanded) {
    out["expanded"] = *node.expanded;
  }
  if (node.scroll) {
    out["scroll"] = Json{{"offset", device(node.scroll->offset, scale)},
                         {"extent", device(node.scroll->extent, scale)},
                         {"viewport", device(node.scroll->viewport, scale)}};
  }
  Json children = Json::array();
  for (const SemanticNode& child : node.children) {
    // Icons only decorate: the control around them carries the meaning.
    if (child.semantics.role == Role::Icon) {
      continue;
    }
    children.push_back(toJson(child, scale, rename));
  }
  out["children"] = std::move(children);
  return out;
}

// Searches depth first and returns a pointer into the tree, so the caller can add to the match; it
// holds only until an array above the node grows.
Json* findById(Json& node, const std::string& id) {
  if (node["id"] == id) {
    return &node;
  }
  for (Json& child : node["children"]) {
    if (Json* found = findById(child, id)) {
      return found;
    }
  }
  return nullptr;
}

// A drop-down's open menu: a list of its entries, as wide and high as the entries together.
Json menuList(const Ui::SemanticLayer& layer, float scale) {
  Json list;
  list["id"] = layer.tree.id;
  list["role"] = "list";
  list["name"] = "";
  std::optional<Rect> extent;
  Json children = Json::array();
  for (const SemanticNode& entry : layer.tree.children) {
    // The first entry's bounds start the union, so no default rectangle takes part in it.
    extent = extent ? extent->united(entry.bounds) : entry.bounds;
    children.push_back(toJson(entry, scale, false));
  }
  putBounds(list, extent.value_or(Rect{}), scale);
  list["enabled"] = true;
  list["focusable"] = false;
  list["focused"] = false;
  list["children"] = std::move(children);
  return list;
}

const SemanticNode* findNode(const SemanticNode& node, const std::string& id) {
  if (node.id == id) {
    return &node;
  }
  for (const SemanticNode& child : node.children) {
    if (const SemanticNode* found = findNode(child, id)) {
      return found;
    }
  }
  return nullptr;
}

}  // namespace

std::string accessibilityTree(const Ui& ui) {
  const std::vector<Ui::SemanticLayer> layers = ui.semanticLayers();
  if (layers.empty()) {
    return "null";
  }
  const float scale = ui.scale();
  const bool layered = layers.size() > 1;
  Json root = toJson(layers.front().tree, scale, layered);
  for (std::size_t i = 1; i < layers.size(); ++i) {
    const Ui::SemanticLayer& layer = layers[i];
    // Layers join the tree in order, so a menu opened from a dialog finds its owner among the
    // nodes the dialog has already added. An owner that is not found gives null, and the layer is
    // then placed like a dialog.
    Json* owner = layer.owner.empty() ? nullptr : findById(root, publicId(layer.owner, layered));
    if (owner) {
      (*owner)["children"].push_back(menuList(layer, scale));
      continue;
    }
    // A dialog: what the layer holds joins the window's own children.
    for (const SemanticNode& child : layer.tree.children) {
      root["children"].push_back(toJson(child, scale, false));
    }
  }
  // dump() throws on a string that is not valid UTF-8, so labels must be.
  return root.dump();
}

bool performAccessibilityAction(Ui& ui, const std::string& publicName, std::string_view action,
                                double argument) {
  // Points into `layers`, which has to live as long as the node is used.
  const SemanticNode* node = nullptr;
  const std::vector<Ui::SemanticLayer> layers = ui.semanticLayers();
  const std::string id = widgetId(publicName, layers.size() > 1);
  for (const Ui::SemanticLayer& layer : layers) {
    if ((node = findNode(layer.tree, id))) {
      break;
    }
  }
  if (!node || id.empty()) {
    return false;
  }
  const Role role = node->semantics.role;
  // Guards the divisions below, which turn device pixels into logical ones: 90 at scale 1.5
  // scrolls by 60.
  const float scale = ui.scale() > 0 ? ui.scale() : 1;
  if (action == "invoke") {
    return role == Role::Button && ui.activate(id);
  }
  if (action == "toggle") {
    return role == Role::Switch && ui.activate(id);
  }
  if (action == "expand") {
    // A drop-down that is already open counts as success without being activated; collapse does
    // the same for a closed one.
    return role == Role::ComboBox && (node->expanded.value_or(false) || ui.activate(id));
  }
  if (action == "collapse") {
    return role == Role::ComboBox && (!node->expanded.value_or(false) || ui.closeLayerOpenedBy(id));
  }
  if (action == "select") {
    return role == Role::MenuItem && ui.activate(id);
  }
  // From here on the node's role is not checked, and the Ui's answer is the result.
  if (action == "focus") {
    return ui.focus(id);
  }
  if (action == "scroll_into_view") {
    return ui.scrollIntoView(id);
  }
  if (action == "scroll_by") {
    return ui.scrollBy(id, static_cast<float>(argument) / scale);
  }
  if (action == "scroll_to") {
    return ui.scrollTo(id, static_cast<float>(argument) / scale);
  }
  return false;
}

}  // namespace tallowin::ui
