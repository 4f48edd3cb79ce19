// The look of every projectile spell and kind on the shared template, its re-dressing, the
// falling body's fresh trail and the aim line's look: headless, on a manual clock.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/TrailRenderer.h"
#include "game/contracts/MatchModeSelection.h"
#include "game/presentation/AimIndicator.h"
#include "game/presentation/AimIndicatorLook.h"
#include "game/presentation/CombatVFXController.h"
#include "game/presentation/FireOrbPresentation.h"
#include "game/presentation/M25ProjectilePresentation.h"
#include "game/presentation/PresentationProfile.h"
#include "game/presentation/ProjectileLook.h"
#include "game/presentation/TrailedBody.h"
#include "game/scenes/PrototypeArenaScene.h"
#include "game/spells/Projectile.h"

namespace game {
namespace {

using engine::Color;
using engine::Vec3;

// Dresses projectiles for spells and kinds and checks the trail, core, outline and flame they end
// up with, then does the same for trailed bodies and the aim line. ProjectileRig makes one
// projectile from the shared template, and Configure turns it into a spell's look; the flame and
// the styled look exclude each other. A table of expected looks serves both the exact checks and
// the test that looks differ. Later tests re-dress, move, pause or destroy parts between frames,
// so the order of Configure, position changes and frames matters. Not-a-number values like this
// one act as impossible positions, directions and lengths.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// A renderer without the tint yields the clear fallback, so a missing colour cannot pass for an
// opaque spell colour.
Color BaseColorOf(const engine::Renderer& r) {
  return r.PropertyBlock().GetColor(engine::PropertyToId("_BaseColor"), Color::Clear());
}

// Compares channel by channel with a tolerance of 1e-5. A channel that is not a number fails the
// comparison, so the colours count as different.
bool SameColor(const Color& a, const Color& b) {
  return std::fabs(a.r - b.r) < 1e-5f && std::fabs(a.g - b.g) < 1e-5f && std::fabs(a.b - b.b) < 1e-5f &&
         std::fabs(a.a - b.a) < 1e-5f;
}

// A world with one projectile dressed as the game's template dresses it.
struct ProjectileRig {
  engine::World world{engine::WorldOptions{.logEcho = false}};
  engine::World::Scope scope{world};
  engine::Application app{world};
  engine::Entity* orb = nullptr;

  ProjectileRig() { orb = &Make(); }

