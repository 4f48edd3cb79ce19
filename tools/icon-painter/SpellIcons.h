#pragma once
// The eleven spell icons: each spell a silhouette of its own in a colour of its own, so that
// the pickers, the upgrade panel and the slot buttons tell them apart at a glance.
#include <string>
#include <vector>

#include "IconCanvas.h"

namespace icons {

struct SpellIcon {
  std::string name;  // the file name without ".png" ("FireOrb")
  void (*paint)(IconCanvas& canvas);
};

const std::vector<SpellIcon>& SpellIcons();

}  // namespace icons
