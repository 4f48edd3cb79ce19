// The online HUD while the local wizard spectates, rendered offscreen over the network arena at a
// desktop window and at a phone in landscape (2340 × 1080 halved) with a 40-pixel notch on the
// left. The match behind it is a stand-in (its hub, peer and participants answer what the shot
// needs); the shots of a live match are in tests/scenes. Saved as
// <build>/screenshots/<screen>-<W>x<H>.png and checked from the layout: every shown control inside
// the safe area and clear of every other, the spectator bar over none of the HUD, and text pixels
// where the texts are.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/Screen.h"
#include "engine/core/World.h"
#include "engine/overlay/TextOverlay.h"
#include "engine/platform/Platform.h"
#include "engine/render/Screenshot.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/UiRect.h"
#include "game/contracts/IOnlineMatchBoard.h"
#include "game/contracts/IOnlinePeerView.h"
#include "game/gameplay/participant/PlayerImpact.h"
#include "game/scenes/NetworkPrototypeArenaScene.h"
#include "game/scenes/OnlineHudWiring.h"
#include "game/spells/SpellCatalog.h"
#include "game/spells/SpellLoadout.h"
#include "game/spells/SpellUpgradeDefinition.h"
#include "game/presentation/EliminationSpectatorController.h"
#include "game/presentation/IEliminationSpectatorScreen.h"
#include "game/ui/EliminationSpectatorScreen.h"
#include "game/ui/NetworkDebugOverlay.h"
#include "game/ui/NetworkMatchPauseController.h"
#include "game/ui/ProductionUi.h"
#include "tests/support/ScreenPicture.h"
#include "tests/support/ShotLayout.h"
#include "tests/support/UiDriver.h"
#include "tests/ui/HudUnderSpectatorBar.h"
#include "tests/ui/OnlineHudDoubles.h"

namespace game {
namespace {

using testsupport::CountIn;
using testsupport::Load;
using testsupport::Picture;
using testsupport::Inside;
using testsupport::Overlap;
using testsupport::Shot;
using testsupport::ShotName;

constexpr const char* Hud = OnlineHudPaths::HudSafeArea;

std::string In(const char* root, const std::string& path) { return std::string(root) + "/" + path; }

struct OnlineShot {
  engine::World world{engine::WorldOptions{.resourcesDir = ORVELLE_TEST_RESOURCES_DIR, .logEcho = false}};
  engine::Application app{world};
  std::unique_ptr<engine::Platform> platform;
  std::unique_ptr<testsupport::UiDriver> driver;
  std::unique_ptr<onlinehud::FakeMatch> match;
  onlinehud::FakeParticipant* me = nullptr;
  Shot shot;

