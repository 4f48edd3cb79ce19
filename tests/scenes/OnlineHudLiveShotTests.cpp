// The online match's screens taken from a real match: a host and three clients, each its own
// "NetworkPrototypeArena" over the in-memory network with the real netcode, one of them in an
// offscreen window at a desktop size or at a phone in landscape (2340 × 1080 halved) with a
// 40-pixel notch on the left. The HUD mid-round with YOU highlighted, the intro, the upgrade
// vote with its readiness, the result on the host and on a client, the match menu and its leave
// confirmation, the connection warning on a link with a 200 ms round trip, and the F3 overlay on
// the host and on a client. Saved as <build>/screenshots/<screen>-<W>x<H>.png and checked from
// the layout: every shown control inside the safe area and clear of every other, and text
// pixels where the texts are (the overlay, placed at fixed pixels over the HUD, by its lines).
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/overlay/TextOverlay.h"
#include "engine/render/Screenshot.h"
#include "engine/ui/Button.h"
#include "engine/ui/Label.h"
#include "engine/ui/UiGroup.h"
#include "engine/ui/UiRect.h"
#include "game/netmatch/NetworkMatchHub.h"
#include "game/netmatch/NetworkParticipant.h"
#include "game/online/NetworkConnectionHud.h"
#include "game/presentation/ArenaPresentation.h"
#include "game/scenes/OnlineHudWiring.h"
#include "game/ui/NetworkDebugOverlay.h"
#include "game/ui/NetworkMatchPauseController.h"
#include "game/ui/ProductionUi.h"
#include "tests/scenes/LiveOnlineMatch.h"
#include "tests/support/LayoutCheck.h"
#include "tests/support/ScreenPicture.h"
#include "tests/support/ShotLayout.h"

namespace game {
namespace {

using livematch::LiveOnlineMatch;
using testsupport::CountIn;
using testsupport::Picture;
using testsupport::Inside;
using testsupport::Overlap;
using testsupport::Shot;
using testsupport::ShotName;

constexpr const char* Hud = OnlineHudPaths::HudSafeArea;
constexpr engine::Color White{1.0f, 1.0f, 1.0f, 1.0f};
constexpr engine::Color YouHighlight{0.5f, 0.87f, 1.0f, 1.0f};  // #80DEFF
constexpr engine::Color Warning{1.0f, 0.55f, 0.4f, 1.0f};

std::string In(const char* root, const std::string& path) { return std::string(root) + "/" + path; }

// The live match seen through the windowed device.
struct LiveShot {
  Shot shot;
  LiveOnlineMatch match;
  std::size_t me;

  // Whole matches run at 32 frames a second, half the renders; the round trip's shot keeps 64.
  LiveShot(const Shot& s, int windowOn, const netcode::LinkConditions& link = {}, double frame = 1.0 / 32.0)
      : shot(s),
        match(livematch::Options{.clients = 3,
                                 .windowOn = windowOn,
                                 .window = {s.width, s.height, s.notch},
                                 .link = link,
                                 .frame = frame}),
        me(static_cast<std::size_t>(windowOn)) {}
  explicit operator bool() const { return match.Ready(); }
  livematch::Device& Device() { return match.Shown(); }
  testsupport::UiDriver& Driver() { return *Device().driver; }

  engine::UiBox Box(std::string_view path) {
    auto scope = Device().Enter();
    engine::Entity* e = Driver().Find(path);
    const auto* rect = e ? e->Find<engine::UiRect>() : nullptr;
    return rect ? rect->ScreenBox() : engine::UiBox{};
  }
  bool Save(const char* screen, Picture& picture) {
    auto scope = Device().Enter();
    const std::string name = testsupport::ShotStem(screen, shot);
    const std::string path = std::string(ORVELLE_SCREENSHOT_DIR) + "/" + name + ".png";
    if (!engine::Screenshot(*Device().world, path)) return false;
    std::printf("screenshot: %s\n", path.c_str());
    return testsupport::Load(path, picture) && picture.width == shot.width && picture.height == shot.height;
  }
  std::string Text(std::string_view path) {
    auto scope = Device().Enter();
    return Driver().Text(path);
  }
  bool Shown(std::string_view path) {
    auto scope = Device().Enter();
    return Driver().IsShown(path);
  }

