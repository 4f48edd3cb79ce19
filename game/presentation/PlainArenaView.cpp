/*
 * Draws the arena from snapshots and animates the regions that fall away. Apply compares the new
 * snapshot with the previous one: a different arena, layout or round rebuilds the whole entity
 * tree, while a region that merely left the safe mask gets a collapse time, which OnFrame turns
 * into a sinking motion. Stone colour and warning are pushed again on every Apply through property
 * blocks. Clear tears everything down, for Rebuild and OnDestroyed too, and puts back the sky
 * colour saved when the arena was built.
 */
#include "game/presentation/PlainArenaView.h"

#include <algorithm>
#include <string>

#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSettings.h"
#include "game/arena/ArenaDefinition.h"
#include "game/arena/ArenaGeometryPlan.h"
#include "game/arena/VoidThemeDefinition.h"
#include "game/presentation/PlainPalette.h"

namespace game {
namespace {

engine::Color FromVec4(const glm::vec4& v) { return {v.x, v.y, v.z, v.w}; }

// Rings alternate a little in brightness so the nested regions read at a glance.
engine::Color RegionStone(const ArenaDefinition& arena, int region) {
  const engine::Color tint = FromVec4(arena.ThemeDefinition().stoneTint);
  // Even regions keep the full tint and odd ones get 0.88 of it, so neighbours differ. Setting
  // alpha to 1 keeps the theme tint's alpha out of the result.
  const float shade = region % 2 == 0 ? 1.0f : 0.88f;
  return PlainPalette::Scale(PlainPalette::Ground * tint, shade).WithAlpha(1.0f);
}

engine::MeshRenderer& AddBox(engine::Scene& scene, engine::Transform& parent, const ArenaBox& box,
                             const std::shared_ptr<engine::Material>& material) {
  auto& object = engine::CreatePrimitive(scene, engine::PrimitiveType::Cube, box.Name, material);
  object.GetTransform().SetParent(&parent, false);
  object.GetTransform().SetLocalPosition(box.Center);
  object.GetTransform().SetLocalScale(box.Size);
  return *object.Find<engine::MeshRenderer>();
}

}  // namespace

engine::Entity& PlainArenaView::CreateFixedPlatformVisual(engine::Scene& scene) {
  auto& visual = scene.CreateEntity("FixedPlatformVisual");
  auto& top = engine::CreatePrimitive(scene, engine::PrimitiveType::Cube, "Platform",
                                      engine::Material::Lit("PlainFixedPlatform", PlainPalette::Ground));
  top.GetTransform().SetParent(&visual.GetTransform(), false);
  top.GetTransform().SetLocalScale({20.0f, 1.0f, 20.0f});
  return visual;
}

engine::Color PlainArenaView::VoidColor(const ArenaDefinition& arena) {
  // A deep shade of the theme's warning colour over the plain void.
  return PlainPalette::Mix(PlainPalette::Void, FromVec4(arena.ThemeDefinition().warningColor), 0.05f).WithAlpha(1.0f);
}

float PlainArenaView::Now() const { return GetScene().GetWorld().GetTime().GameTime(); }

engine::Entity* PlainArenaView::Region(int index) const {
  if (index < 0 || index >= RegionCount()) return nullptr;
  return regions_[static_cast<std::size_t>(index)].root.Get();
}

// True from the snapshot that drops the region until OnFrame switches its group off. A region
// absent since the rebuild still has collapsedAt at -1 and reports false.
bool PlainArenaView::IsCollapsing(int index) const {
  if (index < 0 || index >= RegionCount()) return false;
  const RegionView& region = regions_[static_cast<std::size_t>(index)];
  return region.collapsedAt >= 0.0f && region.root && region.root->ActiveSelf();
}

bool PlainArenaView::NeedsRebuild(const ArenaDefinition& arena, const ArenaSnapshot& snapshot) const {
  if (!hasPrevious_ || !root_ || arenaId_ != arena.ArenaId()) return true;
  // A phase that goes backwards forces a rebuild as well, because nothing but a rebuild raises or
  // reactivates a sunken group.
  return snapshot.Round != previous_.Round || snapshot.LayoutId != previous_.LayoutId ||
         snapshot.Rotation != previous_.Rotation || snapshot.Mirror != previous_.Mirror ||
         snapshot.Phase < previous_.Phase;
}

void PlainArenaView::Apply(const ArenaDefinition& arena, const ArenaSnapshot& snapshot) {
  if (NeedsRebuild(arena, snapshot)) {
    Rebuild(arena, snapshot);
  } else {
    StartCollapses(snapshot);
  }
  Tint(arena, snapshot);
  // Stored last: StartCollapses needs the older snapshot in previous_ to see which regions have
  // just left the mask.
  previous_ = snapshot;
  hasPrevious_ = true;
}

void PlainArenaView::Rebuild(const ArenaDefinition& arena, const ArenaSnapshot& snapshot) {
  // Must come first. It also restores the earlier sky, so the colour saved further down is that
  // one and not the void colour of the arena being replaced.
  Clear();
  ++rebuilds_;
  arenaId_ = arena.ArenaId();
  engine::Scene& scene = GetScene();
  auto& root = scene.CreateEntity("PlainArenaVisual");
  root.GetTransform().SetParent(&GetTransform(), false);
  root_ = &root;

  regions_.resize(static_cast<std::size_t>(arena.RegionCount()));
  for (int i = 0; i < arena.RegionCount(); ++i) {
    auto& group = scene.CreateEntity("Region" + std::to_string(i));
    group.GetTransform().SetParent(&root.GetTransform(), false);
    regions_[static_cast<std::size_t>(i)].root = &group;
  }
  // One material per kind; the per-region tint and warning go in property blocks.
  const auto stone = engine::Material::Lit("PlainStone", PlainPalette::Ground);
  const auto pillar = engine::Material::Lit("PlainPillar", PlainPalette::Pillar);
  for (const ArenaBox& box : ArenaGeometryPlan::Build(arena, snapshot)) {
    // The region number indexes regions_ below, so a box outside the range is skipped.
    if (box.Region < 0 || box.Region >= RegionCount()) continue;
    RegionView& region = regions_[static_cast<std::size_t>(box.Region)];
    const bool isPillar = box.Name.rfind("Pillar", 0) == 0;
    auto& renderer = AddBox(scene, region.root->GetTransform(), box, isPillar ? pillar : stone);
    // Pillars stay out of this list, so Tint leaves them their material's own colour and they show
    // no warning.
    if (!isPillar) region.renderers.emplace_back(&renderer);
  }
  // The seam along each region's outer edge goes with the region inside it.
  for (int i = 0; i + 1 < arena.RegionCount(); ++i) BuildSeam(regions_[static_cast<std::size_t>(i)], arena.Extent(i));
  // Regions already gone are built but left inactive with collapsedAt at -1, so OnFrame passes
  // over them.
  for (int i = 0; i < RegionCount(); ++i) {
    regions_[static_cast<std::size_t>(i)].root->SetActive(ArenaGeometryPlan::IsEnabled(i, snapshot.SafeRegionMask));
  }
  if (!savedSky_) savedSky_ = GetScene().GetWorld().Slot<engine::RenderSettings>().skyColor;
  SetSky(VoidColor(arena));
}

// The extent is half the side: 5 gives a square from -5 to 5. Local coordinates under the region's
// root make the line sink and vanish with the stone.
void PlainArenaView::BuildSeam(RegionView& region, float extent) {
  auto& seam = GetScene().CreateEntity("Seam");
  seam.GetTransform().SetParent(&region.root->GetTransform(), false);
  auto& line = seam.Add<engine::LineRenderer>();
  line.SetUseWorldSpace(false);
  constexpr float Lift = 0.515f;  // just above the walkable surface
  line.SetPositions({{-extent, Lift, -extent}, {extent, Lift, -extent}, {extent, Lift, extent}, {-extent, Lift, extent}});
  line.SetLoop(true);
  line.SetWidth(0.06f, 0.06f);
  line.SetColors(PlainPalette::RegionSeam, PlainPalette::RegionSeam);
}

void PlainArenaView::StartCollapses(const ArenaSnapshot& snapshot) {
  const float now = Now();
  for (int i = 0; i < RegionCount(); ++i) {
    RegionView& region = regions_[static_cast<std::size_t>(i)];
    const bool was = ArenaGeometryPlan::IsEnabled(i, previous_.SafeRegionMask);
    const bool is = ArenaGeometryPlan::IsEnabled(i, snapshot.SafeRegionMask);
    // A collapse time already set is kept, so a later snapshot cannot restart a region's sinking.
    if (was && !is && region.collapsedAt < 0.0f) region.collapsedAt = now;
  }
}

void PlainArenaView::Tint(const ArenaDefinition& arena, const ArenaSnapshot& snapshot) {
  const engine::Color warning = FromVec4(arena.ThemeDefinition().warningColor);
  for (int i = 0; i < RegionCount(); ++i) {
    engine::MaterialPropertyBlock block;
    block.SetColor("_BaseColor", RegionStone(arena, i));
    block.SetFloat("_Warning", i == snapshot.WarningRegion ? 1.0f : 0.0f);
    block.SetColor("_WarningColor", warning);
    for (const auto& renderer : regions_[static_cast<std::size_t>(i)].renderers) {
      if (engine::Renderer* r = renderer.Get()) r->SetPropertyBlock(block);
    }
  }
}

void PlainArenaView::OnFrame() {
  const float now = Now();
  for (RegionView& region : regions_) {
    engine::Entity* root = region.root.Get();
    if (region.collapsedAt < 0.0f || !root || !root->ActiveSelf()) continue;
    // At 0.325 s a is 0.5 and the group sits 0.25 * 8 = 2 units down; the square makes the fall
    // start slowly and speed up. At a = 1 the group is switched off, and the check above then
    // skips it.
    const float a = std::clamp((now - region.collapsedAt) / CollapseSeconds, 0.0f, 1.0f);
    root->GetTransform().SetLocalPosition({0.0f, -a * a * CollapseDepth, 0.0f});
    if (a >= 1.0f) root->SetActive(false);
  }
}

void PlainArenaView::Clear() {
  // Deactivating first hides the old arena at once, even if the entity outlives this call, so it
  // is not drawn together with its replacement.
  if (engine::Entity* root = root_.Get()) {
    root->SetActive(false);
    GetScene().Destroy(*root);
  }
  root_.Reset();
  regions_.clear();
  arenaId_.reset();
  previous_ = ArenaSnapshot{};
  hasPrevious_ = false;
  RestoreSky();
}

void PlainArenaView::OnDestroyed() { Clear(); }

void PlainArenaView::SetSky(const engine::Color& color) { GetScene().GetWorld().Slot<engine::RenderSettings>().skyColor = color; }

void PlainArenaView::RestoreSky() {
  // With savedSky_ emptied afterwards, a second Clear leaves the sky alone and the next Rebuild
  // saves it afresh.
  if (savedSky_) GetScene().GetWorld().Slot<engine::RenderSettings>().skyColor = *savedSky_;
  savedSky_.reset();
}

}  // namespace game
