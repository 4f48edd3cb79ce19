// The interface kit with the real components: what its factories build, how it restyles and
// gives icons to buttons, where its modals attach, and the spells' texts for every id byte.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Label.h"
#include "engine/ui/UiGlyphAtlas.h"
#include "engine/ui/UiRect.h"
#include "game/spells/SpellDefinition.h"
#include "game/ui/ProductionUi.h"
#include "game/ui/SafeAreaPanel.h"
#include "tests/ui/KitTestWorld.h"

namespace game {
namespace {

using engine::Vec2;
using UI = ProductionUi;

// Compares channel by channel, so a failure shows which one differs. The reported line is in this
// helper, so the text in what tells the caller's check apart. EXPECT_FLOAT_EQ allows a few units
// of rounding, not a visible difference.
void ExpectColor(const engine::Color& actual, const engine::Color& expected, const char* what) {
  EXPECT_FLOAT_EQ(actual.r, expected.r) << what;
  EXPECT_FLOAT_EQ(actual.g, expected.g) << what;
  EXPECT_FLOAT_EQ(actual.b, expected.b) << what;
  EXPECT_FLOAT_EQ(actual.a, expected.a) << what;
}

// Both steps are dereferenced unchecked, so the button must have a direct child named Label
// carrying the component. That holds for buttons from UI::Button, but not for the hand-built one
// below, whose text is named Caption.
engine::Label& LabelOf(engine::Button& button) { return *button.Owner().FindChild("Label")->Find<engine::Label>(); }

TEST(KitButtons, APrimaryButtonIsAccentWithABoldBackgroundLabelAndStyleTurnsItSecondary) {
  uikit::KitScreen ui;
  int clicks = 0;
  engine::Button& button =
      UI::Button(ui.SafeArea(), "Play", "PLAY", {390.0f, 145.0f}, {460.0f, 105.0f}, [&] { ++clicks; }, true);
  // The fill sits on the button's own entity and is also its target visual, so one pointer serves
  // for checking both the first colours and the restyled ones.
  auto* fill = button.Owner().Find<engine::Image>();
  ASSERT_NE(fill, nullptr);
  ExpectColor(fill->GetColor(), UI::Accent, "primary fill");
  EXPECT_EQ(button.TargetVisual(), fill);
  engine::Label& label = LabelOf(button);
  EXPECT_EQ(label.Text(), "PLAY");
  EXPECT_TRUE(label.Bold());
  EXPECT_FLOAT_EQ(label.FontSize(), 28.0f);
  ExpectColor(label.GetColor(), UI::Background, "primary label");
  EXPECT_EQ(label.Alignment(), engine::TextAlignment::MiddleCenter);
  EXPECT_FALSE(label.IsHitTarget());
  // The label is inset from the button by 30 across and 12 down: 460 - 30 = 430 and 105 - 12 = 93.
  EXPECT_EQ(label.Rect().SizeDelta(), Vec2(430.0f, 93.0f));
  EXPECT_EQ(button.Owner().GetTransform().Parent(), &ui.SafeArea().GetTransform());

  // Restyling works in place: the fill and label references taken above stay valid, and only the
  // colours swap, Accent to Surface and Background to Ink. Bold stays on for both styles.
  UI::Style(&button, false);
  ExpectColor(fill->GetColor(), UI::Surface, "restyled fill");
  ExpectColor(label.GetColor(), UI::Ink, "restyled label");
  EXPECT_TRUE(label.Bold());

  EXPECT_TRUE(ui.driver.Click("Canvas/SafeArea/Play")) << "the label does not take the click";
  EXPECT_EQ(clicks, 1);
}

// Builds the button by hand from a panel, so nothing has the factory's defaults: there is a
// sprite, a size of 40, a pointer-taking label and another child name. Each of them has to be
// changed or coped with by Style.
TEST(KitButtons, StyleRestylesASceneButtonWithASpriteAndAHiddenLabelAndIgnoresAMissingOne) {
  uikit::KitScreen ui;
  engine::Image& image = UI::Panel(ui.SafeArea(), "Legacy", {}, {300.0f, 90.0f}, engine::Color::White());
  image.SetSprite("Icons/FireOrb");
  engine::Button& button = image.Owner().Add<engine::Button>();
  engine::Label& text = UI::Label(image.Owner(), "Caption", "OLD", {}, {280.0f, 80.0f}, 40.0f);
  text.SetHitTarget(true);
  // With the text's entity inactive, a search limited to active children would miss it, and the
  // size, colour and hit-target checks below would fail.
  text.Owner().SetActive(false);

  UI::Style(&button, true);
  EXPECT_FALSE(image.HasSprite());
  ExpectColor(image.GetColor(), UI::Accent, "fill");
  EXPECT_FLOAT_EQ(text.FontSize(), 28.0f);
  EXPECT_TRUE(text.Bold());
  ExpectColor(text.GetColor(), UI::Background, "label");
  EXPECT_FALSE(text.IsHitTarget());

  // These two calls pass by merely returning, since there is no object to inspect. ButtonIcon has
  // a result, so its null answer can be checked.
  UI::Style(nullptr, true);
  UI::SetIcon(nullptr, "Icons/FireOrb");
  EXPECT_EQ(UI::ButtonIcon(nullptr, "Icons/FireOrb", 64.0f), nullptr);
}

TEST(KitButtons, AnIconGoesLeftAndTheLabelRightOfIt) {
  uikit::KitScreen ui;
  engine::Button& button = UI::Button(ui.SafeArea(), "Spell", "FIRE ORB", {}, {760.0f, 104.0f});
  engine::Image* icon = UI::ButtonIcon(&button, "Icons/FireOrb", 64.0f);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->Owner().Name(), "SpellIcon");
  EXPECT_EQ(icon->Owner().GetTransform().Parent(), &button.GetTransform());
  // The icon's left edge is 12 inside the button's: its centre is -760 / 2 + 64 / 2 + 12 = -336,
  // measured from the middle anchor.
  EXPECT_EQ(icon->Rect().AnchoredPosition(), Vec2(-336.0f, 0.0f));
  EXPECT_EQ(icon->Rect().SizeDelta(), Vec2(64.0f, 64.0f));
  EXPECT_EQ(icon->Rect().AnchorMin(), Vec2(0.5f));
  EXPECT_TRUE(icon->Enabled());
  EXPECT_TRUE(icon->PreserveAspect());
  EXPECT_FALSE(icon->IsHitTarget());
  engine::Label& label = LabelOf(button);
  // The icon's right edge is at -336 + 32 = -304. The label starts 24 further on, at -280, and
  // ends 18 short of the button's edge, at 362. That gives a width of 642 and a centre of 41; the
  // height is 104 - 12 = 92.
  EXPECT_EQ(label.Rect().AnchoredPosition(), Vec2(41.0f, 0.0f));
  EXPECT_EQ(label.Rect().SizeDelta(), Vec2(642.0f, 92.0f));
  EXPECT_EQ(label.Alignment(), engine::TextAlignment::MiddleLeft);