  // Every control of the online screens a pointer can reach lies inside the safe area and clear
  // of every other (controls under a covering layer, the menu under its confirmation, are out of
  // reach); every shown text of those screens lies inside the safe area. At least `least`
  // controls are reachable.
  void ExpectTidy(std::size_t least) {
    auto scope = Device().Enter();
    engine::Scene& scene = Device().world->GetScene();
    const engine::UiBox safe = testsupport::SafeBox(shot);
    std::vector<std::pair<std::string, engine::UiBox>> controls;
    for (engine::Button* button : scene.FindAll<engine::Button>()) {
      if (!button->Owner().ActiveInHierarchy()) continue;
      const std::string path = testsupport::UiDriver::PathOf(button->Owner());
      if (path.rfind(OnlineHudPaths::Canvas, 0) != 0) continue;
      const engine::UiBox box = button->Owner().Find<engine::UiRect>()->ScreenBox();
      const engine::Vec2 centre{box.x + box.width * 0.5f, box.y + box.height * 0.5f};
      if (Driver().WhatIsAt(centre).rfind(path, 0) != 0) continue;
      EXPECT_TRUE(Inside(box, safe)) << path << " leaves the safe area";
      for (const auto& [other, otherBox] : controls) EXPECT_FALSE(Overlap(box, otherBox)) << path << " overlaps " << other;
      controls.emplace_back(path, box);
    }
    EXPECT_GE(controls.size(), least) << "reachable controls";
    EXPECT_TRUE(testsupport::LabelsFitTheirRects(Driver(), OnlineHudPaths::Canvas));
    for (engine::Label* label : scene.FindAll<engine::Label>()) {
      if (!label->Owner().ActiveInHierarchy() || label->Text().empty()) continue;
      const std::string path = testsupport::UiDriver::PathOf(label->Owner());
      if (path.rfind(OnlineHudPaths::Canvas, 0) != 0) continue;
      EXPECT_TRUE(Inside(label->Rect().ScreenBox(), safe)) << path << " leaves the safe area";
    }
  }
  // Nothing else on screen draws over a panel that spans it (the vote, the result): neither
  // the arena's banner nor the developer panel.
  void ExpectNothingOver(const std::string& panelPath) {
    const engine::UiBox panel = Box(panelPath);
    auto scope = Device().Enter();
    engine::Scene& scene = Device().world->GetScene();
    for (ArenaPresentation* arena : scene.FindAll<ArenaPresentation>()) {
      const engine::Label* banner = arena->Status();
      if (!banner || !banner->Owner().ActiveInHierarchy() || banner->Text().empty()) continue;
      EXPECT_FALSE(Overlap(banner->Rect().ScreenBox(), panel)) << "the arena banner \"" << banner->Text() << "\" over " << panelPath;
    }
    for (NetworkConnectionHud* hud : scene.FindAll<NetworkConnectionHud>()) {
      engine::Entity* developer = hud->Panel();
      if (!developer || !developer->ActiveInHierarchy()) continue;
      const auto* group = developer->Find<engine::UiGroup>();
      if (group && group->Alpha() <= 0.0f) continue;
      const auto* rect = developer->Find<engine::UiRect>();
      if (!rect) continue;
      EXPECT_FALSE(Overlap(rect->ScreenBox(), panel)) << "the developer panel over " << panelPath;
    }
  }
  void ExpectText(const Picture& picture, const std::string& path, const engine::Color& color, int least) {
    EXPECT_GT(CountIn(picture, Box(path), color, 40), least) << "text pixels of " << path;
  }
};

class LiveHudShot : public testing::TestWithParam<Shot> {};

// Client 2's device from the intro of round 1 to the match result: the intro, the HUD mid-round,
// the match menu and its confirmation, the F3 overlay, the upgrade vote, the result.
TEST_P(LiveHudShot, AClientFromTheIntroToTheResult) {
  LiveShot s(GetParam(), 2);
  ASSERT_TRUE(s);
  ASSERT_TRUE(s.match.StartMatch());
  ASSERT_TRUE(s.match.RunUntilAllPhase(RoundState::Resetting, 2.0));
  s.match.RunFor(1.4);  // the countdown between "ROUND 1" and "FIGHT"
  Picture picture;
  ASSERT_TRUE(s.Save("online-intro", picture));
  s.ExpectTidy(1);
  const std::string intro = s.Text(In(Hud, "RoundMessage"));
  EXPECT_TRUE(intro == "1" || intro == "2" || intro == "3") << intro;
  s.ExpectText(picture, In(Hud, "RoundMessage"), White, 200);

  ASSERT_TRUE(s.match.RunUntilAllPhase(RoundState::Playing, 4.0));
  s.match.RunFor(1.0);  // past "FIGHT"
  ASSERT_TRUE(s.Save("online-hud", picture));
  s.ExpectTidy(1);
  EXPECT_FALSE(s.Shown(In(Hud, "RoundMessage"))) << "past FIGHT";
  EXPECT_NE(s.Text(In(Hud, "Scores")).find("YOU"), std::string::npos);
  EXPECT_GT(CountIn(picture, s.Box(In(Hud, "Scores")), YouHighlight, 40), 30) << "YOU in its highlight";
  s.ExpectText(picture, In(Hud, "Round"), ProductionUi::Muted, 30);
  s.ExpectText(picture, In(Hud, "SpellLevels"), White, 30);
  s.ExpectText(picture, OnlineHudPaths::MenuButton, ProductionUi::Ink, 30);
  EXPECT_EQ(s.Text(In(Hud, "ConnectionQuality")), "") << "no warning on a fast link";

  ASSERT_TRUE(s.match.Click(s.me, OnlineHudPaths::MenuButton));
  s.match.RunFor(0.1);
  ASSERT_TRUE(s.Save("match-menu", picture));
  s.ExpectTidy(3);
  s.ExpectText(picture, In(OnlineHudPaths::MenuPanel, "Title"), ProductionUi::Accent, 200);
  s.ExpectText(picture, OnlineHudPaths::Resume, ProductionUi::Background, 100);
  s.ExpectText(picture, OnlineHudPaths::Leave, ProductionUi::Ink, 100);

  ASSERT_TRUE(s.match.Click(s.me, OnlineHudPaths::Leave));
  s.match.RunFor(0.1);
  ASSERT_TRUE(s.Save("match-menu-leave", picture));
  s.ExpectTidy(2);
  s.ExpectText(picture, In(OnlineHudPaths::MenuPanel, "LeaveConfirm/Label"), White, 300);
  s.ExpectText(picture, OnlineHudPaths::ConfirmLeave, White, 60);
  s.ExpectText(picture, OnlineHudPaths::ConfirmCancel, White, 60);
  ASSERT_TRUE(s.match.Click(s.me, OnlineHudPaths::ConfirmCancel));
  ASSERT_TRUE(s.match.Click(s.me, OnlineHudPaths::Resume));
  EXPECT_FALSE(s.Shown(OnlineHudPaths::MenuPanel));

  // The first round goes to the host; the vote begins with everyone but this device chosen.
  s.match.EndRoundFor(0);
  ASSERT_TRUE(s.match.RunUntilAllPhase(RoundState::UpgradeSelection, 4.0));
  s.match.RunFor(0.5);
  s.match.EveryoneChoosesExcept(static_cast<int>(s.me));
  s.match.RunFor(0.6);
  ASSERT_TRUE(s.Save("online-upgrade", picture));
  s.ExpectTidy(3);
  s.ExpectNothingOver(In(Hud, "UpgradeSelection"));
  EXPECT_EQ(s.Text(In(Hud, "UpgradeSelection/Title")), "CHOOSE AN UPGRADE");
  EXPECT_EQ(s.Text(In(Hud, "UpgradeSelection/Readiness")), "P1 READY     P2 READY     YOU CHOOSING...     P4 READY");
  s.ExpectText(picture, In(Hud, "UpgradeSelection/Title"), White, 200);
  s.ExpectText(picture, In(Hud, "UpgradeSelection/Readiness"), White, 100);
  s.ExpectText(picture, In(Hud, "UpgradeSelection/Timer"), White, 30);
  for (int i = 1; i <= 3; ++i) {
    s.ExpectText(picture, In(Hud, "UpgradeSelection/Choice" + std::to_string(i)), ProductionUi::Ink, 100);
  }
  ASSERT_TRUE(s.match.Click(s.me, In(Hud, "UpgradeSelection/Choice1")));

  ASSERT_TRUE(s.match.PlayToMatchOver(0));
  s.match.RunFor(0.5);
  ASSERT_TRUE(s.Save("online-result-client", picture));
  s.ExpectTidy(1);
  s.ExpectNothingOver(In(Hud, "MatchResult"));
  {
    // Alone in its row, MAIN MENU sits at the panel's centre.
    const engine::UiBox menu = s.Box(In(Hud, "MatchResult/MainMenu"));
    const engine::UiBox panel = s.Box(In(Hud, "MatchResult"));
    EXPECT_NEAR(menu.x + menu.width * 0.5f, panel.x + panel.width * 0.5f, 0.5f);
  }
  EXPECT_EQ(s.Text(In(Hud, "MatchResult/Title")), "DEFEAT");
  s.ExpectText(picture, In(Hud, "MatchResult/Title"), {1.0f, 0.3f, 0.28f, 1.0f}, 300);
  s.ExpectText(picture, In(Hud, "MatchResult/FinalScores"), White, 200);
  s.ExpectText(picture, In(Hud, "MatchResult/RematchHint"), ProductionUi::Ink, 100);
  EXPECT_FALSE(s.Shown(In(Hud, "MatchResult/Rematch")));
}

// The host's device: the F3 overlay mid-round, then the result with REMATCH.
TEST_P(LiveHudShot, TheHostsOverlayAndResult) {
  LiveShot s(GetParam(), 0);
  ASSERT_TRUE(s);
  ASSERT_TRUE(s.match.StartMatch());
  ASSERT_TRUE(s.match.RunUntilAllPhase(RoundState::Playing, 5.0));
  s.match.RunFor(1.0);
  s.match.PressKey(s.me, engine::Key::F3);
  s.match.RunFor(0.1);
  Picture picture;
  ASSERT_TRUE(s.Save("debug-overlay-host", picture));
  {
    auto scope = s.Device().Enter();
    NetworkDebugOverlay* overlay = s.Device().world->GetScene().FindFirst<NetworkDebugOverlay>();
    ASSERT_NE(overlay, nullptr);
    const std::vector<std::string> lines = overlay->Lines();
    const auto has = [&](const std::string& line) {
      for (const auto& l : lines) {
        if (l == line) return true;
      }
      return false;
    };
    EXPECT_TRUE(has("ONLINE MODE: LAN"));
    EXPECT_TRUE(has("ROLE: Host"));
    EXPECT_TRUE(has("ClientId: 0"));
    EXPECT_TRUE(has("LOCAL PARTICIPANT: 0"));
    EXPECT_TRUE(has("CONNECTED: 4 / 4"));
    EXPECT_TRUE(has("Status: Hosting"));
    EXPECT_TRUE(has("RTT: 0 ms")) << "the host reads no round trip of its own";
    EXPECT_TRUE(has("Round: Playing #1"));
    EXPECT_TRUE(has("SERVER PARTICIPANTS: 4"));
    EXPECT_TRUE(has("ACTIVE PROJECTILES: 0"));
    // Seats as the HUD numbers them.
    for (int id = 0; id < 4; ++id) EXPECT_TRUE(has("P" + std::to_string(id + 1) + ": Impact 0 Alive Score 0")) << id;
    EXPECT_EQ(engine::TextOverlay::Current().LinesInLastFrame(), lines.size());
  }
  const engine::OverlayArea area = NetworkDebugOverlay::Area(s.shot.width);
  const engine::UiBox box{area.x, float(s.shot.height) - area.y - area.height, area.width, area.height};
  EXPECT_GT(CountIn(picture, box, White, 30), 600) << "overlay text pixels";
  // It takes no pointer: MENU beneath stays clickable.
  s.ExpectTidy(1);
  ASSERT_TRUE(s.match.Click(s.me, OnlineHudPaths::MenuButton));
  {
    auto scope = s.Device().Enter();
    EXPECT_TRUE(NetworkMatchPauseController::BlocksLocalInput());
  }
  ASSERT_TRUE(s.match.Click(s.me, OnlineHudPaths::Resume));
  s.match.PressKey(s.me, engine::Key::F3);

  s.match.EndRoundFor(0);
  ASSERT_TRUE(s.match.RunUntilAllPhase(RoundState::UpgradeSelection, 4.0));
  s.match.RunFor(0.5);
  s.match.EveryoneChoosesExcept(-1);
  ASSERT_TRUE(s.match.PlayToMatchOver(0));
  s.match.RunFor(0.5);
  ASSERT_TRUE(s.Save("online-result-host", picture));
  s.ExpectTidy(2);
  s.ExpectNothingOver(In(Hud, "MatchResult"));
  EXPECT_EQ(s.Text(In(Hud, "MatchResult/Title")), "VICTORY");
  EXPECT_EQ(s.Text(In(Hud, "MatchResult/Rematch/Label")), "REMATCH");
  s.ExpectText(picture, In(Hud, "MatchResult/Title"), {0.2f, 0.9f, 1.0f, 1.0f}, 300);
  s.ExpectText(picture, In(Hud, "MatchResult/FinalScores"), White, 200);
  s.ExpectText(picture, In(Hud, "MatchResult/Rematch"), ProductionUi::Background, 100);
  s.ExpectText(picture, In(Hud, "MatchResult/MainMenu"), ProductionUi::Ink, 100);
  EXPECT_FALSE(s.Shown(In(Hud, "MatchResult/RematchHint")));
}

// A client on a link of 100 ms each way: the warning from the eighth sample, and the F3 overlay
// with its round trip and prediction lines and without the host's.
TEST_P(LiveHudShot, AClientOnA200MsRoundTrip) {
  LiveShot s(GetParam(), 1, netcode::LinkConditions{.delaySeconds = 0.1}, 1.0 / 64.0);
  ASSERT_TRUE(s);
  ASSERT_TRUE(s.match.StartMatch());
  ASSERT_TRUE(s.match.RunUntilAllPhase(RoundState::Playing, 6.0));
  s.match.RunFor(1.0);
  Picture picture;
  ASSERT_TRUE(s.Save("connection-unstable", picture));
  s.ExpectTidy(1);
  EXPECT_EQ(s.Text(In(Hud, "ConnectionQuality")), "UNSTABLE CONNECTION");
  {
    // Boxes count up from the bottom: the warning's top at or below the score line's bottom.
    const engine::UiBox warning = s.Box(In(Hud, "ConnectionQuality"));
    const engine::UiBox scores = s.Box(In(Hud, "Scores"));
    EXPECT_LE(warning.y + warning.height, scores.y + 0.01f) << "the warning clear of the score line";
    auto scope = s.Device().Enter();
    for (ArenaPresentation* arena : s.Device().world->GetScene().FindAll<ArenaPresentation>()) {
      const engine::Label* banner = arena->Status();
      if (!banner || !banner->Owner().ActiveInHierarchy() || banner->Text().empty()) continue;
      EXPECT_LE(warning.y + warning.height, banner->Rect().ScreenBox().y + 0.01f) << "the warning clear of the arena banner";
    }
  }
  s.ExpectText(picture, In(Hud, "ConnectionQuality"), Warning, 100);

  s.match.PressKey(s.me, engine::Key::F3);
  s.match.RunFor(0.1);
  ASSERT_TRUE(s.Save("debug-overlay-client", picture));
  auto scope = s.Device().Enter();
  NetworkDebugOverlay* overlay = s.Device().world->GetScene().FindFirst<NetworkDebugOverlay>();
  ASSERT_NE(overlay, nullptr);
  const std::vector<std::string> lines = overlay->Lines();
  const auto find = [&](const std::string& prefix) -> std::string {
    for (const auto& l : lines) {
      if (l.rfind(prefix, 0) == 0) return l;
    }
    return {};
  };
  EXPECT_EQ(find("ROLE: "), "ROLE: Client");
  EXPECT_EQ(find("LOCAL PARTICIPANT: "), "LOCAL PARTICIPANT: 1");
  EXPECT_EQ(find("Status: "), "Status: Connected");
  const std::string rtt = find("RTT: ");
  ASSERT_FALSE(rtt.empty());
  const int ms = std::stoi(rtt.substr(5));
  EXPECT_GE(ms, 195) << rtt;
  EXPECT_LE(ms, 260) << rtt;
  EXPECT_FALSE(find("INPUT SEQUENCE: ").empty());
  EXPECT_FALSE(find("CORRECTIONS S/H: ").empty());
  EXPECT_TRUE(find("SERVER PARTICIPANTS").empty());
  EXPECT_TRUE(find("ACTIVE PROJECTILES").empty());
  EXPECT_EQ(engine::TextOverlay::Current().LinesInLastFrame(), lines.size());
  const engine::OverlayArea area = NetworkDebugOverlay::Area(s.shot.width);
  const engine::UiBox box{area.x, float(s.shot.height) - area.y - area.height, area.width, area.height};
  EXPECT_GT(CountIn(picture, box, White, 30), 600) << "overlay text pixels";
}

INSTANTIATE_TEST_SUITE_P(Screens, LiveHudShot, testing::Values(Shot{1280, 720, 0.0f}, Shot{1170, 540, 40.0f}),
                         ShotName);

}  // namespace
}  // namespace game
