#pragma once
// Draws the three upgrades offered to one wizard between rounds: distinct by id, applicable to
// a spell its loadout holds, from three different slots whenever three slots have candidates.
// The random source is a function so tests can script every draw; the game passes
// FromEngine(world.GetRandom()).
#include <functional>
#include <memory>
#include <span>

namespace engine {
class Random;
}  // namespace engine

namespace game {

class SpellLoadout;
class SpellUpgradeDefinition;

class UpgradeOfferGenerator {
 public:
  static constexpr int ChoiceCount = 3;
  using Upgrade = std::shared_ptr<const SpellUpgradeDefinition>;
  // An integer in [min, max). Asked only when min < max; an answer outside is forced into range.
  using RandomRange = std::function<int(int min, int max)>;

  static RandomRange FromEngine(engine::Random& random);

  // Fills destination[0..2] and returns true; false when the loadout or the random source is
  // missing, the destination holds fewer than 3 elements (both untouched), or the pool has
  // fewer than 3 distinct usable upgrades (the destination is left cleared). A usable upgrade
  // has an offerable id and a runtime state in its resolved slot that CanApplyUpgrade; whether
  // its type fits the spell is not checked (pools hold fitting upgrades).
  static bool TryBuildThreeChoices(std::span<const Upgrade> upgradePool, const SpellLoadout* loadout,
                                   std::span<Upgrade> destination, const RandomRange& range);
};

}  // namespace game
