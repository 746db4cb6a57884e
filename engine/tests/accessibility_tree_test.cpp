// The module's semantic view as the engine reads it, and what it tells assistive technology
// changed between two frames.
#include "engine/src/accessibility_tree.h"

#include <gtest/gtest.h>

#include <string>

using tallowin::engine::AccessibleTree;
using tallowin::engine::compareTrees;
using tallowin::engine::TreeChanges;

namespace {

const char* const kSwitch = "a.txt を監視";

// A window with a button, a switch and a list of two entries.
std::string window(const std::string& switchName = kSwitch, bool on = true,
                   const std::string& focus = "", int offset = 0,
                   const std::string& entries = R"({"id":"e1","role":"listitem","name":"a.txt"},
                                                   {"id":"e2","role":"listitem","name":"b.txt"})") {
  auto focused = [&](const std::string& id) { return focus == id ? "true" : "false"; };
  // The arguments are pasted in without escaping, so a name must not contain a quote or a
  // backslash, and entries must be JSON objects separated by commas.
  return R"({"id":"/","role":"window","name":"共有ファイル監視","x":0,"y":0,"width":800,"height":600,
             "children":[
               {"id":"add","role":"button","name":"ファイル追加","x":16,"y":80,"width":120,
                "height":40,"focusable":true,"focused":)" +
         std::string(focused("add")) + R"(},
               {"id":"sw","role":"switch","name":")" +
         switchName + R"(","checked":)" + (on ? "true" : "false") +
         R"(,"focusable":true,"focused":)" + focused("sw") + R"(},
               {"id":"list","role":"list","x":0,"y":130,"width":800,"height":470,
                "scroll":{"offset":)" +
         std::to_string(offset) + R"(,"extent":2000,"viewport":470},"children":[)" + entries +
         "]}]}";
}

}  // namespace

TEST(AccessibleTreeTest, ReadsNodesWithTheirPlaceAndState) {
  const AccessibleTree tree = AccessibleTree::parse(window("x", false, "sw", 120));
  // The window, its button, switch and list, and the list's two entries.
  ASSERT_EQ(tree.size(), 6u);
  EXPECT_EQ(tree.root()->role, "window");
  EXPECT_EQ(tree.root()->name, "共有ファイル監視");
  const auto* toggle = tree.find("sw");
  ASSERT_NE(toggle, nullptr);
  EXPECT_EQ(toggle->checked, false);
  EXPECT_TRUE(toggle->focusable);
  EXPECT_EQ(tree.focused(), toggle);
  const auto* list = tree.find("list");
  ASSERT_TRUE(list->scroll.has_value());
  EXPECT_EQ(list->scroll->offset, 120);
  EXPECT_EQ(list->scroll->extent, 2000);
  // Parent and children are positions in the tree, to be passed to at, not ids.
  EXPECT_EQ(tree.at(list->parent).id, "/");
  ASSERT_EQ(list->children.size(), 2u);
  EXPECT_EQ(tree.at(list->children[1]).name, "b.txt");
  EXPECT_EQ(tree.find("add")->enabled, true);  // absent flags take their defaults
  EXPECT_FALSE(tree.find("e1")->selected.has_value());
}

TEST(AccessibleTreeTest, WhatIsNotTheModulesTreeReadsAsEmpty) {
  // Empty text, values that are not objects, JSON cut short, and roots without a usable id: each
  // must give an empty tree rather than an error or half a tree.
  for (const char* text : {"", "null", "[]", "{", R"({"role":"window"})", R"({"id":""})"}) {
    EXPECT_TRUE(AccessibleTree::parse(text).empty()) << text;
  }
  // A repeated id keeps the first node; the second goes with its children.
  const AccessibleTree tree = AccessibleTree::parse(
      R"({"id":"r","children":[{"id":"a"},{"id":"a","children":[{"id":"b"}]}]})");
  // What remains is r and the first a; b hung below the second a.
  EXPECT_EQ(tree.size(), 2u);
  EXPECT_EQ(tree.find("b"), nullptr);
}

TEST(AccessibleTreeTest, HitFindsTheDeepestNodeAndTheLaterSiblingOnTop) {
  const AccessibleTree tree = AccessibleTree::parse(
      R"({"id":"r","x":0,"y":0,"width":100,"height":100,"children":[
           {"id":"under","x":0,"y":0,"width":60,"height":60,
            "children":[{"id":"deep","x":10,"y":10,"width":10,"height":10}]},
           {"id":"over","x":40,"y":40,"width":60,"height":60}]})");
  struct Case {
    int x, y;
    const char* id;
  };
  // The point 15,15 lies in under and in its child deep, and the child wins. 50,50 lies in both
  // under, which reaches to 60, and over, which starts at 40, and the later sibling wins. At 90,5
  // there is the root alone. 100,100 is a miss because right and bottom edges are exclusive: a
  // node at 0 with width 100 ends at 99.
  for (const Case& c : {Case{15, 15, "deep"}, Case{5, 5, "under"}, Case{50, 50, "over"},
                        Case{90, 5, "r"}, Case{100, 100, nullptr}, Case{-1, 5, nullptr}}) {
    const int at = tree.hit(c.x, c.y);
    if (!c.id) {
      EXPECT_EQ(at, -1) << c.x << "," << c.y;
    } else {
      // Stops the test here on a miss, since the next line uses the result as a position.
      ASSERT_GE(at, 0) << c.x << "," << c.y;
      EXPECT_EQ(tree.at(at).id, c.id) << c.x << "," << c.y;
    }
  }
}

