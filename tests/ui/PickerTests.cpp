// The mode and arena picker and the loadout picker played through the UI driver in a test
// canvas: the arena cycle, the swap rule, what each way out calls, when the loadout preference
// is written, and the online wait for the host with a fake participant.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Prefs.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/UiRect.h"
#include "game/arena/ArenaCatalog.h"
#include "game/arena/ArenaSelection.h"
#include "game/spells/LoadoutPreference.h"
#include "game/spells/SpellCatalog.h"
#include "game/ui/GameModePicker.h"
#include "game/ui/ILoadoutPickerOwner.h"
#include "game/ui/LoadoutPicker.h"
#include "engine/ui/Image.h"
#include "engine/ui/UiSprites.h"
#include "game/ui/ProductionUi.h"
#include "tests/ui/KitTestWorld.h"

namespace game {
namespace {

// Plays both pickers as a player would, through clicks and the Escape key, and reads back the
// texts, the open picker's state, the pending arena and the stored loadout. The usual path is
// Show, one Frame so the controls exist on screen, then input. Closing has two stages the tests
// keep apart: OpenPicker is null at once, even inside the callback that follows, while the entity
// is looked for only after another frame. In the owner tests a fake participant stands for the
// host, and changing its fields is how the host answers.
constexpr const char* Mode = "Canvas/GameModePicker/SafeArea/";
constexpr const char* Loadout = "Canvas/LoadoutPicker/SafeArea/";

std::string M(const std::string& name) { return Mode + name; }
std::string L(const std::string& name) { return Loadout + name; }

// The frame in the constructor runs before the test body opens anything on the canvas. Preferences
// belong to this world, so a value to be read by a picker must be set before Show.
struct PickerWorld : uikit::KitScreen {
  PickerWorld() : KitScreen(1280, 720) { Frame(); }
  engine::Prefs& Prefs() { return world.GetPrefs(); }
  // Gives an empty string when the key was never written, so a test that must tell absent from
  // empty also asks HasKey.
  std::string Stored() { return Prefs().GetString(LoadoutPreference::Key); }
};

// ---------------------------------------------------------------------------------------------
// Mode and arena picker

TEST(GameModePicker, ShowsTheSetupScreenWithSurvivalChosenAndARandomArena) {
  PickerWorld ui;
  // Arena 0 means no particular map, so the picker opens on the random one.
  GameModePicker::Show(ui.SafeArea(), {}, GameMode::OrvelleSurvival, 0);
  ui.Frame();
  ASSERT_NE(GameModePicker::OpenPicker(), nullptr);
  EXPECT_EQ(ui.driver.Text(M("Title")), "MATCH SETUP");
  EXPECT_EQ(ui.driver.Text(M("Step")), "Choose a mode and map. Next, choose your spells.");
  EXPECT_EQ(ui.driver.Text(M("Continue")), "CHOOSE LOADOUT");
  EXPECT_EQ(ui.driver.Text(M("Back")), "BACK");
  EXPECT_EQ(ui.driver.Text(M("ArenaSelection")), GameModePicker::RandomArenaText);
  EXPECT_TRUE(ui.driver.IsInteractable(M("ArenaSelection")));
  EXPECT_THAT(ui.driver.Text(M("OrvelleSurvival")), testing::StartsWith("ORVELLE SURVIVAL\n\n"));
  EXPECT_THAT(ui.driver.Text(M("SuddenSkorrun")), testing::StartsWith("SUDDEN SKORRUN\n\n"));
}

// The arena index starts at -1 for random and goes 0, 1, 2, 3, -1, 0 over the six presses. The
// names are written out in catalog order, so adding, renaming or reordering an arena means
// changing this list.
TEST(GameModePicker, TheArenaButtonCyclesRandomThenEveryArenaThenRandom) {
  PickerWorld ui;
  GameModePicker::Show(ui.SafeArea(), {}, GameMode::OrvelleSurvival, 0);
  ui.Frame();
  const auto catalog = ArenaCatalog::Load();
  // Checked first because the expected texts below fit a catalog of exactly four arenas.
  ASSERT_EQ(catalog->Count(), 4);
  const std::vector<std::string> expected = {
      "MAP: EMBER CRUCIBLE  ›\nVoid: Lava", "MAP: MIRE GARDEN  ›\nVoid: Poison",
      "MAP: HOLLOW REACH  ›\nVoid: Vacuum", "MAP: TEMPEST CROWN  ›\nVoid: Storm", GameModePicker::RandomArenaText,
      "MAP: EMBER CRUCIBLE  ›\nVoid: Lava"};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    ASSERT_TRUE(ui.driver.Click(M("ArenaSelection")));
    EXPECT_EQ(ui.driver.Text(M("ArenaSelection")), expected[i]) << "press " << i + 1;
    const int index = GameModePicker::OpenPicker()->ArenaIndex();
    EXPECT_TRUE(index == -1 || (index >= 0 && index < catalog->Count())) << index;
  }
}

TEST(GameModePicker, OpensOnTheInitialArenaAndMovesToTheNextOne) {
  PickerWorld ui;
  const auto catalog = ArenaCatalog::Load();
  // The picker takes an arena id, not an index, so the third entry is turned into its id here.
  GameModePicker::Show(ui.SafeArea(), {}, GameMode::OrvelleSurvival, catalog->At(2)->ArenaId());
  ui.Frame();
  EXPECT_EQ(ui.driver.Text(M("ArenaSelection")), "MAP: HOLLOW REACH  ›\nVoid: Vacuum");
  ASSERT_TRUE(ui.driver.Click(M("ArenaSelection")));
  EXPECT_EQ(ui.driver.Text(M("ArenaSelection")), "MAP: TEMPEST CROWN  ›\nVoid: Storm");
}

// Both cases leave the picker without an arena to show: an id the catalog lacks, and an id with no
// catalog entries behind it. It must fall back to index -1 and still be able to continue.
TEST(GameModePicker, AnUnknownInitialArenaOrAnEmptyCatalogStaysOnTheRandomMap) {
  struct Case {
    const char* name;
    bool empty;
    std::int32_t initialArena;
  };
  for (const Case& c : {Case{"unknown id", false, 777}, Case{"empty catalog", true, 101}}) {
    PickerWorld ui;
    const auto catalog = c.empty ? std::make_shared<const ArenaCatalog>(
                                       std::vector<std::shared_ptr<const ArenaDefinition>>{}, nullptr)
                                 : ArenaCatalog::Load();
    bool called = false;
    GameModePicker::Show(ui.SafeArea(), [&](GameMode) { called = true; }, GameMode::OrvelleSurvival,
                         c.initialArena, catalog);
    ui.Frame();
    EXPECT_EQ(GameModePicker::OpenPicker()->ArenaIndex(), -1) << c.name;
    if (c.empty) {
      // With no arenas there is nothing to step to, so repeated presses must keep the index at -1
      // and the random text.
      for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(ui.driver.Click(M("ArenaSelection")));
        EXPECT_EQ(ui.driver.Text(M("ArenaSelection")), GameModePicker::RandomArenaText) << c.name;
        EXPECT_EQ(GameModePicker::OpenPicker()->ArenaIndex(), -1) << c.name;
      }
    }
    // A leftover value is planted so that the 0 below proves Continue wrote the random choice, and
    // did not merely leave an untouched default.
    ArenaSelection::Select(55);
    ASSERT_TRUE(ui.driver.Click(M("Continue")));
    EXPECT_TRUE(called);
    EXPECT_EQ(ArenaSelection::Pending(), 0) << c.name;
  }
}

