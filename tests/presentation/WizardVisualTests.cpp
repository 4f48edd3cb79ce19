// The wizard's animation state and procedural motion on one participant with the shipped wizard
// and controller: which state wins, how long timed actions last, lean, stride, hit tilt, cast
// pulses, blink squash and elimination shrink, and what broken resources and bad numbers do.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/anim/Animator.h"
#include "engine/core/Math.h"
#include "game/contracts/IMatchHubQuery.h"
#include "game/presentation/PresentationProfile.h"
#include "tests/presentation/WizardRig.h"

namespace {

using engine::Vec3;
using game::DuelistState;
using game::SpellId;
using wizardtest::WizardRig;

constexpr float Inf = std::numeric_limits<float>::infinity();
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// An angle has no sign, so tests that care about direction compare with a target rotation that
// carries the sign.
float DegreesBetween(const engine::Quat& a, const engine::Quat& b) { return engine::AngleBetween(a, b); }

// The conditions a frame can hold; the state is the first of them in this order.
struct StateCase {
  bool eliminated, victory, action, voidExposed, shield, moving;
  DuelistState expected;
};

// The first seven rows drop one condition at a time from the top, so each expected state wins over
// all those below it. The last two rows hold a single condition, to show that it needs no help
// from the others.
TEST(DuelistAnimation, TheStateIsTheFirstThatApplies) {
  WizardRig rig;
  ASSERT_TRUE(rig.errors.empty()) << rig.errors.front();
  const StateCase cases[] = {
      {true, true, true, true, true, true, DuelistState::Eliminated},
      {false, true, true, true, true, true, DuelistState::Victory},
      {false, false, true, true, true, true, DuelistState::Cast},
      {false, false, false, true, true, true, DuelistState::VoidExposed},
      {false, false, false, false, true, true, DuelistState::Shield},
      {false, false, false, false, false, true, DuelistState::Move},
      {false, false, false, false, false, false, DuelistState::Idle},
      {true, false, false, false, false, false, DuelistState::Eliminated},
      {false, false, true, false, false, false, DuelistState::Cast},
  };
  for (const StateCase& c : cases) {
    // The cases share one rig, so what an earlier case set must be gone before the next. The
    // assertion on Idle below proves it: a leftover condition fails there and not as a puzzling
    // wrong winner.
    rig.elimination->ResetElimination();
    rig.health->SetState(game::GameMode::OrvelleSurvival, 100.0f, false);
    rig.spells->SetShield(0.0);
    rig.Frames(90);  // the walk of the last case dies down
    ASSERT_EQ(rig.animation->State(), DuelistState::Idle);
    // The walk comes before the other conditions: its 20 steps at 60 frames a second take a third
    // of a second, which would outlast a cast of 0.26 s started earlier.
    if (c.moving) rig.Walk({0.1f, 0.0f, 0.0f}, 20);
    if (c.eliminated) rig.elimination->ApplyAuthoritativeElimination();
    if (c.victory) rig.animation->PlayVictory();
    if (c.action) rig.visual->PlayCast(SpellId::FireOrb);
    if (c.voidExposed) rig.health->SetState(game::GameMode::OrvelleSurvival, 100.0f, true);
    // The shield is given as an end time on the spell clock, not as a duration. Ten seconds ahead
    // keeps it up for this case, and the 0.0 above takes it down.
    if (c.shield) rig.spells->SetShield(game::ParticipantSpellState::Clock() + 10.0);
    // One more frame lets the animation pick its state from the conditions just set. A walking
    // case must take a step in it too, or it would be standing still.
    rig.Walk({c.moving ? 0.1f : 0.0f, 0.0f, 0.0f}, 1);
    EXPECT_EQ(rig.animation->State(), c.expected) << "case expecting " << int(c.expected);
    // The animator receives the state as the enum's integer value, so renumbering DuelistState
    // also changes what a controller has to compare with.
    if (auto* animator = rig.animation->animator.Get()) {
      EXPECT_EQ(animator->GetInteger("State"), int(c.expected));
    }
  }
}

// Stands in for the match hub. Tests write its two fields directly, and the next frame sees the
// change.
struct FakeHub : engine::Component, game::IMatchHubQuery {
  game::RoundState phase = game::RoundState::Playing;
  game::ParticipantId winner = game::ParticipantId::Invalid();
  game::RoundState Phase() const override { return phase; }
  game::ParticipantId MatchWinner() const override { return winner; }
};

// The rig's participant has id 1: a winner of 1 shows Victory and a winner of 2 does not. The
// winner is looked at anew as frames run, so a changed winner takes the victory away again.
TEST(DuelistAnimation, OnlineTheHubsMatchWinnerShowsVictoryUntilItIsNoLonger) {
  WizardRig rig;
  auto& hub = rig.world.GetScene().CreateEntity("Hub").Add<FakeHub>();
  // This link is what makes the rig count as online. From here on the hub's winner decides, and
  // PlayVictory alone no longer shows a victory.
  rig.world.Slot<game::MatchHubLink>().hub = engine::MakeRef<game::IMatchHubQuery>(&hub);
  hub.phase = game::RoundState::MatchOver;
  hub.winner = game::ParticipantId(1);
  rig.Frames(1);
  EXPECT_EQ(rig.animation->State(), DuelistState::Victory) << "without PlayVictory";
  hub.winner = game::ParticipantId(2);
  rig.Frames(1);
  EXPECT_EQ(rig.animation->State(), DuelistState::Idle);
  rig.animation->PlayVictory();
  rig.Frames(1);
  EXPECT_EQ(rig.animation->State(), DuelistState::Idle) << "the hub has the last word online";
  hub.winner = game::ParticipantId(1);
  rig.elimination->ApplyAuthoritativeElimination();
  rig.Frames(1);
  EXPECT_EQ(rig.animation->State(), DuelistState::Eliminated) << "an eliminated winner";
}

struct ActionCase {
  SpellId spell;
  DuelistState action;
  float seconds;
  game::CastPose pose;
};

// Each spell starts from Idle and is checked just before and just after its expected end. No
// shield is raised on the spell state here, so the Shield seen for OrvelleShield comes from the
// timed action itself.
TEST(DuelistAnimation, TimedActionsLastTheirTimeOfGameTime) {
  WizardRig rig;
  const ActionCase cases[] = {
      {SpellId::FireOrb, DuelistState::Cast, 0.26f, game::CastPose::ForwardCast},
      {SpellId::Repulse, DuelistState::Cast, 0.26f, game::CastPose::RadialCast},
      {SpellId::Meteor, DuelistState::Cast, 0.26f, game::CastPose::ForwardCast},
      {SpellId::Blink, DuelistState::Blink, 0.26f, game::CastPose::MobilityCast},
      {SpellId::OrvelleShield, DuelistState::Shield, 0.26f, game::CastPose::SelfDefenseCast},
      {SpellId::ElectricShock, DuelistState::ElectricShockCast, 0.26f, game::CastPose::ForwardCast},
      {SpellId::TimeRewind, DuelistState::TimeRewind, 0.45f, game::CastPose::TemporalCast},
  };
  engine::Animator* animator = rig.animation->animator.Get();
  ASSERT_TRUE(animator && rig.animation->HasAnimator());
  for (const ActionCase& c : cases) {
    // 0.6 s of rest, longer than the longest action here (0.45 s), so no case starts inside the
    // one before it.
    rig.Frames(60, 0.01);
    rig.animation->PlayCast(c.spell);
    // No frame has run since PlayCast, so the pose must be sent by the call itself.
    EXPECT_FLOAT_EQ(animator->GetFloat("CastPose"), float(c.pose)) << int(c.spell);
    // Rounded, because a quotient a hair under 26 would be cut to 25. The checks keep two frames
    // clear of the end on both sides: for 0.26 s the action still runs after 24 frames and is over
    // after 28.
    const int frames = int(std::lround(c.seconds / 0.01f));
    rig.Frames(frames - 2, 0.01);
    EXPECT_EQ(rig.animation->State(), c.action) << int(c.spell);
    EXPECT_EQ(rig.animation->IsRewinding(), c.action == DuelistState::TimeRewind);
    rig.Frames(4, 0.01);
    EXPECT_EQ(rig.animation->State(), DuelistState::Idle) << int(c.spell) << " ends";
    EXPECT_FALSE(rig.animation->IsRewinding());
  }
  // The offline pause freezes an action.
  rig.animation->PlayCast(SpellId::FireOrb);
  // Unscaled, these 60 frames would be 0.6 s and end the 0.26 s cast more than twice over. With
  // the scale back at 1, 0.3 s is enough to finish it.
  rig.world.GetTime().SetTimeScale(0.0f);
  rig.Frames(60, 0.01);
  EXPECT_EQ(rig.animation->State(), DuelistState::Cast);
  rig.world.GetTime().SetTimeScale(1.0f);
  rig.Frames(30, 0.01);
  EXPECT_EQ(rig.animation->State(), DuelistState::Idle);
}

struct HitCase {
  float magnitude;
  DuelistState reaction;
  float seconds;
  float strength;
};

// A magnitude of 12 or more staggers for 0.32 s, a smaller one flinches for 0.16 s. The strength
// is the magnitude over 30, held between 0.2 and 1: 12 gives 0.4, 45 gives 1 and 1 gives 0.2. NaN
// counts as the weakest hit.
TEST(DuelistAnimation, HitsFlinchOrStaggerAndTiltByTheirStrength) {
  WizardRig rig;
  const HitCase cases[] = {
      {12.0f, DuelistState::Knockback, 0.32f, 0.4f}, {11.9f, DuelistState::Hit, 0.16f, 11.9f / 30.0f},
      {30.0f, DuelistState::Knockback, 0.32f, 1.0f}, {45.0f, DuelistState::Knockback, 0.32f, 1.0f},
      {1.0f, DuelistState::Hit, 0.16f, 0.2f},        {NaN, DuelistState::Hit, 0.16f, 0.2f},
  };
  for (const HitCase& c : cases) {
    rig.Frames(60, 0.01);
    rig.visual->PlayHit({1.0f, 0.0f, 0.0f}, c.magnitude);
    // Read before a frame has run, so PlayHit must set the strength at once.
    EXPECT_FLOAT_EQ(rig.visual->ReactionStrength(), c.strength) << c.magnitude;
    const int frames = int(std::lround(c.seconds / 0.01f));
    rig.Frames(frames - 2, 0.01);
    EXPECT_EQ(rig.animation->State(), c.reaction) << c.magnitude;
    rig.Frames(4, 0.01);
    EXPECT_EQ(rig.animation->State(), DuelistState::Idle) << c.magnitude;
  }
}

// CancelCast has to tell the two kinds of timed action apart: the flinch goes on through it, while
// the cast is gone by the next frame.
TEST(DuelistAnimation, CancelEndsACastButNotAHitReaction) {
  WizardRig rig;
  rig.visual->PlayHit({0.0f, 0.0f, 1.0f}, 5.0f);
  rig.animation->CancelCast();
  rig.Frames(1, 0.01);
  EXPECT_EQ(rig.animation->State(), DuelistState::Hit);
  // 0.3 s outlasts the 0.16 s flinch, so the cast below starts from a wizard at rest.
  rig.Frames(30, 0.01);
  rig.animation->PlayCast(SpellId::Splitter);
  rig.Frames(1, 0.01);
  EXPECT_EQ(rig.animation->State(), DuelistState::Cast);
  rig.animation->CancelCast();
  rig.Frames(1, 0.01);
  EXPECT_EQ(rig.animation->State(), DuelistState::Idle);
}

// The animator's Speed stays between 0.3 and 2.5: standing still sends the lower bound, and 12
// units a second sends the upper one.
TEST(DuelistAnimation, SpeedIsSentClampedAndATeleportIsNoRun) {
  WizardRig rig;
  engine::Animator& animator = *rig.animation->animator.Get();
  rig.Frames(5);
  EXPECT_FLOAT_EQ(animator.GetFloat("Speed"), 0.3f) << "standing still";
  rig.Walk({0.2f, 0.0f, 0.0f}, 60);  // 12 units a second
  EXPECT_FLOAT_EQ(animator.GetFloat("Speed"), 2.5f);
  EXPECT_EQ(rig.animation->State(), DuelistState::Move);
  rig.Frames(120);
  // A one-unit jump reads as movement, unless a blink made it.
  rig.participant->GetTransform().SetPosition(rig.participant->GetTransform().Position() + Vec3(1.0f, 0.0f, 0.0f));
  rig.Frames(1);
  // The speeds are compared squared: 0.06 stands for about 0.24 units a second.
  EXPECT_GT(engine::SqrMagnitude(rig.animation->Velocity()), 0.06f);
  // The velocity from the first jump has to die down, or the near-zero check after the blink would
  // fail because of it.
  rig.Frames(120);
  rig.participant->GetTransform().SetPosition(rig.participant->GetTransform().Position() + Vec3(1.0f, 0.0f, 0.0f));
  // PlayCast comes after the move but before the frame that measures it. That frame must already
  // know of the blink to leave the jump out of the velocity.
  rig.animation->PlayCast(SpellId::Blink);
  rig.Frames(1);
  EXPECT_LT(engine::SqrMagnitude(rig.animation->Velocity()), 1e-6f);
  // Velocity of a 1.5-unit step is zero; of half a unit in 0.01 s it is held at 18.
  EXPECT_EQ(game::PresentationProfile::VisualVelocity({1.5f, 0.0f, 0.0f}, 0.1f), Vec3(0.0f));
  // Half a unit in 0.01 s is at least 50 units a second, well over the limit of 18. Only the
  // length is checked, not what becomes of the vertical part.
  EXPECT_FLOAT_EQ(engine::Magnitude(game::PresentationProfile::VisualVelocity({0.5f, 0.3f, 0.0f}, 0.01f)), 18.0f);
}

// Each lean is compared with a whole rotation, so a stray turn on another axis fails too. Travel
// along +z pitches the model by 7 degrees, travel along +x rolls it by -7.
TEST(OrvelleDuelistVisual, LeansIntoTravelAndStridesOnlyWhileMoving) {
  WizardRig rig;
  engine::Entity& model = *rig.Model();
  engine::Transform& left = rig.Part("LeftLeg")->GetTransform();
  engine::Transform& right = rig.Part("RightLeg")->GetTransform();
  float widest = 0.0f;
  for (int k = 0; k < 90; ++k) {
    rig.Walk({0.0f, 0.0f, 0.1f}, 1);  // 6 units a second forward: full lean
    // The swing passes through zero again and again, so a reading at the end would say little. The
    // widest angle of the whole walk is kept instead and must fall between 12 and 18.5 degrees.
    widest = std::max(widest, DegreesBetween(left.LocalRotation(), engine::IdentityRotation()));
    // The inverse is the same turn the other way, so the left leg has to mirror the right one in
    // every frame.
    EXPECT_LT(DegreesBetween(left.LocalRotation(), glm::inverse(right.LocalRotation())), 0.5f) << "legs swing opposite";
  }
  EXPECT_LT(DegreesBetween(model.GetTransform().LocalRotation(), engine::EulerToRotation({7.0f, 0.0f, 0.0f})), 0.3f);
  EXPECT_GT(widest, 12.0f);
  EXPECT_LT(widest, 18.5f);
  rig.Walk({0.1f, 0.0f, 0.0f}, 90);  // sideways: the roll leans right
  // The target is a roll alone, so this also shows that the forward pitch of the first walk has
  // faded.
  EXPECT_LT(DegreesBetween(model.GetTransform().LocalRotation(), engine::EulerToRotation({0.0f, 0.0f, -7.0f})), 0.3f);
  rig.Frames(90);
  EXPECT_LT(DegreesBetween(model.GetTransform().LocalRotation(), engine::IdentityRotation()), 0.2f);
  EXPECT_LT(DegreesBetween(left.LocalRotation(), engine::IdentityRotation()), 0.5f) << "legs come to rest";
  EXPECT_LT(DegreesBetween(right.LocalRotation(), engine::IdentityRotation()), 0.5f);
}

TEST(OrvelleDuelistVisual, AHitTiltsAwayForAThirdOfASecondOfGameTime) {
  WizardRig rig;
  engine::Transform& model = rig.Model()->GetTransform();
  rig.visual->PlayHit({1.0f, 0.0f, 0.0f}, 30.0f);
  rig.Frames(1, 0.01);
  // A full-strength hit starts at 18 degrees and falls in a straight line to zero over 0.3 s.
  // After one frame of 0.01 s that leaves 17.4. A push along +x gives a negative roll, hence the
  // minus sign below.
  const float expected = 18.0f * (1.0f - 0.01f / 0.3f);
  EXPECT_NEAR(DegreesBetween(model.LocalRotation(), engine::EulerToRotation({0.0f, 0.0f, -expected})), 0.0f, 0.2f);
  // 0.32 s since the hit in all, just past the end of the tilt.
  rig.Frames(31, 0.01);
  EXPECT_LT(DegreesBetween(model.LocalRotation(), engine::IdentityRotation()), 0.2f);
}

TEST(OrvelleDuelistVisual, BlinkArrivalSquashesAndRecoversOnTime) {
  WizardRig rig;
  engine::Transform& model = rig.Model()->GetTransform();
  const Vec3 base = model.LocalScale();
  rig.visual->PlayBlinkArrival();
  // The frames add up from row to row. The height starts at 0.62 and recovers as 1 - (1 - t)^3,
  // with t running from 0 to 1 in 0.16 s: after 0.02 s t is 0.125 and the height about 0.745,
  // after 0.08 s t is 0.5 and it is 0.9525, and after 0.2 s it is full again.
  const struct {
    int frames;
    float squash;
  } steps[] = {{1, 0.62f + 0.38f * (1.0f - 0.875f * 0.875f * 0.875f)}, {3, 0.62f + 0.38f * (1.0f - 0.125f)}, {6, 1.0f}};
  for (const auto& step : steps) {
    rig.Frames(step.frames, 0.02);
    EXPECT_NEAR(model.LocalScale().y, base.y * step.squash, 2e-3f) << step.frames;
  }
}

TEST(OrvelleDuelistVisual, CastPulsesSwellTheCoreAndTheModel) {
  WizardRig rig;
  engine::Transform& core = rig.Part("OrvelleCore")->GetTransform();
  engine::Transform& model = rig.Model()->GetTransform();
  // The scales at rest are taken before a pulse starts, so the checks below are on factors and
  // hold for a wizard of another size.
  const Vec3 coreBase = core.LocalScale();
  const Vec3 modelBase = model.LocalScale();
  rig.visual->PlayForceOrbCast();
  rig.Frames(9, 0.01);  // the top of the 0.18 s pulse
  EXPECT_NEAR(core.LocalScale().x, coreBase.x * 1.32f, 1e-3f);
  EXPECT_EQ(rig.animation->State(), DuelistState::Cast);
  // 0.29 s after the cast in all, so both its 0.18 s pulse and its 0.26 s action have ended before
  // the next one begins.
  rig.Frames(20, 0.01);
  EXPECT_NEAR(core.LocalScale().x, coreBase.x, 1e-5f);
  rig.visual->PlayRepulseCast();
  rig.Frames(12, 0.01);  // the top of the 0.24 s pulse
  EXPECT_NEAR(core.LocalScale().x, coreBase.x * 1.55f, 1e-3f);
  EXPECT_NEAR(model.LocalScale().x, modelBase.x * 1.045f, 1e-3f);
}

TEST(OrvelleDuelistVisual, EliminationShrinksAwayHidesTheNameplateAndARoundResetRestores) {
  WizardRig rig;
  engine::Transform& model = rig.Model()->GetTransform();
  const Vec3 base = model.LocalScale();
  rig.Frames(5, 0.02);
  rig.elimination->ApplyAuthoritativeElimination();
  rig.Frames(1, 0.02);  // the shrink starts with this frame
  EXPECT_TRUE(rig.visual->ShrinkActive());
  EXPECT_EQ(rig.animation->State(), DuelistState::Eliminated);
  // The frames add up again, and the shrink runs in a straight line over 0.28 s. The four rows
  // stand at 0.08, 0.10, 0.14 and 0.28 s, with scales of about 0.71, 0.64, 0.5 and 0. The
  // nameplate is still there at 0.08 s and gone at 0.10 s.
  const struct {
    int frames;
    float scale;
    bool nameplate;
  } steps[] = {{4, 1.0f - 0.08f / 0.28f, true}, {1, 1.0f - 0.1f / 0.28f, false}, {2, 0.5f, false}, {7, 0.0f, false}};
  for (const auto& step : steps) {
    rig.Frames(step.frames, 0.02);
    EXPECT_NEAR(model.LocalScale().x, base.x * step.scale, 1e-3f) << step.frames;
    EXPECT_EQ(rig.label->ActiveSelf(), step.nameplate) << step.frames;
  }
  rig.visual->PlayElimination();  // the hub's call while shrinking changes nothing
  // A shrink started over would bring the model back to nearly full size here, so a scale of zero
  // shows that the call was ignored.
  rig.Frames(1, 0.02);
  EXPECT_FLOAT_EQ(model.LocalScale().x, 0.0f);
  rig.elimination->ResetElimination();
  // No frame lies between the reset and this check: the scale and the nameplate must come back
  // inside ResetElimination. The frames further down show that no leftover of the shrink touches
  // the scale afterwards.
  EXPECT_EQ(model.LocalScale(), base);
  EXPECT_TRUE(rig.label->ActiveSelf());
  rig.Frames(3, 0.02);
  EXPECT_EQ(model.LocalScale(), base);
  EXPECT_FALSE(rig.visual->ShrinkActive());
  EXPECT_EQ(rig.animation->State(), DuelistState::Idle);
}

TEST(OrvelleDuelistVisual, TheLocalHumanShowsItsCrestAndBroaderShoulders) {
  for (const bool local : {true, false}) {
    WizardRig rig(local);
    ASSERT_NE(rig.visual->Wizard(), nullptr);
    EXPECT_EQ(rig.visual->LocalIdentity(), local);
    EXPECT_EQ(rig.Part("PlayerCrest")->ActiveSelf(), local);
    // One axis is read from the left shoulder and another from the right, so a change that widens
    // just one side or one axis fails.
    const float shoulder = rig.Part("LeftShoulder")->GetTransform().LocalScale().x;
    EXPECT_NEAR(shoulder, local ? 1.16f : 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(rig.Part("RightShoulder")->GetTransform().LocalScale().y, shoulder);
    // The nameplate goes to the status anchor's height.
    EXPECT_FLOAT_EQ(rig.label->GetTransform().LocalPosition().y, 1.9f);
  }
}

TEST(OrvelleDuelistVisual, BadNumbersNeverReachTheModel) {
  WizardRig rig;
  engine::Transform& model = rig.Model()->GetTransform();
  rig.visual->PlayHit({NaN, 0.0f, Inf}, Inf);
  rig.Frames(2);
  // NaN spreads through sums and products, so one that got into a smoothed value would stay there
  // after the position is good again. That is why the checks come after the return to a finite
  // position.
  rig.participant->GetTransform().SetPosition({NaN, 1.5f, 0.0f});
  rig.Frames(2);
  rig.participant->GetTransform().SetPosition({0.0f, 1.5f, 0.0f});
  rig.Frames(2);
  EXPECT_TRUE(engine::IsFinite(rig.animation->Velocity()));
  EXPECT_TRUE(engine::IsFinite(model.LocalRotation()));
  EXPECT_TRUE(engine::IsFinite(model.LocalPosition()));
  EXPECT_TRUE(engine::IsFinite(model.LocalScale()));
}

// A broken resource costs one error naming it; the wizard falls back and plays on.
TEST(OrvelleDuelistVisual, ABrokenControllerLeavesTheArmsToProceduralMotion) {
  WizardRig rig(false, [](engine::World& world) {
    // A plain number where the controller's parameters belong, so it cannot be built. The wizard's
    // own resource is untouched and still loads.
    world.GetResources().Register("DuelistAnimation", {{"parameters", 5}});
  });
  ASSERT_EQ(rig.errors.size(), 1u);
  EXPECT_NE(rig.errors.front().find("DuelistAnimation"), std::string::npos) << rig.errors.front();
  ASSERT_NE(rig.visual->Wizard(), nullptr);
  EXPECT_FALSE(rig.animation->HasAnimator());
  // With no animator to pose the arms, the cast has to turn this one by itself: 48 degrees about x
  // on top of its rest rotation at the top of the pulse, and back again when it is over.
  engine::Transform& arm = rig.Part("RightArm")->GetTransform();
  const engine::Quat base = arm.LocalRotation();
  rig.visual->PlayForceOrbCast();
  rig.Frames(9, 0.01);
  EXPECT_EQ(rig.animation->State(), DuelistState::Cast);
  EXPECT_LT(DegreesBetween(arm.LocalRotation(), base * engine::EulerToRotation({-48.0f, 0.0f, 0.0f})), 0.3f);
  rig.Frames(30, 0.01);
  EXPECT_LT(DegreesBetween(arm.LocalRotation(), base), 0.01f);
  // The count is taken again after the frames, so an error repeated in each frame would show.
  EXPECT_EQ(rig.errors.size(), 1u);
}

// The first document names a mesh that cannot be used, the second has a usable mesh but no
// bindings. Both must end the same way, with the scene's placeholder serving as the model.
TEST(OrvelleDuelistVisual, ABrokenWizardKeepsTheScenesModel) {
  const nlohmann::json broken[] = {
      {{"children", {{{"name", "Robe"}, {"mesh", "Teapot"}}}}},
      {{"children", {{{"name", "Robe"}, {"mesh", "Cone"}}}}},  // no bindings on its root
  };
  for (const nlohmann::json& doc : broken) {
    WizardRig rig(false, [&](engine::World& world) { world.GetResources().Register("Duelist/OrvelleDuelistVisual", doc); });
    ASSERT_EQ(rig.errors.size(), 1u) << doc.dump();
    EXPECT_NE(rig.errors.front().find("Duelist/OrvelleDuelistVisual"), std::string::npos) << rig.errors.front();
    EXPECT_EQ(rig.visual->Wizard(), nullptr);
    EXPECT_EQ(rig.Model(), rig.placeholder);
    // Without a wizard there is no hand to cast from, so callers of the spell anchor must be ready
    // for null.
    EXPECT_EQ(rig.visual->RightHandSpellAnchor(), nullptr);
    rig.elimination->ApplyAuthoritativeElimination();
    rig.Frames(30);
    EXPECT_FLOAT_EQ(rig.placeholder->GetTransform().LocalScale().x, 0.0f) << "the shrink still runs";
    rig.elimination->ResetElimination();
    EXPECT_FLOAT_EQ(rig.placeholder->GetTransform().LocalScale().x, 1.0f);
    EXPECT_EQ(rig.errors.size(), 1u);
  }
}

// Configure places the label at once, without a frame, and holds a negative height at zero.
TEST(BillboardLabel, SitsAboveItsParentAndFacesTheCamera) {
  WizardRig rig;
  auto& billboard = *rig.label->Find<game::BillboardLabel>();
  billboard.Configure(-3.0f);
  EXPECT_EQ(rig.label->GetTransform().LocalPosition(), Vec3(0.0f));
  billboard.Configure(2.25f);
  EXPECT_EQ(rig.label->GetTransform().LocalPosition(), Vec3(0.0f, 2.25f, 0.0f));
  rig.Frames(1);  // no camera: nothing to face, nothing breaks
  auto& eye = rig.world.GetScene().CreateEntity("Eye");
  // From (0, 20, -15) the origin is 25 units away, so the direction is (0, -20/25, 15/25), or (0,
  // -0.8, 0.6).
  eye.GetTransform().SetPositionAndRotation({0, 20, -15}, engine::LookRotation({0.0f, -0.8f, 0.6f}));
  eye.Add<engine::Camera>();
  // The parent's turn must not show in the label. Its world rotation is compared with the camera's
  // own, so it lies parallel to the view and does not turn towards the camera's position.
  rig.participant->GetTransform().SetRotation(engine::YawRotation(70.0f));
  rig.Frames(1);
  EXPECT_LT(DegreesBetween(rig.label->GetTransform().Rotation(), eye.GetTransform().Rotation()), 0.01f);
}

}  // namespace
