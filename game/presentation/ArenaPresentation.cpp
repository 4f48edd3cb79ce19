/*
 * Shows an arena by comparing each incoming snapshot with the previous one. Apply either rebuilds
 * everything, when the snapshot can't be reached by collapsing regions of what is shown, or
 * presents just the differences; tint and banner are refreshed both ways. A collapse is merely
 * time-stamped there, and OnFrame plays the sinking from that stamp. Clear undoes a build,
 * including the sky borrowed from the world's render settings, and runs before each rebuild and on
 * destruction. The region index ties together the snapshot's mask, the art's children and the
 * regions_ entries.
 */
#include "game/presentation/ArenaPresentation.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/assets/ObjectTemplate.h"
#include "engine/core/JsonReader.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/render/Renderer.h"
#include "engine/render/RenderSettings.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Label.h"
#include "engine/ui/UiRect.h"
#include "game/arena/ArenaGeometryPlan.h"
#include "game/arena/VoidThemeDefinition.h"
#include "game/presentation/CombatVFXController.h"
#include "game/presentation/GameAudioController.h"
#include "game/presentation/PresentationProfile.h"

namespace game {
namespace {

engine::Color FromVec4(const glm::vec4& v) { return {v.x, v.y, v.z, v.w}; }

// Display names are UTF-8; only the ASCII letters change case, whatever the locale.
std::string UpperInvariant(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// A sky material resource: { "name": "...", "shader": "Lit" | "Unlit", "baseColor": [r, g, b, a] }.
std::shared_ptr<engine::Material> LoadSkyMaterial(const std::string& name, std::string& error) {
  const auto doc = engine::World::Current().GetResources().LoadJson(name, &error);
  if (!doc) return nullptr;
  if (!doc->is_object()) {
    error = "is not an object";
    return nullptr;
  }
  engine::JsonReader reader(*doc, name);
  std::string materialName = name;
  std::string shader = "Unlit";
  glm::vec4 base{0.0f, 0.0f, 0.0f, 1.0f};
  reader.Text("name", materialName);
  reader.Text("shader", shader);
  reader.Color("baseColor", base);
  reader.Finish();
  // Checked only while the reader has no error, so an earlier failure is the one reported.
  if (reader.Ok() && shader != "Unlit" && shader != "Lit") reader.FailField("shader", "must be \"Lit\" or \"Unlit\"");
  if (!reader.Ok()) {
    error = reader.Error();
    return nullptr;
  }
  auto material = std::make_shared<engine::Material>(
      materialName, shader == "Lit" ? engine::MaterialShader::Lit : engine::MaterialShader::Unlit);
  material->SetColor(engine::ShaderProperty::BaseColor, FromVec4(base));
  return material;
}

}  // namespace

// The checks run in order of urgency. An empty safe mask wins over any warning; a warning for
// region 0 announces the final collapse, a higher index an ordinary one, and a negative index
// means no warning. In the calm case the arena's name is shown, and with 3 regions phase 2 gives 2
// + 1 = 3, which adds the final-arena suffix.
std::string ArenaPresentation::BannerText(const ArenaDefinition& arena, const ArenaSnapshot& snapshot) {
  if (snapshot.SafeRegionMask == 0) return ConsumedText;
  if (snapshot.WarningRegion == 0) return FinalCollapseText;
  if (snapshot.WarningRegion > 0) return CollapseText;
  std::string text = UpperInvariant(arena.DisplayName());
  // Widened so a hostile phase of INT_MAX cannot overflow.
  if (static_cast<std::int64_t>(snapshot.Phase) + 1 == arena.RegionCount()) text += FinalArenaSuffix;
  return text;
}

engine::Color ArenaPresentation::BannerColor(const ArenaDefinition& arena, const ArenaSnapshot& snapshot) {
  if (snapshot.WarningRegion < 0) return CalmColor;
  return FromVec4(arena.ThemeDefinition().warningColor);
}

std::array<engine::Vec3, 4> ArenaPresentation::RunePoints(float extent) {
  // An extent of 10 puts the marks 8.5 from the centre, just inside the region's edge.
  const float d = RuneDistance * extent;
  return {engine::Vec3{d, RuneHeight, 0.0f}, engine::Vec3{0.0f, RuneHeight, d}, engine::Vec3{-d, RuneHeight, 0.0f},
          engine::Vec3{0.0f, RuneHeight, -d}};
}

float ArenaPresentation::Now() const { return GetScene().GetWorld().GetTime().GameTime(); }

engine::Entity* ArenaPresentation::Region(int index) const {
  if (index < 0 || index >= RegionCount()) return nullptr;
  return regions_[static_cast<std::size_t>(index)].root.Get();
}

float ArenaPresentation::CollapsedAt(int index) const {
  // A bad index gives the same -1 as a region that has not collapsed since the last rebuild.
  if (index < 0 || index >= RegionCount()) return -1.0f;
  return regions_[static_cast<std::size_t>(index)].collapsedAt;
}

// Collapses can be played forward on the existing art, but a different arena, round or pillar
// placement can't. A phase that goes down means ground has come back, and PresentCollapses handles
// only regions that leave the mask.
bool ArenaPresentation::NeedsRebuild(const ArenaDefinition& arena, const ArenaSnapshot& snapshot) const {
  if (!definition_ || !hasPrevious_ || definition_->ArenaId() != arena.ArenaId()) return true;
  return snapshot.Round != previous_.Round || snapshot.LayoutId != previous_.LayoutId ||
         snapshot.Rotation != previous_.Rotation || snapshot.Mirror != previous_.Mirror ||
         snapshot.Phase < previous_.Phase;
}

void ArenaPresentation::Apply(const ArenaDefinition& arena, const ArenaSnapshot& snapshot) {
  // Decided before anything changes, because Rebuild replaces definition_ and resets previous_,
  // the values this test reads.
  const bool rebuild = NeedsRebuild(arena, snapshot);
  if (rebuild) {
    Rebuild(arena, snapshot);
  } else {
    PresentCollapses(snapshot);
  }
  ApplyTint(snapshot);
  // After a rebuild a warning already in force is not announced, but ApplyTint has still made its
  // region glow.
  if (!rebuild) PresentWarning(snapshot);
  ShowBanner(snapshot);
  // Stored last: the collapse and warning steps above need the older snapshot to find what
  // changed.
  previous_ = snapshot;
  hasPrevious_ = true;
}

void ArenaPresentation::Rebuild(const ArenaDefinition& arena, const ArenaSnapshot& snapshot) {
  // Clearing first also puts the original sky back, so BuildSky saves that one and not the
  // previous theme's.
  Clear();
  ++rebuilds_;
  // The view keeps its own definition because OnFrame and the later steps read it after this call
  // has returned.
  definition_.emplace(arena);
  const VoidThemeDefinition& theme = definition_->ThemeDefinition();
  BuildArt(*definition_);
  BuildSky(theme);
  if (!theme.ambientVisual.empty()) {
    if (engine::Entity* art = visual_.Get()) {
      // Placed under the arena's art, so Clear removes it together with that root.
      engine::BuildFromTemplate(GetScene(), theme.ambientVisual, &art->GetTransform());
    }
  }
  // The order matters: pillars are attached to region roots, so the regions come first, and the
  // renderers are collected after both so that pillars are tinted with their region.
  BuildRegions(*definition_);
  BuildPillars(*definition_, snapshot);
  for (int i = 0; i < RegionCount(); ++i) {
    RegionView& region = regions_[static_cast<std::size_t>(i)];
    if (engine::Entity* root = region.root.Get()) {
      for (engine::Renderer* r : root->FindAllInChildren<engine::Renderer>(true)) region.renderers.emplace_back(r);
      // Regions outside the mask are switched off without a collapse time, so OnFrame does not
      // animate them.
      root->SetActive(ArenaGeometryPlan::IsEnabled(i, snapshot.SafeRegionMask));
    }
  }
  // Clips are looked up once per rebuild; a missing one is reported by the clip loader.
  warningClip_ = theme.collapseWarning.empty() ? nullptr : engine::AudioClip::Load(theme.collapseWarning);
  collapseClip_ = theme.collapseOccurred.empty() ? nullptr : engine::AudioClip::Load(theme.collapseOccurred);
  BuildBanner();
}

void ArenaPresentation::BuildArt(const ArenaDefinition& arena) {
  engine::Entity* art = nullptr;
  if (arena.Visual().empty()) {
    ReportOnce("Arena \"" + arena.DisplayName() + "\" names no art template");
  } else {
    // A missing or broken template is reported by the template cache, once, by name.
    art = engine::BuildFromTemplate(GetScene(), arena.Visual(), &GetTransform());
  }
  // Recorded before the fallback root is made. BuildRegions uses it to avoid reporting every
  // region as missing when the whole art is.
  artBuilt_ = art != nullptr;
  // Keep presenting (banner, sky) on an empty root; the regions are then simply not seen.
  if (!art) art = &GetScene().CreateEntity("ArenaArt", &GetTransform());
  visual_ = art;
}

void ArenaPresentation::BuildSky(const VoidThemeDefinition& theme) {
  auto& settings = GetScene().GetWorld().Slot<engine::RenderSettings>();
  // Saved even when the theme names no sky. The optional keeps "nothing saved" apart from "there
  // was no sky", so Clear can restore an empty sky as well.
  savedSkybox_ = settings.skybox;
  if (theme.backgroundMaterial.empty()) return;
  std::string error;
  if (auto sky = LoadSkyMaterial(theme.backgroundMaterial, error)) {
    settings.skybox = std::move(sky);
  } else {
    ReportOnce("Void theme sky \"" + theme.backgroundMaterial + "\" could not be loaded: " + error);
  }
}

void ArenaPresentation::BuildRegions(const ArenaDefinition& arena) {
  // Every region gets an entry even if its art is missing, which keeps indices in line with the
  // snapshot's mask.
  regions_.resize(static_cast<std::size_t>(arena.RegionCount()));
  engine::Entity* art = visual_.Get();
  for (int i = 0; i < arena.RegionCount(); ++i) {
    const std::string name = "Region" + std::to_string(i);
    engine::Entity* root = art ? art->FindChild(name) : nullptr;
    if (!root && artBuilt_) ReportOnce("Arena art \"" + arena.Visual() + "\" has no \"" + name + "\"");
    regions_[static_cast<std::size_t>(i)].root = root;
  }
}

void ArenaPresentation::BuildPillars(const ArenaDefinition& arena, const ArenaSnapshot& snapshot) {
  const ArenaLayout* layout = arena.ResolveLayout(snapshot.LayoutId);
  if (!layout || arena.Obstacle().empty()) return;
  for (int i = 0; i < layout->Count(); ++i) {
    const auto at = arena.ResolveSocket(*layout, i, snapshot.Rotation, snapshot.Mirror);
    // A socket that does not resolve, or that lies in no region with art, skips just that pillar.
    if (!at) continue;
    engine::Entity* region = Region(arena.RegionAt(*at));
    if (!region) continue;
    // Being a child of the region, the pillar sinks, shrinks and disappears with it.
    engine::Entity* pillar = engine::BuildFromTemplate(GetScene(), arena.Obstacle(), &region->GetTransform());
    // All pillars share one template, so the remaining ones would fail the same way.
    if (!pillar) return;  // reported by the template cache
    // The socket is a ground point: its second coordinate becomes z, while the height is fixed at
    // PillarBase.
    pillar->GetTransform().SetLocalPosition({at->x, PillarBase, at->y});
  }
}

void ArenaPresentation::BuildBanner() {
  engine::Scene& scene = GetScene();
  auto& holder = scene.CreateEntity(StatusName, &GetTransform());
  auto& canvas = holder.Add<engine::Canvas>();
  canvas.SetSortingOrder(2);
  holder.Add<engine::UiRect>();
  auto& safeArea = scene.CreateEntity(SafeAreaName, &holder.GetTransform());
  safeArea.Add<engine::UiRect>().Stretch();
  // The hook runs once per built banner, so it has to be set before the first Apply to affect that
  // one.
  if (fitSafeArea) fitSafeArea(safeArea);
  auto& labelObject = scene.CreateEntity(LabelName, &safeArea.GetTransform());
  auto& rect = labelObject.Add<engine::UiRect>();
  rect.SetAnchors({0.5f, 1.0f}, {0.5f, 1.0f});
  rect.SetPivot({0.5f, 0.5f});
  rect.SetSizeDelta({1100.0f, 44.0f});
  rect.SetAnchoredPosition({0.0f, -150.0f});
  auto& label = labelObject.Add<engine::Label>();
  label.SetFontSize(23.0f);
  label.SetAlignment(engine::TextAlignment::MiddleCenter);
  label.SetHitTarget(false);
  statusCanvas_ = &holder;
  status_ = &label;
  // A banner built while it is covered starts hidden, as the flag outlives the canvas it was set
  // for.
  holder.SetActive(!bannerCovered_);
}

void ArenaPresentation::SetBannerCovered(bool covered) {
  bannerCovered_ = covered;
  engine::Entity* holder = statusCanvas_.Get();
  // The holder needs switching when its active state equals covered, since the two should be
  // opposites. Without a banner the flag alone is kept for BuildBanner.
  if (holder && holder->ActiveSelf() == covered) holder->SetActive(!covered);
}

void ArenaPresentation::PresentCollapses(const ArenaSnapshot& snapshot) {
  const float now = Now();
  const VoidTheme theme = definition_->Theme();
  for (int i = 0; i < RegionCount(); ++i) {
    // Only a region that was in the previous mask and is missing from the new one counts, so a
    // collapse is presented once however often the same snapshot arrives. Several regions lost in
    // one snapshot are each handled here.
    if (!ArenaGeometryPlan::IsEnabled(i, previous_.SafeRegionMask) ||
        ArenaGeometryPlan::IsEnabled(i, snapshot.SafeRegionMask)) {
      continue;
    }
    // This stamp starts the animation in OnFrame.
    regions_[static_cast<std::size_t>(i)].collapsedAt = now;
    EventPresented.Invoke(ArenaEvent::CollapseOccurred, i);
    PlayClip(collapseClip_);
    CombatVFXController* effects = CombatVFXController::Instance();
    const float extent = definition_->Extent(i);
    // Skips the runes alone; the stamp, event and sound have already been dealt with.
    if (!effects || !std::isfinite(extent)) continue;
    for (const engine::Vec3& point : RunePoints(extent)) {
      // Start and end are the same point, so the stroke stays in place as a mark.
      effects->PlayStroke(CombatStroke::Rune, point, point, PresentationProfile::VoidColor(theme), RuneSize, RuneSeconds);
    }
  }
}

void ArenaPresentation::PresentWarning(const ArenaSnapshot& snapshot) {
  // Repeated snapshots with the same warning stay silent. Moving from region 3 to region 2 is
  // announced, and so is a warning that returns after a snapshot without one.
  if (snapshot.WarningRegion < 0 || snapshot.WarningRegion == previous_.WarningRegion) return;
  EventPresented.Invoke(ArenaEvent::CollapseWarning, snapshot.WarningRegion);
  PlayClip(warningClip_);
}

void ArenaPresentation::ApplyTint(const ArenaSnapshot& snapshot) {
  const VoidThemeDefinition& theme = definition_->ThemeDefinition();
  for (int i = 0; i < RegionCount(); ++i) {
    properties_.Clear();
    properties_.SetColor(Tint, FromVec4(theme.stoneTint));
    // Written for every region on every Apply, so the glow goes out on the old region as soon as
    // the warning moves or ends.
    properties_.SetFloat(Warning, i == snapshot.WarningRegion ? 1.0f : 0.0f);
    properties_.SetColor(WarningColor, FromVec4(theme.warningColor));
    for (const auto& renderer : regions_[static_cast<std::size_t>(i)].renderers) {
      // A renderer may have been destroyed since the rebuild collected it, so its reference is
      // checked each time.
      if (engine::Renderer* r = renderer.Get()) r->SetPropertyBlock(properties_);
    }
  }
}

void ArenaPresentation::ShowBanner(const ArenaSnapshot& snapshot) {
  engine::Label* label = status_.Get();
  if (!label) return;
  label->SetText(BannerText(*definition_, snapshot));
  label->SetColor(BannerColor(*definition_, snapshot));
}

void ArenaPresentation::PlayClip(const std::shared_ptr<const engine::AudioClip>& clip) {
  if (!clip) return;
  if (GameAudioController* pool = GameAudioController::Instance()) pool->PlayArenaEvent(clip);
}

// The pose is worked out afresh from the time since the stamp, not accumulated, so frame rate does
// not alter the path and a halted game clock holds it still.
void ArenaPresentation::OnFrame() {
  if (!definition_) return;
  const bool vacuum = definition_->Theme() == VoidTheme::Vacuum;
  const float depth = vacuum ? VacuumCollapseDepth : CollapseDepth;
  const float now = Now();
  for (RegionView& region : regions_) {
    engine::Entity* root = region.root.Get();
    // Skips regions that never collapsed and those already switched off at the end of their fall.
    if (region.collapsedAt < 0.0f || !root || !root->ActiveSelf()) continue;
    const float a = std::clamp((now - region.collapsedAt) / CollapseSeconds, 0.0f, 1.0f);
    // Squaring makes the fall start slowly and speed up. Halfway, at 0.325 s, a is 0.5 and the
    // region is 0.25 * 8 = 2 down; in the Vacuum theme it is 0.75 down, at a scale of 0.925.
    root->GetTransform().SetLocalPosition({0.0f, -a * a * depth, 0.0f});
    if (vacuum) root->GetTransform().SetLocalScale(engine::Vec3(1.0f - VacuumShrink * a));
    if (a >= 1.0f) root->SetActive(false);
  }
}

void ArenaPresentation::Clear() {
  engine::Scene& scene = GetScene();
  for (engine::Ref<engine::Entity>* built : {&visual_, &statusCanvas_}) {
    if (engine::Entity* object = built->Get()) {
      // Switched off before Destroy, so the old art and banner are out of sight before a rebuild
      // puts new ones in their place.
      object->SetActive(false);
      scene.Destroy(*object);
    }
    built->Reset();
  }
  status_.Reset();
  // The sky belongs to the world, so it is put back only if a build saved one. Resetting the saved
  // value afterwards keeps a second Clear from overwriting a sky set in the meantime.
  if (savedSkybox_) scene.GetWorld().Slot<engine::RenderSettings>().skybox = *savedSkybox_;
  savedSkybox_.reset();
  definition_.reset();
  regions_.clear();
  warningClip_.reset();
  collapseClip_.reset();
  previous_ = ArenaSnapshot{};
  // With no previous snapshot the next Apply must rebuild. The banner's covered flag, the rebuild
  // count and the reported errors are left alone on purpose of outliving a build.
  hasPrevious_ = false;
}

// The render settings outlive this component, so without this the theme's sky would stay behind.
void ArenaPresentation::OnDestroyed() { Clear(); }

void ArenaPresentation::ReportOnce(const std::string& what) {
  // The insert succeeds only the first time a text is seen. Since Clear keeps the set, rebuilding
  // the same arena does not log the same fault again.
  if (reported_.insert(what).second) engine::Log::Error(what, this);
}

}  // namespace game