// The mode only disables the arena button and changes its text; the chosen index is kept
// underneath. Two presses reach index 1, and that arena is shown again once survival is chosen.
TEST(GameModePicker, SuddenSkorrunGreysTheArenaButtonAndSurvivalGetsItsArenaBack) {
  PickerWorld ui;
  GameModePicker::Show(ui.SafeArea(), {}, GameMode::OrvelleSurvival, 0);
  ui.Frame();
  ASSERT_TRUE(ui.driver.Click(M("ArenaSelection")));
  ASSERT_TRUE(ui.driver.Click(M("ArenaSelection")));
  ASSERT_TRUE(ui.driver.Click(M("SuddenSkorrun")));
  EXPECT_EQ(GameModePicker::OpenPicker()->Mode(), GameMode::SuddenSkorrun);
  EXPECT_EQ(ui.driver.Text(M("ArenaSelection")), GameModePicker::SuddenArenaText);
  EXPECT_FALSE(ui.driver.IsInteractable(M("ArenaSelection")));
  // Click returns true here although the button is disabled, so its result does not show that the
  // press had an effect. The unchanged index does.
  ASSERT_TRUE(ui.driver.Click(M("ArenaSelection")));
  EXPECT_EQ(GameModePicker::OpenPicker()->ArenaIndex(), 1) << "a greyed button does not cycle";

  ASSERT_TRUE(ui.driver.Click(M("OrvelleSurvival")));
  EXPECT_TRUE(ui.driver.IsInteractable(M("ArenaSelection")));
  EXPECT_EQ(ui.driver.Text(M("ArenaSelection")), "MAP: MIRE GARDEN  ›\nVoid: Poison");
}

