/*
 * Assembles a whole match in memory and gives tests short calls to drive it and read back what
 * happened. MatchScene creates the platform and participants first and the match object last,
 * because the round driver is handed the participants and they are then linked back to it.
 * Eliminations and upgrade choices go in through a participant's ParticipantCommandSource, so a
 * refusal comes back to the test as a result. Outcomes are read from the recording HUD and panel,
 * the list of states and the log. Frames run only inside Step, so a test can change several things
 * before the next one.
 */
#pragma once
// A small offline match for the round-driver and bot tests: a platform whose surface is at
// y = 0.5 (the fixed platform's rules), participants built like the game's (body, loadout,
// caster and executors, health, impact, knockback, elimination), the authority and the round
// driver on a match object, and recording stand-ins for the HUD and the upgrade panel. Real
// physics on a manual clock: one Step() is one 0.02-second frame and one physics step.
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Rigidbody.h"
#include "game/gameplay/bots/BotUpgradeSelector.h"
#include "game/gameplay/match/IMatchHud.h"
#include "game/gameplay/match/IUpgradeSelectionPanel.h"
#include "game/gameplay/participant/KnockbackReceiver.h"
#include "game/gameplay/authority/LocalGameplayAuthority.h"
#include "game/gameplay/participant/ParticipantCommandSource.h"
#include "game/gameplay/participant/ParticipantHealth.h"
#include "game/gameplay/participant/PlayerElimination.h"
#include "game/gameplay/participant/PlayerImpact.h"
#include "game/gameplay/participant/PlayerMovement.h"
#include "game/gameplay/match/RoundManager.h"
#include "game/gameplay/bots/SimpleArenaBot.h"
#include "game/contracts/MatchModeSelection.h"
#include "game/contracts/ParticipantIdentity.h"
#include "game/spells/AreaSpellExecutor.h"
#include "game/spells/MovementSpellExecutor.h"
#include "game/spells/ParticipantSpellState.h"
#include "game/spells/ProjectileSpellExecutor.h"
#include "game/spells/ProjectileTemplate.h"
#include "game/spells/SpellCaster.h"
#include "game/spells/SpellLoadout.h"
#include "game/spells/SpellUpgradeCatalog.h"
#include "game/spells/SpellUpgradeDefinition.h"

namespace game::matchtest {

// Records every call the driver makes on its HUD.
class RecordingHud : public engine::Component, public IMatchHud {
 public:
  std::vector<std::string> countdowns;  // "<hidden>" for HideCountdown
  std::vector<std::string> knockOuts;
  std::vector<std::string> roundWinners;
  std::vector<std::string> matchWinners;
  // Each SetScores call appends its own copy, so the order of updates stays visible.
  std::vector<std::vector<int>> scores;
  int hideResults = 0;
  std::string LastCountdown() const { return countdowns.empty() ? "" : countdowns.back(); }

  // Hands out the event this object owns; a test presses the button by invoking rematch.
  engine::Event<>& RematchRequested() override { return rematch; }
  engine::Event<>& MainMenuRequested() override { return mainMenu; }
  void HideMatchResult() override { ++hideResults; }
  void HideCountdown() override { countdowns.push_back("<hidden>"); }
  void HideTransientMessage() override {}
  void ShowCountdown(const std::string& message) override { countdowns.push_back(message); }
  void ShowSkorrun(const std::string& name) override { knockOuts.push_back(name); }
  void ShowRoundWinner(const std::string& name) override { roundWinners.push_back(name); }
  void SetScores(const std::vector<engine::Ref<PlayerElimination>>&, const std::vector<int>& s, int) override {
    scores.push_back(s);
  }
  void ShowMatchResult(PlayerElimination* winner, PlayerElimination*, const std::vector<engine::Ref<PlayerElimination>>&,
                       const std::vector<int>&) override {
    // A null winner is recorded as an empty string, so there is still one entry per call.
    matchWinners.push_back(winner ? winner->Owner().Name() : "");
  }

  engine::Event<> rematch;
  engine::Event<> mainMenu;
};

// Stands in for the upgrade panel: keeps what it was shown and lets a test choose.
class RecordingPanel : public engine::Component, public IUpgradeSelectionPanel {
 public:
  engine::Ref<ParticipantCommandSource> source;
  std::vector<Upgrade> choices;
  std::string title;
  // Held from ShowChoices until Choose gets an accepted result, then emptied so that one showing
  // completes at most once.
  Completion completion;
  int shown = 0;
  int hidden = 0;
  bool showing = false;

