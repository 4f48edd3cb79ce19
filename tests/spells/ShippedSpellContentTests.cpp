/*
 * Loads the shipped spell and upgrade catalogs and holds them to rules of completeness, tuning and
 * playability. The fixture opens a world, subscribes to its log and then loads both catalogs, so
 * load errors can be read next to the content. One test plays long runs of upgrade phases: an
 * offer is drawn and checked, one choice is applied, and the next offer builds on the raised
 * levels. Another plants a wrong definition and follows the fall back to the built-in catalog. The
 * last two tests need no world and pass JSON straight to the upgrade parsers.
 */
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "SpellTestSupport.h"
#include "engine/core/Entity.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "game/spells/CompetitiveSpellDefinition.h"
#include "game/spells/RuntimeSpellState.h"
#include "game/spells/SpellLoadout.h"
#include "game/spells/SpellUpgradeCatalog.h"
#include "game/spells/UpgradeOfferGenerator.h"

namespace {

using namespace game;
using nlohmann::json;
constexpr GameMode Modes[] = {GameMode::OrvelleSurvival, GameMode::SuddenSkorrun};

// The members are initialized in the order they are declared, and that order matters: world,
// scope, error list, subscription, catalogs. GoogleTest builds a new fixture object for each test,
// so neither errors nor registered resources leak from one test into the next.
struct ShippedContentFixture : ::testing::Test {
  engine::World world{engine::WorldOptions{.resourcesDir = ORVELLE_TEST_RESOURCES_DIR, .logEcho = false}};
  engine::World::Scope scope{world};
  std::vector<std::string> errors;
  // Subscribed before the two loads below, otherwise their errors would go unseen. The handler
  // writes to the error list, which is therefore declared above it.
  engine::EventToken token = world.GetLog().MessageReceived.Subscribe(
      [this](const std::string& text, const std::string&, engine::LogType type) {
        // Warnings and plain messages are ignored, so the tests that count errors are not upset by
        // them.
        if (type == engine::LogType::Error) errors.push_back(text);
      });

  std::shared_ptr<const SpellCatalog> catalog = SpellCatalog::Load(world);
  std::shared_ptr<const SpellUpgradeCatalog> upgrades = SpellUpgradeCatalog::Load(world);

  // A state with no upgrades applied, built anew on each call. The lookup result is dereferenced
  // unchecked, so the catalog must have loaded and must hold the id.
  const RuntimeSpellState Fresh(SpellId id) const { return RuntimeSpellState(catalog->Find(id)->definition); }