TEST(GameModePicker, ContinueRecordsTheArenaClosesAndThenHandsOverTheMode) {
  struct Case {
    GameMode mode;
    std::int32_t expectedArena;
  };
  // Both cases press the arena button twice and so hold arena 102. Sudden mode must still record
  // 0, because it does not use the player's choice of map.
  for (const Case& c : {Case{GameMode::OrvelleSurvival, 102}, Case{GameMode::SuddenSkorrun, 0}}) {
    PickerWorld ui;
    std::vector<GameMode> chosen;
    // Starts as true so that the check also fails if the callback never runs. The same trick is
    // used for the other open-during flags below.
    bool openDuringCallback = true;
    GameModePicker::Show(
        ui.SafeArea(),
        [&](GameMode mode) {
          chosen.push_back(mode);
          openDuringCallback = GameModePicker::OpenPicker() != nullptr;
        },
        GameMode::OrvelleSurvival, 0);
    ui.Frame();
    ASSERT_TRUE(ui.driver.Click(M("ArenaSelection")));
    ASSERT_TRUE(ui.driver.Click(M("ArenaSelection")));
    if (c.mode == GameMode::SuddenSkorrun) {
      ASSERT_TRUE(ui.driver.Click(M("SuddenSkorrun")));
    }
    ASSERT_TRUE(ui.driver.Click(M("Continue")));
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0], c.mode);
    EXPECT_FALSE(openDuringCallback) << "the picker is closed before its caller runs";
    EXPECT_EQ(ArenaSelection::Pending(), c.expectedArena);
    // The picker's entity is looked up only after this frame, although OpenPicker was already null
    // in the callback.
    ui.Frame();
    EXPECT_EQ(ui.driver.Find("Canvas/GameModePicker"), nullptr);
  }
}

// Opening a picker from within the callback works because the first one has already closed by
// then. The mode passes from one picker to the next through the callback's argument alone.
TEST(GameModePicker, TheCallbackMayOpenTheNextPicker) {
  PickerWorld ui;
  GameModePicker::Show(
      ui.SafeArea(),
      [&](GameMode mode) { LoadoutPicker::Show(ui.SafeArea(), mode, {}, {}, {}, "START MATCH"); },
      GameMode::SuddenSkorrun, 0);
  ui.Frame();
  ASSERT_TRUE(ui.driver.Click(M("Continue")));
  ui.Frame();
  ASSERT_NE(LoadoutPicker::OpenPicker(), nullptr);
  EXPECT_EQ(LoadoutPicker::OpenPicker()->Mode(), GameMode::SuddenSkorrun);
  EXPECT_EQ(GameModePicker::OpenPicker(), nullptr);
  EXPECT_TRUE(ui.driver.IsShown(L("Ready")));
}

TEST(GameModePicker, BackClosesWithoutCallingAndASecondShowIsIgnored) {
  PickerWorld ui;
  int first = 0, second = 0;
  GameModePicker::Show(ui.SafeArea(), [&](GameMode) { ++first; }, GameMode::SuddenSkorrun, 0);
  GameModePicker* open = GameModePicker::OpenPicker();
  // Differs from the first call in both mode and callback, so any part of it that took effect
  // would show: the mode must stay sudden and a single picker must exist.
  GameModePicker::Show(ui.SafeArea(), [&](GameMode) { ++second; }, GameMode::OrvelleSurvival, 0);
  ui.Frame();
  EXPECT_EQ(GameModePicker::OpenPicker(), open);
  EXPECT_EQ(ui.GetScene().FindAll<GameModePicker>().size(), 1u);
  EXPECT_EQ(open->Mode(), GameMode::SuddenSkorrun);

  ASSERT_TRUE(ui.driver.Click(M("Back")));
  EXPECT_EQ(GameModePicker::OpenPicker(), nullptr);
  ui.Frame();
  EXPECT_EQ(ui.driver.Find("Canvas/GameModePicker"), nullptr);
  // Neither caller may hear of a Back press, whichever of the two Show calls it came from.
  EXPECT_EQ(first + second, 0);
  GameModePicker::Close();  // nothing open: nothing happens
}

// ---------------------------------------------------------------------------------------------
// Loadout picker

// The shipped catalog with Meteor offered only in SuddenSkorrun.
std::shared_ptr<const SpellCatalog> SuddenMeteorCatalog() {
  // auto makes a copy of the entries, so the change below stays in the new catalog and does not
  // reach the loaded one.
  auto entries = SpellCatalog::Load()->Entries();
  for (auto& entry : entries) {
    if (entry.id == SpellId::Meteor) entry.modes = SpellModes::Sudden;
  }
  return std::make_shared<const SpellCatalog>(std::move(entries));
}

// Slot names count from 1 while ActiveSlot counts from 0, so Slot(2) is the button for active slot
// 1.
std::string Slot(int i) { return L("Custom" + std::to_string(i)); }
// The button's name is built from the spell's id, as in SpellMeteor, not from the name shown to
// the player.
std::string SpellButton(SpellId id) { return L("Spell" + ToString(id)); }

