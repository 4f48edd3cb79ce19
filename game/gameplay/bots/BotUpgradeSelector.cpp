/*
 * Draws one upgrade from a pool by counting the entries that pass a test and then walking to the
 * drawn one. ChooseUpgrade wraps the world's random source in a RandomRange and passes it to one
 * of the two static rules, which can also be called with a range of the caller's own. Both rules
 * share PickAmong and differ only in the test they hand it.
 */
#include "game/gameplay/bots/BotUpgradeSelector.h"

#include <algorithm>

#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "game/gameplay/bots/BotCastRules.h"
#include "game/spells/SpellDefinition.h"
#include "game/spells/SpellLoadout.h"
#include "game/spells/SpellUpgradeDefinition.h"

namespace game {
namespace {

using Upgrade = BotUpgradeSelector::Upgrade;

bool TargetsHeldSpell(const Upgrade& upgrade, const SpellLoadout& loadout) {
  return upgrade && loadout.GetSpell(loadout.ResolveUpgradeSlot(upgrade.get())) != nullptr;
}

bool TargetsCastSpell(const Upgrade& upgrade, const SpellLoadout& loadout) {
  if (!upgrade) return false;
  const int slot = loadout.ResolveUpgradeSlot(upgrade.get());
  const SpellDefinition* spell = loadout.GetSpell(slot);
  return spell && (slot == 0 || BotCastRules::CastsFromSecondarySlot(spell->StableId()));
}

// Two passes, so no list of candidates is built; both must use the same test or the drawn index
// could miss. With a pool of A, B, C where B does not fit, count is 2; a draw of 1 skips B and
// returns C. A single candidate, or an empty range function, takes the first fit without a draw.
template <typename Fits>
Upgrade PickAmong(std::span<const Upgrade> upgradePool, const SpellLoadout& loadout,
                  const BotUpgradeSelector::RandomRange& range, Fits fits) {
  const auto count = static_cast<int>(
      std::count_if(upgradePool.begin(), upgradePool.end(), [&](const Upgrade& u) { return fits(u, loadout); }));
  if (count == 0) return nullptr;
  // A draw outside the range is forced back into it.
  const int n = count > 1 && range ? std::clamp(range(0, count), 0, count - 1) : 0;
  int seen = 0;
  for (const Upgrade& upgrade : upgradePool) {
    if (!fits(upgrade, loadout)) continue;
    if (seen++ == n) return upgrade;
  }
  return nullptr;
}

}  // namespace

BotUpgradeSelector::Upgrade BotUpgradeSelector::ChooseUpgrade(std::span<const Upgrade> upgradePool,
                                                              const SpellLoadout* loadout) {
  engine::Random& random = GetScene().GetWorld().GetRandom();
  const RandomRange range = [&random](int min, int max) { return random.Int(min, max); };
  return skipSpellsNeverCast ? PickForCastSpells(upgradePool, loadout, range) : PickUniform(upgradePool, loadout, range);
}

BotUpgradeSelector::Upgrade BotUpgradeSelector::PickUniform(std::span<const Upgrade> upgradePool,
                                                            const SpellLoadout* loadout, const RandomRange& range) {
  if (!loadout || upgradePool.empty()) return nullptr;
  return PickAmong(upgradePool, *loadout, range, TargetsHeldSpell);
}

BotUpgradeSelector::Upgrade BotUpgradeSelector::PickForCastSpells(std::span<const Upgrade> upgradePool,
                                                                  const SpellLoadout* loadout,
                                                                  const RandomRange& range) {
  if (!loadout || upgradePool.empty()) return nullptr;
  // Null entries fail both tests, so a null result here can only mean that nothing fitted.
  if (Upgrade upgrade = PickAmong(upgradePool, *loadout, range, TargetsCastSpell)) return upgrade;
  return PickAmong(upgradePool, *loadout, range, TargetsHeldSpell);
}

}  // namespace game
