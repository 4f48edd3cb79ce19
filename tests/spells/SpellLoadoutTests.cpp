/*
 * Checks how a SpellLoadout fills its four slots, which changes it refuses, and how upgrade levels
 * come and go. Choices enter through TryAssign or ApplyReplicatedChoices, which look the ids up in
 * a catalog and place FireOrb in slot 0 and the three chosen spells in slots 1 to 3. A filled slot
 * pairs a definition with a runtime state, and ApplyAuthorizedUpgrade raises that state's level
 * and values. Each test gets a fresh fixture, so a lock or upgrade never carries over.
 */
#include <gtest/gtest.h>

#include "SpellTestSupport.h"
#include "engine/core/Application.h"
#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "game/spells/ISpellSlotCooldowns.h"
#include "game/spells/SpellLoadout.h"

namespace {

using namespace game;
constexpr auto Survival = GameMode::OrvelleSurvival;

// Stands in for the spell caster: counts how often a new loadout made the slots ready.
class CooldownProbe : public engine::Component, public ISpellSlotCooldowns {
 public:
  // Reached through the ISpellSlotCooldowns interface, so the loadout needs no knowledge of this
  // class.
  void ResetCooldowns() override { ++resets; }
  int resets = 0;
};

// Members are built in declaration order, and the entity and loadout references depend on the
// world and its scope above them. Keep that order when adding members.
struct SpellLoadoutFixture : ::testing::Test {
  engine::World world{engine::WorldOptions{.logEcho = false}};
  engine::World::Scope scope{world};
  SpellCatalog catalog = spelltest::FullCatalog();
  engine::Entity& participant = world.GetScene().CreateEntity("Participant");
  SpellLoadout& loadout = participant.Add<SpellLoadout>();