TEST(LoadoutPicker, ShowsTheStoredChoiceWithTheLockedPrimaryAndOneButtonPerOfferedSpell) {
  PickerWorld ui;
  // The stored list holds spell ids in slot order: 2 is Repulse, 3 is Blink and 7 is GravityWell.
  ui.Prefs().SetString(LoadoutPreference::Key, "2,3,7");
  LoadoutPicker::Show(ui.SafeArea(), GameMode::OrvelleSurvival, {}, {}, {}, "SAVE LOADOUT");
  ui.Frame();
  EXPECT_EQ(ui.driver.Text(L("Title")), "YOUR LOADOUT");
  EXPECT_EQ(ui.driver.Text(L("Primary")), "PRIMARY — FIRE ORB\nLOCKED • ALWAYS EQUIPPED");
  EXPECT_FALSE(ui.driver.IsInteractable(L("Primary")));
  EXPECT_TRUE(ui.driver.IsShown(L("Primary/SpellIcon")));
  EXPECT_EQ(ui.driver.Text(Slot(1)), "SLOT 1  •  Repulse");
  EXPECT_EQ(ui.driver.Text(Slot(2)), "SLOT 2  •  Blink");
  EXPECT_THAT(ui.driver.Text(Slot(3)), testing::StartsWith("SLOT 3  •  "));
  EXPECT_EQ(ui.driver.Text(SpellButton(SpellId::Repulse)), "Repulse  •  SLOT 1\nAttack / Control / Defense");
  EXPECT_EQ(ui.driver.Text(L("Ready")), "SAVE LOADOUT");
  EXPECT_EQ(ui.driver.Text(L("Validation")), LoadoutPicker::ValidText);
  EXPECT_TRUE(ui.driver.IsInteractable(L("Ready")));
  EXPECT_EQ(ui.driver.Find(SpellButton(SpellId::FireOrb)), nullptr);
  for (const auto& entry : SpellCatalog::Load()->Entries()) {
    // The primary spell is not a candidate for the three slots, which agrees with the check above
    // that FireOrb has no button.
    if (!entry.IsSecondaryCandidate(GameMode::OrvelleSurvival)) continue;
    EXPECT_TRUE(ui.driver.IsShown(SpellButton(entry.id))) << ToString(entry.id);
    EXPECT_TRUE(ui.driver.IsShown(SpellButton(entry.id) + "/SpellIcon")) << ToString(entry.id) << " icon";
  }
}

// Keeps the rule that the three slots hold different spells. A spell already in another slot
// trades places with the active one, while a spell that is not equipped simply replaces it.
TEST(LoadoutPicker, ChoosingAnEquippedSpellSwapsItWithTheActiveSlot) {
  PickerWorld ui;
  ui.Prefs().SetString(LoadoutPreference::Key, "2,3,7");
  LoadoutPicker::Show(ui.SafeArea(), GameMode::OrvelleSurvival, {}, {}, {}, "SAVE LOADOUT");
  ui.Frame();
  using A = std::array<SpellId, 3>;
  ASSERT_EQ(LoadoutPicker::OpenPicker()->Choices(), (A{SpellId::Repulse, SpellId::Blink, SpellId::GravityWell}));
  // With slot 1 active, choosing the spell of slot 3 turns 2,3,7 into 7,3,2: Repulse moves to slot
  // 3 and is not lost.
  ASSERT_TRUE(ui.driver.Click(SpellButton(SpellId::GravityWell)));
  EXPECT_EQ(LoadoutPicker::OpenPicker()->Choices(), (A{SpellId::GravityWell, SpellId::Blink, SpellId::Repulse}));
  EXPECT_EQ(ui.driver.Text(Slot(3)), "SLOT 3  •  Repulse");

  ASSERT_TRUE(ui.driver.Click(SpellButton(SpellId::GravityWell)));  // already in the active slot
  EXPECT_EQ(LoadoutPicker::OpenPicker()->Choices(), (A{SpellId::GravityWell, SpellId::Blink, SpellId::Repulse}));

  ASSERT_TRUE(ui.driver.Click(Slot(2)));
  EXPECT_EQ(LoadoutPicker::OpenPicker()->ActiveSlot(), 1);
  // Meteor is in no slot, so only the active second slot changes, from Blink to Meteor, and Blink
  // drops out.
  ASSERT_TRUE(ui.driver.Click(SpellButton(SpellId::Meteor)));
  EXPECT_EQ(LoadoutPicker::OpenPicker()->Choices(), (A{SpellId::GravityWell, SpellId::Meteor, SpellId::Repulse}));
  EXPECT_EQ(ui.driver.Text(L("SpellDetail")), ProductionUi::SpellHelp(SpellId::Meteor));
  EXPECT_EQ(ui.Stored(), "2,3,7") << "editing writes nothing";
}

TEST(LoadoutPicker, LookingAndGoingBackWritesNothing) {
  // Covers no stored value, a valid list, a list with a repeated id and text that is no list. The
  // picker has to open on each of them and leave the preference exactly as it was, even where it
  // cannot use it as it stands.
  for (const char* stored : {"", "2,3,7", "9,9,200", "junk"}) {
    PickerWorld ui;
    // For the empty case the key is left out altogether, so the HasKey check below also catches a
    // picker that writes a default.
    if (*stored) ui.Prefs().SetString(LoadoutPreference::Key, stored);
    // Saving clears the dirty flag, so a dirty flag after Back could come only from the picker.
    ASSERT_TRUE(ui.Prefs().Save());
    LoadoutPicker::Show(ui.SafeArea(), GameMode::OrvelleSurvival, {}, {}, {}, "SAVE LOADOUT");
    ui.Frame();
    ASSERT_TRUE(ui.driver.Click(L("Back")));
    EXPECT_EQ(LoadoutPicker::OpenPicker(), nullptr);
    EXPECT_EQ(ui.Prefs().HasKey(LoadoutPreference::Key), *stored != '\0') << stored;
    EXPECT_EQ(ui.Stored(), stored);
    EXPECT_FALSE(ui.Prefs().Dirty()) << stored;
  }
}