  // Every loadout a player can pick: three distinct secondaries out of ten.
  std::vector<PlayerLoadout> AllLoadouts() const {
    // Candidates are gathered for Survival alone. The loadouts also serve for the other mode
    // because the shipped secondaries are offered in both.
    std::vector<SpellId> secondaries;
    for (const auto& entry : catalog->Entries()) {
      if (entry.IsSecondaryCandidate(GameMode::OrvelleSurvival)) secondaries.push_back(entry.id);
    }
    std::vector<PlayerLoadout> loadouts;
    // Keeping a < b < c yields each set of three once, in catalog order, and never repeats a spell
    // within a loadout. Ten secondaries give 10 * 9 * 8 / 6 = 120 loadouts; fewer than three give
    // an empty list.
    for (std::size_t a = 0; a < secondaries.size(); ++a)
      for (std::size_t b = a + 1; b < secondaries.size(); ++b)
        for (std::size_t c = b + 1; c < secondaries.size(); ++c)
          loadouts.emplace_back(secondaries[a], secondaries[b], secondaries[c]);
    return loadouts;
  }
};

TEST_F(ShippedContentFixture, TheCatalogHoldsAllElevenSpellsInTheirKinds) {
  // Has to stop the test on failure, since the lines below dereference the pointer. The first load
  // error is printed as the likely cause.
  ASSERT_TRUE(catalog) << (errors.empty() ? "" : errors.front());
  ASSERT_EQ(catalog->Count(), 11);
  EXPECT_EQ(catalog->At(0)->id, SpellId::FireOrb);
  std::set<SpellId> ids;
  for (const auto& entry : catalog->Entries()) {
    ids.insert(entry.id);
    ASSERT_TRUE(entry.definition) << ToString(entry.id);
    EXPECT_EQ(entry.definition->StableId(), entry.id);
    // The kind is compared three ways: the definition must have the kind expected for its id, and
    // the entry's executor must match the definition.
    EXPECT_EQ(entry.definition->Kind(), *ExpectedExecutorKind(entry.id)) << ToString(entry.id);
    EXPECT_EQ(entry.executor, entry.definition->Kind());
    EXPECT_TRUE(entry.enabled);
    EXPECT_FALSE(entry.definition->DisplayName().empty());
    EXPECT_FALSE(entry.icon.empty());
    EXPECT_NE(entry.tags, SpellTags::None) << ToString(entry.id);
  }
  // The set drops repeats, so eleven ids from eleven entries means that no spell is listed twice.
  EXPECT_EQ(ids.size(), 11u);
  EXPECT_EQ(catalog->Find(SpellId::FireOrb)->definition->DisplayName(), "Fire Orb");
  // A non-null catalog alone does not show that the shipped one was accepted, because a refused
  // document is replaced by the built-in catalog. That replacement logs errors, so an empty list
  // rules it out. The list also covers the upgrade catalog loaded by the fixture.
  EXPECT_TRUE(errors.empty());
}

TEST_F(ShippedContentFixture, EverySecondaryIsOfferedInBothModesWithTheDocumentedDefault) {
  ASSERT_TRUE(catalog);
  for (GameMode mode : Modes) {
    // Eleven entries less Fire Orb, which is the primary and cannot be picked as a secondary.
    EXPECT_EQ(catalog->SelectableCount(mode), 10);
    // Spells a bot plays in either mode (not the Void-recovery ones, which need health).
    EXPECT_EQ(catalog->DefaultLoadout(mode), PlayerLoadout(SpellId::OrvelleShield, SpellId::ElectricShock, SpellId::Meteor));
  }
  // These loadouts were collected from the Survival candidates, so validating them for the other
  // mode shows that no secondary is missing there.
  for (const PlayerLoadout& loadout : AllLoadouts()) {
    PlayerLoadout validated;
    EXPECT_TRUE(catalog->TryValidate(loadout.CopySecondaries(), GameMode::SuddenSkorrun, validated))
        << loadout.ToString();
  }
}

// Sanity of the tuning against the arena (half-extent 10), walking speed 6 and the bots' ranges.
TEST_F(ShippedContentFixture, EverySpellDoesSomethingUsefulOnThisArena) {
  ASSERT_TRUE(catalog);
  for (const auto& entry : catalog->Entries()) {
    const RuntimeSpellState state(entry.definition);
    EXPECT_GT(state.Cooldown(), 0.2f) << ToString(entry.id);
    // Time Rewind is the one escape of a round (a Survival round lasts about 45 s); every other
    // spell comes back several times a round.
    EXPECT_LT(state.Cooldown(), entry.id == SpellId::TimeRewind ? 45.0f : 15.0f) << ToString(entry.id);
  }
  for (SpellId attack : {SpellId::FireOrb, SpellId::Repulse, SpellId::ElectricShock, SpellId::RicochetOrb,
                         SpellId::Splitter, SpellId::Meteor}) {
    EXPECT_GT(Fresh(attack).Impact(), 0.0f) << ToString(attack);
    EXPECT_GT(Fresh(attack).Knockback(), 0.0f) << ToString(attack);
    EXPECT_GT(Fresh(attack).HealthDamage(), 0.0f) << ToString(attack);
  }
  const auto* orb = catalog->Find(SpellId::FireOrb)->definition->As<ProjectileSpellDefinition>();
  // Range is speed times lifetime: a speed of 10 held for 1.5 s would reach 15, inside the band
  // checked below. Changing either value alone shifts the range.
  const float orbRange = orb->ProjectileSpeed() * orb->ProjectileLifetime();
  EXPECT_GE(orbRange, 8.0f);   // reaches the far end of the bots' preferred distance
  EXPECT_LE(orbRange, 20.0f);  // but does not cross the whole arena
  // The primary is the most frequent cast.
  for (const auto& entry : catalog->Entries()) {
    if (entry.id != SpellId::FireOrb) {
      // Together with the 15 s ceiling above, this also bounds the orb: its cooldown must stay
      // under 3.75 s, or no ordinary spell could meet both limits.
      EXPECT_GT(entry.definition->Cooldown(), orb->Cooldown() * 4.0f) << ToString(entry.id);
    }
  }
  for (SpellId thrown : {SpellId::RicochetOrb, SpellId::RiftSwap}) {
    const auto* e = catalog->Find(thrown)->definition->As<ExpansionSpellDefinition>();
    // The flight must cover the allowed cast range, or a cast aimed at its limit would end short
    // of the target point.
    EXPECT_GE(e->ProjectileSpeed() * e->ProjectileLifetime(), e->CastRange()) << ToString(thrown);
  }
  const auto* splitter = catalog->Find(SpellId::Splitter)->definition->As<ExpansionSpellDefinition>();
  // The reach has two legs, the first projectile's flight and then that of the shards, so the sum
  // is compared with the cast range.
  EXPECT_GE(
      splitter->ProjectileSpeed() * splitter->ProjectileLifetime() + splitter->ShardSpeed() * splitter->ShardLifetime(),
      splitter->CastRange());
  // A meteor can be walked out of from its centre before it lands, and it lands beyond its own radius.
  const auto* meteor = catalog->Find(SpellId::Meteor)->definition->As<ExpansionSpellDefinition>();
  // Radius divided by the walking speed of 6 is the time from centre to edge, and it may use at
  // most 60 percent of the warning. A radius of 3 takes 0.5 s, so the telegraph would have to last
  // longer than about 0.83 s.
  EXPECT_LT(Fresh(SpellId::Meteor).Radius() / 6.0f, meteor->TelegraphDuration() * 0.6f);
  EXPECT_GT(Fresh(SpellId::Meteor).CastRange(), Fresh(SpellId::Meteor).Radius());
  EXPECT_GT(Fresh(SpellId::GravityWell).PullStrength(), 6.0f);  // stronger than walking away at the centre
  EXPECT_GT(Fresh(SpellId::GravityWell).FieldDuration(), 1.0f);
  EXPECT_GT(Fresh(SpellId::Blink).BlinkDistance(), 3.0f);
  EXPECT_GT(Fresh(SpellId::OrvelleShield).ShieldDuration(), 0.5f);
  // Half a second back is before the knock that sent a wizard into the Void; it is authored at or
  // above the runtime floor, not clamped up to it, and upgrades have room to lengthen it.
  const auto* rewind = catalog->Find(SpellId::TimeRewind)->definition->As<CompetitiveSpellDefinition>();
  EXPECT_GE(rewind->RewindSeconds(), 0.5f);
  EXPECT_LT(Fresh(SpellId::TimeRewind).RewindSeconds(), 6.0f);
  EXPECT_GT(Fresh(SpellId::ElectricShock).ShockRange(), Fresh(SpellId::Repulse).Radius());
  // Upgrades have room: the bounce and shard caps are not reached by the base values.
  EXPECT_LT(Fresh(SpellId::RicochetOrb).MaximumBounces(), 4);
  EXPECT_LT(Fresh(SpellId::Splitter).ShardCount(), 7);
}

TEST_F(ShippedContentFixture, UpgradesCoverEveryTypeAndEverySpell) {
  ASSERT_TRUE(catalog);
  ASSERT_TRUE(upgrades) << (errors.empty() ? "" : errors.front());
  std::set<SpellUpgradeType> types;
  std::set<std::string> ids;
  std::map<SpellId, int> perSpell;
  for (const auto& upgrade : upgrades->Upgrades()) {
    types.insert(upgrade->UpgradeType());
    // The insert reports false for an id already in the set, which is how a repeated id shows up
    // here.
    EXPECT_TRUE(ids.insert(upgrade->UpgradeId()).second) << upgrade->UpgradeId();
    EXPECT_LE(upgrade->UpgradeId().size(), SpellUpgradeDefinition::MaximumIdBytes);
    // Compares pointers, so the lookup must return the very object in the list and not an equal
    // one.
    EXPECT_EQ(upgrades->Find(upgrade->UpgradeId()), upgrade);
    // Upgrades aimed at a slot instead of a spell carry None. They count towards the types covered
    // but not towards any spell's own total.
    if (upgrade->TargetSpellId() != SpellId::None) {
      EXPECT_NE(catalog->Find(upgrade->TargetSpellId()), nullptr) << upgrade->UpgradeId();
      ++perSpell[upgrade->TargetSpellId()];
    }
  }
  EXPECT_EQ(types.size(), static_cast<std::size_t>(SpellUpgradeTypeCount));
  // Indexing the map creates a zero for a spell without upgrades, so such a spell fails the
  // comparison and is named.
  for (const auto& entry : catalog->Entries()) EXPECT_GE(perSpell[entry.id], 2) << ToString(entry.id);
  EXPECT_EQ(upgrades->Find("no.such.upgrade"), nullptr);
  EXPECT_EQ(upgrades->Find(" "), nullptr);
}

TEST_F(ShippedContentFixture, EveryLoadoutGetsThreeOffersThatApply) {
  ASSERT_TRUE(catalog && upgrades);
  // One loadout component serves all the runs and is set back at the start of each.
  SpellLoadout& loadout = world.GetScene().CreateEntity("Participant").Add<SpellLoadout>();
  const auto& pool = upgrades->Upgrades();
  std::array<UpgradeOfferGenerator::Upgrade, 3> offer{};
  // The random source is taken from the world once and shared by the runs, so the draws of one run
  // depend on how many came before it.
  auto range = UpgradeOfferGenerator::FromEngine(world.GetRandom());
  // Whichever of the three a player keeps taking (the first, the last, or around), every offer
  // holds three choices from three slots and each of them applies.
  const std::function<int(int)> picks[] = {[](int round) { return round % 3; }, [](int) { return 0; },
                                           [](int) { return 2; }};
  // Three ways of picking, 120 loadouts and 40 phases make 14400 offers. The picks return an index
  // from 0 to 2 into the offer.
  for (const auto& pick : picks) {
    for (const PlayerLoadout& choice : AllLoadouts()) {
      // The spells are set first and the levels reset afterwards, so a run starts without the
      // upgrades its predecessor collected.
      loadout.ApplyReplicatedChoices(choice, *catalog);
      loadout.ResetRuntimeStates();  // every level back to 1
      // Five wins to take the match: four seats give at most 16 phases before someone has five,
      // and drawn rounds add more; 40 leaves room for a long run of draws.
      for (int round = 0; round < 40; ++round) {
        ASSERT_TRUE(UpgradeOfferGenerator::TryBuildThreeChoices(pool, &loadout, offer, range))
            << choice.ToString() << " phase " << round;
        // Collects the slots of this one offer. Two upgrades landing in the same slot would leave
        // fewer than three entries.
        std::set<int> slots;
        for (const auto& upgrade : offer) {
          const int slot = loadout.ResolveUpgradeSlot(*upgrade);
          slots.insert(slot);
          const RuntimeSpellState* state = loadout.GetRuntimeSpellState(slot);
          ASSERT_NE(state, nullptr) << upgrade->UpgradeId();
          // Checked for the whole offer although one upgrade is taken, because a player is free to
          // choose any of the three.
          EXPECT_TRUE(state->CanApplyUpgrade(upgrade.get())) << upgrade->UpgradeId() << " on " << choice.ToString();
        }
        EXPECT_EQ(slots.size(), 3u) << choice.ToString();
        const auto& taken = *offer[static_cast<std::size_t>(pick(round))];
        const int slot = loadout.ResolveUpgradeSlot(taken);
        // The slot's level is read before the upgrade is applied, so the rise by exactly one can
        // be checked afterwards. By the last phase the loadout has already taken 39 upgrades, and
        // the offer must still be complete.
        const int level = loadout.SlotLevel(slot);
        ASSERT_TRUE(loadout.ApplyAuthorizedUpgrade(taken)) << taken.UpgradeId() << " on " << choice.ToString();
        EXPECT_EQ(loadout.SlotLevel(slot), level + 1);
      }
    }
  }
}

TEST_F(ShippedContentFixture, ACorruptedShippedCatalogIsRefusedNamingTheEntryAndTheBuiltInOneTakesOver) {
  auto doc = world.GetResources().LoadJson(SpellCatalog::ResourceName);
  ASSERT_TRUE(doc);
  // The position is searched for instead of fixed, because the expected message contains it and
  // the order of the shipped entries may change.
  std::size_t shock = 0;
  while (shock < (*doc)["entries"].size() && (*doc)["entries"][shock]["id"] != "ElectricShock") ++shock;
  // Without a match the index equals the list size. The next line would then write past the last
  // entry, so the test stops here.
  ASSERT_LT(shock, (*doc)["entries"].size());
  (*doc)["entries"][shock]["definition"] = "Spells/TimeRewind";
  // The planted definition is a spell of its own, so what is wrong is its disagreement with the
  // entry's id. Registering the document under the catalog's name makes the next load read it,
  // although the fixture has already loaded the catalog in this world.
  world.GetResources().Register(std::string(SpellCatalog::ResourceName), *doc);
  const auto fallback = SpellCatalog::Load(world);
  ASSERT_NE(fallback, nullptr);
  EXPECT_TRUE(fallback->IsBuiltIn());
  // The order is part of the check: first the refusal with its reason, then the notice about the
  // built-in catalog. An exact count of two also shows that the fixture's own loads logged no
  // error.
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_NE(errors[0].find("Could not load resource \"SpellCatalog\""), std::string::npos) << errors[0];
  EXPECT_NE(errors[0].find("SpellCatalog entry " + std::to_string(shock) +
                           " (ElectricShock): field \"definition\" is the spell TimeRewind"),
            std::string::npos)
      << errors[0];
  EXPECT_NE(errors[1].find("using the built-in catalog"), std::string::npos) << errors[1];
  // Settled once per world: asking again neither reloads nor logs again.
  EXPECT_EQ(SpellCatalog::Load(world), fallback);
  EXPECT_EQ(errors.size(), 2u);
}

TEST(SpellUpgradeJsonTests, RefusesBadUpgradesNamingThem) {
  const json valid{
      {"upgradeId", "fire_orb.searing_core"}, {"displayName", "Searing Core"}, {"description", "More impact."},
      {"targetSpellId", "FireOrb"},           {"upgradeType", "Impact"},       {"amount", 4}};
  std::string error;
  ASSERT_TRUE(SpellUpgradeDefinition::FromJson(valid, error)) << error;
  // The longest id that fits, 64 bytes. The first damaged case below uses 65, so both sides of the
  // limit are covered.
  json longest = valid;
  longest["upgradeId"] = std::string(64, 'a');
  EXPECT_TRUE(SpellUpgradeDefinition::FromJson(longest, error)) << error;

  // One way to spoil the valid upgrade, with a part of the message it must produce.
  struct Case {
    std::function<void(json&)> damage;
    const char* expected;
  };
  const Case cases[] = {
      {[](json& u) { u["upgradeId"] = std::string(65, 'a'); }, "field \"upgradeId\" is 65 bytes long; at most 64 fit"},
      {[](json& u) { u["upgradeId"] = "   "; }, "field \"upgradeId\" must not be blank"},
      {[](json& u) { u.erase("upgradeId"); }, "upgrade: field \"upgradeId\" is missing"},
      {[](json& u) { u["upgradeId"] = "fire orb"; }, "may hold only letters, digits"},
      {[](json& u) { u.erase("description"); }, "upgrade \"fire_orb.searing_core\": field \"description\" is missing"},
      {[](json& u) { u.erase("targetSpellId"); }, "needs exactly one of \"targetSpellId\" and \"targetSlotIndex\""},
      {[](json& u) { u["targetSlotIndex"] = 0; }, "needs exactly one of"},
      {[](json& u) { u["targetSpellId"] = "None"; }, "field \"targetSpellId\" must name a spell"},
      {[](json& u) { u["targetSpellId"] = "OrvelleShield"; },
       "field \"upgradeType\" Impact does not fit OrvelleShield"},
      {[](json& u) { u["upgradeType"] = "Damage"; }, "field \"upgradeType\" has the unknown value \"Damage\""},
      {[](json& u) { u["amount"] = -4; }, "field \"amount\" must be above 0"},
      {[](json& u) { u.erase("amount"); }, "field \"amount\" must be above 0"},
      {[](json& u) { u["amount"] = "4"; }, "field \"amount\" must be a number"},
      {[](json& u) {
         // Spell and type are changed together so that they fit each other. Otherwise the mismatch
         // could be reported instead of the fraction 1.5.
         u["targetSpellId"] = "RicochetOrb";
         u["upgradeType"] = "MaximumBounces";
         u["amount"] = 1.5;
       },
       "field \"amount\" must be a whole number"},
      {[](json& u) {
         // The spell target has to go first, since having both targets is an error of its own.
         // Impact then fails because a slot that may hold any spell cannot promise to have it.
         u.erase("targetSpellId");
         u["targetSlotIndex"] = 2;
       },
       "field \"targetSlotIndex\" 1 to 3 holds any spell"},
      {[](json& u) {
         u.erase("targetSpellId");
         u["targetSlotIndex"] = 4;
       },
       "field \"targetSlotIndex\" must be at most 3"},
      {[](json& u) { u["rarity"] = "epic"; }, "unknown field \"rarity\""},
  };
  for (const Case& c : cases) {
    // Starts from a fresh copy, so the damage of one case does not carry over into the next.
    json doc = valid;
    c.damage(doc);
    EXPECT_FALSE(SpellUpgradeDefinition::FromJson(doc, error)) << doc.dump();
    EXPECT_NE(error.find(c.expected), std::string::npos) << "expected: " << c.expected << "\n     got: " << error;
  }

  // The accepted counterpart of the slot cases: the highest slot, a type that does not depend on
  // the spell, and a fraction as the amount.
  json slotCooldown = valid;
  slotCooldown.erase("targetSpellId");
  slotCooldown["targetSlotIndex"] = 3;
  slotCooldown["upgradeType"] = "CooldownReductionPercent";
  slotCooldown["amount"] = 0.1;
  EXPECT_TRUE(SpellUpgradeDefinition::FromJson(slotCooldown, error)) << error;
  // This type may leave out its amount, while Impact without one is refused in the cases above.
  json reflection = valid;
  reflection["targetSpellId"] = "OrvelleShield";
  reflection["upgradeType"] = "PerfectReflection";
  reflection.erase("amount");
  EXPECT_TRUE(SpellUpgradeDefinition::FromJson(reflection, error)) << error;
}

TEST(SpellUpgradeJsonTests, CatalogRefusesDuplicatesNamingTheUpgrade) {
  const json upgrade{{"upgradeId", "blink.long_step"}, {"displayName", "Long Step"},     {"description", "Farther."},
                     {"targetSpellId", "Blink"},       {"upgradeType", "BlinkDistance"}, {"amount", 1}};
  json bad = upgrade;
  bad["amount"] = 0;
  std::string error;
  EXPECT_FALSE(SpellUpgradeCatalog::FromJson(json{{"upgrades", {upgrade, upgrade}}}, error));
  EXPECT_NE(error.find("SpellUpgradeCatalog upgrade 1 (\"blink.long_step\"): duplicate id, already used by upgrade 0"),
            std::string::npos)
      << error;
  // The second upgrade repeats the id and also has an amount of 0. The amount is what gets
  // reported, so an upgrade must be valid by itself before its id is compared with earlier ones.
  EXPECT_FALSE(SpellUpgradeCatalog::FromJson(json{{"upgrades", {upgrade, bad}}}, error));
  EXPECT_NE(error.find("SpellUpgradeCatalog upgrade 1: upgrade \"blink.long_step\": field \"amount\" must be above 0"),
            std::string::npos)
      << error;
  EXPECT_FALSE(SpellUpgradeCatalog::FromJson(json{{"pool", json::array()}}, error));
  EXPECT_NE(error.find("SpellUpgradeCatalog: field \"upgrades\" must be a list"), std::string::npos) << error;
  // One upgrade is enough for the parser. Covering the types and spells is a demand on the shipped
  // content, not on the format.
  const auto one = SpellUpgradeCatalog::FromJson(json{{"upgrades", {upgrade}}}, error);
  ASSERT_TRUE(one) << error;
  EXPECT_EQ(one->Upgrades().size(), 1u);
}

}  // namespace