  // Dereferences the lookup without a check, so the id must be one of the spells in FullCatalog.
  const SpellCatalogEntry& EntryOf(SpellId id) const { return *catalog.Find(id); }
};

TEST_F(SpellLoadoutFixture, SlotAccessIsBoundedAndEmptyUntilAssigned) {
  // One below the range, one just past the last slot, and one far outside. Level 0 means that
  // there is no runtime state, since a filled slot starts at 1.
  for (int slot : {-1, 4, 100}) {
    EXPECT_EQ(loadout.GetSpell(slot), nullptr);
    EXPECT_EQ(loadout.GetRuntimeSpellState(slot), nullptr);
    EXPECT_EQ(loadout.SlotLevel(slot), 0);
  }
  EXPECT_EQ(loadout.GetSpell(0), nullptr);
  EXPECT_EQ(loadout.FindSlot(SpellId::FireOrb), -1);
}

TEST_F(SpellLoadoutFixture, AuthoredSlotsGetLevelOneStatesOnWaking) {
  engine::Entity& authored = world.GetScene().CreateEntity("Authored");
  SpellLoadout* configured = nullptr;
  {
    // The inner block closes this scope before the checks, because the runtime states are expected
    // once the component has woken.
    engine::Scene::BuildScope build(world.GetScene());
    // An ASSERT inside the lambda leaves just the lambda, not the test, so the null check after
    // the block is still needed.
    configured = &authored.AddWith<SpellLoadout>([&](SpellLoadout& l) {
      ASSERT_TRUE(
          l.Configure({EntryOf(SpellId::FireOrb).definition, nullptr, EntryOf(SpellId::Blink).definition, nullptr}));
    });
  }
  ASSERT_NE(configured->GetRuntimeSpellState(0), nullptr);
  EXPECT_EQ(configured->GetRuntimeSpellState(0)->Level(), 1);
  EXPECT_EQ(configured->GetRuntimeSpellState(0)->Definition(), EntryOf(SpellId::FireOrb).definition.get());
  // An empty authored slot gets no state and does not shift later ones: Blink stays at index 2.
  EXPECT_EQ(configured->GetRuntimeSpellState(1), nullptr);
  EXPECT_EQ(configured->FindSlot(SpellId::Blink), 2);
}

TEST_F(SpellLoadoutFixture, AssignBuildsTheFourSlotsAndMakesTheCasterReady) {
  // Added before the assignment, otherwise the reset would go uncounted.
  auto& probe = participant.Add<CooldownProbe>();
  const PlayerLoadout choice(SpellId::Meteor, SpellId::Repulse, SpellId::Blink);
  ASSERT_TRUE(loadout.TryAssign(choice, &catalog, Survival));
  // The three choices land in slots 1, 2 and 3 in argument order; slot 0 is not part of the
  // choice.
  EXPECT_EQ(loadout.Choices(), choice);
  EXPECT_EQ(loadout.GetSpell(0), EntryOf(SpellId::FireOrb).definition.get());
  EXPECT_EQ(loadout.GetSpell(1), EntryOf(SpellId::Meteor).definition.get());
  EXPECT_EQ(loadout.GetSpell(3), EntryOf(SpellId::Blink).definition.get());
  EXPECT_EQ(loadout.FindSlot(SpellId::Repulse), 2);
  EXPECT_EQ(loadout.FindSlot(SpellId::None), -1);
  // One reset for the whole assignment, not one per slot.
  EXPECT_EQ(probe.resets, 1);
  for (int slot = 0; slot < SpellLoadout::SlotCount; ++slot) EXPECT_EQ(loadout.SlotLevel(slot), 1);
}

TEST_F(SpellLoadoutFixture, RefusedAssignmentsChangeNothing) {
  const PlayerLoadout first(SpellId::Meteor, SpellId::Repulse, SpellId::Blink);
  ASSERT_TRUE(loadout.TryAssign(first, &catalog, Survival));
  // Refused for naming Meteor twice; the next call is refused for having no catalog.
  EXPECT_FALSE(loadout.TryAssign(PlayerLoadout(SpellId::Meteor, SpellId::Meteor, SpellId::Blink), &catalog, Survival));
  EXPECT_FALSE(
      loadout.TryAssign(PlayerLoadout(SpellId::Splitter, SpellId::Repulse, SpellId::Blink), nullptr, Survival));
  // Locked after the two refusals above, so those are known to fail for their own reasons. The
  // assignment that follows is valid apart from the lock.
  loadout.LockSelection();
  EXPECT_TRUE(loadout.SelectionLocked());
  EXPECT_FALSE(
      loadout.TryAssign(PlayerLoadout(SpellId::Splitter, SpellId::Repulse, SpellId::Blink), &catalog, Survival));
  EXPECT_FALSE(loadout.Configure({}));
  EXPECT_EQ(loadout.Choices(), first);
  EXPECT_EQ(loadout.GetSpell(1), EntryOf(SpellId::Meteor).definition.get());
}

TEST_F(SpellLoadoutFixture, UpgradesStickUntilTheChoiceIsAppliedAgainOrTheMatchResets) {
  ASSERT_TRUE(
      loadout.TryAssign(PlayerLoadout(SpellId::Meteor, SpellId::Repulse, SpellId::RicochetOrb), &catalog, Survival));
  // Meteor's base radius is 2.25, so one upgrade of 0.5 gives the 2.75 checked below.
  const auto meteorRadius = spelltest::Upgrade("meteor.wide", SpellId::Meteor, SpellUpgradeType::Radius, 0.5f);
  // Targets slot 0 by index, which reaches FireOrb without naming it.
  const auto orbCooldown = spelltest::SlotUpgrade("slot0.quick", 0, SpellUpgradeType::CooldownReductionPercent, 0.1f);
  ASSERT_TRUE(loadout.ApplyAuthorizedUpgrade(*meteorRadius));
  ASSERT_TRUE(loadout.ApplyAuthorizedUpgrade(orbCooldown.get()));
  EXPECT_EQ(loadout.SlotLevel(1), 2);
  EXPECT_EQ(loadout.SlotLevel(0), 2);
  EXPECT_FLOAT_EQ(loadout.GetRuntimeSpellState(1)->Radius(), 2.75f);

  // The lock does not stop upgrades or replicated choices.
  loadout.LockSelection();
  // The same upgrade may be applied again and adds another level, from 2 to 3.
  ASSERT_TRUE(loadout.ApplyAuthorizedUpgrade(*meteorRadius));
  EXPECT_EQ(loadout.SlotLevel(1), 3);
  // Drops levels and values together: level 1 and the base radius of 2.25, with the spells still
  // in their slots.
  loadout.ResetRuntimeStates();
  EXPECT_EQ(loadout.SlotLevel(1), 1);
  EXPECT_FLOAT_EQ(loadout.GetRuntimeSpellState(1)->Radius(), 2.25f);

  ASSERT_TRUE(loadout.ApplyAuthorizedUpgrade(*meteorRadius));
  // Even identical choices rebuild the states, so the level just gained is lost.
  loadout.ApplyReplicatedChoices(loadout.Choices(), catalog);
  EXPECT_EQ(loadout.SlotLevel(1), 1);
}

TEST_F(SpellLoadoutFixture, UpgradeSlotsFollowTheTargetSpellOrTheSlotIndex) {
  ASSERT_TRUE(
      loadout.TryAssign(PlayerLoadout(SpellId::Repulse, SpellId::Blink, SpellId::Splitter), &catalog, Survival));
  const auto meteor = spelltest::Upgrade("meteor.far", SpellId::Meteor, SpellUpgradeType::CastRange, 1.0f);
  // Copies the fields to get an upgrade that names both a spell and a slot. Meteor is not in this
  // loadout, while slot 2 holds Blink.
  SpellUpgradeFields both = meteor->Fields();
  both.targetSlotIndex = 2;
  const SpellUpgradeDefinition meteorAtSlotTwo(both);
  EXPECT_EQ(loadout.ResolveUpgradeSlot(meteorAtSlotTwo), -1);  // the named spell decides, even with a slot index
  EXPECT_FALSE(loadout.ApplyAuthorizedUpgrade(meteorAtSlotTwo));
  EXPECT_EQ(loadout.ResolveUpgradeSlot(*spelltest::Upgrade("split", SpellId::Splitter, SpellUpgradeType::ShardCount)),
            3);
  // Resolving passes a slot index through without a range check, so 9 comes back as 9. The range
  // is enforced on applying, which refuses the same upgrade below.
  EXPECT_EQ(loadout.ResolveUpgradeSlot(*spelltest::SlotUpgrade("far", 9, SpellUpgradeType::Impact)), 9);
  EXPECT_EQ(loadout.ResolveUpgradeSlot(nullptr), -1);
  EXPECT_FALSE(loadout.ApplyAuthorizedUpgrade(spelltest::SlotUpgrade("far", 9, SpellUpgradeType::Impact).get()));
  EXPECT_FALSE(loadout.ApplyAuthorizedUpgrade(nullptr));
  // An upgrade whose type does not fit the slot's spell is refused without a level.
  EXPECT_FALSE(
      loadout.ApplyAuthorizedUpgrade(*spelltest::SlotUpgrade("orb.blink", 0, SpellUpgradeType::BlinkDistance)));
  EXPECT_EQ(loadout.SlotLevel(0), 1);
}

TEST_F(SpellLoadoutFixture, ReplicatedChoicesLeaveSlotsEmptyForSpellsTheCatalogLacks) {
  const SpellCatalog small = spelltest::Catalog({SpellId::Repulse});
  // The small catalog holds just FireOrb and Repulse. Meteor is a real spell it lacks and 99 is no
  // spell at all; both leave their slot empty without disturbing the others.
  loadout.ApplyReplicatedChoices(PlayerLoadout(SpellId::Repulse, SpellId::Meteor, static_cast<SpellId>(99)), small);
  EXPECT_NE(loadout.GetSpell(0), nullptr);
  EXPECT_NE(loadout.GetRuntimeSpellState(1), nullptr);
  EXPECT_EQ(loadout.GetSpell(2), nullptr);
  EXPECT_EQ(loadout.GetRuntimeSpellState(2), nullptr);
  EXPECT_EQ(loadout.GetRuntimeSpellState(3), nullptr);
  // The choices are kept as received, even where no slot could be filled from them.
  EXPECT_EQ(loadout.Choices(), PlayerLoadout(SpellId::Repulse, SpellId::Meteor, static_cast<SpellId>(99)));
}

}  // namespace
