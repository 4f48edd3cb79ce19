// The shipped arena art against the gameplay colliders: every region's ground boxes are exactly
// its collider boxes, nothing else under a region leaves its footprint or stands up like an
// obstacle, and every pillar of every layout, at each turn and mirror, stands exactly on its
// collider.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/ObjectTemplate.h"
#include "engine/core/Application.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/render/MeshAsset.h"
#include "engine/render/MeshRenderer.h"
#include "game/arena/ArenaCatalog.h"
#include "game/arena/ArenaDefinition.h"
#include "game/arena/FixedArenaDefinition.h"
#include "game/arena/ArenaGeometryPlan.h"
#include "game/presentation/ArenaPresentation.h"
#include "game/presentation/MenuOrvelleBackdrop.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Resources.h"

namespace {

using engine::Vec3;

// Slack for the rounding that transforms add, applied to each face on its own: an edge meant to be
// at 10 may lie at 10.0009 but not at 10.002.
constexpr float Tolerance = 1e-3f;
// Inlays lie flat on the ground: nothing under a region but its pillars rises higher.
constexpr float InlayTop = 0.5f + 0.03f;

// Starts inside out, with min at the largest float and max at the lowest, so the first point
// folded in with glm::min and glm::max sets both corners. Start it at zero instead and every box
// would wrongly include the origin.
struct Box {
  Vec3 min{std::numeric_limits<float>::max()};
  Vec3 max{-std::numeric_limits<float>::max()};
};

// Half sizes in the mesh's own space, before the entity's scale. A cylinder or capsule is 2 high
// and 1 wide, a quad has no depth, and anything not listed counts as a unit cube, so a new
// primitive of another size needs its own case.
Vec3 HalfExtent(engine::PrimitiveType mesh) {
  switch (mesh) {
    case engine::PrimitiveType::Cylinder:
    case engine::PrimitiveType::Capsule: return {0.5f, 1.0f, 0.5f};
    case engine::PrimitiveType::Quad: return {0.5f, 0.5f, 0.0f};
    default: return {0.5f, 0.5f, 0.5f};
  }
}

// The world-space box around a renderer's mesh (exact for boxes and mesh assets, enclosing for
// round shapes).
Box WorldBox(const engine::MeshRenderer& renderer) {
  const engine::Transform& t = renderer.Owner().GetTransform();
  Box box;
  // A mesh asset takes precedence over the primitive type. Its vertices are transformed one by one
  // before the box is taken, so a rotated mesh still gets a tight box.
  if (const auto& asset = renderer.Asset()) {
    for (const engine::MeshVertex& v : asset->Data().vertices) {
      const Vec3 w = t.TransformPoint(v.position);
      box.min = glm::min(box.min, w);
      box.max = glm::max(box.max, w);
    }
    return box;
  }
  const Vec3 h = HalfExtent(renderer.Mesh());
  // The three low bits of i pick the sign on x, y and z: i = 5 (binary 101) gives (+x, -y, +z).
  // All eight corners are needed because under a rotation or negative scale any of them can become
  // the extreme one.
  for (int i = 0; i < 8; ++i) {
    const Vec3 corner{(i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z};
    const Vec3 w = t.TransformPoint(corner);
    box.min = glm::min(box.min, w);
    box.max = glm::max(box.max, w);
  }
  return box;
}

// A collider has a centre and a full size and no rotation: centre (0, 0, 0) with size (20, 1, 20)
// gives (-10, -0.5, -10)..(10, 0.5, 10).
Box ColliderBox(const game::ArenaBox& b) { return {b.Center - b.Size * 0.5f, b.Center + b.Size * 0.5f}; }

// Compares all six faces, so a box of the right size in the wrong place fails as surely as one of
// the wrong size. A NaN coordinate compares false and therefore never matches.
bool Same(const Box& a, const Box& b) {
  return glm::all(glm::lessThanEqual(glm::abs(a.min - b.min), Vec3(Tolerance))) &&
         glm::all(glm::lessThanEqual(glm::abs(a.max - b.max), Vec3(Tolerance)));
}

// Inside the ring between the inner extent `p` (0 for the centre) and the outer `e`, on the ground.
bool InFootprint(const Box& b, float p, float e) {
  // Only x and z are tested here; callers check the height themselves.
  if (b.min.x < -e - Tolerance || b.max.x > e + Tolerance || b.min.z < -e - Tolerance || b.max.z > e + Tolerance) {
    return false;
  }
  if (p <= 0.0f) return true;
  // The hole is entered only when the box crosses it on both axes by more than the tolerance. With
  // p = 6, a box over x 6..9 merely touches the edge and passes at any z, while one over x 5..9
  // and z 0..1 reaches into the hole and fails.
  const bool overlapsInner = b.max.x > -p + Tolerance && b.min.x < p - Tolerance && b.max.z > -p + Tolerance &&
                             b.min.z < p - Tolerance;
  return !overlapsInner;
}

// One-way and blind to height: the inner box may be much narrower than the outer one, but may not
// stick out sideways.
bool WithinXz(const Box& inner, const Box& outer) {
  return inner.min.x >= outer.min.x - Tolerance && inner.max.x <= outer.max.x + Tolerance &&
         inner.min.z >= outer.min.z - Tolerance && inner.max.z <= outer.max.z + Tolerance;
}

std::string Describe(const Box& b) {
  char text[160];
  // Three decimals show differences as small as Tolerance. The size passed to snprintf makes an
  // overlong text get cut off instead of written past the buffer.
  std::snprintf(text, sizeof text, "(%.3f, %.3f, %.3f)..(%.3f, %.3f, %.3f)", b.min.x, b.min.y, b.min.z, b.max.x,
                b.max.y, b.max.z);
  return text;
}

// Member order matters: the world comes first, then the scope that enters it, and only then the
// application and the catalog, whose Load takes no world argument. Destruction runs the other way
// round.
struct ContentWorld {
  engine::World world{engine::WorldOptions{.resourcesDir = ORVELLE_TEST_RESOURCES_DIR, .logEcho = false}};
  engine::World::Scope scope{world};
  engine::Application app{world};
  std::shared_ptr<const game::ArenaCatalog> catalog = game::ArenaCatalog::Load();
  std::vector<std::string> errors;
  ContentWorld() {
    // Subscribed after the members are built, so what is collected are the errors logged from here
    // on, by the tests' own loading and building. The lambda holds `this`, so the object must stay
    // where it was made.
    world.GetLog().MessageReceived.Subscribe([this](const std::string& text, const std::string&, engine::LogType t) {
      if (t == engine::LogType::Error) errors.push_back(text);
    });
  }
};

// Builds each arena's art directly from its template, without the presentation, and compares it
// with the collider plan in both directions: every ground collider has its piece, and every drawn
// piece keeps to its region.
TEST(ArenaArtContent, EveryRegionsGroundIsExactlyItsColliders) {
  ContentWorld w;
  // Without a minimum count, an empty catalog would let the loop below pass without checking
  // anything.
  ASSERT_GE(w.catalog->Count(), 4);
  for (int index = 0; index < w.catalog->Count(); ++index) {
    const game::ArenaDefinition& arena = *w.catalog->At(index);
    SCOPED_TRACE(arena.DisplayName());
    engine::Entity* art = engine::BuildFromTemplate(w.world.GetScene(), arena.Visual());
    ASSERT_NE(art, nullptr) << arena.Visual();
    const auto plan = game::ArenaGeometryPlan::Build(arena, game::ArenaSnapshot{});
    for (int r = 0; r < arena.RegionCount(); ++r) {
      engine::Entity* region = art->FindChild("Region" + std::to_string(r));
      ASSERT_NE(region, nullptr) << r;
      // Each collider box of the region has its ground piece of the same name, same box.
      for (const game::ArenaBox& collider : plan) {
        // rfind with position 0 is a "starts with" test. Pillars are left out because their art
        // comes from a separate template and is checked by the next test.
        if (collider.Region != r || collider.Name.rfind("Pillar", 0) == 0) continue;
        engine::Entity* ground = region->FindChild(collider.Name);
        ASSERT_NE(ground, nullptr) << collider.Name;
        const auto* renderer = ground->Find<engine::MeshRenderer>();
        ASSERT_NE(renderer, nullptr);
        EXPECT_EQ(renderer->Mesh(), engine::PrimitiveType::Cube);
        EXPECT_TRUE(Same(WorldBox(*renderer), ColliderBox(collider)))
            << collider.Name << " drawn at " << Describe(WorldBox(*renderer)) << ", collider "
            << Describe(ColliderBox(collider));
      }
      // Everything else under the region lies flat inside its footprint.
      const float p = r == 0 ? 0.0f : arena.Extent(r - 1);
      // Extents are half sides measured from the centre, so region 0 is a full square and region r
      // is the square ring between Extent(r - 1) and Extent(r).
      const float e = arena.Extent(r);
      // This also visits the ground pieces matched above, which must keep to the same limits.
      for (auto* renderer : region->FindAllInChildren<engine::MeshRenderer>(true)) {
        const Box b = WorldBox(*renderer);
        if (const auto& asset = renderer->Asset()) {
          // A merged mesh: each of its triangles lies on the ring.
          const auto& mesh = asset->Data();
          const engine::Transform& t = renderer->Owner().GetTransform();
          int outside = 0;
          // Three indices make a triangle. Writing the bound as i + 2 < size skips an incomplete
          // tail and, unlike size - 2, cannot wrap around on an empty list.
          for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
            Box tri;
            for (std::size_t k = 0; k < 3; ++k) {
              // This `w` hides the ContentWorld of the same name until the inner loop ends.
              const Vec3 w = t.TransformPoint(mesh.vertices[mesh.indices[i + k]].position);
              tri.min = glm::min(tri.min, w);
              tri.max = glm::max(tri.max, w);
            }
            // Triangles are tested singly because the box around a whole ring also covers its hole
            // and would always fail. Each triangle's box is larger than the triangle, so the test
            // is on the strict side. Counting gives one failure per mesh, not one per triangle.
            outside += !InFootprint(tri, p, e);
          }
          EXPECT_EQ(outside, 0) << renderer->Owner().Name() << " has triangles off its region";
        } else {
          EXPECT_TRUE(InFootprint(b, p, e)) << renderer->Owner().Name() << " at " << Describe(b);
        }
        EXPECT_LE(b.max.y, InlayTop) << renderer->Owner().Name();
        EXPECT_GE(b.min.y, -0.5f - Tolerance) << renderer->Owner().Name();
      }
    }
    // The art is removed, and a frame run to let the scene process that, before the next arena is
    // built in the same scene.
    w.world.GetScene().Destroy(*art);
    w.app.Frame(1.0 / 60.0);
  }
  // The message after << is evaluated only when the expectation fails, so front() is not called on
  // an empty list.
  EXPECT_TRUE(w.errors.empty()) << w.errors.front();
}

// Drives one ArenaPresentation through each combination and matches drawn pillars to planned
// colliders one to one. Reusing the view also shows that pillars of the previous combination do
// not linger.
TEST(ArenaArtContent, EveryLayoutsPillarsStandOnTheirCollidersAtEachTurnAndMirror) {
  ContentWorld w;
  auto& view = w.world.GetScene().CreateEntity("Arena").Add<game::ArenaPresentation>();
  int checked = 0;
  for (int index = 0; index < w.catalog->Count(); ++index) {
    const game::ArenaDefinition& arena = *w.catalog->At(index);
    for (int l = 0; l < arena.LayoutCount(); ++l) {
      for (int rotation = 0; rotation < 4; ++rotation) {
        for (bool mirror : {false, true}) {
          SCOPED_TRACE(arena.DisplayName() + " layout " + std::to_string(arena.Layout(l)->Id()) + " turn " +
                       std::to_string(rotation) + (mirror ? " mirrored" : ""));
          game::ArenaSnapshot s;
          s.ArenaId = arena.ArenaId();
          s.LayoutId = arena.Layout(l)->Id();
          s.Rotation = rotation;
          s.Mirror = mirror;
          s.Round = 1;
          // One bit per region, all set: four regions give (1 << 4) - 1 = 15, so no region is
          // collapsed and hidden from the check.
          s.SafeRegionMask = (1 << arena.RegionCount()) - 1;
          s.WarningRegion = -1;
          view.Apply(arena, s);
          std::vector<game::ArenaBox> colliders;
          for (const game::ArenaBox& b : game::ArenaGeometryPlan::Build(arena, s)) {
            if (b.Name.rfind("Pillar", 0) == 0 && b.Region >= 0) colliders.push_back(b);
          }
          // Every pillar body matches one collider of the same region; every part of it stands
          // on that collider's footprint.
          std::vector<bool> matched(colliders.size(), false);
          int bodies = 0;
          for (int r = 0; r < view.RegionCount(); ++r) {
            for (engine::Transform* child : view.Region(r)->GetTransform().Children()) {
              // A direct child with a "Body" is taken for a pillar; other children of the region,
              // such as the ground, have none and are skipped.
              engine::Entity* body = child->Owner().FindChild("Body");
              if (!body) continue;
              ++bodies;
              const Box drawn = WorldBox(*body->Find<engine::MeshRenderer>());
              bool found = false;
              for (std::size_t c = 0; c < colliders.size(); ++c) {
                // A collider already claimed is passed over, so two pillars drawn in the same spot
                // cannot both match it.
                if (matched[c] || colliders[c].Region != r || !Same(drawn, ColliderBox(colliders[c]))) continue;
                matched[c] = found = true;
                for (auto* part : child->Owner().FindAllInChildren<engine::MeshRenderer>(true)) {
                  EXPECT_TRUE(WithinXz(WorldBox(*part), ColliderBox(colliders[c]))) << part->Owner().Name();
                  // The ground's top is at 0.5, so no part of a pillar may sink into it.
                  EXPECT_GE(WorldBox(*part).min.y, 0.5f - Tolerance) << part->Owner().Name();
                }
                break;
              }
              EXPECT_TRUE(found) << "a pillar drawn at " << Describe(drawn) << " has no collider there";
            }
          }
          // Equal counts together with every collider claimed make the match one to one: no pillar
          // without a collider and no collider without a pillar.
          EXPECT_EQ(bodies, static_cast<int>(colliders.size()));
          EXPECT_TRUE(std::all_of(matched.begin(), matched.end(), [](bool m) { return m; }));
          ++checked;
        }
      }
    }
  }
  // Each layout adds 4 turns × 2 mirrors = 8 checks, so passing 100 takes at least 13 layouts over
  // all arenas (13 × 8 = 104).
  EXPECT_GT(checked, 100);
  EXPECT_TRUE(w.errors.empty()) << w.errors.front();
}

TEST(ArenaArtContent, TheFixedPlatformsArtIsExactlyItsTwentyByTwentySlab) {
  ContentWorld w;
  const game::FixedArenaDefinition& fixed = w.catalog->FixedArena();
  ASSERT_FALSE(fixed.visual.empty());
  engine::Entity* art = engine::BuildFromTemplate(w.world.GetScene(), fixed.visual);
  ASSERT_NE(art, nullptr);
  engine::Entity* slab = art->FindChild("Platform");
  ASSERT_NE(slab, nullptr);
  // Twenty units wide and deep, one high, centred on the origin: the same ground height of 0.5
  // that InlayTop builds on.
  const Box expected{Vec3(-10.0f, -0.5f, -10.0f), Vec3(10.0f, 0.5f, 10.0f)};
  EXPECT_TRUE(Same(WorldBox(*slab->Find<engine::MeshRenderer>()), expected));
  for (auto* renderer : art->FindAllInChildren<engine::MeshRenderer>(true)) {
    const Box b = WorldBox(*renderer);
    // An inner extent of 0 means there is no hole, so whole boxes are enough here and merged
    // meshes need no test by triangle.
    EXPECT_TRUE(InFootprint(b, 0.0f, 10.0f)) << renderer->Owner().Name() << " at " << Describe(b);
    EXPECT_LE(b.max.y, InlayTop) << renderer->Owner().Name();
  }
  EXPECT_TRUE(w.errors.empty()) << w.errors.front();
}

// Loads every asset a theme names. The final check on logged errors also catches a template that
// builds but complains about one of its parts.
TEST(ArenaArtContent, EveryThemeHasItsSkyAmbientArtAndClips) {
  ContentWorld w;
  for (int index = 0; index < w.catalog->Count(); ++index) {
    const auto& theme = w.catalog->At(index)->ThemeDefinition();
    SCOPED_TRACE(game::ToString(theme.theme));
    EXPECT_FALSE(theme.backgroundMaterial.empty());
    EXPECT_TRUE(w.world.GetResources().LoadJson(theme.backgroundMaterial).has_value());
    // ASSERT ends the whole test, so the themes after a failing one are not looked at; the EXPECT
    // checks let the loop go on.
    ASSERT_FALSE(theme.ambientVisual.empty());
    EXPECT_NE(engine::BuildFromTemplate(w.world.GetScene(), theme.ambientVisual), nullptr);
    EXPECT_NE(engine::AudioClip::Load(theme.collapseWarning), nullptr) << theme.collapseWarning;
    EXPECT_NE(engine::AudioClip::Load(theme.collapseOccurred), nullptr) << theme.collapseOccurred;
  }
  EXPECT_NE(engine::BuildFromTemplate(w.world.GetScene(), game::MenuOrvelleBackdrop::TemplateName), nullptr);
  EXPECT_TRUE(w.errors.empty()) << w.errors.front();
}

}  // namespace
