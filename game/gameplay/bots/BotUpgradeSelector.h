#pragma once
// Picks a bot's upgrade between rounds: uniformly among the pool's upgrades whose target slot
// holds a spell of the bot's loadout. The offline round driver asks it for every bot that
// carries one (and uses the same rule itself for bots that do not). The arena's bots also pass
// over upgrades of the spells they never cast, so that none is spent on a slot left unused.
#include <functional>
#include <memory>
#include <span>

#include "engine/core/Component.h"

namespace game {

class SpellLoadout;
class SpellUpgradeDefinition;

class BotUpgradeSelector : public engine::Component {
 public:
  using Upgrade = std::shared_ptr<const SpellUpgradeDefinition>;
  // An integer in [min, max).
  using RandomRange = std::function<int(int min, int max)>;

  // Pass over upgrades whose slot holds a spell the bot never casts (a secondary without a cast
  // rule), as long as another upgrade fits.
  bool skipSpellsNeverCast = false;

  // None for an empty pool or without a loadout, and when no upgrade targets a spell it holds.
  // Draws from the world's random source.
  virtual Upgrade ChooseUpgrade(std::span<const Upgrade> upgradePool, const SpellLoadout* loadout);

  // The rule itself: count the non-null entries whose resolved slot (the slot of the target
  // spell, else the target slot index) holds a spell, draw n in [0, count) and return the n-th
  // of them in pool order.
  static Upgrade PickUniform(std::span<const Upgrade> upgradePool, const SpellLoadout* loadout,
                             const RandomRange& range);
  // The same draw among the upgrades whose slot holds a spell the bot casts (the primary, or a
  // secondary with a cast rule); the plain rule when none does.
  static Upgrade PickForCastSpells(std::span<const Upgrade> upgradePool, const SpellLoadout* loadout,
                                   const RandomRange& range);
};

}  // namespace game