  // The body gets its sphere renderer first and is then dressed, all inside one build scope. After
  // Dress the tests find a trail, a FireCore child and the flame component on it.
  engine::Entity& Make() {
    engine::Scene& scene = world.GetScene();
    engine::Scene::BuildScope build(scene);
    engine::Entity& go = scene.CreateEntity("Projectile");
    go.Add<engine::MeshRenderer>().SetMesh(engine::PrimitiveType::Sphere);
    ProjectileLook::Dress(go);
    return go;
  }
  // Dereferences without a check, so it suits entities dressed by the template; one without a
  // trail must not be asked.
  engine::TrailRenderer& Trail() const { return *orb->Find<engine::TrailRenderer>(); }
  engine::Entity& Core() const { return *orb->FindChild("FireCore"); }
  // Null when the current look has no outline, as with the fire orb or no spell.
  engine::Entity* Silhouette() const { return orb->FindChild("M25DistinctSilhouette"); }
  // Gives the names of the outline's direct children. An absent outline and a childless one both
  // give an empty set, so tests that care about the difference also check Silhouette.
  std::set<std::string> Loops() const {
    std::set<std::string> names;
    if (engine::Entity* s = Silhouette()) {
      for (engine::Transform* child : s->GetTransform().Children()) names.insert(child->Owner().Name());
    }
    return names;
  }
  // The outline and the named loop must both exist, since neither lookup is checked here.
  engine::LineRenderer& Loop(const char* name) const { return *Silhouette()->FindChild(name)->Find<engine::LineRenderer>(); }
};

// The expected look for one pair of spell and kind. The trail width is a multiplier over the
// shared width curve: 0.34 on a curve starting at 0.32 gives a head about 0.109 wide.
struct StyledCase {
  SpellId spell;
  ProjectileKind kind;
  float trailTime;
  float trailWidth;
  Vec3 coreScale;
  std::set<std::string> loops;
};

// Built once on first use and returned by reference, so it stays valid for the whole run. Besides
// the named pairs it holds values cast from plain integers, such as spell 77 or kind 200, to pin
// the fallback: an unknown spell gets the needle core and the rift gates, and an unknown kind of
// Splitter looks like its main shot.
const std::vector<StyledCase>& StyledCases() {
  using K = ProjectileKind;
  // Longest along z, which is the forward axis, so the core reads as a dart.
  static const Vec3 needle{0.18f, 0.18f, 0.55f};
  static const std::set<std::string> gates{"RiftGateFront", "RiftGateBack"};
  static const std::vector<StyledCase> cases = {
      {SpellId::Repulse, K::Standard, 0.18f, 0.9f, needle, gates},
      {SpellId::Blink, K::Standard, 0.18f, 0.9f, needle, gates},
      {SpellId::OrvelleShield, K::Standard, 0.18f, 0.9f, needle, gates},
      {SpellId::ElectricShock, K::Standard, 0.18f, 0.9f, needle, gates},
      {SpellId::TimeRewind, K::Standard, 0.18f, 0.9f, needle, gates},
      {SpellId::GravityWell, K::Standard, 0.18f, 0.9f, needle, gates},
      {SpellId::RicochetOrb, K::Standard, 0.24f, 0.55f, Vec3(0.38f),
       {"RicochetDiamondVertical", "RicochetDiamondHorizontal"}},
      {SpellId::RicochetOrb, K::SplitterShard, 0.24f, 0.55f, Vec3(0.38f),
       {"RicochetDiamondVertical", "RicochetDiamondHorizontal"}},
      {SpellId::RiftSwap, K::Standard, 0.18f, 0.9f, needle, gates},
      {SpellId::Splitter, K::Standard, 0.18f, 0.9f, {0.46f, 0.14f, 0.62f}, {"SplitterFork"}},
      {SpellId::Splitter, K::SplitterMain, 0.18f, 0.9f, {0.46f, 0.14f, 0.62f}, {"SplitterFork"}},
      {SpellId::Splitter, K::SplitterShard, 0.11f, 0.34f, {0.1f, 0.1f, 0.42f}, {"ShardArrow"}},
      {SpellId::Splitter, static_cast<K>(9), 0.18f, 0.9f, {0.46f, 0.14f, 0.62f}, {"SplitterFork"}},
      {SpellId::Meteor, K::Standard, 0.18f, 0.9f, needle, gates},
      {SpellId::RiftSwap, K::SplitterShard, 0.11f, 0.34f, {0.1f, 0.1f, 0.42f}, gates},
      {static_cast<SpellId>(77), K::Standard, 0.18f, 0.9f, needle, gates},
      {static_cast<SpellId>(12), static_cast<K>(200), 0.18f, 0.9f, needle, gates},
  };
  return cases;
}

std::string Name(const StyledCase& c) {
  // Prints numbers because some of the cases have no enumerator to name.
  return "spell " + std::to_string(int(c.spell)) + " kind " + std::to_string(int(c.kind));
}

TEST(M25ProjectilePresentation, EveryStyledSpellAndKindGetsItsTrailCoreAndSilhouette) {
  for (const StyledCase& c : StyledCases()) {
    SCOPED_TRACE(Name(c));
    // A new projectile for every case, so nothing can be left over from the look before;
    // re-dressing has its own test.
    ProjectileRig rig;
    M25ProjectilePresentation::Configure(rig.orb, c.spell, c.kind);
    const Color color = PresentationProfile::SpellColor(c.spell);

    // The shared baseline.
    EXPECT_EQ(rig.orb->GetTransform().LocalScale(), Vec3(0.4f));
    EXPECT_FALSE(rig.orb->Find<engine::MeshRenderer>()->CastShadows());
    EXPECT_FALSE(rig.orb->Find<engine::MeshRenderer>()->ReceiveShadows());
    engine::TrailRenderer& trail = rig.Trail();
    EXPECT_FLOAT_EQ(trail.MinVertexDistance(), 0.08f);
    // The curve is the same for every styled spell, from 0.32 at the head to 0.015 at the tail;
    // the multiplier checked further down is what varies.
    EXPECT_FLOAT_EQ(trail.Widths().Evaluate(0.0f), 0.32f);
    EXPECT_FLOAT_EQ(trail.Widths().Evaluate(1.0f), 0.015f);
    EXPECT_EQ(trail.CornerVertices(), 2);
    EXPECT_EQ(trail.CapVertices(), 2);

    // The spell's own look.
    EXPECT_FLOAT_EQ(trail.Time(), c.trailTime);
    EXPECT_FLOAT_EQ(trail.WidthMultiplier(), c.trailWidth);
    // The trail keeps one hue and fades in alpha alone, from 0.85 to 0.
    EXPECT_TRUE(SameColor(trail.StartColor(), {color.r, color.g, color.b, 0.85f}));
    EXPECT_TRUE(SameColor(trail.EndColor(), {color.r, color.g, color.b, 0.0f}));
    EXPECT_TRUE(SameColor(BaseColorOf(*rig.orb->Find<engine::MeshRenderer>()), color));
    EXPECT_EQ(rig.Core().GetTransform().LocalScale(), c.coreScale);
    EXPECT_TRUE(SameColor(BaseColorOf(*rig.Core().FindInChildren<engine::MeshRenderer>(true)), color));
    // The flame component stays on the projectile but is switched off, which lets a later fire orb
    // turn it on again.
    EXPECT_FALSE(rig.orb->Find<FireOrbPresentation>()->Enabled());
    auto* look = rig.orb->Find<M25ProjectilePresentation>();
    ASSERT_NE(look, nullptr);
    EXPECT_EQ(look->Spell(), c.spell);
    EXPECT_EQ(look->Kind(), c.kind);
    EXPECT_EQ(rig.Loops(), c.loops);
    for (const std::string& loop : c.loops) {
      engine::LineRenderer& line = rig.Loop(loop.c_str());
      EXPECT_TRUE(line.Loop());
      // Points in local space let the outline move and spin with its transform without being
      // rewritten.
      EXPECT_FALSE(line.UseWorldSpace());
      // Compares the material pointers: the outline has to share the trail's material, not carry
      // an equal copy.
      EXPECT_EQ(line.SharedMaterial(), trail.SharedMaterial()) << loop;
      // The back gate is white so that it stands out from the front one; the other loops take the
      // spell's colour.
      const Color expected = loop == "RiftGateBack" ? Color::White() : color;
      EXPECT_TRUE(SameColor(line.StartColor(), expected)) << loop;
      EXPECT_TRUE(SameColor(line.EndColor(), expected)) << loop;
    }
  }
}

TEST(M25ProjectilePresentation, SilhouetteShapesAndWidths) {
  // One loop's expected geometry. The first point is in the outline's local space, and four points
  // are enough for a diamond because the loop flag draws the closing edge.
  struct Shape {
    SpellId spell;
    ProjectileKind kind;
    const char* loop;
    int points;
    float width;
    Vec3 firstPoint;
  };
  const Shape shapes[] = {
      {SpellId::Splitter, ProjectileKind::SplitterMain, "SplitterFork", 4, 0.075f, {-0.46f, 0.253f, 0.0f}},
      {SpellId::Splitter, ProjectileKind::SplitterShard, "ShardArrow", 4, 0.035f, {-0.2f, 0.11f, 0.0f}},
      {SpellId::RicochetOrb, ProjectileKind::Standard, "RicochetDiamondVertical", 4, 0.065f, {0.0f, 0.42f, 0.0f}},
      {SpellId::RicochetOrb, ProjectileKind::Standard, "RicochetDiamondHorizontal", 4, 0.065f, {0.0f, 0.0f, 0.42f}},
      {SpellId::RiftSwap, ProjectileKind::Standard, "RiftGateFront", 20, 0.075f, {0.46f, 0.0f, 0.14f}},
      {SpellId::RiftSwap, ProjectileKind::Standard, "RiftGateBack", 20, 0.045f, {0.29f, 0.0f, -0.14f}},
  };
  for (const Shape& s : shapes) {
    SCOPED_TRACE(s.loop);
    ProjectileRig rig;
    M25ProjectilePresentation::Configure(rig.orb, s.spell, s.kind);
    engine::LineRenderer& line = rig.Loop(s.loop);
    ASSERT_EQ(line.PositionCount(), s.points);
    EXPECT_FLOAT_EQ(line.StartWidth(), s.width);
    EXPECT_FLOAT_EQ(line.EndWidth(), s.width);
    // Checks the first point alone, which together with the point count pins the size, plane and
    // starting corner of the loop.
    EXPECT_NEAR(glm::distance(line.GetPosition(0), s.firstPoint), 0.0f, 1e-4f);
  }
}

// No two looks of the named spells and kinds are the same: colour, core, trail or outline differ.
TEST(M25ProjectilePresentation, TheLooksOfTheNamedSpellsAndKindsAreAllDistinct) {
  using Signature = std::tuple<float, float, float, float, float, float, float, float, std::set<std::string>>;
  // Maps a look to the case that first produced it, so that a clash can name both.
  std::map<Signature, std::string> seen;
  for (const StyledCase& c : StyledCases()) {
    // Drops kinds 9 and 200 and spell 77, whose looks are meant to repeat those of other cases.
    if (int(c.spell) > int(SpellId::Meteor) || int(c.kind) > 2) continue;  // fallbacks share a look
    if (c.spell == SpellId::RicochetOrb && c.kind == ProjectileKind::SplitterShard) continue;  // no such shot
    if (c.spell == SpellId::RiftSwap && c.kind == ProjectileKind::SplitterShard) continue;
    if (c.spell == SpellId::Splitter && c.kind == ProjectileKind::Standard) continue;  // the same as main
    ProjectileRig rig;
    M25ProjectilePresentation::Configure(rig.orb, c.spell, c.kind);
    const Color col = rig.Trail().StartColor();
    const Vec3 core = rig.Core().GetTransform().LocalScale();
    // Colour without alpha, trail time and width, core scale and loop names. Two shots of one
    // spell share the colour, so the remaining parts must separate them: the Splitter's main shot
    // and shard differ in trail, core and loop.
    const Signature key{col.r, col.g, col.b, rig.Trail().Time(), rig.Trail().WidthMultiplier(), core.x, core.y, core.z,
                        rig.Loops()};
    // An emplace leaves an existing entry alone, so on a clash the iterator points to the earlier
    // case.
    const auto [it, added] = seen.emplace(key, Name(c));
    EXPECT_TRUE(added) << Name(c) << " looks like " << it->second;
  }
  // The fire orb is told apart by its flame.
  ProjectileRig fire;
  // Handled apart from the table, since it has no outline and takes its trail colour from the
  // flame, not from the spell's colour.
  M25ProjectilePresentation::Configure(fire.orb, SpellId::FireOrb, ProjectileKind::Standard);
  EXPECT_EQ(fire.Silhouette(), nullptr);
  EXPECT_TRUE(SameColor(fire.Trail().StartColor(), FireOrbPresentation::TrailStart));
}

TEST(M25ProjectilePresentation, FireOrbKeepsItsFlameAndNoneGetsOnlyTheBaseline) {
  ProjectileRig rig;
  engine::TrailRenderer& trail = rig.Trail();
  // Read before Configure: the flame starts with 0.16 for both time and spacing, and Configure
  // must replace these with 0.18 and 0.08.
  EXPECT_FLOAT_EQ(trail.Time(), 0.16f) << "the flame's own trail as it wakes";
  EXPECT_FLOAT_EQ(trail.MinVertexDistance(), 0.16f);
  M25ProjectilePresentation::Configure(rig.orb, SpellId::FireOrb, ProjectileKind::Standard);
  EXPECT_TRUE(SameColor(trail.StartColor(), {1.0f, 0.6f, 0.12f, 0.8f}));
  EXPECT_TRUE(SameColor(trail.EndColor(), {1.0f, 0.18f, 0.035f, 0.0f}));
  EXPECT_FLOAT_EQ(trail.Time(), 0.18f);
  EXPECT_FLOAT_EQ(trail.MinVertexDistance(), 0.08f);
  EXPECT_TRUE(rig.orb->Find<FireOrbPresentation>()->Enabled());
  // On a projectile that has been nothing but a fire orb the styled component is not even added;
  // one dressed as another spell before keeps it, disabled.
  EXPECT_EQ(rig.orb->Find<M25ProjectilePresentation>(), nullptr);

  ProjectileRig none;
  // With no spell the projectile still gets the shared scale of 0.4, but neither flame nor
  // outline.
  M25ProjectilePresentation::Configure(none.orb, SpellId::None, ProjectileKind::Standard);
  EXPECT_EQ(none.orb->GetTransform().LocalScale(), Vec3(0.4f));
  EXPECT_FALSE(none.orb->Find<FireOrbPresentation>()->Enabled());
  EXPECT_EQ(none.orb->Find<M25ProjectilePresentation>(), nullptr);
  EXPECT_EQ(none.Silhouette(), nullptr);
  // No property block means that no tint was written over the sphere's material.
  EXPECT_FALSE(none.orb->Find<engine::MeshRenderer>()->HasPropertyBlock());
}

TEST(M25ProjectilePresentation, TheTrailTakesTheEffectPlayersLineMaterial) {
  ProjectileRig rig;
  auto material = engine::Material::Unlit("SharedLines");
  // The effect player has to be in the scene before Configure runs, as the material is looked for
  // at that point.
  rig.world.GetScene().CreateEntity("Effects").Add<CombatVFXController>().Configure(material);
  M25ProjectilePresentation::Configure(rig.orb, SpellId::RiftSwap, ProjectileKind::Standard);
  EXPECT_EQ(rig.Trail().SharedMaterial(), material);
  EXPECT_EQ(rig.Loop("RiftGateFront").SharedMaterial(), material);

  // Without a trail the silhouette takes the core's material.
  ProjectileRig bare;
  engine::Entity& go = bare.world.GetScene().CreateEntity("Bare");
  auto coreMaterial = engine::Material::Unlit("Core");
  // Named FireCore because the core is found by that name; its material is the one the outline
  // should fall back to.
  engine::Entity& core = engine::CreatePrimitive(bare.world.GetScene(), engine::PrimitiveType::Sphere, "FireCore", coreMaterial);
  core.GetTransform().SetParent(&go.GetTransform(), false);
  // Points the rig's helpers at the bare entity. Loop works on it, but Trail does not, for it has
  // no trail.
  bare.orb = &go;
  M25ProjectilePresentation::Configure(&go, SpellId::RicochetOrb, ProjectileKind::Standard);
  EXPECT_EQ(bare.Loop("RicochetDiamondVertical").SharedMaterial(), coreMaterial);
}

// A networked projectile is re-dressed when its spell or kind changes after it spawned: the
// outline follows the last look given; the same look again keeps the outline it has.
TEST(M25ProjectilePresentation, ReDressingRebuildsTheSilhouetteOnlyWhenTheLookChanges) {
  ProjectileRig rig;
  M25ProjectilePresentation::Configure(rig.orb, SpellId::RicochetOrb, ProjectileKind::Standard);
  engine::Entity* first = rig.Silhouette();
  M25ProjectilePresentation::Configure(rig.orb, SpellId::RicochetOrb, ProjectileKind::Standard);
  // Compares entity addresses: an outline rebuilt with the same shape would still count as a
  // failure.
  EXPECT_EQ(rig.Silhouette(), first) << "same spell and kind: kept";

  struct Step {
    SpellId spell;
    ProjectileKind kind;
    std::set<std::string> loops;
  };
  // The order matters, because each step starts from the look the previous one left. The chain
  // covers a change of kind within one spell, outline to flame and back, outline to nothing, and
  // nothing to outline.
  const Step steps[] = {
      {SpellId::Splitter, ProjectileKind::SplitterMain, {"SplitterFork"}},
      {SpellId::Splitter, ProjectileKind::SplitterShard, {"ShardArrow"}},
      {SpellId::RiftSwap, ProjectileKind::Standard, {"RiftGateFront", "RiftGateBack"}},
      {SpellId::FireOrb, ProjectileKind::Standard, {}},
      {SpellId::RicochetOrb, ProjectileKind::Standard, {"RicochetDiamondVertical", "RicochetDiamondHorizontal"}},
      {SpellId::None, ProjectileKind::Standard, {}},
      {SpellId::Splitter, ProjectileKind::SplitterShard, {"ShardArrow"}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE("to spell " + std::to_string(int(step.spell)) + " kind " + std::to_string(int(step.kind)));
    M25ProjectilePresentation::Configure(rig.orb, step.spell, step.kind);
    // Checked before a frame runs as well as after it: the lookup by name must find the new
    // outline at once, even if the old one is still waiting to be removed.
    EXPECT_EQ(rig.Loops(), step.loops);
    rig.app.Frame(1.0 / 60.0);  // the replaced outline is gone by the next frame
    int outlines = 0;
    for (engine::Transform* child : rig.orb->GetTransform().Children()) {
      // Matches by prefix, so a leftover outline whose name had merely gained a suffix would be
      // counted too.
      outlines += child->Owner().Name().rfind("M25DistinctSilhouette", 0) == 0;
    }
    EXPECT_EQ(outlines, step.loops.empty() ? 0 : 1);
    EXPECT_EQ(rig.Loops(), step.loops);
  }
  // Back into a fire orb: the flame's colours, the fire look on, the spell tints gone.
  M25ProjectilePresentation::Configure(rig.orb, SpellId::FireOrb, ProjectileKind::Standard);
  EXPECT_TRUE(SameColor(rig.Trail().StartColor(), FireOrbPresentation::TrailStart));
  EXPECT_TRUE(rig.orb->Find<FireOrbPresentation>()->Enabled());
  // The styled component remains from the earlier steps, so here it has to be disabled, not
  // absent.
  EXPECT_FALSE(rig.orb->Find<M25ProjectilePresentation>()->Enabled());
  // A tint left on the core would colour the flame, so the whole property block must be gone.
  EXPECT_FALSE(rig.Core().FindInChildren<engine::MeshRenderer>(true)->HasPropertyBlock());
}

TEST(M25ProjectilePresentation, ASilhouetteTheTemplateBroughtIsNeverTouched) {
  ProjectileRig rig;
  // Added before the first Configure, so the name is already taken by an outline that the
  // presentation did not build.
  engine::Entity& own = rig.world.GetScene().CreateEntity("M25DistinctSilhouette", &rig.orb->GetTransform());
  M25ProjectilePresentation::Configure(rig.orb, SpellId::RicochetOrb, ProjectileKind::Standard);
  M25ProjectilePresentation::Configure(rig.orb, SpellId::Splitter, ProjectileKind::SplitterMain);
  rig.app.Frame(1.0 / 60.0);
  EXPECT_EQ(rig.Silhouette(), &own);
  // The template's outline has no children, so a loop found here would have been added to it by
  // Configure.
  EXPECT_TRUE(rig.Loops().empty());
}

TEST(M25ProjectilePresentation, CoreAndSilhouetteSpinOnGameTime) {
  // Expected speed for one spell; the sign gives the direction of the outline's turn.
  struct Spin {
    SpellId spell;
    float degreesPerSecond;  // the silhouette's, about its z axis
  };
  for (const Spin s : {Spin{SpellId::RicochetOrb, 540.0f}, Spin{SpellId::RiftSwap, -240.0f},
                       Spin{SpellId::Splitter, -240.0f}}) {
    SCOPED_TRACE(int(s.spell));
    ProjectileRig rig;
    M25ProjectilePresentation::Configure(rig.orb, s.spell, ProjectileKind::Standard);
    // At this step the turns are 540 / 120 = 4.5 degrees and 240 / 120 = 2 degrees, far from the
    // 180 where atan2 changes sign.
    const float dt = 1.0f / 120.0f;  // small turns, read back without wrapping
    rig.app.Frame(dt);
    const Vec3 coreForward = rig.Core().GetTransform().LocalRotation() * engine::Forward;
    // The core turns about y, so its angle is read from where the forward axis now points in the
    // xz plane, converted to degrees.
    const float coreTurn = std::atan2(coreForward.x, coreForward.z) / engine::Deg2Rad;
    // The core takes the speed without its sign: at -240 degrees per second the outline turns by
    // -2 degrees while the core turns by +2.
    EXPECT_NEAR(coreTurn, std::fabs(s.degreesPerSecond) * dt, 0.05f);
    const Vec3 right = rig.Silhouette()->GetTransform().LocalRotation() * engine::Right;
    EXPECT_NEAR(std::atan2(right.y, right.x) / engine::Deg2Rad, s.degreesPerSecond * dt, 0.05f);

    // A paused game freezes the spin.
    rig.world.GetTime().SetTimeScale(0.0f);
    const engine::Quat held = rig.Silhouette()->GetTransform().LocalRotation();
    // Frames still run at time scale 0, so this shows that the spin follows scaled time and does
    // not count frames.
    rig.app.RunFrames(10);
    EXPECT_EQ(rig.Silhouette()->GetTransform().LocalRotation(), held);
  }
}

TEST(FireOrbPresentation, TheCoreFacesTheFlightAndFlickers) {
  ProjectileRig rig;
  M25ProjectilePresentation::Configure(rig.orb, SpellId::FireOrb, ProjectileKind::Standard);
  rig.orb->GetTransform().SetPosition({0.0f, 0.6f, 0.0f});
  // Gives the flame a first position; the heading comes from movement between frames, so one frame
  // alone has none to offer.
  rig.app.Frame(1.0 / 60.0);
  for (int i = 1; i <= 6; ++i) {
    rig.orb->GetTransform().SetPosition({0.2f * float(i), 0.6f, 0.0f});
    rig.app.Frame(1.0 / 60.0);
    const engine::Transform& core = rig.Core().GetTransform();
    EXPECT_NEAR(core.Forward().x, 1.0f, 1e-4f) << "along the flight";
    EXPECT_NEAR(core.UpAxis().y, 1.0f, 1e-4f) << "up kept up";
    const float t = rig.world.GetTime().GameTime();
    // The length swings between 1.24 and 1.36, repeating about every 0.31 s. The time is read
    // after the frame, so it is the same time the frame's update used.
    EXPECT_NEAR(core.LocalScale().z, 1.3f + 0.06f * std::sin(20.0f * t), 1e-5f);
    EXPECT_FLOAT_EQ(core.LocalScale().x, 0.6f);
  }
  // Standing still keeps the last heading.
  const engine::Quat held = rig.Core().GetTransform().Rotation();
  // The position is unchanged in this frame, so there is no movement to derive a heading from and
  // the last one must hold.
  rig.app.Frame(1.0 / 60.0);
  EXPECT_LT(engine::AngleBetween(rig.Core().GetTransform().Rotation(), held), 0.01f);
}

// Bad poses and objects gone mid-flight: nothing drawn, nothing thrown, the look comes back.
TEST(ProjectileLook, BadPositionsAndVanishedPartsDrawNothingAndNeverCrash) {
  // One spell with the flame and two with outlines, so both kinds of look go through the same
  // failures.
  for (const SpellId spell : {SpellId::FireOrb, SpellId::RicochetOrb, SpellId::Splitter}) {
    SCOPED_TRACE(int(spell));
    ProjectileRig rig;
    M25ProjectilePresentation::Configure(rig.orb, spell, ProjectileKind::Standard);
    for (int i = 0; i < 5; ++i) {
      rig.orb->GetTransform().SetPosition({0.3f * float(i), 0.6f, 0.0f});
      rig.app.Frame(1.0 / 60.0);
    }
    EXPECT_GT(rig.Trail().PointCount(), 1);
    // From here the projectile has no usable place: core and outline must be switched off and the
    // trail emptied.
    rig.orb->GetTransform().SetPosition({NaN, 0.6f, 0.0f});
    rig.app.Frame(1.0 / 60.0);
    EXPECT_FALSE(rig.Core().ActiveSelf());
    // The fire orb has no outline, hence the guard here and below.
    if (rig.Silhouette()) EXPECT_FALSE(rig.Silhouette()->ActiveSelf());
    // Emptying the trail also prevents a streak from the last good place to wherever the
    // projectile reappears.
    EXPECT_EQ(rig.Trail().PointCount(), 0);
    rig.orb->GetTransform().SetPosition({2.0f, 0.6f, 0.0f});
    rig.app.Frame(1.0 / 60.0);
    EXPECT_TRUE(rig.Core().ActiveSelf());
    if (rig.Silhouette()) EXPECT_TRUE(rig.Silhouette()->ActiveSelf());
    // A heading computed from the bad position would leave a rotation that is not finite and that
    // later frames would carry on.
    EXPECT_TRUE(engine::IsFinite(rig.Core().GetTransform().Rotation()));

    // Core and outline destroyed while it flies.
    rig.world.GetScene().Destroy(rig.Core());
    if (rig.Silhouette()) rig.world.GetScene().Destroy(*rig.Silhouette());
    rig.app.Frame(1.0 / 60.0);
    rig.orb->GetTransform().SetPosition({2.5f, 0.6f, 0.0f});
    rig.app.RunFrames(3);
    // Changes the spell when core and outline are already gone, so Configure has to manage without
    // the old parts.
    M25ProjectilePresentation::Configure(rig.orb, SpellId::RiftSwap, ProjectileKind::Standard);
    rig.app.RunFrames(3);
  }
  M25ProjectilePresentation::Configure(nullptr, SpellId::RicochetOrb, ProjectileKind::Standard);
  ProjectileRig rig;
  // The entity can still be read until the next frame, so the check on it comes before that frame
  // and the pointer is not used afterwards.
  rig.world.GetScene().Destroy(*rig.orb);
  M25ProjectilePresentation::Configure(rig.orb, SpellId::RicochetOrb, ProjectileKind::Standard);  // going: nothing
  EXPECT_EQ(rig.orb->Find<M25ProjectilePresentation>(), nullptr);
  rig.app.Frame(1.0 / 60.0);
}

// The falling meteor over a marked wizard: it appears where it falls, with no streak from
// where it was last seen.
TEST(TrailedBody, ShowingAfreshMovesFirstThenStartsAFreshTrail) {
  engine::World world{engine::WorldOptions{.logEcho = false}};
  engine::World::Scope scope{world};
  engine::Application app{world};
  engine::Entity& body = world.GetScene().CreateEntity("FallingMeteor");
  auto& trail = body.Add<engine::TrailRenderer>();
  trail.SetTime(0.34f);
  trail.SetMinVertexDistance(0.08f);
  const Vec3 lastSeen{-6.0f, 4.0f, -6.0f};
  // Shown and falling somewhere else, then hidden.
  for (int i = 0; i < 6; ++i) {
    // The body drops 0.3 a frame, well over the 0.08 spacing, and six frames last 0.1 s, less than
    // the trail's 0.34 s. Several points are therefore alive when the count is checked.
    TrailedBody::ShowAt(body, &trail, lastSeen + Vec3(0.0f, -0.3f * float(i), 0.0f));
    app.Frame(1.0 / 60.0);
  }
  EXPECT_GT(trail.PointCount(), 2);
  TrailedBody::Hide(body);
  app.Frame(1.0 / 60.0);
  EXPECT_FALSE(body.ActiveSelf());

  // Shown afresh far away: the trail's points all start where it now is.
  const Vec3 above{5.0f, 6.0f, 5.0f};
  TrailedBody::ShowAt(body, &trail, above);
  EXPECT_TRUE(body.ActiveSelf());
  EXPECT_EQ(body.GetTransform().Position(), above);
  // Showing a hidden body moves it and leaves an empty trail. If the trail were started before the
  // move, its first point would lie at the old place and a line would run across the arena.
  EXPECT_EQ(trail.PointCount(), 0);
  trail.Sample(body.GetTransform().Position(), world.GetTime().GameTime());  // whichever order the frame samples in
  app.Frame(1.0 / 60.0);
  // Counts whatever points there are, so the check holds whether or not the frame added one to the
  // manual sample.
  for (int i = 0; i < trail.PointCount(); ++i) {
    EXPECT_LT(glm::distance(trail.PointPosition(i), above), 0.01f) << "point " << i << " streaks back";
  }
  // Already shown: it moves and keeps its trail.
  TrailedBody::ShowAt(body, &trail, above + Vec3(0.0f, -0.5f, 0.0f));
  app.Frame(1.0 / 60.0);
  EXPECT_EQ(trail.PointCount(), 2);
  // A place that is not finite hides it.
  TrailedBody::ShowAt(body, &trail, {NaN, 0.0f, 0.0f});
  EXPECT_FALSE(body.ActiveSelf());
  // A body without a trail is accepted too. It was hidden by the bad place just above, so this
  // goes through the showing-afresh path.
  TrailedBody::ShowAt(body, nullptr, above);
  EXPECT_TRUE(body.ActiveSelf());
}

// A wizard with an aim indicator as its child, dressed and connected as the tests need. The
// initialisers run in declaration order and each uses an earlier member: the look is applied to
// the object before the indicator is added, and the constructor then hands line and marker to the
// indicator.
struct AimRig {
  engine::World world{engine::WorldOptions{.logEcho = false}};
  engine::World::Scope scope{world};
  engine::Application app{world};
  engine::Entity& wizard = world.GetScene().CreateEntity("Wizard");
  engine::Entity& object = world.GetScene().CreateEntity("AimIndicator", &wizard.GetTransform());
  AimIndicatorLook::Parts look = AimIndicatorLook::Apply(object);
  AimIndicator& indicator = object.Add<AimIndicator>();

  AimRig() {
    // The position is off the origin on each axis, so a line drawn in local instead of world
    // coordinates would give wrong numbers.
    wizard.GetTransform().SetPosition({1.0f, 0.5f, 1.0f});
    indicator.Configure(&wizard, look.line, look.marker);
  }
  // The distance between the line's two end points, which are in world space.
  float Length() const { return glm::distance(look.line->GetPosition(0), look.line->GetPosition(1)); }
};

TEST(AimIndicatorLook, ATaperedLineAndAGroundMarkerAppliedOnce) {
  AimRig rig;
  ASSERT_NE(rig.look.line, nullptr);
  ASSERT_NE(rig.look.marker, nullptr);
  // Wider and more opaque at the wizard than at the far end.
  EXPECT_GT(rig.look.line->StartWidth(), rig.look.line->EndWidth());
  EXPECT_GT(rig.look.line->StartColor().a, rig.look.line->EndColor().a);
  EXPECT_TRUE(rig.look.line->UseWorldSpace());
  EXPECT_FALSE(rig.look.line->Enabled()) << "hidden until aimed";
  EXPECT_FALSE(rig.look.marker->ActiveSelf());
  EXPECT_EQ(rig.look.marker->FindAllInChildren<engine::LineRenderer>(true).size(), 2u);
  // Applying the look again must return the same line and marker and add no second line.
  const AimIndicatorLook::Parts again = AimIndicatorLook::Apply(rig.object);
  EXPECT_EQ(again.line, rig.look.line);
  EXPECT_EQ(again.marker, rig.look.marker);
  EXPECT_EQ(rig.object.FindAll<engine::LineRenderer>().size(), 1u);

  // The wizard stands at (1, 0.5, 1) and the target at (1, -1.5, 5). The expected length is 4, the
  // distance along the ground alone, and the marker sits 0.06 above the target's height: -1.5 +
  // 0.06 = -1.44.
  rig.indicator.ShowDestination({0.0f, 0.0f, 1.0f}, {1.0f, -1.5f, 5.0f});
  EXPECT_TRUE(rig.look.marker->ActiveSelf());
  EXPECT_NEAR(rig.look.marker->GetTransform().Position().y, -1.44f, 1e-5f);
  EXPECT_NEAR(rig.Length(), 4.0f, 1e-5f);
}

TEST(AimIndicator, AimCasesOnTheDressedLine) {
  struct Case {
    const char* name;
    Vec3 direction;
    float length;
    Vec3 expectedDirection;
    float expectedLength;
  };
  // The rows run in order on one indicator, and those that keep the last value depend on the row
  // before. The second drops the height, so (0, 4, 2) becomes (0, 0, 2) and then the unit vector
  // (0, 0, 1), which the next three rows expect again. The last row expects 0.1, the length
  // already drawn.
  const Case cases[] = {
      {"plain", {1, 0, 0}, 3.0f, {1, 0, 0}, 3.0f},
      {"ground part only", {0, 4, 2}, 2.0f, {0, 0, 1}, 2.0f},
      {"zero keeps the last", {0, 0, 0}, 2.0f, {0, 0, 1}, 2.0f},
      {"straight up keeps the last", {0, 9, 0}, 2.0f, {0, 0, 1}, 2.0f},
      {"not finite keeps the last", {NaN, 0, 1}, 2.0f, {0, 0, 1}, 2.0f},
      {"short drawn as 0.1", {-1, 0, 0}, 0.05f, {-1, 0, 0}, 0.1f},
      {"negative drawn as 0.1", {-1, 0, 0}, -4.0f, {-1, 0, 0}, 0.1f},
      {"not finite length keeps the last", {-1, 0, 0}, NaN, {-1, 0, 0}, 0.1f},
  };
  AimRig rig;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rig.indicator.ShowDirection(c.direction, c.length);
    rig.app.Frame(1.0 / 60.0);
    EXPECT_TRUE(rig.look.line->Enabled());
    // Aiming in a direction has no target point, so the marker stays hidden.
    EXPECT_FALSE(rig.look.marker->ActiveSelf());
    EXPECT_NEAR(glm::distance(rig.indicator.AimDirection(), c.expectedDirection), 0.0f, 1e-5f);
    EXPECT_NEAR(rig.Length(), c.expectedLength, 1e-5f);
    // The line starts 0.6 above the wizard's position: 0.5 + 0.6 = 1.1.
    EXPECT_NEAR(rig.look.line->GetPosition(0).y, 1.1f, 1e-5f);
  }
}

TEST(AimIndicator, AWizardSomewhereImpossibleOrGoneDrawsNothing) {
  AimRig rig;
  rig.indicator.ShowDestination({0, 0, 1}, {1.0f, 0.5f, 4.0f});
  // Hide is not called, so the aim stays requested: the drawing stops while the position is bad
  // and must resume by itself when it is good again.
  rig.wizard.GetTransform().SetPosition({NaN, 0.5f, 1.0f});
  rig.app.Frame(1.0 / 60.0);
  EXPECT_FALSE(rig.look.line->Enabled());
  EXPECT_FALSE(rig.look.marker->ActiveSelf());
  rig.wizard.GetTransform().SetPosition({1.0f, 0.5f, 1.0f});
  rig.app.Frame(1.0 / 60.0);
  EXPECT_TRUE(rig.look.line->Enabled()) << "back as soon as the wizard is";
  EXPECT_TRUE(rig.look.marker->ActiveSelf());
  // The end point must be computed from the restored position, with nothing kept from the bad one.
  EXPECT_TRUE(engine::IsFinite(rig.look.line->GetPosition(1)));

  // The marker destroyed while aiming, then the wizard itself.
  rig.world.GetScene().Destroy(*rig.look.marker);
  rig.app.Frame(1.0 / 60.0);
  // Asks for a destination after the marker is gone, so the indicator has to go on without one.
  rig.indicator.ShowDestination({1, 0, 0}, {3.0f, 0.5f, 1.0f});
  engine::Entity& line = rig.object;
  // Detached first, so that the indicator outlives the wizard and can still be called after it is
  // gone.
  line.GetTransform().SetParent(nullptr);
  rig.world.GetScene().Destroy(rig.wizard);
  rig.app.Frame(1.0 / 60.0);
  // Aiming with no wizard left has to be harmless; the test passes if these frames run and Hide
  // still leaves the indicator invisible.
  rig.indicator.ShowDirection({0, 0, 1}, 2.0f);
  rig.app.RunFrames(2);
  rig.indicator.Hide();
  EXPECT_FALSE(rig.indicator.IsVisible());
}

// The game's arena: the bots' projectiles fly with the template's trail and core, each in the
// look of its spell.
TEST(ProjectileLookScene, ProjectilesOfABotMatchFlyInTheLookOfTheirSpell) {
  engine::World world{engine::WorldOptions{.resourcesDir = ORVELLE_TEST_RESOURCES_DIR, .logEcho = false}};
  engine::World::Scope scope{world};
  engine::Application app{world};
  MatchModeSelection::Select(GameMode::SuddenSkorrun);
  PrototypeArenaScene::Register(world.Scenes(), {.autoplay = true});
  ASSERT_TRUE(world.Scenes().Load(PrototypeArenaScene::Name));
  int seen = 0;
  // At most 60 * 20 = 1200 frames, which is 20 s of game time; it stops early once three sightings
  // have been checked.
  for (int frame = 0; frame < 60 * 20 && seen < 3; ++frame) {
    app.Frame(1.0 / 60.0);
    for (const Projectile* p : Projectile::ActiveProjectiles()) {
      // One that is not yet initialised is skipped, as its look is not settled.
      if (!p->IsInitialized()) continue;
      const engine::Entity& go = p->Owner();
      ASSERT_NE(go.Find<engine::TrailRenderer>(), nullptr);
      ASSERT_NE(go.FindChild("FireCore"), nullptr);
      const auto* fire = go.Find<FireOrbPresentation>();
      const auto* look = go.Find<M25ProjectilePresentation>();
      const bool flame = fire && fire->Enabled();
      // A styled look needs the component switched on and its outline present; a disabled
      // component left by an earlier spell does not count.
      const bool styled = look && look->Enabled() && go.FindChild("M25DistinctSilhouette");
      // For two bools, inequality is an exclusive or: both looks at once fails, and so does
      // neither.
      EXPECT_TRUE(flame != styled) << go.Name() << ": exactly one look";
      EXPECT_EQ(go.GetTransform().LocalScale(), Vec3(0.4f));
      // Counts sightings, not projectiles: one projectile seen in three frames is enough to end
      // the loop.
      ++seen;
    }
  }
  // Without this, a match in which nobody cast would pass with no look checked.
  EXPECT_GT(seen, 0) << "the bots cast within 20 s";
}

}  // namespace
}  // namespace game
