// The wizards of the game's "PrototypeArena": one per seat under its "VisualRoot", installed
// from the shipped model and animated by the shipped controller, crest and shoulders for the
// local human, nameplates that face the camera, and the round reset that brings a shrunk
// wizard back.
#include <gtest/gtest.h>

#include "engine/anim/Animator.h"
#include "engine/render/Camera.h"
#include "game/gameplay/match/IDuelistVictory.h"
#include "game/gameplay/participant/ParticipantCommandSource.h"
#include "game/presentation/BillboardLabel.h"
#include "game/presentation/WizardCharacterBindings.h"
#include "tests/presentation/WizardTestSupport.h"

namespace {

using engine::Vec3;
using wizardtest::WizardArena;

// Runs the whole arena scene and checks its four wizards where the visual, animation, elimination
// and nameplate components meet. The arena helper loads the scene, gathers logged errors and hands
// out each seat's parts by index. One test inspects every seat just after loading, one follows a
// single seat through elimination into the next round, and one replaces the shipped model with an
// unusable one and lets the match run.
TEST(WizardArenaScene, EverySeatIsAnAnimatedWizardAndOnlyThePlayerWearsTheCrest) {
  WizardArena arena(game::PrototypeArenaScene::Options{});  // the human plays "Player"
  ASSERT_TRUE(arena.loaded);
  arena.Frames(2);
  // The message is evaluated only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(arena.errors.empty()) << arena.errors.front();
  const engine::Camera* camera = engine::Camera::MainOf(arena.Scene());
  ASSERT_NE(camera, nullptr);
  for (int seat = 0; seat < 4; ++seat) {
    engine::Entity& participant = arena.Seat(seat);
    const bool human = participant.Name() == "Player";
    EXPECT_EQ(human, seat == 0);
    game::OrvelleDuelistVisual& visual = arena.Visual(seat);
    ASSERT_NE(visual.Wizard(), nullptr) << participant.Name();
    EXPECT_EQ(&visual.Wizard()->Owner(), &arena.Model(seat));
    EXPECT_EQ(arena.Root(seat).FindChild("RetiredCharacterModel"), nullptr) << "the stand-in is gone";
    EXPECT_TRUE(arena.Animation(seat).HasAnimator());
    EXPECT_EQ(arena.Animation(seat).ExecutionOrder(), 200);
    // Both sides are compared as interface pointers, since the address of a base inside a
    // component can differ from the component's own.
    EXPECT_EQ(participant.FindInChildren<game::IDuelistVictory>(true),
              static_cast<game::IDuelistVictory*>(&arena.Animation(seat)));
    EXPECT_EQ(participant.Find<game::PlayerElimination>()->duelistVisual.Get(),
              static_cast<game::IDuelistVisual*>(&visual));
    ASSERT_TRUE(visual.CenterSpellAnchor() && visual.FeetSpellAnchor() && visual.StatusAnchor());
    EXPECT_FLOAT_EQ(visual.FeetSpellAnchor()->GetTransform().LocalPosition().y, -0.95f);
    EXPECT_TRUE(visual.RightHandSpellAnchor() && visual.LeftHandSpellAnchor() && visual.ChestSpellAnchor());

    const auto* bindings = visual.Wizard();
    EXPECT_EQ(bindings->PlayerCrest->ActiveSelf(), human) << participant.Name();
    EXPECT_NEAR(bindings->LeftShoulder->GetTransform().LocalScale().x, human ? 1.16f : 1.0f, 1e-6f);
    engine::Entity* label = arena.Root(seat).FindChild("ParticipantLabel");
    ASSERT_NE(label, nullptr);
    ASSERT_NE(label->Find<game::BillboardLabel>(), nullptr);
    EXPECT_FLOAT_EQ(label->GetTransform().LocalPosition().y, 1.82f);
    // Facing the camera means sharing its rotation: the plates lie parallel to the picture and are
    // not each aimed at the camera's position.
    EXPECT_LT(engine::AngleBetween(label->GetTransform().Rotation(), camera->GetTransform().Rotation()), 0.01f);
  }
}

TEST(WizardArenaScene, AnEliminatedWizardShrinksAndTheNextRoundBringsItBack) {
  WizardArena arena;
  ASSERT_TRUE(arena.RunUntilPlaying());
  engine::Transform& model = arena.Model(1).GetTransform();
  // Taken before the elimination, as the scale the respawn has to restore exactly. The transform
  // reference is also kept across the reset, so the same model entity has to survive it.
  const Vec3 base = model.LocalScale();
  engine::Entity& bot = arena.Seat(1);
  bot.Find<game::ParticipantCommandSource>()->SubmitElimination(bot.GetTransform().Position());
  // Long enough for the shrink to finish, so the scale can be compared with exactly zero.
  arena.Frames(30);
  EXPECT_EQ(model.LocalScale(), Vec3(0.0f));
  EXPECT_FALSE(arena.Root(1).FindChild("ParticipantLabel")->ActiveSelf());
  EXPECT_EQ(arena.Animation(1).State(), game::DuelistState::Eliminated);
  // The others finish the round; the next one respawns everybody.
  for (int seat : {2, 3}) {
    engine::Entity& other = arena.Seat(seat);
    // With seat 1 already out, this leaves seat 0 as the only one standing, which ends the round.
    other.Find<game::ParticipantCommandSource>()->SubmitElimination(other.GetTransform().Position());
  }
  // The running round must be left first, or the wait for Playing below could be met by this same
  // round. The cap of 1200 frames makes a round that never ends fail the test instead of hanging
  // it.
  for (int k = 0; k < 60 * 20 && arena.Round().State() == game::RoundState::Playing; ++k) arena.Frames(1);
  ASSERT_TRUE(arena.RunUntilPlaying());
  arena.Frames(2);
  EXPECT_EQ(model.LocalScale(), base);
  EXPECT_TRUE(arena.Root(1).FindChild("ParticipantLabel")->ActiveSelf());
  EXPECT_NE(arena.Animation(1).State(), game::DuelistState::Eliminated);
  EXPECT_TRUE(arena.errors.empty()) << arena.errors.front();
}

TEST(WizardArenaScene, ABrokenWizardFileCostsOneErrorAndTheMatchPlaysOn) {
  WizardArena arena({.autoplay = true}, [](engine::World& world) {
    // Registered under the shipped model's name, with text where the children belong, so every
    // seat asks for a template that can't be built.
    world.GetResources().Register("Duelist/OrvelleDuelistVisual", {{"children", "none"}});
  });
  ASSERT_TRUE(arena.loaded);
  for (auto* bot : arena.Scene().FindAll<game::SimpleArenaBot>()) bot->SetEnabled(true);
  arena.Frames(600);
  // Four seats fail to get their wizard, yet the error is logged once, not once per seat. Fatal,
  // because the first entry is read next.
  ASSERT_EQ(arena.errors.size(), 1u);
  EXPECT_NE(arena.errors.front().find("Duelist/OrvelleDuelistVisual"), std::string::npos) << arena.errors.front();
  // A null wizard is how each visual shows that no model was installed.
  for (int seat = 0; seat < 4; ++seat) EXPECT_EQ(arena.Visual(seat).Wizard(), nullptr);
}

}  // namespace
