// The arena view as the controller drives it, with real components: the shipped arenas and
// themes, the effect player and the sound pool of the scene, audio on a backend that records
// what starts.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/audio/AudioSystem.h"
#include "engine/audio/NullAudioBackend.h"
#include "engine/core/Application.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSettings.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Label.h"
#include "engine/ui/UiRect.h"
#include "game/arena/ArenaCatalog.h"
#include "game/arena/ArenaDefinition.h"
#include "game/arena/ArenaGeometryPlan.h"
#include "game/presentation/ArenaPresentation.h"
#include "game/presentation/CombatVFXController.h"
#include "game/presentation/GameAudioController.h"
#include "game/presentation/MenuOrvelleBackdrop.h"

namespace {

using game::ArenaEvent;
using game::ArenaPresentation;
using game::ArenaSnapshot;

// Plays nothing, like the null backend, and remembers the name of every clip started.
class RecordingBackend : public engine::NullAudioBackend {
 public:
  // Keeps a reference to the caller's list, not a copy, so the list must exist whenever a clip
  // starts.
  explicit RecordingBackend(std::vector<std::string>& started) : started_(started) {}
  // Records the name and then hands over to the null backend, so its own handling of channels goes
  // on as usual. The order of names is the order of starts.
  void Start(int channel, const engine::AudioClip& clip, bool loop, double now) override {
    started_.push_back(clip.Name());
    NullAudioBackend::Start(channel, clip, loop, now);
  }

 private:
  std::vector<std::string>& started_;
};

constexpr std::int32_t EmberCrucible = 101;
constexpr std::int32_t HollowReach = 103;

// A scene with the view under test and, if wanted, the effect player and the sound pool. Sounds,
// presented events and logged errors land in lists that the tests compare or clear; snapshots for
// the view come from Standing and After.
struct Rig {
  engine::World world{engine::WorldOptions{.resourcesDir = ORVELLE_TEST_RESOURCES_DIR, .logEcho = false}};
  engine::World::Scope scope{world};
  engine::Application app{world};
  std::vector<std::string> sounds;
  std::vector<std::pair<ArenaEvent, int>> events;
  std::vector<std::string> errors;
  std::shared_ptr<const game::ArenaDefinition> arena;
  ArenaPresentation* view = nullptr;

