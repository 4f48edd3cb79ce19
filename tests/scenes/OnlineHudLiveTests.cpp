// The online HUD and the match menu played through the UI driver on a real match: a host and
// three clients, each its own "NetworkPrototypeArena" over the in-memory network with the real
// netcode, on the manual clock. The score line on every device, an upgrade clicked on a client
// and applied by the host, the result panel on the host and on a client (REMATCH restarts for
// everyone, the hint), the menu's back-button states and LEAVE pressed twice leaving once, the
// quality label's hold times on a steady 200 ms then 50 ms round trip, and the overlay's host-only
// lines.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLoader.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "game/netmatch/NetworkMatchHub.h"
#include "game/netmatch/NetworkParticipant.h"
#include "game/scenes/MainMenuScene.h"
#include "game/scenes/OnlineHudWiring.h"
#include "game/spells/PlayerLoadout.h"
#include "game/spells/SpellUpgradeDefinition.h"
#include "game/ui/NetworkDebugOverlay.h"
#include "game/ui/NetworkMatchPauseController.h"
#include "game/ui/NetworkQualityHud.h"
#include "game/ui/SettingsPanelController.h"
#include "netcode/NetworkManager.h"
#include "tests/scenes/LiveOnlineMatch.h"

namespace game {
namespace {

using livematch::LiveOnlineMatch;

constexpr const char* Hud = OnlineHudPaths::HudSafeArea;
std::string In(const char* root, const std::string& path) { return std::string(root) + "/" + path; }

std::string Text(LiveOnlineMatch& m, std::size_t device, std::string_view path) {
  auto scope = m.devices.at(device).Enter();
  return m.devices[device].driver->Text(path);
}

bool Shown(LiveOnlineMatch& m, std::size_t device, std::string_view path) {
  auto scope = m.devices.at(device).Enter();
  return m.devices[device].driver->IsShown(path);
}

bool Interactable(LiveOnlineMatch& m, std::size_t device, std::string_view path) {
  auto scope = m.devices.at(device).Enter();
  return m.devices[device].driver->IsInteractable(path);
}

int LevelSum(const NetworkParticipant& seat) {
  int sum = 0;
  for (int slot = 0; slot < 4; ++slot) sum += seat.GetSpellLevel(slot);
  return sum;
}

std::vector<std::string> OverlayLines(LiveOnlineMatch& m, std::size_t device) {
  m.PressKey(device, engine::Key::F3);
  auto scope = m.devices[device].Enter();
  const NetworkDebugOverlay* overlay = m.devices[device].world->GetScene().FindFirst<NetworkDebugOverlay>();
  return overlay ? overlay->Lines() : std::vector<std::string>{};
}

bool HasPrefix(const std::vector<std::string>& lines, const std::string& prefix) {
  for (const auto& line : lines) {
    if (line.rfind(prefix, 0) == 0) return true;
  }
  return false;
}

const std::string You = "<color=#80DEFF><b>YOU   ";

TEST(LiveOnlineHud, ScoresAnUpgradeClickedOnAClientTheResultAndTheRematch) {
  LiveOnlineMatch m(livematch::Options{.clients = 3});
  ASSERT_TRUE(m.Ready());
  ASSERT_TRUE(m.StartMatch());
  ASSERT_TRUE(m.RunUntilAllPhase(RoundState::Playing, 5.0));
  m.RunFor(0.3);
  // Every device highlights its own seat, in id order, seven blanks apart.
  EXPECT_EQ(Text(m, 0, In(Hud, "Scores")), You + "0</b></color>       P2   0       P3   0       P4   0");
  EXPECT_EQ(Text(m, 2, In(Hud, "Scores")), "P1   0       P2   0       " + You + "0</b></color>       P4   0");
  EXPECT_EQ(Text(m, 3, In(Hud, "Scores")), "P1   0       P2   0       P3   0       " + You + "0</b></color>");

  // The overlay: the two server-only lines on the host only.
  const auto hostLines = OverlayLines(m, 0);
  const auto clientLines = OverlayLines(m, 1);
  EXPECT_TRUE(HasPrefix(hostLines, "SERVER PARTICIPANTS: 4"));
  EXPECT_TRUE(HasPrefix(hostLines, "ACTIVE PROJECTILES: 0"));
  EXPECT_FALSE(HasPrefix(clientLines, "SERVER PARTICIPANTS"));
  EXPECT_FALSE(HasPrefix(clientLines, "ACTIVE PROJECTILES"));
  EXPECT_TRUE(HasPrefix(clientLines, "LOCAL PARTICIPANT: 1"));
  EXPECT_TRUE(HasPrefix(clientLines, "INPUT SEQUENCE: "));
  EXPECT_FALSE(clientLines.empty());

  // P3 (client 2) wins round 1; every line shows it.
  m.EndRoundFor(2);
  ASSERT_TRUE(m.RunUntilAllPhase(RoundState::UpgradeSelection, 4.0));
  m.RunFor(0.5);
  EXPECT_EQ(Text(m, 2, In(Hud, "Scores")), "P1   0       P2   0       " + You + "1</b></color>       P4   0");
  EXPECT_EQ(Text(m, 1, In(Hud, "Scores")), "P1   0       " + You + "0</b></color>       P3   1       P4   0");

  // Client 1 clicks its second choice; the host applies that one to its seat.
  const std::string choice = In(Hud, "UpgradeSelection/Choice2");
  ASSERT_TRUE(Interactable(m, 1, choice));
  EXPECT_EQ(Text(m, 1, In(Hud, "UpgradeSelection/Title")), "CHOOSE AN UPGRADE");
  std::array<NetworkParticipant::Upgrade, 3> offer{};
  std::int32_t offerId = 0, offerRound = 0;
  {
    auto scope = m.devices[1].Enter();
    ASSERT_TRUE(m.LocalSeat(1)->TryGetCurrentUpgradeOffer(offer, offerId, offerRound));
  }
  ASSERT_NE(offer[1], nullptr);
  NetworkParticipant* hostSeat = m.HostSeat(1);
  ASSERT_NE(hostSeat, nullptr);
  const PlayerLoadout loadout = hostSeat->AuthoritativeLoadout();
  int target = offer[1]->TargetSlotIndex();
  for (int slot = 0; slot < 4; ++slot) {
    if (offer[1]->TargetSpellId() != SpellId::None && loadout.At(slot) == offer[1]->TargetSpellId()) target = slot;
  }
  const int before = hostSeat->GetSpellLevel(target);
  const int sumBefore = LevelSum(*hostSeat);
  ASSERT_TRUE(m.Click(1, choice));
  EXPECT_FALSE(Interactable(m, 1, choice)) << "locked once sent";
  m.RunFor(0.5);
  {
    auto scope = m.Host().Enter();
    EXPECT_TRUE(hostSeat->HasChosenUpgrade());
    EXPECT_EQ(hostSeat->GetSpellLevel(target), before + 1) << "the clicked choice's spell";
    EXPECT_EQ(LevelSum(*hostSeat), sumBefore + 1) << "and nothing else";
    EXPECT_EQ(m.HubOn(0)->UpgradeChosenMask() & 0b0010, 0b0010);
  }
  EXPECT_EQ(Text(m, 1, In(Hud, "UpgradeSelection/Title")), "SELECTED\nWAITING FOR OTHER PLAYERS...");
  EXPECT_NE(Text(m, 1, In(Hud, "SpellLevels")).find("Lv2"), std::string::npos);
  EXPECT_NE(Text(m, 0, In(Hud, "UpgradeSelection/Readiness")).find("P2 READY"), std::string::npos);
  EXPECT_NE(Text(m, 0, In(Hud, "UpgradeSelection/Readiness")).find("YOU CHOOSING..."), std::string::npos);

  // The rest choose; the host's seat wins from there to the match.
  m.EveryoneChoosesExcept(-1);
  ASSERT_TRUE(m.PlayToMatchOver(0));
  m.RunFor(0.5);
  EXPECT_EQ(Text(m, 0, In(Hud, "MatchResult/Title")), "VICTORY");
  EXPECT_EQ(Text(m, 2, In(Hud, "MatchResult/Title")), "DEFEAT");
  EXPECT_EQ(Text(m, 2, In(Hud, "MatchResult/FinalScores")), "P1      5\nP2      0\nYOU      1\nP4      0");
  // A private match: REMATCH on the host, the hint on a client, MAIN MENU on both.
  EXPECT_TRUE(Shown(m, 0, In(Hud, "MatchResult/Rematch")));
  EXPECT_EQ(Text(m, 0, In(Hud, "MatchResult/Rematch/Label")), "REMATCH");
  EXPECT_FALSE(Shown(m, 0, In(Hud, "MatchResult/RematchHint")));
  EXPECT_FALSE(Shown(m, 0, In(Hud, "MatchResult/ChangeLoadout")));
  EXPECT_FALSE(Shown(m, 2, In(Hud, "MatchResult/Rematch")));
  EXPECT_TRUE(Shown(m, 2, In(Hud, "MatchResult/RematchHint")));
  EXPECT_EQ(Text(m, 2, In(Hud, "MatchResult/RematchHint")), "Waiting for Host to rematch");
  for (std::size_t d : {0u, 2u}) EXPECT_TRUE(Shown(m, d, In(Hud, "MatchResult/MainMenu"))) << d;

  // REMATCH on the host starts a fresh match for everyone; the panels and scores start over.
  ASSERT_TRUE(m.Click(0, In(Hud, "MatchResult/Rematch")));
  ASSERT_TRUE(m.RunUntilAllPhase(RoundState::Resetting, 2.0));
  m.RunFor(0.3);
  for (std::size_t d = 0; d < m.devices.size(); ++d) {
    EXPECT_FALSE(Shown(m, d, In(Hud, "MatchResult"))) << d;
    EXPECT_EQ(m.HubOn(d)->CurrentRound(), 1) << d;
  }
  EXPECT_EQ(Text(m, 2, In(Hud, "Scores")), "P1   0       P2   0       " + You + "0</b></color>       P4   0");
}

TEST(LiveOnlineHud, TheMenuFollowsTheBackButtonAndLeavePressedTwiceLeavesOnce) {
  LiveOnlineMatch m(livematch::Options{.clients = 2});
  ASSERT_TRUE(m.Ready());
  constexpr std::size_t me = 2;
  // Counted through shared counts: the worlds outlive this test's locals as they close.
  const auto menuLoads = std::make_shared<int>(0);
  {
    auto scope = m.devices[me].Enter();
    MainMenuScene::Register(m.devices[me].world->Scenes());
    m.devices[me].world->Scenes().ActiveSceneChanged().Subscribe([menuLoads](const std::string&, const std::string& to) {
      if (to == MainMenuScene::Name) ++*menuLoads;
    });
  }
  const auto menu = [&] {
    auto scope = m.devices[me].Enter();
    return NetworkMatchPauseController::Instance();
  };
  const auto settingsOpen = [&] {
    auto scope = m.devices[me].Enter();
    auto* settings = m.devices[me].world->GetScene().FindFirst<SettingsPanelController>();
    return settings && settings->IsOpen();
  };
  // Before the match the menu is not there to open.
  m.PressKey(me, engine::Key::Escape);
  EXPECT_FALSE(menu()->IsOpen());
  EXPECT_FALSE(Shown(m, me, OnlineHudPaths::MenuButton));

  ASSERT_TRUE(m.StartMatch());
  ASSERT_TRUE(m.RunUntilAllPhase(RoundState::Playing, 5.0));
  EXPECT_TRUE(Shown(m, me, OnlineHudPaths::MenuButton));
  // Back opens; back closes; the match goes on meanwhile.
  m.PressKey(me, engine::Key::Escape);
  EXPECT_TRUE(menu()->IsOpen());
  EXPECT_FALSE(Shown(m, me, OnlineHudPaths::MenuButton));
  {
    auto scope = m.devices[me].Enter();
    EXPECT_TRUE(NetworkMatchPauseController::BlocksLocalInput());
  }
  m.PressKey(me, engine::Key::Escape);
  EXPECT_FALSE(menu()->IsOpen());
  EXPECT_TRUE(Shown(m, me, OnlineHudPaths::MenuButton));
  EXPECT_EQ(m.HubOn(0)->Phase(), RoundState::Playing);

  // Settings over the menu: back closes only the settings.
  ASSERT_TRUE(m.Click(me, OnlineHudPaths::MenuButton));
  ASSERT_TRUE(m.Click(me, OnlineHudPaths::Settings));
  EXPECT_TRUE(settingsOpen());
  m.PressKey(me, engine::Key::Escape);
  EXPECT_FALSE(settingsOpen());
  EXPECT_TRUE(menu()->IsOpen());

  // The confirmation: back hides only it; CANCEL likewise.
  ASSERT_TRUE(m.Click(me, OnlineHudPaths::Leave));
  EXPECT_TRUE(menu()->IsConfirmationShown());
  m.PressKey(me, engine::Key::Escape);
  EXPECT_FALSE(menu()->IsConfirmationShown());
  EXPECT_TRUE(menu()->IsOpen());
  ASSERT_TRUE(m.Click(me, OnlineHudPaths::Leave));
  ASSERT_TRUE(m.Click(me, OnlineHudPaths::ConfirmCancel));
  EXPECT_FALSE(menu()->IsConfirmationShown());
  EXPECT_TRUE(menu()->IsOpen());
  EXPECT_EQ(*menuLoads, 0);

  // LEAVE pressed twice in one frame (a second press delivered from inside the first click):
  // one leave, one trip to the main menu, one disconnect on the host; the others play on.
  ASSERT_TRUE(m.Click(me, OnlineHudPaths::Leave));
  const auto hostDisconnects = std::make_shared<int>(0);
  const auto leaveClicks = std::make_shared<int>(0);
  {
    auto scope = m.Host().Enter();
    m.Host().manager->OnClientDisconnected.Subscribe([hostDisconnects](netcode::ClientId) { ++*hostDisconnects; });
  }
  {
    auto scope = m.devices[me].Enter();
    engine::Ref<engine::Button> leave = m.devices[me].driver->Find(OnlineHudPaths::ConfirmLeave)->Find<engine::Button>();
    leave->Clicked.Subscribe([leave, leaveClicks] {
      if (++*leaveClicks == 1 && leave.Get()) leave->Clicked.Invoke();  // the second tap, as delivered
    });
  }
  ASSERT_TRUE(m.Click(me, OnlineHudPaths::ConfirmLeave));
  m.RunFor(1.5);
  EXPECT_EQ(*leaveClicks, 2);
  EXPECT_EQ(*menuLoads, 1);
  EXPECT_EQ(*hostDisconnects, 1);
  {
    auto scope = m.devices[me].Enter();
    EXPECT_EQ(m.devices[me].world->Scenes().ActiveSceneName(), MainMenuScene::Name);
  }
  EXPECT_TRUE(m.devices[1].manager->IsConnectedClient());
}

TEST(LiveOnlineHud, TheQualityLabelHoldsOnASteady200MsThen50MsRoundTrip) {
  LiveOnlineMatch m(livematch::Options{.clients = 1, .link = {.delaySeconds = 0.1}});
  ASSERT_TRUE(m.Ready());
  constexpr std::size_t me = 1;
  const auto quality = [&] {
    auto scope = m.devices[me].Enter();
    // The HUD's sampler (the room screen keeps one of its own, without a label).
    for (NetworkQualityHud* q : m.devices[me].world->GetScene().FindAll<NetworkQualityHud>(true)) {
      if (testsupport::UiDriver::PathOf(q->Owner()).rfind(OnlineHudPaths::Canvas, 0) == 0) return q;
    }
    return static_cast<NetworkQualityHud*>(nullptr);
  };
  const auto label = [&] { return Text(m, me, In(Hud, "ConnectionQuality")); };
  ASSERT_TRUE(m.StartMatch());
  // The first sample with a round trip; the sampler runs every 16 frames of 1/64 s from then.
  ASSERT_TRUE(m.RunUntil([&] { return quality() && quality()->SmoothedRtt() > 0.0f; }, 3.0));
  const auto nextSample = [&] {
    for (int i = 0; i < 16; ++i) m.Step();
  };
  EXPECT_GT(quality()->SmoothedRtt(), 195.0f);
  EXPECT_LT(quality()->SmoothedRtt(), 260.0f);
  for (int sample = 1; sample <= 7; ++sample) {
    EXPECT_EQ(label(), "") << "sample " << sample;
    EXPECT_EQ(quality()->Displayed(), OnlineNetworkQuality::Fair) << "sample " << sample;
    nextSample();
  }
  EXPECT_EQ(label(), "UNSTABLE CONNECTION") << "from the eighth sample";
  EXPECT_EQ(quality()->Displayed(), OnlineNetworkQuality::Poor);
  for (int sample = 9; sample <= 12; ++sample) {
    nextSample();
    EXPECT_EQ(label(), "UNSTABLE CONNECTION") << "sample " << sample;
  }

  // Now 25 ms each way. The transport's own smoothing brings the round trip down over a few
  // samples; the warning holds through six better samples and goes at the sixth.
  m.Network()->SetConditionsOfOpenLinks({.delaySeconds = 0.025}, {.delaySeconds = 0.025});
  int better = 0;
  int samples = 0;
  while (better < 6 && samples < 60) {
    nextSample();
    ++samples;
    if (quality()->SmoothedRtt() <= 160.0f) {
      ++better;
    } else {
      EXPECT_EQ(better, 0) << "the smoothed time only falls";
    }
    if (better < 6) {
      EXPECT_EQ(label(), "UNSTABLE CONNECTION") << "better samples: " << better;
    }
  }
  ASSERT_EQ(better, 6);
  EXPECT_EQ(label(), "") << "gone at the sixth better sample";
  EXPECT_NE(quality()->Displayed(), OnlineNetworkQuality::Poor);
  RecordProperty("samples_to_clear", samples);
  std::printf("the warning cleared %d samples after the switch, smoothed %.1f ms\n", samples,
              double(quality()->SmoothedRtt()));
  // And it stays gone on the fast link, settling to Good as the transport's own average does.
  for (int i = 0; i < 40; ++i) {
    nextSample();
    EXPECT_EQ(label(), "") << "sample " << i;
  }
  EXPECT_EQ(quality()->Displayed(), OnlineNetworkQuality::Good);
  EXPECT_LT(quality()->SmoothedRtt(), 80.0f);
}

}  // namespace
}  // namespace game
