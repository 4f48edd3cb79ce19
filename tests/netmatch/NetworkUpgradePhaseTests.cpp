// The upgrade phase's bookkeeping: refusals to begin, the order of choice rejections, the masks
// and the automatic picks.
#include <gtest/gtest.h>

#include <array>
#include <map>

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "game/netmatch/NetworkUpgradePhase.h"
#include "game/spells/SpellCatalog.h"
#include "game/spells/SpellLoadout.h"
#include "game/spells/SpellUpgradeCatalog.h"

namespace game {
namespace {

// Each test gets its own world, the two shipped catalogs and a phase that has not begun. Members
// are built in declaration order, so the world exists and its scope is entered before the catalogs
// load, and on teardown the scope goes before the world.
struct PhaseFixture : ::testing::Test {
  engine::World world{engine::WorldOptions{.resourcesDir = ORVELLE_TEST_RESOURCES_DIR, .logEcho = false}};
  engine::World::Scope scope{world};
  std::shared_ptr<const SpellCatalog> catalog = SpellCatalog::Load(world);
  std::shared_ptr<const SpellUpgradeCatalog> upgrades = SpellUpgradeCatalog::Load(world);
  std::map<int, SpellLoadout*> loadouts;
  std::vector<NetworkUpgradePhase::Upgrade> pool;
  NetworkUpgradePhase phase;
  // Captures this and reads the map at call time, so loadouts added in SetUp are found. An id
  // outside the map resolves to null, which the refusal case with participant 9 relies on.
  NetworkUpgradePhase::LoadoutResolver resolver = [this](ParticipantId id) -> const SpellLoadout* {
    auto it = loadouts.find(id.Value);
    return it == loadouts.end() ? nullptr : it->second;
  };
  // Returns the lower bound for each draw, which makes the offers repeatable. Begin must still
  // come up with differing choices from a source that never varies.
  NetworkUpgradePhase::RandomRange range = [](int min, int) { return min; };