  void Hide() override {
    ++hidden;
    showing = false;
  }
  void ShowChoices(ParticipantCommandSource& commandSource, SpellLoadout&, std::span<const Upgrade> offered,
                   const std::string& roundResult, Completion onSelectionCompleted) override {
    source = &commandSource;
    // Copies the offer, since a span does not own its elements and the test chooses after this
    // call has returned.
    choices.assign(offered.begin(), offered.end());
    title = roundResult;
    completion = std::move(onSelectionCompleted);
    ++shown;
    showing = true;
  }
  // Submits an upgrade id as the panel's button would; closes only on an accepted choice.
  UpgradeAppliedResult Choose(const std::string& upgradeId) {
    UpgradeAppliedResult result = source->SubmitUpgradeChoice(upgradeId);
    if (result.Accepted) {
      showing = false;
      // Moves the callback out and clears the member before running it. The callback can carry the
      // match on into later phases, and clearing afterwards would wipe a completion stored during
      // the call.
      auto done = std::move(completion);
      completion = nullptr;
      if (done) done(result);
    }
    return result;
  }
};

struct MatchOptions {
  int participants = 3;
  int human = 0;  // index of the human, -1 for none
  bool hud = true;
  bool panel = false;
  bool bots = false;  // every non-human gets a SimpleArenaBot and a BotUpgradeSelector
  GameMode mode = GameMode::OrvelleSurvival;
  std::function<void(RoundManager&)> configure;
};

// Member order matters: the world exists before the scope, the application and the scene reference
// that use it, and destruction runs in reverse. The raw pointers lead to components in that scene,
// so they must not outlive this object.
struct MatchScene {
  engine::World world{engine::WorldOptions{.resourcesDir = ORVELLE_TEST_RESOURCES_DIR, .logEcho = false}};
  engine::World::Scope scope{world};
  engine::Application app{world};
  engine::Scene& scene = world.GetScene();
  std::vector<PlayerElimination*> participants;
  LocalGameplayAuthority* authority = nullptr;
  RoundManager* round = nullptr;
  RecordingHud* hud = nullptr;
  RecordingPanel* panel = nullptr;
  std::vector<RoundState> states;
  std::vector<std::string> log;

  explicit MatchScene(const MatchOptions& options = {}) {
    // Subscribed before anything is built, so that lines logged during construction are kept too.
    world.GetLog().MessageReceived.Subscribe(
        [this](const std::string& text, const std::string&, engine::LogType) { log.push_back(text); });
    // Runs for the default mode as well, so a mode selected by an earlier test does not carry
    // over.
    MatchModeSelection::Select(options.mode);
    engine::Scene::BuildScope build(scene);
    auto& platform = scene.CreateEntity("Platform");
    platform.Add<engine::BoxCollider>().size = {20.0f, 1.0f, 20.0f};
    auto projectile = std::make_shared<ProjectileTemplate>();
    for (int i = 0; i < options.participants; ++i) {
      // With human at -1 the index never matches, so bots = true makes every participant a bot.
      const bool isBot = options.bots && i != options.human;
      // The name depends on the index alone: "Bot 1" is called that even when options.bots is off
      // and it has no bot components.
      const std::string name = i == options.human ? "Player" : "Bot " + std::to_string(i);
      // The index i doubles as seat number and participant id, which lets tests compare ids with
      // indices.
      participants.push_back(&AddParticipant(name, SeatPosition(i), i, projectile, isBot));
    }
    auto& match = scene.CreateEntity("Match");
    authority = &match.Add<LocalGameplayAuthority>();
    if (options.hud) hud = &match.Add<RecordingHud>();
    if (options.panel) panel = &match.Add<RecordingPanel>();
    round = &match.AddWith<RoundManager>([&](RoundManager& r) {
      for (auto* p : participants) r.participants.emplace_back(p);
      if (options.human >= 0) r.humanParticipant = participants[static_cast<std::size_t>(options.human)];
      if (auto catalog = SpellUpgradeCatalog::Load()) r.upgradePool = catalog->Upgrades();
      if (hud) r.matchHudController = engine::MakeRef<IMatchHud>(hud);
      if (panel) r.upgradeSelectionController = engine::MakeRef<IUpgradeSelectionPanel>(panel);
      // Runs last, so a test's callback can replace whatever was set above, such as the upgrade
      // pool.
      if (options.configure) options.configure(r);
    });
    // The links can be set only now, because the driver is created after the participants.
    for (auto* p : participants) p->roundManager = engine::MakeRef<IRoundManagerLink>(round);
    round->StateChanged().Subscribe([this](RoundState s) { states.push_back(s); });
  }

