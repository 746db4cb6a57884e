#pragma once

#include <string>
#include <string_view>

#include "ui/ui.h"

namespace tallowin::ui {

// The window's semantic view as assistive technology reads it, as UTF-8 JSON: one tree whose root
// is the application's window; an open dialog is the root's last child, a drop-down's open menu a
// list inside the drop-down. Decorative icons are left out. Each node:
//   "id"        the widget's identity, the same for the same widget from frame to frame
//   "role"      window, group, header, text, button, switch, combobox, list, listitem or dialog
//   "name"      what it is called (its label; a drop-down's is its chosen entry)
//   "x", "y", "width", "height"   device pixels from the view's top-left corner
//   "enabled", "focusable", "focused"
//   "checked"   a switch's state; "expanded" a drop-down's; "selected" a menu entry's
//   "scroll"    a list's {"offset", "extent", "viewport"}, device pixels
//   "children"  the meaningful nodes inside it, in reading order
std::string accessibilityTree(const Ui& ui);

// Takes an action on the node `id` of the last frame's tree. Actions: "invoke" (a button),
// "toggle" (a switch), "expand" and "collapse" (a drop-down), "select" (an entry of an open menu),
// "focus", "scroll_into_view", and for a list "scroll_by" and "scroll_to" with `argument` in
// device pixels. False when the node is gone, is of another kind, or does not take input now.
bool performAccessibilityAction(Ui& ui, const std::string& id, std::string_view action,
                                double argument = 0);

}  // namespace tallowin::ui
