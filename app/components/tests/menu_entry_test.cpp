/*
 * Checks which fields the MenuEntry factories fill or leave empty, and that their ids differ.
 */
#include <gtest/gtest.h>

#include <set>

#include "app/components/tray_component.h"

using namespace tallowin::app;

TEST(MenuEntry, NormalEntriesAndSeparatorsTakeIdentifiersNoOtherEntryHas) {
  const MenuEntry show = MenuEntry::normal("show", "Show");
  const MenuEntry bare = MenuEntry::normal("stop");
  const MenuEntry line = MenuEntry::separator();

  EXPECT_EQ(show.kind, MenuEntryKind::Normal);
  EXPECT_EQ(show.key, "show");
  EXPECT_EQ(show.label, "Show");
  EXPECT_FALSE(show.disabled);
  EXPECT_EQ(bare.label, std::nullopt);
  EXPECT_EQ(line.kind, MenuEntryKind::Separator);
  EXPECT_EQ(line.key, std::nullopt);
  EXPECT_EQ(line.label, std::nullopt);
  EXPECT_TRUE(line.disabled);

  // A shared id would shrink the set, even for the two equal "show" entries. The set is sorted, so
  // its first element is the smallest id.
  const std::set<int> ids = {show.id, bare.id, line.id, MenuEntry::normal("show", "Show").id};
  EXPECT_EQ(ids.size(), 4u);
  EXPECT_GE(*ids.begin(), 1);
}