  // Seats are the four corners (-5,-5), (5,-5), (-5,5) and (5,5) in x and z. Index 4 would land on
  // seat 2 again, so four participants is the limit for separate seats. The height of 1.5 is the
  // surface at 0.5 plus half of the 2.0 capsule.
  static engine::Vec3 SeatPosition(int i) {
    const float x = (i % 2 == 0) ? -5.0f : 5.0f;
    const float z = (i < 2) ? -5.0f : 5.0f;
    return {x, 1.5f, z};
  }

  PlayerElimination& AddParticipant(const std::string& name, const engine::Vec3& position, int id,
                                    const std::shared_ptr<const ProjectileTemplate>& projectile, bool isBot) {
    auto& go = scene.CreateEntity(name);
    go.GetTransform().SetPosition(position);
    go.Add<ParticipantIdentity>().participantId = id;
    auto& body = go.Add<engine::Rigidbody>();
    // Without this the capsule could tip over when hit.
    body.FreezeRotation(true);
    auto& capsule = go.Add<engine::CapsuleCollider>();
    capsule.radius = 0.5f;
    capsule.height = 2.0f;
    go.Add<ParticipantCommandSource>();
    go.Add<PlayerMovement>();
    go.Add<SpellLoadout>();
    go.Add<SpellCaster>();
    go.Add<ParticipantSpellState>();
    go.Add<ProjectileSpellExecutor>().Configure(projectile);
    go.Add<AreaSpellExecutor>();
    go.Add<MovementSpellExecutor>();
    go.Add<ParticipantHealth>();
    go.Add<PlayerImpact>();
    go.Add<KnockbackReceiver>();
    auto& elimination = go.Add<PlayerElimination>();
    if (isBot) {
      go.Add<SimpleArenaBot>();
      go.Add<BotUpgradeSelector>();
    }
    return elimination;
  }

  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) app.Frame(0.02);
  }
  // What the pause menu does to a match: the driver's pause and the world's clock stopped.
  void Pause(bool paused) {
    // Both switches are needed: SetPaused leaves the time scale alone, and the time scale does not
    // close the command gate.
    round->SetPaused(paused);
    world.GetTime().SetTimeScale(paused ? 0.0f : 1.0f);
  }
  // Adding 0.5 rounds to the nearest frame, so a quotient slightly under a whole number does not
  // lose one: 0.3 seconds gives 15 frames.
  void RunSeconds(double seconds) { Step(static_cast<int>(seconds / 0.02 + 0.5)); }
  // Steps until the predicate holds; false when it did not within `maxSeconds`.
  bool RunUntil(const std::function<bool()>& done, double maxSeconds = 30.0) {
    // The predicate is checked before each step, so nothing runs if it already holds, and once
    // more after the last one. A limit of 5.0 seconds allows 250 frames.
    for (int i = 0; i < static_cast<int>(maxSeconds / 0.02); ++i) {
      if (done()) return true;
      Step();
    }
    return done();
  }
  bool RunUntilState(RoundState state, double maxSeconds = 30.0) {
    return RunUntil([&] { return round->State() == state; }, maxSeconds);
  }
  // Submits at the participant's current position and leaves the decision to the receiving side,
  // so callers must check Accepted.
  ParticipantEliminatedResult Eliminate(int index) {
    auto* source = participants[static_cast<std::size_t>(index)]->Find<ParticipantCommandSource>();
    return source->SubmitElimination(participants[static_cast<std::size_t>(index)]->GetTransform().Position());
  }
  // Counts how often the state was announced, not how long it lasted.
  int Count(RoundState state) const { return static_cast<int>(std::count(states.begin(), states.end(), state)); }
  bool Logged(const std::string& line) const { return std::find(log.begin(), log.end(), line) != log.end(); }
  SpellLoadout& Loadout(int index) { return *participants[static_cast<std::size_t>(index)]->Find<SpellLoadout>(); }
  int TotalLevels(int index) {
    int total = 0;
    for (int slot = 0; slot < SpellLoadout::SlotCount; ++slot) total += Loadout(index).SlotLevel(slot);
    return total;
  }
};

}  // namespace game::matchtest
