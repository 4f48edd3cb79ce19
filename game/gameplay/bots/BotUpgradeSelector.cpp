#include "game/gameplay/bots/BotUpgradeSelector.h"

#include <algorithm>

#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "game/spells/SpellLoadout.h"
#include "game/spells/SpellUpgradeDefinition.h"

namespace game {
namespace {

bool TargetsHeldSpell(const BotUpgradeSelector::Upgrade& upgrade, const SpellLoadout& loadout) {
  return upgrade && loadout.GetSpell(loadout.ResolveUpgradeSlot(upgrade.get())) != nullptr;
}

}  // namespace

BotUpgradeSelector::Upgrade BotUpgradeSelector::ChooseUpgrade(std::span<const Upgrade> upgradePool,
                                                              const SpellLoadout* loadout) {
  engine::Random& random = GetScene().GetWorld().GetRandom();
  return PickUniform(upgradePool, loadout, [&random](int min, int max) { return random.Int(min, max); });
}

BotUpgradeSelector::Upgrade BotUpgradeSelector::PickUniform(std::span<const Upgrade> upgradePool,
                                                            const SpellLoadout* loadout, const RandomRange& range) {
  if (!loadout || upgradePool.empty()) return nullptr;
  const auto count = static_cast<int>(
      std::count_if(upgradePool.begin(), upgradePool.end(), [&](const Upgrade& u) { return TargetsHeldSpell(u, *loadout); }));
  if (count == 0) return nullptr;
  // A draw outside the range is forced back into it.
  const int n = count > 1 && range ? std::clamp(range(0, count), 0, count - 1) : 0;
  int seen = 0;
  for (const Upgrade& upgrade : upgradePool) {
    if (!TargetsHeldSpell(upgrade, *loadout)) continue;
    if (seen++ == n) return upgrade;
  }
  return nullptr;
}

}  // namespace game
