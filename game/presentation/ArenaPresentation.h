#pragma once
// The arena as players see it, on the arena controller's object (the controller hands it every
// snapshot it applies and clears it when the arena goes). A rebuild instantiates the arena's
// art (one child "Region{i}" per region), the theme's sky and ambient art, and the layout's
// pillars in their rotated and mirrored sockets under the region they stand in; regions already
// gone are simply absent and nothing is heard. Between rebuilds a region that leaves the safe
// mask sinks into the Void over 0.65 s of game time (the Vacuum theme's sinks less and shrinks)
// with four rune marks and the theme's collapse sound; a new warning plays the theme's warning
// sound; the warned region glows. A banner at the top of the screen says what the ground does.
//
// The view never changes the arena. Missing art, pillar or sky is one logged error naming it and
// the rest is still shown; without an effect player or a sound pool the runes or sounds are
// skipped.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/Component.h"
#include "engine/core/Entity.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/render/Color.h"
#include "engine/render/Material.h"
#include "engine/render/MaterialPropertyBlock.h"
#include "engine/render/ShaderProperty.h"
#include "game/arena/ArenaDefinition.h"
#include "game/arena/ArenaSnapshot.h"
#include "game/arena/IArenaView.h"

namespace engine {
class Label;
class Renderer;
}  // namespace engine

namespace game {

enum class ArenaEvent : std::int32_t { CollapseWarning = 0, CollapseOccurred = 1 };

class ArenaPresentation : public engine::Component, public IArenaView {
 public:
  static constexpr float CollapseSeconds = 0.65f;
  static constexpr float CollapseDepth = 8.0f;
  static constexpr float VacuumCollapseDepth = 3.0f;
  static constexpr float VacuumShrink = 0.15f;
  static constexpr float RuneDistance = 0.85f;
  static constexpr float RuneHeight = 0.55f;
  static constexpr float RuneSize = 1.5f;
  static constexpr float RuneSeconds = 0.4f;
  static constexpr float PillarBase = 0.5f;
  static constexpr const char* StatusName = "ArenaStatus";
  static constexpr const char* SafeAreaName = "SafeArea";
  static constexpr const char* LabelName = "ArenaLabel";
  static constexpr const char* ConsumedText = "ARENA CONSUMED \xE2\x80\x94 NO SAFE GROUND";
  static constexpr const char* FinalCollapseText = "FINAL COLLAPSE \xE2\x80\x94 ALL GROUND WILL BECOME VOID";
  static constexpr const char* CollapseText = "ORVELLE COLLAPSE \xE2\x80\x94 LEAVE THE GLOWING REGION";
  static constexpr const char* FinalArenaSuffix = "  \xE2\x80\xA2  FINAL ARENA";
  static constexpr engine::Color CalmColor{0.7f, 0.79f, 0.84f, 1.0f};
  // What the region material reads.
  static constexpr engine::ShaderPropertyId Tint = engine::PropertyToId("_BaseColor");
  static constexpr engine::ShaderPropertyId Warning = engine::PropertyToId("_Warning");
  static constexpr engine::ShaderPropertyId WarningColor = engine::PropertyToId("_WarningColor");

  // The banner's text and colour for one snapshot of one arena.
  static std::string BannerText(const ArenaDefinition& arena, const ArenaSnapshot& snapshot);
  static engine::Color BannerColor(const ArenaDefinition& arena, const ArenaSnapshot& snapshot);
  // Where the four rune marks of a collapsing region go: +x, +z, -x, -z.
  static std::array<engine::Vec3, 4> RunePoints(float extent);

  // Raised for every collapse and new warning seen between rebuilds (never on a rebuild).
  engine::Event<ArenaEvent, int> EventPresented;
  // Keeps the banner's "SafeArea" inside the device's safe area; set by the scene (the panel
  // that does it lives in the interface layer). Without it the area is the whole screen.
  std::function<void(engine::Entity& safeArea)> fitSafeArea;

  // Hides the banner while a panel that reaches over it (a match result) is up, so its text
  // never draws over the panel; kept across rebuilds.
  void SetBannerCovered(bool covered);
  bool BannerCovered() const { return bannerCovered_; }

  void Apply(const ArenaDefinition& arena, const ArenaSnapshot& snapshot) override;
  void Clear() override;

  void OnFrame() override;
  void OnDestroyed() override;

  // What is shown (tests, other views).
  const ArenaDefinition* Definition() const { return definition_ ? &*definition_ : nullptr; }
  engine::Entity* Visual() const { return visual_.Get(); }
  engine::Entity* StatusCanvas() const { return statusCanvas_.Get(); }
  engine::Label* Status() const { return status_.Get(); }
  int RegionCount() const { return static_cast<int>(regions_.size()); }
  engine::Entity* Region(int index) const;
  float CollapsedAt(int index) const;
  const ArenaSnapshot& Previous() const { return previous_; }
  int RebuildCount() const { return rebuilds_; }

 private:
  struct RegionView {
    engine::Ref<engine::Entity> root;
    std::vector<engine::Ref<engine::Renderer>> renderers;
    float collapsedAt = -1.0f;
  };

  bool NeedsRebuild(const ArenaDefinition& arena, const ArenaSnapshot& snapshot) const;
  void Rebuild(const ArenaDefinition& arena, const ArenaSnapshot& snapshot);
  void BuildArt(const ArenaDefinition& arena);
  void BuildSky(const VoidThemeDefinition& theme);
  void BuildRegions(const ArenaDefinition& arena);
  void BuildPillars(const ArenaDefinition& arena, const ArenaSnapshot& snapshot);
  void BuildBanner();
  void PresentCollapses(const ArenaSnapshot& snapshot);
  void PresentWarning(const ArenaSnapshot& snapshot);
  void ApplyTint(const ArenaSnapshot& snapshot);
  void ShowBanner(const ArenaSnapshot& snapshot);
  void PlayClip(const std::shared_ptr<const engine::AudioClip>& clip);
  void ReportOnce(const std::string& what);
  float Now() const;

  std::optional<ArenaDefinition> definition_;
  engine::Ref<engine::Entity> visual_;
  engine::Ref<engine::Entity> statusCanvas_;
  engine::Ref<engine::Label> status_;
  std::optional<std::shared_ptr<engine::Material>> savedSkybox_;
  std::vector<RegionView> regions_;
  ArenaSnapshot previous_{};
  bool hasPrevious_ = false;
  bool bannerCovered_ = false;
  engine::MaterialPropertyBlock properties_;
  std::shared_ptr<const engine::AudioClip> warningClip_;
  std::shared_ptr<const engine::AudioClip> collapseClip_;
  std::set<std::string> reported_;
  bool artBuilt_ = false;
  int rebuilds_ = 0;
};

}  // namespace game