// Repairing a choice for the current mode happens only in the open picker, not in the preference.
// Otherwise one look in survival would cost the player the Meteor saved for the other mode.
TEST(LoadoutPicker, ASuddenOnlySpellSurvivesASurvivalLookAndOpensInSuddenSkorrun) {
  PickerWorld ui;
  const auto catalog = SuddenMeteorCatalog();
  // Id 11 is Meteor, placed in the second slot, so Choices()[1] is the entry to be repaired in
  // survival.
  ui.Prefs().SetString(LoadoutPreference::Key, "2,11,3");

  LoadoutPicker::Show(ui.SafeArea(), GameMode::OrvelleSurvival, {}, {}, {}, "SAVE LOADOUT", catalog);
  ui.Frame();
  EXPECT_EQ(ui.driver.Find(SpellButton(SpellId::Meteor)), nullptr) << "not offered in survival";
  EXPECT_NE(LoadoutPicker::OpenPicker()->Choices()[1], SpellId::Meteor) << "repaired for the mode";
  EXPECT_TRUE(ui.driver.IsInteractable(L("Ready")));
  ASSERT_TRUE(ui.driver.Click(L("Back")));
  ui.Frame();
  EXPECT_EQ(ui.Stored(), "2,11,3");

  LoadoutPicker::Show(ui.SafeArea(), GameMode::SuddenSkorrun, {}, {}, {}, "START MATCH", catalog);
  ui.Frame();
  EXPECT_EQ(LoadoutPicker::OpenPicker()->Choices(),
            (std::array<SpellId, 3>{SpellId::Repulse, SpellId::Meteor, SpellId::Blink}));
  EXPECT_EQ(ui.driver.Text(Slot(2)),
            "SLOT 2  •  " + ProductionUi::SpellName(catalog->Find(SpellId::Meteor)->definition.get()));
  ASSERT_TRUE(ui.driver.Click(L("Ready")));
  EXPECT_EQ(ui.Stored(), "2,11,3");
}

// Fixes the order on confirm: the preference is written, the picker closes, then the callback
// receives the loadout. The callback can therefore read the new preference and open another
// screen.
TEST(LoadoutPicker, ConfirmWithoutOwnerSavesClosesAndThenHandsOverTheLoadout) {
  PickerWorld ui;
  ui.Prefs().SetString(LoadoutPreference::Key, "2,3,7");
  std::vector<PlayerLoadout> handed;
  std::string storedDuringCallback;
  bool openDuringCallback = true;
  LoadoutPicker::Show(
      ui.SafeArea(), GameMode::OrvelleSurvival,
      [&](const PlayerLoadout& loadout) {
        handed.push_back(loadout);
        storedDuringCallback = ui.Stored();
        openDuringCallback = LoadoutPicker::OpenPicker() != nullptr;
        // The next screen may open at once.
        GameModePicker::Show(ui.SafeArea(), {}, GameMode::OrvelleSurvival, 0);
      },
      {}, [] { FAIL() << "confirm never runs the back action"; }, "START MATCH");
  ui.Frame();
  // Slot 1 is active on opening, so Meteor replaces Repulse and 2,3,7 becomes 11,3,7.
  ASSERT_TRUE(ui.driver.Click(SpellButton(SpellId::Meteor)));
  ASSERT_TRUE(ui.driver.Click(L("Ready")));
  ASSERT_EQ(handed.size(), 1u);
  EXPECT_EQ(handed[0], (PlayerLoadout{SpellId::Meteor, SpellId::Blink, SpellId::GravityWell}));
  EXPECT_EQ(storedDuringCallback, "11,3,7");
  EXPECT_FALSE(openDuringCallback);
  ui.Frame();
  EXPECT_EQ(ui.driver.Find("Canvas/LoadoutPicker"), nullptr);
  EXPECT_NE(GameModePicker::OpenPicker(), nullptr);
}

// The back action runs after the picker has closed, and the pending arena survives the trip. Id
// 103 goes into the reopened mode picker, is hidden while sudden mode is chosen, and shows as
// HOLLOW REACH once survival is picked.
TEST(LoadoutPicker, BackClosesAndThenRunsTheBackActionWhichMayReopenTheModePicker) {
  PickerWorld ui;
  ArenaSelection::Select(103);
  int backs = 0;
  bool openDuringBack = true;
  LoadoutPicker::Show(
      ui.SafeArea(), GameMode::SuddenSkorrun, [](const PlayerLoadout&) { FAIL() << "back hands over nothing"; }, {},
      [&] {
        ++backs;
        openDuringBack = LoadoutPicker::OpenPicker() != nullptr;
        GameModePicker::Show(ui.SafeArea(), {}, GameMode::SuddenSkorrun, ArenaSelection::Pending());
      },
      "START MATCH");
  ui.Frame();
  ASSERT_TRUE(ui.driver.Click(L("Back")));
  EXPECT_EQ(backs, 1);
  EXPECT_FALSE(openDuringBack);
  ui.Frame();
  ASSERT_NE(GameModePicker::OpenPicker(), nullptr);
  EXPECT_EQ(GameModePicker::OpenPicker()->Mode(), GameMode::SuddenSkorrun);
  ASSERT_TRUE(ui.driver.Click(M("OrvelleSurvival")));
  EXPECT_EQ(ui.driver.Text(M("ArenaSelection")), "MAP: HOLLOW REACH  ›\nVoid: Vacuum");
  EXPECT_EQ(ui.driver.Find("Canvas/LoadoutPicker"), nullptr);

  LoadoutPicker::Back();  // nothing open: nothing runs
  EXPECT_EQ(backs, 1);
}

