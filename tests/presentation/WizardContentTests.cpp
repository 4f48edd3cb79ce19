// The shipped wizard "Duelist/OrvelleDuelistVisual" and its controller "DuelistAnimation": the
// controller names only its three parameters and the wizard's own parts, has one state per
// DuelistState, never animates what procedural motion owns (legs, the model root, the core's
// and shoulders' scale), and its cast blend follows "CastPose"; the model names every part the
// visual drives, lists its renderers, and stands as a wizard should (hat above the robe, legs
// under it, the staff in the right hand with the hand anchor at its head).
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "engine/anim/AnimationController.h"
#include "engine/anim/Animator.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/ObjectTemplate.h"
#include "engine/core/Application.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "game/presentation/DuelistState.h"
#include "game/presentation/WizardCharacterBindings.h"

namespace {

using engine::Vec3;

// Loads the shipped controller and wizard model into a fresh world for each test and checks them
// against what the presentation code relies on. The set-up registers the bindings component before
// the model is built from its template, then keeps plain pointers into the scene that the world
// owns. The tests read the controller as data, pose the wizard through an Animator by hand, or
// measure painted vertices by colour. No test here runs a frame, so a pose changes only where a
// test calls Evaluate, and the other checks see the model as it was built.
struct Shipped : ::testing::Test {
  engine::World world{engine::WorldOptions{.resourcesDir = ORVELLE_TEST_RESOURCES_DIR, .logEcho = false}};
  // The scope and the application both take the world, so it is declared first; they are then
  // destroyed before it.
  engine::World::Scope scope{world};
  engine::Application app{world};
  std::shared_ptr<const engine::AnimationController> controller;
  engine::Entity* wizard = nullptr;
  game::WizardCharacterBindings* bindings = nullptr;

