/*
 * Builds an offer of three different upgrades for one loadout. The pool is first reduced to
 * candidates that can be applied now, then up to one is taken from each slot, then gaps are filled
 * from any slot, and finally the order is shuffled. The steps pass pointers instead of copies: a
 * choice points into the candidate list, and a candidate points into the caller's pool, so neither
 * may change until the result is written. Every random number goes through Draw, so the same
 * answers from the source give the same offer.
 */
#include "game/spells/UpgradeOfferGenerator.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/core/Random.h"
#include "game/spells/SpellLoadout.h"
#include "game/spells/SpellUpgradeDefinition.h"

namespace game {
namespace {

struct Candidate {
  const UpgradeOfferGenerator::Upgrade* upgrade;
  int slot;
};

// The upper bound is exclusive, so an answer of 7 for the range 0 to 3 becomes 2. An empty range
// gives min without asking the source.
int Draw(const UpgradeOfferGenerator::RandomRange& range, int min, int max) {
  if (min >= max) return min;
  return std::clamp(range(min, max), min, max - 1);
}

bool SameId(const UpgradeOfferGenerator::Upgrade& a, const UpgradeOfferGenerator::Upgrade& b) {
  return a->UpgradeId() == b->UpgradeId();
}

std::vector<Candidate> CollectCandidates(std::span<const UpgradeOfferGenerator::Upgrade> pool,
                                         const SpellLoadout& loadout) {
  std::vector<Candidate> candidates;
  for (const auto& upgrade : pool) {
    if (!upgrade || !upgrade->HasOfferableId()) continue;
    // The slot can be -1 when the loadout lacks the target spell; there is no runtime state for
    // it, so the upgrade drops out below.
    const int slot = loadout.ResolveUpgradeSlot(upgrade.get());
    const RuntimeSpellState* state = loadout.GetRuntimeSpellState(slot);
    if (!state || !state->CanApplyUpgrade(upgrade.get())) continue;
    // The first usable entry with an id wins. Distinct ids here are what make the count of
    // candidates equal the count of possible choices.
    const bool repeated = std::any_of(candidates.begin(), candidates.end(),
                                      [&](const Candidate& c) { return SameId(*c.upgrade, upgrade); });
    if (!repeated) candidates.push_back({&upgrade, slot});
  }
  return candidates;
}

// One choice from each slot in turn, starting at a random slot.
void ChooseOnePerSlot(const std::vector<Candidate>& candidates, const UpgradeOfferGenerator::RandomRange& range,
                      std::vector<const Candidate*>& choices) {
  // A start of 3 visits slots 3, 0, 1 and 2. Without the random start, the last slot would be left
  // out whenever all four have candidates, as only three are taken.
  const int start = Draw(range, 0, SpellLoadout::SlotCount);
  std::vector<const Candidate*> inSlot;
  for (int k = 0; k < SpellLoadout::SlotCount && choices.size() < UpgradeOfferGenerator::ChoiceCount; ++k) {
    const int slot = (start + k) % SpellLoadout::SlotCount;
    inSlot.clear();
    for (const auto& candidate : candidates) {
      if (candidate.slot == slot) inSlot.push_back(&candidate);
    }
    // An empty slot uses up no draw, but a slot with a single candidate still asks the source
    // once.
    if (!inSlot.empty())
      choices.push_back(inSlot[static_cast<std::size_t>(Draw(range, 0, static_cast<int>(inSlot.size())))]);
  }
}

// Fills the remaining positions from anywhere, scanning cyclically from a random candidate.
bool FillRemaining(const std::vector<Candidate>& candidates, const UpgradeOfferGenerator::RandomRange& range,
                   std::vector<const Candidate*>& choices) {
  // With 5 candidates and a first of 3, the scan visits 3, 4, 0, 1 and 2. It sees each candidate
  // once, so finding nothing means that all of them are already chosen.
  const int count = static_cast<int>(candidates.size());
  while (choices.size() < UpgradeOfferGenerator::ChoiceCount) {
    const int first = Draw(range, 0, count);
    const Candidate* found = nullptr;
    for (int step = 0; step < count && !found; ++step) {
      const Candidate& candidate = candidates[static_cast<std::size_t>((first + step) % count)];
      const bool taken = std::any_of(choices.begin(), choices.end(),
                                     [&](const Candidate* c) { return SameId(*c->upgrade, *candidate.upgrade); });
      if (!taken) found = &candidate;
    }
    if (!found) return false;
    choices.push_back(found);
  }
  return true;
}

}  // namespace

// The function keeps a reference, so the random source must outlive it.
UpgradeOfferGenerator::RandomRange UpgradeOfferGenerator::FromEngine(engine::Random& random) {
  return [&random](int min, int max) { return random.Int(min, max); };
}

bool UpgradeOfferGenerator::TryBuildThreeChoices(std::span<const Upgrade> upgradePool, const SpellLoadout* loadout,
                                                 std::span<Upgrade> destination, const RandomRange& range) {
  if (!loadout || !range || destination.size() < static_cast<std::size_t>(ChoiceCount)) return false;
  // Clears the whole span, also beyond the third element, so a failed build leaves no earlier
  // offer behind. This happens before the pool is read, so the two spans must not overlap.
  std::fill(destination.begin(), destination.end(), nullptr);
  const std::vector<Candidate> candidates = CollectCandidates(upgradePool, *loadout);
  if (candidates.size() < static_cast<std::size_t>(ChoiceCount)) return false;

  std::vector<const Candidate*> choices;
  ChooseOnePerSlot(candidates, range, choices);
  if (!FillRemaining(candidates, range, choices)) return false;
  // Shuffles the three positions with two draws, from 0 to 2 and then from 0 to 1. Without it the
  // order on screen would follow the cyclic slot order, with the fillers last.
  for (int n = ChoiceCount; n >= 2; --n) {
    std::swap(choices[static_cast<std::size_t>(n - 1)], choices[static_cast<std::size_t>(Draw(range, 0, n))]);
  }
  for (int i = 0; i < ChoiceCount; ++i)
    destination[static_cast<std::size_t>(i)] = *choices[static_cast<std::size_t>(i)]->upgrade;
  return true;
}

}  // namespace game