  // Again, without a sprite: the same icon, hidden; the label still moves.
  label.Rect().SetAnchoredPosition({0.0f, 0.0f});
  // Getting the same pointer back shows that the existing child is reused. The label was moved to
  // zero just before, so finding it at 41 again proves that the layout runs even when there is no
  // sprite to show.
  EXPECT_EQ(UI::ButtonIcon(&button, "", 64.0f), icon);
  int icons = 0;
  // The comparison adds 0 or 1 per child, so a second icon under the same name would make the
  // count 2.
  for (const engine::Transform* child : button.GetTransform().Children()) icons += child->Owner().Name() == "SpellIcon";
  EXPECT_EQ(icons, 1);
  EXPECT_FALSE(icon->Enabled());
  EXPECT_EQ(label.Rect().AnchoredPosition(), Vec2(41.0f, 0.0f));
  EXPECT_TRUE(ui.driver.IsShown("Canvas/SafeArea/Spell"));
}

TEST(KitButtons, SmallButtonsKeepALegibleLabelAndAMissingPictureHidesTheIcon) {
  uikit::KitScreen ui;
  engine::Button& button = UI::Button(ui.SafeArea(), "Tiny", "X", {}, {100.0f, 30.0f});
  engine::Image* icon = UI::ButtonIcon(&button, "Icons/NoSuchIcon", 64.0f);
  ASSERT_NE(icon, nullptr);
  EXPECT_FALSE(icon->Enabled()) << "a picture that does not load leaves the icon hidden";
  // The same formula as for the wide button, here giving -6: the 64-unit icon fills most of the
  // 100-unit width.
  EXPECT_EQ(icon->Rect().AnchoredPosition(), Vec2(32.0f - 50.0f + 12.0f, 0.0f));
  // Plain subtraction would give 100 - 118 = -18 across and 30 - 12 = 18 down. The minimums of 40
  // and 30 take over, so the label never gets a negative or unreadable box.
  EXPECT_EQ(LabelOf(button).Rect().SizeDelta(), Vec2(40.0f, 30.0f));
}

TEST(KitLabels, ALabelIsInkInTheKitsFontAndTakesNoPointer) {
  uikit::KitScreen ui;
  engine::Label& label = UI::Label(ui.SafeArea(), "Status", "Ready", {0.0f, -220.0f}, {1000.0f, 70.0f}, 23.0f,
                                   engine::TextAlignment::TopRight);
  EXPECT_TRUE(UI::Font().FontsReady());
  ExpectColor(label.GetColor(), UI::Ink, "label");
  EXPECT_FLOAT_EQ(label.FontSize(), 23.0f);
  EXPECT_EQ(label.Alignment(), engine::TextAlignment::TopRight);
  EXPECT_FALSE(label.IsHitTarget());
  EXPECT_EQ(label.Rect().AnchoredPosition(), Vec2(0.0f, -220.0f));
  // The driver finds nothing at the label's centre, so neither the label nor the safe-area panel
  // around it claims the pointer there.
  EXPECT_EQ(ui.driver.WhatIsAt(ui.driver.CenterOf("Canvas/SafeArea/Status")), "nothing");
}

// The area is in pixels as x, y, width and height, not as two corners; min and max are the anchors
// expected from it.
struct SafeAreaCase {
  int width, height;
  engine::ScreenRect area;
  Vec2 min, max;
};

// The lower anchor is the area's origin over the screen size, and the upper one is origin plus
// size. In the first case y runs from 80 / 2400 = 0.0333 to (80 + 2200) / 2400 = 0.95.
TEST(SafeArea, TheAnchorsSpanTheSafeAreaAsFractionsOfTheScreen) {
  const SafeAreaCase cases[] = {
      {1080, 2400, {0.0f, 80.0f, 1080.0f, 2200.0f}, {0.0f, 0.0333333f}, {1.0f, 0.95f}},
      {2400, 1080, {100.0f, 0.0f, 2300.0f, 1080.0f}, {0.0416667f, 0.0f}, {1.0f, 1.0f}},
      {1280, 720, {0.0f, 0.0f, 1280.0f, 720.0f}, {0.0f, 0.0f}, {1.0f, 1.0f}},
  };
  for (const SafeAreaCase& c : cases) {
    uikit::KitScreen ui(c.width, c.height);
    ui.GetScreen().SetSafeArea(c.area);
    ui.Frame();
    const auto* panel = ui.SafeArea().Find<SafeAreaPanel>();
    ASSERT_NE(panel, nullptr);
    const engine::UiRect& rect = *panel->Panel();
    EXPECT_NEAR(rect.AnchorMin().x, c.min.x, 1e-4f) << c.width << "x" << c.height;
    EXPECT_NEAR(rect.AnchorMin().y, c.min.y, 1e-4f) << c.width << "x" << c.height;
    EXPECT_NEAR(rect.AnchorMax().x, c.max.x, 1e-4f) << c.width << "x" << c.height;
    EXPECT_NEAR(rect.AnchorMax().y, c.max.y, 1e-4f) << c.width << "x" << c.height;
    // With both offsets at zero the panel's edges come from the anchors alone, so it fits the area
    // exactly whatever the canvas scale.
    EXPECT_EQ(rect.OffsetMin(), Vec2(0.0f));
    EXPECT_EQ(rect.OffsetMax(), Vec2(0.0f));
    EXPECT_EQ(panel->LastSafeArea(), c.area);
    EXPECT_EQ(panel->LastScreenWidth(), c.width);
  }
}

// A zero-sized screen would turn the anchor fractions into divisions by zero, so the last good
// anchors must survive until a real size returns.
TEST(SafeArea, AMinimisedWindowNeverMovesTheAnchorsAndTheNextSizeIsFollowed) {
  uikit::KitScreen ui(1080, 2400);
  ui.GetScreen().SetSafeArea({0.0f, 80.0f, 1080.0f, 2200.0f});
  ui.Frame();
  auto* panel = ui.SafeArea().Find<SafeAreaPanel>();
  const engine::UiRect& rect = *panel->Panel();
  // These are copies, while rect refers to the live component, so the later comparisons are
  // between before and after.
  const Vec2 min = rect.AnchorMin(), max = rect.AnchorMax();

  ui.GetScreen().SetSize(0, 0);
  ui.GetScreen().SetSafeArea({0.0f, 0.0f, 0.0f, 0.0f});
  ui.Frame();
  // The frame above, this forced call and the re-enabling below are three separate ways into the
  // same update, and each must leave the anchors alone while the size is zero.
  panel->ApplySafeArea(true);
  ui.SafeArea().SetActive(false);
  ui.SafeArea().SetActive(true);  // enabling applies it unconditionally
  EXPECT_EQ(rect.AnchorMin(), min);
  EXPECT_EQ(rect.AnchorMax(), max);
  // The zero size is not recorded as the last one applied either.
  EXPECT_EQ(panel->LastScreenWidth(), 1080);

  // Restored and rotated: the next frame follows.
  ui.GetScreen().SetSize(2400, 1080);
  ui.GetScreen().SetSafeArea({80.0f, 0.0f, 2200.0f, 1080.0f});
  ui.Frame();
  EXPECT_NEAR(rect.AnchorMin().x, 80.0f / 2400.0f, 1e-5f);
  // The right edge is 80 + 2200 = 2280 pixels, or 0.95 of the new width.
  EXPECT_NEAR(rect.AnchorMax().x, 2280.0f / 2400.0f, 1e-5f);
  EXPECT_EQ(rect.AnchorMax().y, 1.0f);
}

TEST(SafeArea, AnEmulatedPhoneAreaKeepsTheScreenContentOutOfTheInset) {
  uikit::KitScreen ui(2400, 1080);
  ui.GetScreen().SetEmulatedSafeArea({100.0f, 0.0f, 2300.0f, 1080.0f});
  engine::Image& corner = UI::Panel(ui.SafeArea(), "Corner", {}, {10.0f, 10.0f}, UI::Accent);
  // A 10 by 10 square centred 5 units from the corner touches the safe area's edges exactly, so
  // any slip of the panel into the inset would carry it past x = 100.
  UI::Place(corner.Rect(), {0.0f, 0.0f}, {5.0f, 5.0f}, {10.0f, 10.0f});
  ui.Frame();
  EXPECT_NEAR(ui.SafeArea().Find<engine::UiRect>()->ScreenBox().x, 100.0f, 0.01f);
  EXPECT_GE(corner.Rect().ScreenBox().x, 100.0f - 0.01f);
}

TEST(KitModal, AModalFromADeeplyNestedControlCoversTheScreenFromTheRootCanvas) {
  uikit::KitScreen ui(1280, 720);
  engine::Entity* parent = &ui.SafeArea();
  // Each pass makes the new rect the parent of the next, giving SafeArea/Panel/Row/Cell. The
  // offsets and small sizes would show in the modal's box if it were attached anywhere along this
  // chain.
  for (const char* name : {"Panel", "Row", "Cell"}) parent = &UI::Rect(*parent, name, {100.0f, 50.0f}, {300.0f, 200.0f}).Owner();
  // A nested canvas on the way up does not hold the modal either.
  parent->Add<engine::Canvas>();
  engine::Button& deep = UI::Button(*parent, "Deep", "OPEN", {}, {200.0f, 80.0f});

  // What comes back is the modal's inner safe-area rect, where content belongs. The modal itself,
  // with the canvas and the backing image, is that rect's parent.
  engine::UiRect& content = UI::Modal(deep.Owner(), "Confirm", 30);
  EXPECT_EQ(content.Owner().Name(), "SafeArea");
  ASSERT_NE(content.Owner().Find<SafeAreaPanel>(), nullptr);
  engine::Entity& modal = content.GetTransform().Parent()->Owner();
  EXPECT_EQ(modal.Name(), "Confirm");
  EXPECT_EQ(modal.GetTransform().Parent(), &ui.Canvas().GetTransform());
  auto* canvas = modal.Find<engine::Canvas>();
  ASSERT_NE(canvas, nullptr);
  EXPECT_TRUE(canvas->OverrideSorting());
  EXPECT_EQ(canvas->SortingOrder(), 30);
  EXPECT_NE(modal.Find<engine::UiRaycaster>(), nullptr);
  ExpectColor(modal.Find<engine::Image>()->GetColor(), UI::Background, "modal");
  ui.Frame();
  EXPECT_EQ(modal.Find<engine::UiRect>()->ScreenBox(), (engine::UiBox{0.0f, 0.0f, 1280.0f, 720.0f}));
  EXPECT_EQ(content.ScreenBox(), (engine::UiBox{0.0f, 0.0f, 1280.0f, 720.0f}));
  // A point near the corner, away from any control, still hits the modal, so its backing takes the
  // pointer across the whole screen.
  EXPECT_EQ(ui.driver.WhatIsAt({5.0f, 5.0f}), "Canvas/Confirm");
}

TEST(KitModal, AButtonUnderAnOpenModalCannotBeClickedUntilItIsClosed) {
  uikit::KitScreen ui(1280, 720);
  int clicks = 0;
  UI::Button(ui.SafeArea(), "Behind", "BEHIND", {}, {400.0f, 100.0f}, [&] { ++clicks; }, true);
  engine::UiRect& content = UI::Modal(ui.SafeArea(), "Dialog", 10);
  UI::Label(content.Owner(), "Text", "Sure?", {0.0f, 200.0f}, {400.0f, 80.0f}, 40.0f);
  ui.Frame();

  // Click reports what is in the way instead of clicking through it, so the failure message has to
  // name the dialog. The result is kept to allow both checks on it.
  const testing::AssertionResult covered = ui.driver.Click("Canvas/SafeArea/Behind");
  EXPECT_FALSE(covered);
  EXPECT_THAT(covered.message(), testing::HasSubstr("Canvas/Dialog"));
  ui.driver.ClickAt(ui.driver.CenterOf("Canvas/SafeArea/Behind"));  // straight through the event path
  EXPECT_EQ(clicks, 0);

  // The parent is destroyed, not the content: removing just the inner rect would leave the
  // full-screen backing in place, still blocking the button.
  ui.GetScene().Destroy(content.GetTransform().Parent()->Owner());
  ui.Frame();
  EXPECT_TRUE(ui.driver.Click("Canvas/SafeArea/Behind"));
  EXPECT_EQ(clicks, 1);
}

// The id is an int so that values with no spell behind them, such as 200, can be listed. Both
// texts are compared by content, not by pointer.
struct SpellTextCase {
  int id;
  const char* help;
  const char* glyph;
};

TEST(SpellTexts, EveryIdByteHasAHelpLineAndAGlyph) {
  const std::string generic(UI::GenericSpellHelp);
  const SpellTextCase cases[] = {
      {0, "Choose this spell for your loadout.", ""},
      {1, "Aim and release a projectile to build Impact.", ""},
      {2, "Tap to push nearby opponents away.", ""},
      {3, "Aim and release to reposition or recover.", ""},
      {4, "Tap to block incoming spells briefly.", ""},
      {5, "Aim and release a short-range arc.", ""},
      {6, "Tap to return to a recent safe position.\nSurvival also restores historical Health; Impact stays.", ""},
      {7, "Aim and release to create a field that pulls nearby enemies inward.", ""},
      {8, "Aim and release an orb that bounces off obstacles.", ""},
      {9, "Aim and release; hit an enemy to exchange positions.", ""},
      {10, "Aim and release; the lance splits into a fixed shard fan at max range or a wall.", "● ≫"},
      {11, "Aim and release to mark a delayed impact zone at maximum range.", "↓ ◯"},
      {12, "Choose this spell for your loadout.", ""},
      {200, "Choose this spell for your loadout.", ""},
      {255, "Choose this spell for your loadout.", ""},
  };
  for (const SpellTextCase& c : cases) {
    const auto id = static_cast<SpellId>(c.id);
    EXPECT_EQ(UI::SpellHelp(id), c.help) << c.id;
    EXPECT_EQ(UI::SpellGlyph(id), c.glyph) << c.id;
  }
  // The counter is an int because an 8-bit one would wrap from 255 to 0 and the loop would never
  // end. The table above pins exact texts; this sweep covers the ids it leaves out.
  for (int byte = 0; byte < 256; ++byte) {
    const auto id = static_cast<SpellId>(byte);
    EXPECT_FALSE(UI::SpellHelp(id).empty()) << byte;
    if (byte == 0 || byte > 11) {
      EXPECT_EQ(UI::SpellHelp(id), generic) << byte;
    }
    if (byte != 10 && byte != 11) {
      EXPECT_TRUE(UI::SpellGlyph(id).empty()) << byte;
    }
  }
}

// Loads a real spell file but replaces its display name, so a test can tell whether a name came
// from the asset or from the id. ASSERT macros cannot be used in a function that returns a value,
// so a rejected file yields null, which SpellName turns into UNAVAILABLE and the caller's
// comparison fails as well.
std::shared_ptr<SpellDefinition> Authored(const std::string& file, const std::string& displayName) {
  std::ifstream in(std::string(ORVELLE_TEST_RESOURCES_DIR) + "/Spells/" + file);
  nlohmann::json doc = nlohmann::json::parse(in);
  doc["displayName"] = displayName;
  std::string error;
  auto definition = SpellDefinition::FromJson(doc, error);
  EXPECT_NE(definition, nullptr) << file << ": " << error;
  return definition;
}

TEST(SpellTexts, NamesComeFromTheStableIdForTheFirstThreeSpellsAndFromTheAssetOtherwise) {
  EXPECT_EQ(UI::SpellName(nullptr), "UNAVAILABLE");
  // The asset's name is deliberately different here: Force Orb must lose to the fixed Fire Orb.
  // For Meteor below it is the reverse, and the replaced name Falling Star must come through. The
  // temporary definition lives until the whole check has finished.
  EXPECT_EQ(UI::SpellName(Authored("FireOrb.json", "Force Orb").get()), "Fire Orb");
  EXPECT_EQ(UI::SpellName(Authored("Repulse.json", "Shove").get()), "Repulse");
  EXPECT_EQ(UI::SpellName(Authored("Blink.json", "Hop").get()), "Blink");
  EXPECT_EQ(UI::SpellName(Authored("GravityWell.json", "Gravity Well").get()), "Gravity Well");
  EXPECT_EQ(UI::SpellName(Authored("Meteor.json", "Falling Star").get()), "Falling Star");
}

}  // namespace
}  // namespace game