// The two calls ask for different modes and button texts; the text still on the Ready button shows
// that the first picker was neither replaced nor updated.
TEST(LoadoutPicker, ASecondShowIsIgnored) {
  PickerWorld ui;
  LoadoutPicker::Show(ui.SafeArea(), GameMode::OrvelleSurvival, {}, {}, {}, "SAVE LOADOUT");
  LoadoutPicker* open = LoadoutPicker::OpenPicker();
  LoadoutPicker::Show(ui.SafeArea(), GameMode::SuddenSkorrun, {}, {}, {}, "START MATCH");
  ui.Frame();
  EXPECT_EQ(LoadoutPicker::OpenPicker(), open);
  EXPECT_EQ(ui.GetScene().FindAll<LoadoutPicker>().size(), 1u);
  EXPECT_EQ(ui.driver.Text(L("Ready")), "SAVE LOADOUT");
}

TEST(LoadoutPicker, AChoiceButtonIsASecondaryButtonAcrossTheMiddle) {
  PickerWorld ui;
  int clicks = 0;
  // Choice adds the button straight under the parent it is given, which is why the path below has
  // no picker name in it. The last argument is the height, while the width of 760 is fixed by the
  // method.
  engine::Button& button = LoadoutPicker::Choice(ui.SafeArea(), "Loadout", "LOADOUT", -100.0f, [&] { ++clicks; }, 90.0f);
  ui.Frame();
  const engine::UiRect* rect = button.Owner().Find<engine::UiRect>();
  EXPECT_EQ(rect->LocalBox().width, 760.0f);
  EXPECT_EQ(rect->LocalBox().height, 90.0f);
  ASSERT_TRUE(ui.driver.Click("Canvas/SafeArea/Loadout"));
  EXPECT_EQ(clicks, 1);
}

TEST(LoadoutPicker, EveryCatalogIconIsA128PixelPicture) {
  PickerWorld ui;
  const auto catalog = SpellCatalog::Load();
  // The count must be raised along with the catalog when a spell is added, and the new spell needs
  // a 128 by 128 icon for the loop below.
  ASSERT_EQ(catalog->Count(), 11);
  for (const auto& entry : catalog->Entries()) {
    const engine::UiSprite* sprite = engine::UiSprites::Current().Load(entry.icon);
    ASSERT_NE(sprite, nullptr) << entry.icon;
    EXPECT_EQ(sprite->width, 128) << entry.icon;
    EXPECT_EQ(sprite->height, 128) << entry.icon;
  }
}

// A bad icon must cost only the icon: its Image is disabled in the spell list and in the slot,
// while the button stays usable. The same failure must also be logged once, not on every refresh.
TEST(LoadoutPicker, AMissingIconHidesThatIconWithOneWarning) {
  PickerWorld ui;
  std::vector<std::string> warnings;
  // Subscribed before the picker opens, so that a warning from its first attempt to load the icon
  // is counted.
  ui.world.GetLog().MessageReceived.Subscribe([&](const std::string& text, const std::string&, engine::LogType t) {
    if (t == engine::LogType::Warning) warnings.push_back(text);
  });
  auto entries = SpellCatalog::Load()->Entries();
  for (auto& entry : entries) {
    if (entry.id == SpellId::Blink) entry.icon = "Icons/Spells/NoSuchIcon";
  }
  const auto catalog = std::make_shared<const SpellCatalog>(std::move(entries));
  // Id 3 is Blink, so the missing icon is wanted in two places: on Blink's own button and on slot
  // 2.
  ui.Prefs().SetString(LoadoutPreference::Key, "2,3,7");
  LoadoutPicker::Show(ui.SafeArea(), GameMode::OrvelleSurvival, {}, {}, {}, "SAVE LOADOUT", catalog);
  ui.Frame();
  ASSERT_TRUE(ui.driver.Click(Slot(2)));  // refreshes every icon again
  // Returns null when the button has no icon entity, which is a different outcome from an icon
  // that exists but is disabled.
  auto icon = [&](const std::string& button) {
    engine::Entity* object = ui.driver.Find(button + "/SpellIcon");
    return object ? object->Find<engine::Image>() : nullptr;
  };
  ASSERT_NE(icon(SpellButton(SpellId::Blink)), nullptr);
  EXPECT_FALSE(icon(SpellButton(SpellId::Blink))->Enabled());
  EXPECT_FALSE(icon(Slot(2))->Enabled());
  EXPECT_TRUE(icon(SpellButton(SpellId::Repulse))->Enabled());
  EXPECT_TRUE(icon(Slot(1))->Enabled());
  EXPECT_TRUE(ui.driver.IsShown(SpellButton(SpellId::Blink)));
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_THAT(warnings[0], testing::HasSubstr("NoSuchIcon"));
}

