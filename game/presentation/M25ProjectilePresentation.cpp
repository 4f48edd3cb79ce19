/*
 * Dresses a projectile in two passes: Configure lays down the shared baseline and chooses which
 * look component is on, then Restyle puts the spell's colours, sizes and silhouette over it. The
 * baseline has to come first, since Restyle replaces its trail time and width multiplier and
 * borrows the trail's material for the silhouette. OnAfterFrame then spins the parts or hides
 * them. The component stays on the object, disabled, when the projectile turns back into a fire
 * orb, and `ownsSilhouette_` decides whether a silhouette may be destroyed.
 */
#include "game/presentation/M25ProjectilePresentation.h"

#include <array>
#include <cmath>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/TrailRenderer.h"
#include "game/presentation/CombatVFXController.h"
#include "game/presentation/FireOrbPresentation.h"
#include "game/presentation/PresentationProfile.h"

namespace game {
namespace {

using engine::Vec3;

engine::Color WithAlpha(engine::Color c, float alpha) {
  c.a = alpha;
  return c;
}

void Tint(engine::Renderer& renderer, const engine::Color& color) {
  engine::MaterialPropertyBlock block;
  // The current block is read first so that other properties set on the renderer survive. Both
  // colour names are written because shaders differ in which one they read.
  renderer.GetPropertyBlock(block);
  block.SetColor("_BaseColor", color);
  block.SetColor("_Color", color);
  renderer.SetPropertyBlock(block);
}

void ApplyBaseline(engine::Entity& projectile, engine::TrailRenderer* trail) {
  projectile.GetTransform().SetLocalScale(Vec3(M25ProjectilePresentation::BaselineScale));
  if (auto* body = projectile.Find<engine::MeshRenderer>()) {
    body->SetCastShadows(false);
    body->SetReceiveShadows(false);
  }
  if (!trail) return;
  trail->SetTime(0.18f);
  trail->SetMinVertexDistance(0.08f);
  trail->SetWidthCurve({{0.0f, 0.32f}, {1.0f, 0.015f}});
  // Restyle replaces this multiplier, which scales the whole curve: the ricochet orb's 0.55 brings
  // the widest point to 0.32 × 0.55 = 0.176.
  trail->SetWidthMultiplier(1.0f);
  trail->SetCornerVertices(2);
  trail->SetCapVertices(2);
  trail->SetAlignment(engine::TrailAlignment::View);
  trail->SetCastShadows(false);
  trail->SetReceiveShadows(false);
  if (const CombatVFXController* effects = CombatVFXController::Instance()) {
    // Without an effects controller or a ring material the trail keeps the material it has.
    if (effects->RingMaterial()) trail->SetSharedMaterial(effects->RingMaterial());
  }
}

bool IsShard(ProjectileKind kind) { return kind == ProjectileKind::SplitterShard; }

Vec3 CoreScale(SpellId spell, ProjectileKind kind) {
  // The order of these tests matters: a ricochet orb keeps its even core whatever its kind, and
  // the shard test must precede the splitter test because shards carry that spell too.
  if (spell == SpellId::RicochetOrb) return Vec3(0.38f);
  if (IsShard(kind)) return {0.1f, 0.1f, 0.42f};
  if (spell == SpellId::Splitter) return {0.46f, 0.14f, 0.62f};
  return {0.18f, 0.18f, 0.55f};
}

std::vector<Vec3> Circle(float radius, float z) {
  constexpr int Points = 20;
  std::vector<Vec3> points;
  points.reserve(Points);
  for (int i = 0; i < Points; ++i) {
    // Points lie 18 degrees apart and the last is at 342. The line's loop setting closes the
    // circle, so the first point is not repeated.
    const float a = 6.28318531f * float(i) / float(Points);
    points.push_back({radius * std::cos(a), radius * std::sin(a), z});
  }
  return points;
}

void AddLoop(engine::Entity& silhouette, std::string name, std::vector<Vec3> points, float width,
             const engine::Color& color, const std::shared_ptr<engine::Material>& material) {
  engine::Entity& loop = silhouette.GetScene().CreateEntity(std::move(name), &silhouette.GetTransform());
  auto& line = loop.Add<engine::LineRenderer>();
  line.SetSharedMaterial(material);
  // Points are local to the silhouette, so they follow the projectile and the spin without being
  // rewritten.
  line.SetUseWorldSpace(false);
  line.SetLoop(true);
  line.SetPositions(std::move(points));
  line.SetWidth(width, width);
  line.SetColors(color, color);
  line.SetCornerVertices(2);
  line.SetCapVertices(2);
  line.SetCastShadows(false);
  line.SetReceiveShadows(false);
  Tint(line, color);
}

}  // namespace

void M25ProjectilePresentation::Configure(engine::Entity* projectile, SpellId spell, ProjectileKind kind) {
  if (!projectile || projectile->IsDestroyPending()) return;
  auto* trail = projectile->Find<engine::TrailRenderer>();
  ApplyBaseline(*projectile, trail);

  auto* fire = projectile->Find<FireOrbPresentation>();
  // Both components drive the same "FireCore" child, its rotation and its scale, so the flame is
  // switched off for other spells.
  if (fire) fire->SetEnabled(spell == SpellId::FireOrb);

  auto* look = projectile->Find<M25ProjectilePresentation>();
  if (spell == SpellId::None || spell == SpellId::FireOrb) {
    // Re-dressed from a styled spell: its silhouette, tints and colours go.
    if (look && look->Enabled()) {
      // Dropped before ShowParts, which could otherwise reactivate the silhouette that is about to
      // go. ShowParts then brings back a core hidden by a non-finite position, before this
      // component is switched off.
      look->DropOwnSilhouette();
      look->ShowParts(true);
      look->SetEnabled(false);
      look->spell_ = spell;
      look->kind_ = kind;
      // An empty block removes the tint and lets the material's own colour show again.
      if (auto* body = projectile->Find<engine::MeshRenderer>()) body->SetPropertyBlock({});
      if (engine::Entity* core = projectile->FindChild(CoreName)) {
        for (auto* r : core->FindAllInChildren<engine::Renderer>(true)) r->SetPropertyBlock({});
      }
      // The baseline resets the trail's shape but not its colours, which still belong to the last
      // styled spell.
      if (fire && spell == SpellId::FireOrb) fire->ApplyFlameColours();
    }
    return;
  }
  if (!look) look = &projectile->Add<M25ProjectilePresentation>();
  look->Restyle(spell, kind);
}

void M25ProjectilePresentation::Restyle(SpellId spell, ProjectileKind kind) {
  // A new component holds SpellId::None, which Configure does not pass on to here, so the first
  // styling counts as a change.
  const bool lookChanged = spell != spell_ || kind != kind_ || !Enabled();
  spell_ = spell;
  kind_ = kind;
  SetEnabled(true);

  engine::Entity& projectile = Owner();
  core_ = projectile.FindChild(CoreName);
  engine::Entity* core = core_.Get();
  auto* trail = projectile.Find<engine::TrailRenderer>();
  std::shared_ptr<engine::Material> material;
  // The silhouette's lines share the trail's material, or without a trail that of the first
  // renderer under the core. With neither it stays null.
  if (trail) {
    material = trail->SharedMaterial();
  } else if (core) {
    if (auto* first = core->FindInChildren<engine::Renderer>(true)) material = first->SharedMaterial();
  }
  const engine::Color color = PresentationProfile::SpellColor(spell);

  if (trail) {
    trail->SetStartColor(WithAlpha(color, 0.85f));
    trail->SetEndColor(WithAlpha(color, 0.0f));
    if (spell == SpellId::RicochetOrb) {
      trail->SetTime(0.24f);
      trail->SetWidthMultiplier(0.55f);
    } else if (IsShard(kind)) {
      trail->SetTime(0.11f);
      trail->SetWidthMultiplier(0.34f);
    } else {
      trail->SetTime(0.18f);
      trail->SetWidthMultiplier(0.9f);
    }
  }
  if (auto* body = projectile.Find<engine::MeshRenderer>()) Tint(*body, color);
  if (core) {
    core->GetTransform().SetLocalScale(CoreScale(spell, kind));
    for (auto* r : core->FindAllInChildren<engine::Renderer>(true)) Tint(*r, color);
  }

  // Has to come before the lookup by name, or the old silhouette would be found and kept for the
  // new look.
  if (lookChanged) DropOwnSilhouette();
  if (engine::Entity* existing = projectile.FindChild(SilhouetteName)) {
    silhouette_ = existing;  // the template's own, or the one built for this look
  } else {
    BuildSilhouette(material, color);
  }
  // The projectile is hidden just now, but a silhouette built above starts out visible. ShowParts
  // returns early when nothing changes, so the flag is flipped first to make it hide the new
  // parts.
  if (!partsShown_) {
    partsShown_ = true;
    ShowParts(false);
  }
}

void M25ProjectilePresentation::DropOwnSilhouette() {
  engine::Entity* old = silhouette_.Get();
  // The reference is cleared for a template's silhouette too; only one built here goes on to be
  // destroyed.
  silhouette_ = {};
  if (!old || !ownsSilhouette_) return;
  ownsSilhouette_ = false;
  // Destruction waits for the end of the frame: out of sight and out of the name lookup now.
  old->SetName("M25DistinctSilhouette (replaced)");
  old->SetActive(false);
  old->GetScene().Destroy(*old);
}

void M25ProjectilePresentation::BuildSilhouette(const std::shared_ptr<engine::Material>& material,
                                                const engine::Color& color) {
  engine::Entity& projectile = Owner();
  engine::Entity& silhouette = GetScene().CreateEntity(std::string(SilhouetteName), &projectile.GetTransform());
  silhouette.GetTransform().SetLocalPosition(Vec3(0.0f));
  silhouette.GetTransform().SetLocalRotation(engine::IdentityRotation());
  silhouette.GetTransform().SetLocalScale(Vec3(1.0f));
  if (spell_ == SpellId::Splitter) {
    const bool shard = IsShard(kind_);
    // The size `a` scales the whole outline. For 0.46 the tails sit at (-0.46, ±0.253), the notch
    // at the origin and the tip at x = 0.322; a shard's 0.2 puts the tip at 0.14.
    const float a = shard ? 0.2f : 0.46f;
    AddLoop(silhouette, shard ? "ShardArrow" : "SplitterFork",
            {{-a, 0.55f * a, 0.0f}, {0.0f, 0.0f, 0.0f}, {-a, -0.55f * a, 0.0f}, {0.7f * a, 0.0f, 0.0f}},
            shard ? 0.035f : 0.075f, color, material);
  } else if (spell_ == SpellId::RicochetOrb) {
    // One diamond stands in the XY plane and the other lies in XZ. They share the corners at x =
    // ±0.42, so the pair reads as a solid shape from more angles.
    constexpr float r = 0.42f;
    AddLoop(silhouette, "RicochetDiamondVertical", {{0, r, 0}, {r, 0, 0}, {0, -r, 0}, {-r, 0, 0}}, 0.065f, color,
            material);
    AddLoop(silhouette, "RicochetDiamondHorizontal", {{0, 0, r}, {r, 0, 0}, {0, 0, -r}, {-r, 0, 0}}, 0.065f, color,
            material);
  } else {
    AddLoop(silhouette, "RiftGateFront", Circle(0.46f, 0.14f), 0.075f, color, material);
    AddLoop(silhouette, "RiftGateBack", Circle(0.29f, -0.14f), 0.045f, engine::Color::White(), material);
  }
  silhouette_ = &silhouette;
  ownsSilhouette_ = true;
}

void M25ProjectilePresentation::ShowParts(bool shown) {
  if (partsShown_ == shown) return;
  partsShown_ = shown;
  if (engine::Entity* core = core_.Get()) core->SetActive(shown);
  if (engine::Entity* silhouette = silhouette_.Get()) silhouette->SetActive(shown);
  if (!shown) {
    // Old points are forgotten, so the trail does not draw a streak from them once the position is
    // finite again.
    if (auto* trail = Find<engine::TrailRenderer>()) trail->Clear();
  }
}

void M25ProjectilePresentation::OnAfterFrame() {
  if (!engine::IsFinite(GetTransform().Position())) {
    ShowParts(false);
    return;
  }
  ShowParts(true);
  const float delta = GetScene().GetWorld().GetTime().DeltaTime();
  if (!std::isfinite(delta)) return;
  const float angle =
      delta * (spell_ == SpellId::RicochetOrb ? RicochetSpinDegreesPerSecond : SpinDegreesPerSecond) * engine::Deg2Rad;
  if (engine::Entity* core = core_.Get()) {
    engine::Transform& t = core->GetTransform();
    t.SetLocalRotation(t.LocalRotation() * glm::angleAxis(angle, engine::Up));
  }
  if (engine::Entity* silhouette = silhouette_.Get()) {
    engine::Transform& t = silhouette->GetTransform();
    // The core turns about its up axis, the silhouette about its forward axis, with the sign
    // reversed for all but the ricochet orb.
    const float turn = spell_ == SpellId::RicochetOrb ? angle : -angle;
    t.SetLocalRotation(t.LocalRotation() * glm::angleAxis(turn, engine::Forward));
  }
}

}  // namespace game