  // A failed assertion here is fatal, so the test body does not run with a null catalog.
  // Participants 0 to 3 each get the default loadout.
  void SetUp() override {
    ASSERT_TRUE(catalog && upgrades);
    pool.assign(upgrades->Upgrades().begin(), upgrades->Upgrades().end());
    for (int id = 0; id < 4; ++id) {
      auto& loadout = world.GetScene().CreateEntity("P" + std::to_string(id)).Add<SpellLoadout>();
      loadout.ApplyReplicatedChoices(catalog->DefaultLoadout(GameMode::SuddenSkorrun), *catalog);
      loadouts[id] = &loadout;
    }
  }
  // The defaults, offer 7 and round 2, are what the tests later compare against: a command
  // carrying offer 6 counts as stale.
  bool BeginFor(std::vector<ParticipantId> ids, std::int32_t offerId = 7, std::int32_t round = 2) {
    return phase.Begin(offerId, round, 40.0, ids, resolver, pool, range);
  }
};

// Each case spoils one argument of an otherwise acceptable Begin, so the refusal can be put down
// to that argument.
TEST_F(PhaseFixture, BeginRefusesWhatCannotMakeAPhaseAndLeavesItClear) {
  const std::vector<ParticipantId> ids{ParticipantId(0), ParticipantId(1)};
  // Two upgrades cannot fill an offer of three different choices.
  const std::vector<NetworkUpgradePhase::Upgrade> tooFew(pool.begin(), pool.begin() + 2);
  struct Case {
    const char* name;
    std::function<bool()> begin;
  };
  const Case cases[] = {
      {"offer id 0", [&] { return phase.Begin(0, 1, 1.0, ids, resolver, pool, range); }},
      {"negative offer id", [&] { return phase.Begin(-3, 1, 1.0, ids, resolver, pool, range); }},
      {"round 0", [&] { return phase.Begin(1, 0, 1.0, ids, resolver, pool, range); }},
      {"no resolver", [&] { return phase.Begin(1, 1, 1.0, ids, {}, pool, range); }},
      {"no pool", [&] { return phase.Begin(1, 1, 1.0, ids, resolver, {}, range); }},
      {"no random source", [&] { return phase.Begin(1, 1, 1.0, ids, resolver, pool, {}); }},
      {"a pool of two", [&] { return phase.Begin(1, 1, 1.0, ids, resolver, tooFew, range); }},
      {"a participant without a loadout",
       [&] { return phase.Begin(1, 1, 1.0, std::vector{ParticipantId(0), ParticipantId(9)}, resolver, pool, range); }},
  };
  for (const Case& c : cases) {
    // Participant 2's phase leaves the offer id at 7, the round at 2 and the deadline at 40. The
    // zeros checked below therefore come from the refused Begin, not from a phase that was never
    // started.
    ASSERT_TRUE(BeginFor({ParticipantId(2)}));  // a previous phase is cleared by every Begin
    EXPECT_FALSE(c.begin()) << c.name;
    EXPECT_FALSE(phase.IsActive()) << c.name;
    EXPECT_EQ(phase.RequiredCount(), 0) << c.name;
    EXPECT_EQ(phase.OfferId(), 0) << c.name;
    EXPECT_EQ(phase.Round(), 0) << c.name;
    EXPECT_EQ(phase.Deadline(), 0.0) << c.name;
  }
}

TEST_F(PhaseFixture, BeginOffersThreeDistinctChoicesOncePerValidId) {
  // Of the four ids, -1 is skipped and the second 0 adds nothing, which leaves participants 0 and
  // 2 and a required count of 2.
  ASSERT_TRUE(BeginFor({ParticipantId(0), ParticipantId(-1), ParticipantId(2), ParticipantId(0)}, 7, 3));
  EXPECT_EQ(phase.RequiredCount(), 2);
  EXPECT_EQ(phase.OfferId(), 7);
  EXPECT_EQ(phase.Round(), 3);
  EXPECT_EQ(phase.Deadline(), 40.0);
  // Bit n stands for participant id n, not for the position in the list: ids 0 and 2 give 1 + 4 =
  // 0b101.
  EXPECT_EQ(phase.RequiredMask(), 0b101);
  EXPECT_EQ(phase.ChosenMask(), 0);
  const NetworkUpgradeOffer* offer = nullptr;
  ASSERT_TRUE(phase.TryGetOffer(ParticipantId(2), offer));
  EXPECT_EQ(offer->OfferId(), 7);
  EXPECT_EQ(offer->Round(), 3);
  ASSERT_TRUE(offer->GetChoice(0) && offer->GetChoice(1) && offer->GetChoice(2));
  EXPECT_NE(offer->GetChoice(0)->UpgradeId(), offer->GetChoice(1)->UpgradeId());
  EXPECT_NE(offer->GetChoice(1)->UpgradeId(), offer->GetChoice(2)->UpgradeId());
  // The pointer still holds participant 2's offer from the lookup above, so the null check shows
  // that a failed lookup resets it.
  EXPECT_FALSE(phase.TryGetOffer(ParticipantId(1), offer));
  EXPECT_EQ(offer, nullptr);
  // Nobody to offer to: no phase.
  EXPECT_FALSE(phase.Begin(8, 3, 1.0, std::vector<ParticipantId>{}, resolver, pool, range));
  EXPECT_FALSE(phase.IsActive());
  EXPECT_FALSE(phase.AllChosen());
}

TEST_F(PhaseFixture, ChoicesAreRejectedInTheOrderOfTheTests) {
  ASSERT_TRUE(BeginFor({ParticipantId(0), ParticipantId(1)}));
  // Participant 1 has now chosen, which sets up the duplicate case and leaves participant 0 as the
  // only one pending.
  ASSERT_TRUE(phase.MarkChosen(ParticipantId(1)));
  using R = GameplayRejectionReason;
  struct Case {
    const char* name;
    int sender;
    UpgradeChoiceCommand command;
    R expected;
  };
  // Some cases break more than one rule to fix which answer wins. Sender 1 naming participant 0
  // has also chosen already, yet the mismatch is reported and not the duplicate. Participant 3 has
  // a valid loadout but was not passed to Begin, so it has no offer.
  const Case cases[] = {
      {"invalid sender", -1, UpgradeChoiceCommand(ParticipantId(0), 7, 0, 1), R::InvalidSource},
      {"names another participant", 1, UpgradeChoiceCommand(ParticipantId(0), 7, 0, 1), R::InvalidSource},
      {"no offer", 3, UpgradeChoiceCommand(ParticipantId(3), 7, 0, 1), R::UnknownParticipant},
      {"second choice", 1, UpgradeChoiceCommand(ParticipantId(1), 7, 0, 1), R::Duplicate},
      {"an earlier phase", 0, UpgradeChoiceCommand(ParticipantId(0), 6, 0, 1), R::InvalidUpgrade},
      {"index 3", 0, UpgradeChoiceCommand(ParticipantId(0), 7, 3, 1), R::InvalidUpgrade},
      {"index -1", 0, UpgradeChoiceCommand(ParticipantId(0), 7, -1, 1), R::InvalidUpgrade},
  };
  for (const Case& c : cases) {
    // Starts as a real upgrade so that the null check below proves a rejection clears the output.
    NetworkUpgradePhase::Upgrade upgrade = pool.front();
    R rejection = R::None;
    EXPECT_FALSE(phase.TryResolveChoice(ParticipantId(c.sender), c.command, upgrade, rejection)) << c.name;
    EXPECT_EQ(rejection, c.expected) << c.name;
    EXPECT_EQ(upgrade, nullptr) << c.name;
  }
  NetworkUpgradePhase::Upgrade upgrade;
  // Starts as a rejection so that the check for None proves success overwrites it.
  R rejection = R::Duplicate;
  // Index 2 is the last valid one and must give the third choice of this participant's own offer.
  ASSERT_TRUE(phase.TryResolveChoice(ParticipantId(0), UpgradeChoiceCommand(ParticipantId(0), 7, 2, 1), upgrade, rejection));
  EXPECT_EQ(rejection, R::None);
  EXPECT_EQ(upgrade, phase.FindOffer(ParticipantId(0))->GetChoice(2));
  // Resolving applies nothing: the offer is still pending.
  EXPECT_EQ(phase.PendingCount(), 1);

  // With the phase cleared the participant has no offer either, but the missing phase is reported
  // first: InvalidPhase, not UnknownParticipant.
  phase.Clear();
  EXPECT_FALSE(phase.TryResolveChoice(ParticipantId(0), UpgradeChoiceCommand(ParticipantId(0), 7, 0, 1), upgrade, rejection));
  EXPECT_EQ(rejection, R::InvalidPhase);
}

TEST_F(PhaseFixture, MasksPendingRemovalAndAutomaticPicks) {
  ASSERT_TRUE(BeginFor({ParticipantId(3), ParticipantId(0), ParticipantId(1)}));
  // Ids 3, 0 and 1 give 8 + 1 + 2 = 0b1011, whatever their order in the list.
  EXPECT_EQ(phase.RequiredMask(), 0b1011);
  // Pending participants come back in the order given to Begin, not sorted by id.
  EXPECT_EQ(phase.GetPendingParticipants(), (std::vector{ParticipantId(3), ParticipantId(0), ParticipantId(1)}));
  // Only the first mark of an offered participant succeeds. The repeat and participant 2, who has
  // no offer, return false and leave the chosen mask at bit 0.
  EXPECT_TRUE(phase.MarkChosen(ParticipantId(0)));
  EXPECT_FALSE(phase.MarkChosen(ParticipantId(0)));
  EXPECT_FALSE(phase.MarkChosen(ParticipantId(2)));
  EXPECT_EQ(phase.ChosenMask(), 0b0001);
  EXPECT_EQ(phase.GetPendingParticipants(), (std::vector{ParticipantId(3), ParticipantId(1)}));
  EXPECT_FALSE(phase.AllChosen());

  // An answer out of range is clamped into 0 to 2; a chosen offer gets no automatic pick.
  UpgradeChoiceCommand command;
  EXPECT_TRUE(phase.TryCreateAutomaticChoice(ParticipantId(3), [](int, int) { return 9; }, command));
  EXPECT_EQ(command.ParticipantId, ParticipantId(3));
  EXPECT_EQ(command.OfferId, 7);
  EXPECT_EQ(command.SelectedChoiceIndex, 2);
  EXPECT_EQ(command.SequenceNumber, 0u);
  EXPECT_TRUE(phase.TryCreateAutomaticChoice(ParticipantId(1), [](int, int) { return -4; }, command));
  EXPECT_EQ(command.SelectedChoiceIndex, 0);
  // Participant 0 has already chosen, so no command is made even with a working random source. The
  // next line is the reverse: participant 3 is still pending but the source is empty.
  EXPECT_FALSE(phase.TryCreateAutomaticChoice(ParticipantId(0), range, command));
  EXPECT_FALSE(phase.TryCreateAutomaticChoice(ParticipantId(3), {}, command));

  // Removing a participant who has not chosen takes its bit out of the required mask, 0b1011 to
  // 0b0011, so the phase no longer waits for it. Participant 1's choice then completes the phase.
  EXPECT_TRUE(phase.RemoveParticipant(ParticipantId(3)));
  EXPECT_FALSE(phase.RemoveParticipant(ParticipantId(3)));
  EXPECT_EQ(phase.RequiredMask(), 0b0011);
  EXPECT_TRUE(phase.MarkChosen(ParticipantId(1)));
  EXPECT_TRUE(phase.AllChosen());
  EXPECT_EQ(phase.ChosenMask(), 0b0011);
}

}  // namespace
}  // namespace game