// ---------------------------------------------------------------------------------------------
// The back button

TEST(PickerBackButton, ClosesTheModePickerWithoutCallingIt) {
  PickerWorld ui;
  bool called = false;
  GameModePicker::Show(ui.SafeArea(), [&](GameMode) { called = true; }, GameMode::OrvelleSurvival, 0);
  ui.Frame();
  // Escape has to act like the Back button: close the picker and leave the callback alone.
  ui.driver.PressKey(engine::Key::Escape);
  EXPECT_EQ(GameModePicker::OpenPicker(), nullptr);
  EXPECT_FALSE(called);
}

// The back action opens a new picker while the key press is still being handled. If the same press
// reached that picker too, one Escape would close both screens, so only a second press may close
// it.
TEST(PickerBackButton, OnePressLeavesTheLoadoutPickerForTheReopenedModePickerOnly) {
  PickerWorld ui;
  int backs = 0;
  LoadoutPicker::Show(
      ui.SafeArea(), GameMode::SuddenSkorrun, {}, {},
      [&] {
        ++backs;
        GameModePicker::Show(ui.SafeArea(), {}, GameMode::SuddenSkorrun, 0);
      },
      "START MATCH");
  ui.Frame();
  ui.driver.PressKey(engine::Key::Escape);
  ui.Frame();
  EXPECT_EQ(backs, 1);
  EXPECT_EQ(LoadoutPicker::OpenPicker(), nullptr);
  ASSERT_NE(GameModePicker::OpenPicker(), nullptr) << "the reopened picker never sees the same press";
  ui.driver.PressKey(engine::Key::Escape);
  EXPECT_EQ(GameModePicker::OpenPicker(), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Loadout picker with an owner

struct FakeOwner : engine::Component, ILoadoutPickerOwner {
  PlayerLoadout held{SpellId::Repulse, SpellId::Blink, SpellId::OrvelleShield};
  bool canSelect = true;
  PlayerLoadout AuthoritativeLoadout() const override { return held; }
  bool CanSelectLoadout() const override { return canSelect; }
};

// Opens the picker for a participant whose loadout is 2,3,4 while the preference says 5,6,7. The
// two share no id, so every later check can tell which source a value came from.
struct OwnerWorld : PickerWorld {
  FakeOwner* owner = nullptr;
  std::vector<PlayerLoadout> sent;
  OwnerWorld() {
    // The scene owns the component; this is a plain pointer that is valid only as long as the
    // participant's entity lives.
    owner = &GetScene().CreateEntity("Participant").Add<FakeOwner>();
    Prefs().SetString(LoadoutPreference::Key, "5,6,7");
    LoadoutPicker::Show(
        SafeArea(), GameMode::OrvelleSurvival, [this](const PlayerLoadout& l) { sent.push_back(l); },
        engine::RefTo<ILoadoutPickerOwner>(owner), {}, "SAVE / READY");
    Frame();
  }
  void RunSeconds(float seconds) {
    // Counts 60 frames to the second and drops any fraction: 2.0 seconds is 120 frames, and 0.2 is
    // 12.
    for (int i = 0; i < static_cast<int>(seconds * 60.0f); ++i) Frame();
  }
};

TEST(LoadoutPickerOwner, OpensOnTheHostsLoadoutWithTheRoomLabel) {
  OwnerWorld ui;
  EXPECT_TRUE(LoadoutPicker::OpenPicker()->NetworkPicker());
  EXPECT_EQ(LoadoutPicker::OpenPicker()->Choices(),
            (std::array<SpellId, 3>{SpellId::Repulse, SpellId::Blink, SpellId::OrvelleShield}));
  // The text passed to Show was a different one, so with an owner the picker sets its own label.
  EXPECT_EQ(ui.driver.Text(L("Ready")), "SAVE ROOM LOADOUT");
}

// The choices already equal what the host holds, so there is nothing to wait for. The preference
// is still written, and the host's 2,3,4 replaces the stored 5,6,7.
TEST(LoadoutPickerOwner, AnEqualLoadoutSavesAndClosesAtOnceWithoutSending) {
  OwnerWorld ui;
  ASSERT_TRUE(ui.driver.Click(L("Ready")));
  EXPECT_TRUE(ui.sent.empty());
  EXPECT_EQ(LoadoutPicker::OpenPicker(), nullptr);
  EXPECT_EQ(ui.Stored(), "2,3,4");
}

// After Ready the picker sends the loadout once, locks its controls and waits until the owner
// reports the same loadout. Only then does it save and close, so the preference does not get ahead
// of the host.
TEST(LoadoutPickerOwner, TheHostsConfirmationAfterTwoSecondsSavesAndCloses) {
  OwnerWorld ui;
  ASSERT_TRUE(ui.driver.Click(SpellButton(SpellId::Meteor)));
  ASSERT_TRUE(ui.driver.Click(L("Ready")));
  // Meteor takes the active first slot from Repulse, and the other two stay as the host had them:
  // 11,3,4.
  const PlayerLoadout wanted{SpellId::Meteor, SpellId::Blink, SpellId::OrvelleShield};
  ASSERT_EQ(ui.sent, std::vector<PlayerLoadout>{wanted});
  EXPECT_TRUE(LoadoutPicker::OpenPicker()->Submitting());
  EXPECT_EQ(ui.driver.Text(L("Validation")), LoadoutPicker::SavingText);
  EXPECT_FALSE(ui.driver.IsInteractable(L("Ready")));
  EXPECT_FALSE(ui.driver.IsInteractable(Slot(2)));
  EXPECT_FALSE(ui.driver.IsInteractable(SpellButton(SpellId::Blink)));
  EXPECT_EQ(ui.Stored(), "5,6,7") << "nothing saved before the host confirms";

  ui.RunSeconds(2.0f);
  ASSERT_NE(LoadoutPicker::OpenPicker(), nullptr);
  // This is the host's confirmation: the picker compares the owner's loadout with the one it sent,
  // and a single frame is enough to see the match.
  ui.owner->held = wanted;
  ui.Frame();
  EXPECT_EQ(LoadoutPicker::OpenPicker(), nullptr);
  EXPECT_EQ(ui.Stored(), "11,3,4");
  EXPECT_EQ(ui.sent.size(), 1u);
}

TEST(LoadoutPickerOwner, WithoutConfirmationItUnlocksAfterFiveSecondsAndMaySendAgain) {
  OwnerWorld ui;
  ASSERT_TRUE(ui.driver.Click(SpellButton(SpellId::Meteor)));
  ASSERT_TRUE(ui.driver.Click(L("Ready")));
  // The two waits bracket the limit: 294 frames end just before five seconds, and 12 more pass it.
  // The picker must still be waiting after the first and unlocked after the second.
  ui.RunSeconds(4.9f);
  EXPECT_TRUE(LoadoutPicker::OpenPicker()->Submitting());
  ui.RunSeconds(0.2f);
  ASSERT_NE(LoadoutPicker::OpenPicker(), nullptr);
  EXPECT_FALSE(LoadoutPicker::OpenPicker()->Submitting());
  EXPECT_EQ(ui.driver.Text(L("Validation")), LoadoutPicker::NotConfirmedText);
  EXPECT_TRUE(ui.driver.IsInteractable(L("Ready")));
  EXPECT_TRUE(ui.driver.IsInteractable(SpellButton(SpellId::Blink)));
  EXPECT_EQ(ui.Stored(), "5,6,7");
  // The edited choice is kept after the timeout, so Ready sends again without the player choosing
  // anew.
  ASSERT_TRUE(ui.driver.Click(L("Ready")));
  EXPECT_EQ(ui.sent.size(), 2u);
}

TEST(LoadoutPickerOwner, AConfirmBetweenTheMatchStartAndTheNextCheckShowsTheLockedText) {
  OwnerWorld ui;
  ASSERT_TRUE(ui.driver.Click(SpellButton(SpellId::Meteor)));
  // The picker closes itself on the next frame after this, so the confirm has to ask
  // CanSelectLoadout again at the moment of the press rather than rely on the last frame's answer.
  ui.owner->canSelect = false;
  ui.driver.Find(L("Ready"))->Find<engine::Button>()->Press();  // before any frame sees the start
  EXPECT_EQ(ui.driver.Text(L("Validation")), LoadoutPicker::LockedText);
  EXPECT_TRUE(ui.sent.empty());
  ui.Frame();
  EXPECT_EQ(LoadoutPicker::OpenPicker(), nullptr);
  EXPECT_EQ(ui.Stored(), "5,6,7");
}

TEST(LoadoutPickerOwner, ClosesWhenTheMatchStartsOrTheParticipantGoes) {
  // Both cases interrupt a submission that the host has not answered: false starts the match, true
  // removes the participant. The picker must close and leave the old preference in place.
  for (bool destroy : {false, true}) {
    OwnerWorld ui;
    ASSERT_TRUE(ui.driver.Click(SpellButton(SpellId::Meteor)));
    ASSERT_TRUE(ui.driver.Click(L("Ready")));
    if (destroy) {
      // ui.owner must not be used after this, since its entity is being destroyed.
      ui.GetScene().Destroy(ui.owner->Owner());
    } else {
      ui.owner->canSelect = false;
    }
    ui.Frame();
    ui.Frame();
    EXPECT_EQ(LoadoutPicker::OpenPicker(), nullptr) << destroy;
    EXPECT_EQ(ui.Stored(), "5,6,7") << destroy;
  }
}

}  // namespace
}  // namespace game