TEST(AccessibleTreeTest, ChangesBetweenFrames) {
  using P = TreeChanges::Property;
  // Each case lists the whole expected outcome, so an empty list also checks that nothing of that
  // kind is reported.
  struct Case {
    const char* what;
    std::string before, after;
    std::vector<std::string> structure;
    std::vector<std::pair<std::string, P>> properties;
    std::optional<std::string> focus;
  };
  // The entries with e2 left out. The case that uses it expects the change under list, the parent,
  // as the node that went can no longer be named.
  const std::string one = R"({"id":"e1","role":"listitem","name":"a.txt"})";
  // Focus is reported when a node gains it: moving from add to sw gives sw, while losing it to
  // nothing gives no value. Scrolling from 0 to 40 is a property of the list and leaves the
  // structure alone. In the last case null parses to an empty tree, so everything is new and the
  // root stands for it.
  const Case cases[] = {
      {"nothing", window(), window(), {}, {}, std::nullopt},
      {"a label", window(kSwitch), window("b.txt を監視"), {}, {{"sw", P::Name}}, {}},
      {"a toggle", window(kSwitch, true), window(kSwitch, false), {}, {{"sw", P::Checked}}, {}},
      {"focus moves", window(kSwitch, true, "add"), window(kSwitch, true, "sw"), {}, {}, "sw"},
      {"focus leaves", window(kSwitch, true, "add"), window(), {}, {}, std::nullopt},
      {"scrolling",
       window(kSwitch, true, "", 0),
       window(kSwitch, true, "", 40),
       {},
       {{"list", P::Scroll}},
       {}},
      {"an entry goes", window(), window(kSwitch, true, "", 0, one), {"list"}, {}, {}},
      {"the first tree", "null", window(), {"/"}, {}, {}},
  };
  for (const Case& c : cases) {
    const TreeChanges changes =
        compareTrees(AccessibleTree::parse(c.before), AccessibleTree::parse(c.after));
    EXPECT_EQ(changes.structure, c.structure) << c.what;
    // Reduced to id and property for the comparison, which also checks their order.
    std::vector<std::pair<std::string, P>> properties;
    for (const auto& change : changes.properties) {
      properties.emplace_back(change.id, change.property);
    }
    EXPECT_EQ(properties, c.properties) << c.what;
    EXPECT_EQ(changes.focus, c.focus) << c.what;
  }
}