  OnlineShot(const Shot& s, bool host) : shot(s) {
    engine::World::Scope scope(world);
    platform = std::make_unique<engine::Platform>(
        app, engine::PlatformOptions{.headless = false, .width = s.width, .height = s.height});
    if (!platform->Open()) {
      ADD_FAILURE() << "no window under the offscreen driver: " << platform->LastError();
      platform.reset();
      return;
    }
    if (testsupport::EmulatesSafeArea(s)) world.Slot<engine::Screen>().SetEmulatedSafeArea(testsupport::SafeArea(s));
    driver = std::make_unique<testsupport::UiDriver>(app);
    NetworkPrototypeArenaScene::Register(world.Scenes(), {});
    EXPECT_TRUE(world.Scenes().Load(NetworkPrototypeArenaScene::Name));
    Frames(1);
    // The scene's own connection-status line belongs to the direct start, not to these screens.
    if (engine::Entity* status = world.GetScene().Find("NetworkStatusCanvas")) status->SetActive(false);
    // The stand-in match takes the place of the peer's own reads.
    match = std::make_unique<onlinehud::FakeMatch>(world.GetScene());
    match->peer->server = match->peer->host = host;
    match->peer->clientId = host ? 0 : 2;
    me = &match->Add(world.GetScene(), host ? 0 : 2, true);
    me->impact = 36.0f;
    me->Owner().AddWith<PlayerImpact>([](PlayerImpact& impact) { impact.ApplyAuthoritativeImpact(36.0f); });
    // The local wizard's spells, one of them upgraded.
    if (const auto catalog = SpellCatalog::Load()) {
      auto& loadout = me->Owner().Add<SpellLoadout>();
      loadout.ApplyReplicatedChoices(PlayerLoadout(SpellId::Repulse, SpellId::Blink, SpellId::ElectricShock), *catalog);
      const auto upgrade = std::make_shared<const SpellUpgradeDefinition>(SpellUpgradeFields{
          .upgradeId = "hot", .displayName = "Hotter Core", .description = "", .targetSpellId = SpellId::FireOrb});
      loadout.ApplyAuthorizedUpgrade(upgrade.get());
    }
    for (int id : {0, 1, 2, 3}) {
      if (id != me->id) match->Add(world.GetScene(), id, false, id == 3).impact = 12.0f * float(id);
    }
    match->board->scores = {2, 1, 3, 0};
    match->board->round = 7;
    match->board->Set(RoundState::Playing);
    match->peer->serverTime = 40.0;
    match->board->introEndsAt = 30.0;
  }
  ~OnlineShot() {
    if (platform) platform->Close();
  }
  explicit operator bool() const { return platform != nullptr; }
  void Frames(int n) {
    engine::World::Scope scope(world);
    for (int i = 0; i < n; ++i) app.Frame(1.0 / 30.0);
  }
  testing::AssertionResult Click(std::string_view path) {
    engine::World::Scope scope(world);
    return driver->Click(path);
  }
  engine::UiBox Box(std::string_view path) {
    engine::World::Scope scope(world);
    engine::Entity* e = driver->Find(path);
    const auto* rect = e ? e->Find<engine::UiRect>() : nullptr;
    return rect ? rect->ScreenBox() : engine::UiBox{};
  }
  bool Save(const char* screen, Picture& picture) {
    engine::World::Scope scope(world);
    const std::string name = testsupport::ShotStem(screen, shot);
    const std::string path = std::string(ORVELLE_SCREENSHOT_DIR) + "/" + name + ".png";
    if (!engine::Screenshot(world, path)) return false;
    std::printf("screenshot: %s\n", path.c_str());
    return Load(path, picture) && picture.width == shot.width && picture.height == shot.height;
  }
};

// Every shown control of the online screens inside the safe area and clear of the others,
// every shown text inside the safe area; at least `least` controls shown.
void ExpectTidyLayout(OnlineShot& s, std::size_t least) {
  engine::World::Scope scope(s.world);
  const engine::UiBox safe = testsupport::SafeBox(s.shot);
  std::vector<std::pair<std::string, engine::UiBox>> controls;
  for (engine::Button* button : s.world.GetScene().FindAll<engine::Button>()) {
    if (!button->Owner().ActiveInHierarchy()) continue;
    const std::string path = testsupport::UiDriver::PathOf(button->Owner());
    if (path.rfind(OnlineHudPaths::Canvas, 0) != 0) continue;
    const engine::UiBox box = button->Owner().Find<engine::UiRect>()->ScreenBox();
    // Controls under a covering layer (the menu under its confirmation) are out of reach.
    const engine::Vec2 centre{box.x + box.width * 0.5f, box.y + box.height * 0.5f};
    if (s.driver->WhatIsAt(centre).rfind(path, 0) != 0) continue;
    EXPECT_TRUE(Inside(box, safe)) << path << " leaves the safe area";
    for (const auto& [other, otherBox] : controls) EXPECT_FALSE(Overlap(box, otherBox)) << path << " overlaps " << other;
    controls.emplace_back(path, box);
  }
  EXPECT_GE(controls.size(), least);
  for (engine::Label* label : s.world.GetScene().FindAll<engine::Label>()) {
    if (!label->Owner().ActiveInHierarchy() || label->Text().empty()) continue;
    const std::string path = testsupport::UiDriver::PathOf(label->Owner());
    if (path.rfind(OnlineHudPaths::Canvas, 0) != 0) continue;
    EXPECT_TRUE(Inside(label->Rect().ScreenBox(), safe)) << path << " leaves the safe area";
  }
}

void ExpectText(const Picture& picture, OnlineShot& s, const std::string& path, const engine::Color& color, int least) {
  EXPECT_GT(CountIn(picture, s.Box(path), color, 40), least) << "text pixels of " << path;
}

constexpr engine::Color White{1.0f, 1.0f, 1.0f, 1.0f};

class OnlineHudShot : public testing::TestWithParam<Shot> {};

// Knocked out mid-round with the connection warning up: the spectator screen's bar (built by
// the scene's own screen on the camera) over the online HUD, covering none of it.
TEST_P(OnlineHudShot, SpectatingTheBarLeavesTheOnlineHudFree) {
  using S = EliminationSpectatorScreen;
  OnlineShot s(GetParam(), false);
  ASSERT_TRUE(s);
  s.me->eliminated = true;
  s.match->peer->rttToServer = 200.0f;
  for (int i = 0; i < 9; ++i) {
    engine::World::Scope scope(s.world);
    s.app.Frame(0.25);
  }
  {
    engine::World::Scope scope(s.world);
    auto* flow = s.world.GetScene().FindFirst<EliminationSpectatorController>();
    ASSERT_NE(flow, nullptr);
    auto* screen = flow->Find<IEliminationSpectatorScreen>();
    ASSERT_NE(screen, nullptr);
    screen->BuildSpectatorScreen(*flow);
    ASSERT_TRUE(flow->spectatorBar && flow->spectatorLabel);
    flow->spectatorLabel->SetText("SPECTATING  PLAYER 4");
    flow->spectatorBar->SetActive(true);
  }
  s.Frames(2);
  Picture picture;
  ASSERT_TRUE(s.Save("online-hud-spectating", picture));
  ExpectTidyLayout(s, 1);
  ASSERT_TRUE(s.driver->IsShown(S::BarPath));
  const engine::UiBox bar = s.Box(S::BarPath);
  const engine::UiBox safe = testsupport::SafeBox(s.shot);
  EXPECT_TRUE(Inside(bar, safe)) << "the bar leaves the safe area";
  {
    engine::World::Scope scope(s.world);
    const std::string root = std::string(OnlineHudPaths::Canvas) + "/";
    for (const std::string& path : testsupport::HudUnderSpectatorBar(s.world.GetScene(), root, bar, safe)) {
      ADD_FAILURE() << "the spectator bar covers " << path;
    }
  }
  ExpectText(picture, s, In(Hud, "Round"), ProductionUi::Muted, 30);
  ExpectText(picture, s, In(Hud, "SpellLevels"), White, 30);
  ExpectText(picture, s, In(Hud, "ConnectionQuality"), {1.0f, 0.55f, 0.4f, 1.0f}, 100);
  ExpectText(picture, s, std::string(S::WatchingPath), ProductionUi::Ink, 150);
  ExpectText(picture, s, std::string(S::BarLeavePath) + "/Label", ProductionUi::Ink, 60);
}

INSTANTIATE_TEST_SUITE_P(Screens, OnlineHudShot, testing::Values(Shot{1280, 720, 0.0f}, Shot{1170, 540, 40.0f}),
                         ShotName);

}  // namespace
}  // namespace game