  void SetUp() override {
    game::WizardCharacterBindings::Register(world.Slot<engine::ComponentRegistry>());
    controller = world.GetResources().Load<engine::AnimationController>("DuelistAnimation");
    // These checks are fatal: when one fails, googletest skips the test body, which uses the three
    // pointers without testing them.
    ASSERT_TRUE(controller);
    wizard = engine::BuildFromTemplate(world.GetScene(), "Duelist/OrvelleDuelistVisual");
    ASSERT_NE(wizard, nullptr);
    bindings = wizard->Find<game::WizardCharacterBindings>();
    ASSERT_NE(bindings, nullptr);
  }
  const engine::Entity& Part(const char* path) {
    // A missing part is recorded as a failure and the wizard itself is returned, so the caller
    // still gets a valid reference and its remaining checks run. Numbers measured after such a
    // failure belong to the root. A fatal check can't be used here, as googletest allows those
    // only in functions returning void.
    const engine::Entity* part = wizard->FindChild(path);
    EXPECT_NE(part, nullptr) << path;
    return part ? *part : *wizard;
  }
  // Height above the model's feet.
  float Height(const engine::Entity& e) const {
    return e.GetTransform().Position().y - wizard->GetTransform().Position().y;
  }
};

TEST_F(Shipped, TheControllerHasItsThreeParametersAndOneStatePerDuelistState) {
  const auto& parameters = controller->Parameters();
  // Fatal, because indices 0 to 2 are read next. The order matters too: transitions and states
  // refer to parameters by index.
  ASSERT_EQ(parameters.size(), 3u);
  EXPECT_EQ(parameters[0].name, "State");
  EXPECT_EQ(parameters[0].type, engine::AnimationParameterType::Int);
  EXPECT_EQ(parameters[1].name, "Speed");
  EXPECT_EQ(parameters[1].type, engine::AnimationParameterType::Float);
  EXPECT_EQ(parameters[2].name, "CastPose");
  EXPECT_EQ(parameters[2].type, engine::AnimationParameterType::Float);

  // Listed by state index: entry i must name the controller's state i, and i is also the "State"
  // value that leads there, so "Cast" is 2. A new DuelistState needs its name added here, since
  // the loop indexes this array up to DuelistStateCount.
  const char* names[] = {"Idle",   "Move",   "Cast",          "Hit",         "Knockback",  "Blink",
                         "Shield", "ElectricShockCast", "TimeRewind", "VoidExposed", "Eliminated", "Victory"};
  ASSERT_EQ(controller->States().size(), std::size_t(game::DuelistStateCount));
  for (int i = 0; i < game::DuelistStateCount; ++i) {
    EXPECT_EQ(controller->States()[std::size_t(i)].name, names[i]);
    // Exactly one transition leads to it, on "State" equal to its value.
    int leading = 0;
    // Counts over the whole list instead of stopping at the first match, so a second transition
    // into the same state fails as surely as a missing one.
    for (const auto& t : controller->Transitions()) {
      if (t.to != i) continue;
      ++leading;
      ASSERT_EQ(t.conditions.size(), 1u);
      EXPECT_EQ(t.conditions[0].parameter, 0);
      EXPECT_EQ(t.conditions[0].kind, engine::AnimationConditionKind::Equals);
      EXPECT_EQ(t.conditions[0].value, float(i));
      EXPECT_GT(t.duration, 0.0f);
      EXPECT_LE(t.duration, 0.25f);
    }
    EXPECT_EQ(leading, 1) << names[i];
  }
  EXPECT_EQ(controller->States()[controller->DefaultState()].name, "Idle");
  const auto& move = controller->States()[1];
  // An index into the parameter list checked above: 1 is "Speed", as 2 is "CastPose" for the cast
  // blend.
  EXPECT_EQ(move.speedParameter, 1) << "the walk is paced by Speed";
  EXPECT_TRUE(move.clips.front().clip.loop);
  const auto& cast = controller->States()[2];
  EXPECT_EQ(cast.blendParameter, 2);
  ASSERT_EQ(cast.clips.size(), std::size_t(game::CastPoseCount));
  // With thresholds equal to the pose numbers, a whole "CastPose" lands on one clip, and 0.5 lies
  // midway between clips 0 and 1.
  for (int pose = 0; pose < game::CastPoseCount; ++pose) EXPECT_EQ(cast.clips[std::size_t(pose)].threshold, float(pose));
}

TEST_F(Shipped, TheControllerAnimatesOnlyTheWizardsOwnPartsAndNeverWhatMotionOwns) {
  std::set<std::string> animated;
  for (const auto& track : controller->Tracks()) {
    animated.insert(track.path);
    EXPECT_NE(wizard->FindChild(track.path), nullptr) << track.path;
    EXPECT_FALSE(track.path.empty()) << "the model root";
    // Searching backwards from position 0 can match only at the start, so this rejects "LeftLeg"
    // and everything below it, such as "LeftLeg/LeftLegMesh".
    EXPECT_NE(track.path.rfind("LeftLeg", 0), 0u) << track.path;
    EXPECT_NE(track.path.rfind("RightLeg", 0), 0u) << track.path;
    // Only scale is off limits for the core and shoulders; tracks that move or turn them pass.
    if (track.channel == engine::AnimationChannel::Scale) {
      EXPECT_NE(track.path, "OrvelleCore");
      EXPECT_EQ(track.path.find("Shoulder"), std::string::npos) << track.path;
    }
  }
  // Keeps the loop above from passing on an empty controller: these parts must each have at least
  // one track.
  for (const char* part : {"LeftArm", "RightArm", "RightArm/Staff", "Hat", "OrvelleCore"}) {
    EXPECT_TRUE(animated.count(part)) << part;
  }
  // Bound to the wizard, nothing is refused.
  auto& animator = wizard->Add<engine::Animator>();
  animator.SetController(controller);
  EXPECT_TRUE(animator.HasController()) << animator.BindError();
}

TEST_F(Shipped, TheFiveCastPosesAreDistinctAndTheBlendFollowsCastPose) {
  auto& animator = wizard->Add<engine::Animator>();
  animator.SetController(controller);
  ASSERT_TRUE(animator.HasController());
  const engine::Entity& arm = Part("RightArm");
  const engine::Entity& staff = Part("RightArm/Staff");
  const engine::Entity& left = Part("LeftArm");
  std::vector<std::array<engine::Quat, 3>> poses;
  // The first five entries are the whole poses, so their index in `poses` is their number; the
  // sixth, at index 5, is the blend between 0 and 1.
  for (const float pose : {0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 0.5f}) {
    animator.SetFloat("CastPose", pose);
    // "State" has to agree with the state played below: any other value would meet the condition
    // of the transition into that other state.
    animator.SetInteger("State", int(game::DuelistState::Cast));
    animator.Play("Cast");
    animator.Evaluate(0.2f);
    poses.push_back({arm.GetTransform().LocalRotation(), staff.GetTransform().LocalRotation(),
                     left.GetTransform().LocalRotation()});
  }
  for (std::size_t a = 0; a < 5; ++a) {
    for (std::size_t b = a + 1; b < 5; ++b) {
      float apart = 0.0f;
      // The distance between two poses is that of the part that differs most. Two poses may share
      // both arms, say, as long as the staff is more than 25 degrees apart. Five poses make ten
      // pairs.
      for (std::size_t k = 0; k < 3; ++k) apart = std::max(apart, engine::AngleBetween(poses[a][k], poses[b][k]));
      EXPECT_GT(apart, 25.0f) << "poses " << a << " and " << b;
    }
  }
  // Halfway between the forward and the radial pose.
  const float toForward = engine::AngleBetween(poses[5][0], poses[0][0]);
  const float toRadial = engine::AngleBetween(poses[5][0], poses[1][0]);
  // Being clear of both ends shows the right arm is mixed from the two clips and not snapped to
  // one; an exact midpoint is not asked for.
  EXPECT_GT(toForward, 5.0f);
  EXPECT_GT(toRadial, 5.0f);
}

TEST_F(Shipped, TheWizardNamesItsPartsAndListsItsRenderers) {
  for (const auto* part : {&bindings->LeftArm, &bindings->RightArm, &bindings->OrvelleCore, &bindings->LeftShoulder,
                           &bindings->RightShoulder, &bindings->LeftLeg, &bindings->RightLeg, &bindings->PlayerCrest,
                           &bindings->RightHandSpellAnchor, &bindings->LeftHandSpellAnchor,
                           &bindings->ChestSpellAnchor}) {
    EXPECT_TRUE(static_cast<bool>(*part));
  }
  std::set<const engine::Renderer*> listed;
  for (const auto& r : bindings->Renderers) listed.insert(r.Get());
  const auto all = wizard->FindAllInChildren<engine::MeshRenderer>(true);
  EXPECT_EQ(listed.size(), all.size()) << "every renderer is tinted, none twice";
  // With the sizes equal, finding each of the model's renderers among the listed ones means the
  // two sets are the same.
  for (const auto* r : all) EXPECT_TRUE(listed.count(r)) << r->Owner().Name();
  for (const char* word : {"Band", "Rune", "Orb", "Crest", "Core"}) {
    // A case-sensitive search within the name, so a renderer on "StaffOrb" counts for "Orb".
    EXPECT_TRUE(std::any_of(all.begin(), all.end(), [&](const engine::MeshRenderer* r) {
      return r->Owner().Name().find(word) != std::string::npos;
    })) << "an accent part named with " << word;
  }
  // Legs and shoulders start unturned and unscaled: procedural motion restores them so.
  for (const auto* part : {&bindings->LeftLeg, &bindings->RightLeg}) {
    EXPECT_EQ((*part)->GetTransform().LocalRotation(), engine::IdentityRotation());
  }
  EXPECT_EQ(bindings->LeftShoulder->GetTransform().LocalScale(), Vec3(1.0f));
}

// Heights above the feet of a painted part's vertices of one colour (its robe, its boots ...).
struct Extent {
  // Starts inside out, so the first matching vertex sets both ends. If no vertex matches, low
  // stays above high and the check at the end of the measurement fails.
  float low = 1e9f, high = -1e9f;
};

TEST_F(Shipped, TheWizardStandsWithHatAboveRobeAndStaffInTheRightHand) {
  const auto extent = [&](const char* path, const engine::Color& colour) {
    Extent e;
    const auto* renderer = Part(path).Find<engine::MeshRenderer>();
    EXPECT_TRUE(renderer && renderer->Asset()) << path;
    // The check above only records the failure, so this return is what keeps a null mesh from
    // being read.
    if (!renderer || !renderer->Asset()) return e;
    const auto& vertices = renderer->Asset()->Data().vertices;
    const auto& colours = renderer->Asset()->Colors();
    EXPECT_EQ(colours.size(), vertices.size()) << path << " is painted per vertex";
    const engine::Transform& t = renderer->Owner().GetTransform();
    // Bounded by both lists, because a size mismatch is reported above without stopping the
    // measurement.
    for (std::size_t i = 0; i < vertices.size() && i < colours.size(); ++i) {
      // Picking vertices by colour lets one mesh be measured in regions: robe and skin are both in
      // "Body". The small tolerance absorbs rounding in the divided colours.
      if (glm::distance(glm::vec4(colours[i].r, colours[i].g, colours[i].b, colours[i].a),
                        glm::vec4(colour.r, colour.g, colour.b, colour.a)) > 2e-3f) {
        continue;
      }
      const float y = t.TransformPoint(vertices[i].position).y - wizard->GetTransform().Position().y;
      e.low = std::min(e.low, y);
      e.high = std::max(e.high, y);
    }
    EXPECT_LT(e.low, e.high) << path;
    return e;
  };
  // Painted parts carry their colour over the painted material's grey.
  const float grey = Part("Body").Find<engine::MeshRenderer>()->SharedMaterial()->GetColor("_BaseColor").r;
  EXPECT_LT(grey, 1.0f) << "so a tint toward white shows on painted parts too";
  const auto paint = [grey](float r, float g, float b) {
    // Dividing by the largest of the grey and the three channels keeps the result within 1. With a
    // grey of 0.5, the robe's 0.30, 0.32, 0.46 become 0.60, 0.64, 0.92, and multiplying by the
    // grey gives the listed colour back.
    const float top = std::max({grey, r, g, b});
    return engine::Color{r / top, g / top, b / top, 1.0f};
  };
  const engine::Color robe = paint(0.3f, 0.32f, 0.46f), skin = paint(0.94f, 0.76f, 0.62f);
  const engine::Color hat = paint(0.1f, 0.1f, 0.17f), boot = paint(0.22f, 0.15f, 0.11f);
  const Extent robeExtent = extent("Body", robe);
  const Extent headExtent = extent("Body", skin);
  const Extent hatExtent = extent("Hat/HatCone", hat);
  EXPECT_GT(hatExtent.low, robeExtent.high + 0.2f) << "the brim sits above the shoulders";
  EXPECT_GT(hatExtent.high, headExtent.high + 0.6f) << "a tall pointed hat";
  // The painted skin may reach at most 0.15 below the robe's top.
  EXPECT_GT(headExtent.low, robeExtent.high - 0.15f);
  // Legs end under the hem; the boots show below it.
  EXPECT_LT(Height(*bindings->LeftLeg), robeExtent.high);
  EXPECT_LT(extent("LeftLeg/LeftLegMesh", boot).low, robeExtent.low);
  EXPECT_LT(extent("RightLeg/RightLegMesh", boot).low, robeExtent.low);
  // The staff is held on the right (+x) with the hand anchor at its head.
  const Vec3 anchor = bindings->RightHandSpellAnchor->GetTransform().Position();
  EXPECT_LT(glm::distance(anchor, Part("RightArm/Staff/StaffOrb").GetTransform().Position()), 1e-4f);
  // Compared along world x, so this relies on the wizard being built unturned.
  EXPECT_GT(anchor.x, wizard->GetTransform().Position().x);
  EXPECT_GT(Height(*bindings->RightHandSpellAnchor), robeExtent.high);
  EXPECT_GT(Height(*bindings->OrvelleCore), robeExtent.low);
  EXPECT_GT(bindings->OrvelleCore->GetTransform().LocalPosition().z, 0.1f) << "on the chest, in front";
}

}  // namespace