  explicit Rig(std::int32_t arenaId = EmberCrucible, bool effects = true, bool pool = true) {
    // The recorder is in place before any component is created, so no sound can start on another
    // backend.
    engine::AudioSystem::Current().UseBackend(std::make_unique<RecordingBackend>(sounds));
    world.GetLog().MessageReceived.Subscribe([this](const std::string& text, const std::string&, engine::LogType t) {
      if (t == engine::LogType::Error) errors.push_back(text);
    });
    // The pointer from Load is not kept; the shared pointer from Resolve keeps the definition
    // alive for the rig.
    arena = game::ArenaCatalog::Load()->Resolve(arenaId);
    if (effects) world.GetScene().CreateEntity("CombatVFX").Add<game::CombatVFXController>();
    if (pool) world.GetScene().CreateEntity("GameAudio").Add<game::GameAudioController>();
    view = &world.GetScene().CreateEntity("Arena").Add<ArenaPresentation>();
    view->EventPresented.Subscribe([this](ArenaEvent e, int region) { events.emplace_back(e, region); });
  }
  // A snapshot with every region up and no warning; -1 stands for "no region warned". Turn, mirror
  // and phase keep their defaults.
  ArenaSnapshot Standing(int round = 1) const {
    ArenaSnapshot s;
    s.ArenaId = arena->ArenaId();
    s.LayoutId = arena->Layout(0)->Id();
    s.Round = round;
    s.SafeRegionMask = (1 << arena->RegionCount()) - 1;
    s.WarningRegion = -1;
    return s;
  }
  // The snapshot after `phase` collapses, with an optional warning.
  ArenaSnapshot After(int phase, int warning = -1, int round = 1) const {
    // Regions fall from the outermost inwards, so the mask keeps the low bits. With four regions,
    // phase 1 gives 0b0111 (region 3 gone) and phase 4 gives 0. The phase must not exceed the
    // region count, or the shift would be negative.
    ArenaSnapshot s = Standing(round);
    s.Phase = phase;
    s.SafeRegionMask = (1 << (arena->RegionCount() - phase)) - 1;
    s.WarningRegion = warning;
    return s;
  }
  std::string Clip(const char* kind) const {
    return "Arena/" + std::string(game::ToString(arena->Theme())) + kind;
  }
  void Run(double seconds) { app.RunFor(seconds, 1.0 / 60.0); }
  // Without an effect player there is nothing to count, so the answer is 0 and tests can ask
  // either way.
  int Strokes() const {
    auto* effects = game::CombatVFXController::Instance();
    return effects ? effects->ActiveStrokes() : 0;
  }
};

std::string Upper(const std::string& s) {
  std::string out = s;
  // toupper is undefined for negative values other than EOF, and a plain char may be negative,
  // hence the cast to unsigned char first.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// ---------------------------------------------------------------- banner

TEST(ArenaBanner, TextAndColourForEveryMaskWarningAndPhase) {
  Rig rig;
  const game::ArenaDefinition& a = *rig.arena;
  const std::string name = Upper(a.DisplayName());
  const glm::vec4 w = a.ThemeDefinition().warningColor;
  const engine::Color warn{w.x, w.y, w.z, w.w};
  struct Case {
    int mask, warning, phase;
    std::string text;
    bool warned;
  };
  // The rows fix the precedence: an empty mask reads as consumed whatever else is set, then a
  // warning wins over the arena's name. The final suffix needs more than a high phase, as INT_MAX
  // with all regions up shows. Colour follows the warning alone, so a consumed arena with a warned
  // region still has the warning colour.
  const std::vector<Case> cases = {
      {0b1111, -1, 0, name, false},
      {0b0111, -1, 1, name, false},
      {0b0011, -1, 2, name, false},
      {0b0001, -1, 3, name + ArenaPresentation::FinalArenaSuffix, false},
      {0b1111, 3, 0, ArenaPresentation::CollapseText, true},
      {0b0111, 2, 1, ArenaPresentation::CollapseText, true},
      {0b0011, 1, 2, ArenaPresentation::CollapseText, true},
      {0b0001, 0, 3, ArenaPresentation::FinalCollapseText, true},
      {0, -1, 4, ArenaPresentation::ConsumedText, false},
      {0, 0, 4, ArenaPresentation::ConsumedText, true},
      {0, 2, 1, ArenaPresentation::ConsumedText, true},
      // A peer's nonsense never overflows or throws.
      {0b1111, -1, INT_MAX, name, false},
      {0b1111, INT_MIN, INT_MIN, name, false},
      {-1, 99, 0, ArenaPresentation::CollapseText, true},
  };
  for (const Case& c : cases) {
    ArenaSnapshot s = rig.Standing();
    s.SafeRegionMask = c.mask;
    s.WarningRegion = c.warning;
    s.Phase = c.phase;
    EXPECT_EQ(ArenaPresentation::BannerText(a, s), c.text) << c.mask << " " << c.warning << " " << c.phase;
    // The colour is checked apart from the text because the two do not always change together: the
    // consumed text appears in both colours.
    EXPECT_EQ(ArenaPresentation::BannerColor(a, s), c.warned ? warn : ArenaPresentation::CalmColor) << c.text;
    // What the banner itself shows, after a fresh build.
    rig.view->Clear();
    rig.view->Apply(a, s);
    ASSERT_NE(rig.view->Status(), nullptr);
    EXPECT_EQ(rig.view->Status()->Text(), c.text);
  }
  // The full text is written out here because the table compares against the class's own constants
  // and would not notice a change to them. The three escaped bytes are the UTF-8 bullet, and the
  // space after them ends the last hex escape before the F.
  EXPECT_EQ(ArenaPresentation::BannerText(a, rig.After(3)), "EMBER CRUCIBLE  \xE2\x80\xA2  FINAL ARENA");
}

TEST(ArenaBanner, IsATopCentredOverlayInsideASafeArea) {
  Rig rig;
  bool fitted = false;
  // Set before Apply because the banner, and with it the safe area, is built there.
  rig.view->fitSafeArea = [&](engine::Entity& area) { fitted = area.Name() == "SafeArea"; };
  rig.view->Apply(*rig.arena, rig.Standing());
  engine::Entity* status = rig.view->StatusCanvas();
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->Name(), "ArenaStatus");
  EXPECT_EQ(status->GetTransform().Parent(), &rig.view->GetTransform());
  ASSERT_NE(status->Find<engine::Canvas>(), nullptr);
  EXPECT_EQ(status->Find<engine::Canvas>()->SortingOrder(), 2);
  EXPECT_TRUE(fitted);
  // FindChild takes a path, so this also proves that the label sits inside the safe area and not
  // beside it.
  engine::Entity* label = status->FindChild("SafeArea/ArenaLabel");
  ASSERT_NE(label, nullptr);
  const auto* rect = label->Find<engine::UiRect>();
  // Both anchors on the same point pin the label to the top centre at a fixed size, so it does not
  // stretch with the screen; the negative y below moves it down from the edge.
  EXPECT_EQ(rect->AnchorMin(), engine::Vec2(0.5f, 1.0f));
  EXPECT_EQ(rect->AnchorMax(), engine::Vec2(0.5f, 1.0f));
  EXPECT_EQ(rect->SizeDelta(), engine::Vec2(1100.0f, 44.0f));
  EXPECT_EQ(rect->AnchoredPosition(), engine::Vec2(0.0f, -150.0f));
  const auto* text = label->Find<engine::Label>();
  EXPECT_EQ(text->FontSize(), 23.0f);
  EXPECT_EQ(text->Alignment(), engine::TextAlignment::MiddleCenter);
  // The banner must not swallow touches meant for what lies beneath it.
  EXPECT_FALSE(text->IsHitTarget());
}

// A panel over the screen hides the banner, through a rebuild of the arena, until it goes.
TEST(ArenaBanner, ACoveredBannerStaysHiddenAcrossARebuildUntilUncovered) {
  Rig rig;
  rig.view->Apply(*rig.arena, rig.Standing());
  ASSERT_NE(rig.view->StatusCanvas(), nullptr);
  // The covered state has to live on the view, not on the canvas, because Clear throws the canvas
  // away and the next Apply makes a new one.
  rig.view->SetBannerCovered(true);
  EXPECT_FALSE(rig.view->StatusCanvas()->ActiveSelf());
  rig.view->Clear();
  rig.view->Apply(*rig.arena, rig.Standing());
  ASSERT_NE(rig.view->StatusCanvas(), nullptr);
  EXPECT_FALSE(rig.view->StatusCanvas()->ActiveSelf()) << "rebuilt under the panel";
  rig.view->SetBannerCovered(false);
  EXPECT_TRUE(rig.view->StatusCanvas()->ActiveSelf());
}

// ---------------------------------------------------------------- collapse and warning

TEST(ArenaCollapse, ALateJoinerSeesCollapsedRegionsAtOnceAndSilently) {
  // After(2, 1) has mask 0b0011: regions 3 and 2 fell before this view saw anything, and region 1
  // is under warning.
  Rig rig;
  rig.view->Apply(*rig.arena, rig.After(2, 1));
  EXPECT_TRUE(rig.view->Region(0)->ActiveSelf());
  EXPECT_TRUE(rig.view->Region(1)->ActiveSelf());
  EXPECT_FALSE(rig.view->Region(2)->ActiveSelf());
  EXPECT_FALSE(rig.view->Region(3)->ActiveSelf());
  // -1 means the view did not see that region fall; a real collapse stores the game time instead.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(rig.view->CollapsedAt(i), -1.0f) << i;
  EXPECT_TRUE(rig.events.empty()) << "a rebuild raises nothing";
  EXPECT_TRUE(rig.sounds.empty()) << "a rebuild plays nothing";
  EXPECT_EQ(rig.Strokes(), 0);
  // The warning already running when it joined stays silent too; only a new one is heard.
  rig.view->Apply(*rig.arena, rig.After(2, 1));
  EXPECT_TRUE(rig.sounds.empty());
}

TEST(ArenaCollapse, ACollapseWatchedSinksWithRunesASoundAndAnEvent) {
  Rig rig;
  rig.view->Apply(*rig.arena, rig.Standing());
  // Moves game time away from zero, so that the collapse time checked below cannot be mistaken for
  // a default value.
  rig.Run(1.0);
  const float before = rig.world.GetTime().GameTime();
  rig.view->Apply(*rig.arena, rig.After(1));
  // Still the one rebuild from the first Apply: a collapse changes the standing arena in place.
  EXPECT_EQ(rig.view->RebuildCount(), 1);
  EXPECT_FLOAT_EQ(rig.view->CollapsedAt(3), before);
  ASSERT_EQ(rig.events.size(), 1u);
  EXPECT_EQ(rig.events[0], std::make_pair(ArenaEvent::CollapseOccurred, 3));
  EXPECT_EQ(rig.sounds, std::vector<std::string>{rig.Clip("Collapse")});
  EXPECT_EQ(rig.Strokes(), 4) << "four rune marks";
  const auto runes = ArenaPresentation::RunePoints(rig.arena->Extent(3));
  // The marks sit at 85% of the region's extent, one on each half axis; an extent of 12 would put
  // them 10.2 from the centre. Their height of 0.55 is just above the ground's top at 0.5.
  const float d = 0.85f * rig.arena->Extent(3);
  EXPECT_EQ(runes[0], engine::Vec3(d, 0.55f, 0.0f));
  EXPECT_EQ(runes[1], engine::Vec3(0.0f, 0.55f, d));
  EXPECT_EQ(runes[2], engine::Vec3(-d, 0.55f, 0.0f));
  EXPECT_EQ(runes[3], engine::Vec3(0.0f, 0.55f, -d));
  EXPECT_TRUE(rig.view->Region(3)->ActiveSelf()) << "still sinking";
  rig.Run(0.3);
  // By 0.3 s the sink is (0.3 / 0.65)² × 8 ≈ 1.7 deep, safely past 1.
  EXPECT_LT(rig.view->Region(3)->GetTransform().LocalPosition().y, -1.0f);
  rig.Run(0.5);
  // 0.8 s have now passed, more than the 0.65 s a sink lasts, so the region is switched off.
  EXPECT_FALSE(rig.view->Region(3)->ActiveSelf());
  EXPECT_EQ(rig.Strokes(), 0) << "the runes fade after 0.4 s";
}

TEST(ArenaCollapse, CollapseAndNewWarningInOneSnapshotPlayBothCollapseFirst) {
  Rig rig;
  rig.view->Apply(*rig.arena, rig.After(0, 3));
  // The first Apply is a rebuild, so the warning on region 3 that it carries is taken as already
  // running.
  EXPECT_TRUE(rig.sounds.empty());
  // Region 3 falls and the warning moves on to region 2 within a single snapshot, as happens when
  // the states in between were not received.
  rig.view->Apply(*rig.arena, rig.After(1, 2));
  const std::vector<std::pair<ArenaEvent, int>> expected = {{ArenaEvent::CollapseOccurred, 3},
                                                            {ArenaEvent::CollapseWarning, 2}};
  EXPECT_EQ(rig.events, expected);
  EXPECT_EQ(rig.sounds, (std::vector<std::string>{rig.Clip("Collapse"), rig.Clip("CollapseWarning")}));
  // The same warning again is not a new one.
  rig.view->Apply(*rig.arena, rig.After(1, 2));
  EXPECT_EQ(rig.events.size(), 2u);
  EXPECT_EQ(rig.sounds.size(), 2u);
}

TEST(ArenaCollapse, WithoutEffectPlayerOrSoundPoolOnlyTheSightRemains) {
  Rig rig(EmberCrucible, false, false);
  rig.view->Apply(*rig.arena, rig.After(0, 3));
  rig.view->Apply(*rig.arena, rig.After(1, 2));
  // Events do not depend on the effect player or the sound pool: subscribers still hear of both
  // the collapse and the warning.
  EXPECT_EQ(rig.events.size(), 2u);
  EXPECT_TRUE(rig.sounds.empty());
  // A recorded time, 0 included since no frame has run yet, means that the region still sinks;
  // only the extras are absent.
  EXPECT_EQ(rig.view->CollapsedAt(3) >= 0.0f, true);
}

TEST(ArenaCollapse, EachThemeSinksItsWayAndOnlyTheVacuumShrinks) {
  struct Case {
    std::int32_t arena;
    float depth;
    float shrink;
  };
  for (const Case& c : {Case{EmberCrucible, 8.0f, 0.0f}, Case{HollowReach, 3.0f, 0.15f}}) {
    // A rig for each theme, so the second starts with a fresh world, clock and view.
    Rig rig(c.arena);
    rig.view->Apply(*rig.arena, rig.Standing());
    rig.app.Frame(1.0 / 60.0);
    rig.view->Apply(*rig.arena, rig.After(1));
    engine::Entity* region = rig.view->Region(3);
    // No frame runs between Apply and this line, so this is the very time the collapse started.
    const float start = rig.world.GetTime().GameTime();
    float lowest = 0.0f, smallest = 1.0f;
    // The two-second limit ends the loop if the region never switches off; the expectation after
    // it then reports that.
    while (region->ActiveSelf() && rig.world.GetTime().GameTime() - start < 2.0f) {
      rig.app.Frame(1.0 / 120.0);
      const float a = std::min(1.0f, (rig.world.GetTime().GameTime() - start) / 0.65f);
      if (region->ActiveSelf()) {
        // Depth grows with the square of the progress and the shrinking only linearly. Halfway (a
        // = 0.5), the first theme is 8 × 0.25 = 2 down at full size, the second 3 × 0.25 = 0.75
        // down at scale 1 - 0.15 × 0.5 = 0.925.
        EXPECT_NEAR(region->GetTransform().LocalPosition().y, -a * a * c.depth, 1e-3f) << c.arena;
        EXPECT_NEAR(region->GetTransform().LocalScale().x, 1.0f - c.shrink * a, 1e-4f) << c.arena;
      }
      // Read even on the frame that switches the region off, because that frame must still leave
      // the final pose behind: the full depth and the smallest scale.
      lowest = std::min(lowest, region->GetTransform().LocalPosition().y);
      smallest = std::min(smallest, region->GetTransform().LocalScale().x);
    }
    EXPECT_FALSE(region->ActiveSelf()) << "gone at the end of 0.65 s";
    EXPECT_NEAR(lowest, -c.depth, 1e-3f) << c.arena;
    EXPECT_NEAR(smallest, 1.0f - c.shrink, 1e-4f) << c.arena;
  }
}

TEST(ArenaCollapse, TheCollapseFreezesWithGameTime) {
  Rig rig;
  rig.view->Apply(*rig.arena, rig.Standing());
  rig.view->Apply(*rig.arena, rig.After(1));
  // Stops in the middle of the sink, at about (0.2 / 0.65)² × 8 ≈ 0.76 below the start, where any
  // further movement would show.
  rig.Run(0.2);
  const float y = rig.view->Region(3)->GetTransform().LocalPosition().y;
  rig.world.GetTime().SetTimeScale(0.0f);
  rig.Run(1.0);
  // Exact equality is right here: the pose is computed from game time, which stands still during
  // that second of frames.
  EXPECT_EQ(rig.view->Region(3)->GetTransform().LocalPosition().y, y);
  EXPECT_TRUE(rig.view->Region(3)->ActiveSelf());
}

TEST(ArenaRegions, TheWarnedRegionGlowsAndEveryRegionWearsTheThemesStone) {
  Rig rig;
  rig.view->Apply(*rig.arena, rig.After(0, 3));
  const auto& theme = rig.arena->ThemeDefinition();
  const engine::Color stone{theme.stoneTint.x, theme.stoneTint.y, theme.stoneTint.z, theme.stoneTint.w};
  const engine::Color warn{theme.warningColor.x, theme.warningColor.y, theme.warningColor.z, theme.warningColor.w};
  for (int region = 0; region < rig.view->RegionCount(); ++region) {
    const auto renderers = rig.view->Region(region)->FindAllInChildren<engine::MeshRenderer>(true);
    ASSERT_FALSE(renderers.empty()) << region;
    for (auto* r : renderers) {
      const auto& block = r->PropertyBlock();
      EXPECT_EQ(block.GetColor(ArenaPresentation::Tint), stone);
      // The fallback of -1 makes a property that was never set fail on every region; a fallback of
      // 0 would pass on those without a warning.
      EXPECT_EQ(block.GetFloat(ArenaPresentation::Warning, -1.0f), region == 3 ? 1.0f : 0.0f) << region;
      // Every region carries the warning colour, warned or not; the Warning value alone decides
      // which of them glows.
      EXPECT_EQ(block.GetColor(ArenaPresentation::WarningColor), warn);
    }
  }
}

TEST(ArenaRegions, PillarsStandInTheRegionTheirSocketIsIn) {
  Rig rig;
  const ArenaSnapshot s = rig.Standing();
  rig.view->Apply(*rig.arena, s);
  const game::ArenaLayout& layout = *rig.arena->ResolveLayout(s.LayoutId);
  int placed = 0;
  for (int r = 0; r < rig.view->RegionCount(); ++r) {
    for (engine::Transform* child : rig.view->Region(r)->GetTransform().Children()) {
      // Children are told apart by name, so ground and inlays are skipped. Renaming the pillar's
      // template would leave the count at 0 and fail the check at the end.
      if (child->Owner().Name() != "EmberCruciblePillar") continue;
      ++placed;
      const engine::Vec3 p = child->LocalPosition();
      EXPECT_EQ(p.y, 0.5f);
      // Positions local to the region can be used as arena positions because a region that has not
      // begun to sink stands unmoved.
      EXPECT_EQ(rig.arena->RegionAt({p.x, p.z}), r);
    }
  }
  // Every pillar of the layout is placed exactly once; none is lost for want of a region.
  EXPECT_EQ(placed, layout.Count());
}

// ---------------------------------------------------------------- rebuild, sky and clear

TEST(ArenaRebuild, NewRoundLayoutTurnOrPhaseBackRebuildsAndClearRestoresTheSky) {
  Rig rig;
  auto& settings = rig.world.Slot<engine::RenderSettings>();
  // A material of the scene's own, so the test can tell whether Clear gives back this very object
  // and not just some sky.
  const auto before = engine::Material::Unlit("SceneSky", {0.2f, 0.3f, 0.4f, 1.0f});
  settings.skybox = before;
  rig.view->Apply(*rig.arena, rig.Standing(1));
  ASSERT_NE(settings.skybox, nullptr);
  EXPECT_NE(settings.skybox, before);
  EXPECT_EQ(settings.skybox->Name(), "LavaSky");
  int rebuilds = 1;
  ArenaSnapshot s = rig.After(2);
  rig.view->Apply(*rig.arena, s);
  EXPECT_EQ(rig.view->RebuildCount(), rebuilds) << "a phase forward is no rebuild";
  // The jump from phase 0 to 2 raised events and sounds of its own; they are dropped so that the
  // loop can require silence.
  rig.events.clear();
  rig.sounds.clear();
  // Each of these differs from the last in one rebuild field.
  for (auto change : std::vector<std::function<void(ArenaSnapshot&)>>{
           [](ArenaSnapshot& x) { x.Round += 1; }, [](ArenaSnapshot& x) { x.Rotation = (x.Rotation + 1) % 4; },
           [](ArenaSnapshot& x) { x.Mirror = !x.Mirror; }, [&](ArenaSnapshot& x) { x.LayoutId = rig.arena->Layout(1)->Id(); },
           [](ArenaSnapshot& x) { x.Phase -= 1; x.SafeRegionMask = (x.SafeRegionMask << 1) | 1; }}) {
    // Changes add up on the same snapshot, so each Apply differs from the previous one by a single
    // kind of change. The last goes back from phase 2 to 1, which widens the mask from 0b0011 to
    // 0b0111.
    change(s);
    rig.view->Apply(*rig.arena, s);
    EXPECT_EQ(rig.view->RebuildCount(), ++rebuilds);
    EXPECT_TRUE(rig.events.empty());
    EXPECT_TRUE(rig.sounds.empty());
  }
  rig.view->Clear();
  // Several rebuilds lie in between, so the sky must be saved only once: saving it again on each
  // rebuild would store the theme's own sky and lose the scene's.
  EXPECT_EQ(settings.skybox, before) << "the sky from before the first rebuild";
  EXPECT_EQ(rig.view->RegionCount(), 0);
  EXPECT_EQ(rig.view->Visual(), nullptr);
  EXPECT_EQ(rig.view->StatusCanvas(), nullptr);
  EXPECT_EQ(rig.view->Definition(), nullptr);
  EXPECT_EQ(rig.view->Previous(), ArenaSnapshot{});
  // The art leaves the scene once a frame has run after Clear, so the search for renderers comes
  // after it.
  rig.app.Frame(1.0 / 60.0);
  EXPECT_EQ(rig.world.GetScene().FindAll<engine::MeshRenderer>(true).size(), 0u) << "the art is destroyed";
  rig.view->Apply(*rig.arena, s);
  // This is the snapshot applied last before Clear, so only the forgotten state can cause the
  // rebuild.
  EXPECT_EQ(rig.view->RebuildCount(), ++rebuilds) << "after Clear the next snapshot always rebuilds";
  // Without a sky of its own a theme leaves the scene's sky alone, and Clear keeps it.
  rig.view->Clear();
  // Having no sky is a state to restore as well: Clear must put null back and not leave the
  // theme's sky in place.
  settings.skybox.reset();
  rig.view->Apply(*rig.arena, s);
  rig.view->Clear();
  EXPECT_EQ(settings.skybox, nullptr);
}

TEST(ArenaRebuild, DestroyingTheViewTakesItsArtAndPutsTheSkyBack) {
  Rig rig;
  auto& settings = rig.world.Slot<engine::RenderSettings>();
  settings.skybox.reset();
  rig.view->Apply(*rig.arena, rig.Standing());
  EXPECT_NE(settings.skybox, nullptr);
  // Clear is not called: the view has to undo its changes itself when its entity goes, as the
  // render settings belong to the world and outlive it.
  rig.world.GetScene().Destroy(rig.view->Owner());
  rig.app.Frame(1.0 / 60.0);
  EXPECT_EQ(settings.skybox, nullptr);
  EXPECT_TRUE(rig.world.GetScene().FindAll<engine::MeshRenderer>(true).empty());
}

// ---------------------------------------------------------------- bad input

TEST(ArenaBadInput, MissingArtIsOneErrorNamingItAndTheBannerStillShows) {
  Rig rig;
  // Starts from the shipped data and breaks only the two template paths, so everything else, such
  // as name, theme and extents, stays valid.
  game::ArenaDefinitionData data = rig.arena->Data();
  data.visual = "Arenas/Art/NoSuchArena/Arena";
  data.obstacle = "Arenas/Art/NoSuchArena/Pillar";
  const game::ArenaDefinition broken(data);
  ArenaSnapshot s = rig.Standing();
  // Each pass forces a rebuild through a new round and then a collapse of region 3, so both paths
  // run three times without any art to work on. The mask and phase are then set back for the next
  // round.
  for (int round = 1; round <= 3; ++round) {
    s.Round = round;
    rig.view->Apply(broken, s);
    s.SafeRegionMask = 0b0111;
    s.Phase = 1;
    rig.view->Apply(broken, s);
    s.SafeRegionMask = 0b1111;
    s.Phase = 0;
    rig.Run(0.1);
  }
  int naming = 0;
  for (const std::string& e : rig.errors) naming += e.find("Arenas/Art/NoSuchArena/Arena") != std::string::npos;
  // The first count proves that the error names the arena's template; the total below proves that
  // the absent pillar template adds no second error.
  EXPECT_EQ(naming, 1);
  std::string all;
  for (const std::string& e : rig.errors) all += e + "\n";
  EXPECT_EQ(rig.errors.size(), 1u) << "reported once, not every round:\n" << all;
  ASSERT_NE(rig.view->Status(), nullptr);
  EXPECT_EQ(rig.view->Status()->Text(), "EMBER CRUCIBLE");
  // Asking for a region that has no art gives null, so callers have to check the result.
  EXPECT_EQ(rig.view->Region(0), nullptr);
}

// Reaching the end is most of the test. The broken arena has non-finite extents and sockets, and
// the shipped one must still present normally in the same view afterwards.
TEST(ArenaBadInput, NonFiniteArenaDataAndHostileSnapshotsNeverCrash) {
  Rig rig;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  game::ArenaDefinitionData data = rig.arena->Data();
  data.regionExtents = {nan, 6.0f, std::numeric_limits<float>::infinity(), 12.0f};
  data.sockets = {{nan, 1.0f}, {1.0f, std::numeric_limits<float>::infinity()}, {5.0f, 0.0f}};
  // Socket 7 does not exist, as only 0 to 2 are defined above, so the layout also points outside
  // the list.
  data.layouts = {game::ArenaLayout(1, {0, 1, 2, 7}, true, true)};
  const game::ArenaDefinition odd(data);
  ArenaSnapshot s = rig.Standing();
  s.LayoutId = 1;
  rig.view->Apply(odd, s);
  for (const ArenaSnapshot& hostile : {ArenaSnapshot{101, 1, INT_MIN, 1, 0b0011, 2, 1, true, 0.0, 0.0},
                                       ArenaSnapshot{101, 1, INT_MIN, 2, -1, INT_MAX, 1, true, 1e300, -1e300},
                                       ArenaSnapshot{101, 1, INT_MIN, 3, 0, INT_MIN, 1, true, 0.0, 0.0}}) {
    rig.view->Apply(odd, hostile);
    // Runs frames after each snapshot, so that whatever it started is also animated with these
    // values and not only set up.
    rig.Run(0.2);
  }
  // Longer than the 0.65 s of a sink, so any collapse still under way finishes before the shipped
  // arena takes over.
  rig.Run(1.0);
  // The shipped arena still presents normally afterwards.
  rig.view->Apply(*rig.arena, rig.Standing(5));
  EXPECT_EQ(rig.view->RegionCount(), 4);
  EXPECT_TRUE(rig.view->Region(3)->ActiveSelf());
}

// ---------------------------------------------------------------- menu backdrop

TEST(MenuBackdrop, TurnsAndHoversOnUnscaledTimeEvenWhilePaused) {
  engine::World world{engine::WorldOptions{.resourcesDir = ORVELLE_TEST_RESOURCES_DIR, .logEcho = false}};
  engine::World::Scope scope{world};
  engine::Application app{world};
  auto& prop = world.GetScene().CreateEntity("Backdrop");
  // Placed before the component is added, because the component takes its starting position from
  // the transform at that point and hovers around it.
  prop.GetTransform().SetLocalPosition({1.0f, 2.0f, 3.0f});
  auto& backdrop = prop.Add<game::MenuOrvelleBackdrop>();
  EXPECT_EQ(backdrop.StartingPosition(), engine::Vec3(1.0f, 2.0f, 3.0f));
  // Game time stands still from here on, so any movement below can only come from unscaled time.
  world.GetTime().SetTimeScale(0.0f);
  app.RunFor(2.0, 1.0 / 60.0);
  const float t = world.GetTime().UnscaledTime();
  const engine::Vec3 p = prop.GetTransform().LocalPosition();
  // A sine around the starting height, at most 0.12 up or down: after 2 s, 2 + 0.12 × sin(1.6) ≈
  // 2.12. It is computed from the time itself, so it does not drift away over a long stay in the
  // menu.
  EXPECT_NEAR(p.y, 2.0f + 0.12f * std::sin(0.8f * t), 1e-4f);
  EXPECT_EQ(p.x, 1.0f);
  EXPECT_EQ(p.z, 3.0f);
  const engine::Vec3 euler = engine::RotationToEuler(prop.GetTransform().LocalRotation());
  // After 2 s this is about 8 degrees, far from where Euler angles wrap around. The wider
  // tolerance leaves room for small errors in the turn and its conversion.
  EXPECT_NEAR(euler.y, 4.0f * t, 0.05f) << "4 degrees per second about its own up";

  // Non-finite settings leave it where it is.
  backdrop.rotationSpeed = std::numeric_limits<float>::infinity();
  backdrop.hoverAmplitude = std::numeric_limits<float>::quiet_NaN();
  const engine::Vec3 held = prop.GetTransform().LocalPosition();
  app.RunFor(0.5, 1.0 / 60.0);
  // Exactly the same position, the last one reached: a broken amplitude neither sends the prop
  // back to its starting height nor lets a NaN into the transform.
  EXPECT_EQ(prop.GetTransform().LocalPosition(), held);
  EXPECT_TRUE(engine::IsFinite(prop.GetTransform().LocalRotation()));
}

}  // namespace
