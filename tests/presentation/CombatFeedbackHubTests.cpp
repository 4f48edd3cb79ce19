// The feedback hub on the real "PrototypeArena": every entry point, with the hub in the scene or
// gone, for the local human ("Player"), a bot ("Bot 1") and no participant, fans out to exactly
// the pose, sound, vibration, shake and effect recipe it should. The effect player is the real
// one (its pools are read back); the wizard visual, overlays, sound pool, vibration player and
// camera shake are recording doubles (FeedbackTestDoubles.h).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "FeedbackTestDoubles.h"
#include "engine/core/Application.h"
#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/World.h"
#include "game/contracts/CombatFeedback.h"
#include "game/contracts/MatchModeSelection.h"
#include "game/gameplay/authority/LocalGameplayAuthority.h"
#include "game/gameplay/match/RoundManager.h"
#include "game/gameplay/participant/KnockbackFeedback.h"
#include "game/gameplay/participant/ParticipantCommandSource.h"
#include "game/gameplay/participant/ParticipantHealth.h"
#include "game/gameplay/participant/PlayerElimination.h"
#include "game/gameplay/participant/PlayerImpact.h"
#include "game/presentation/CombatFeedbackController.h"
#include "game/presentation/CombatVFXController.h"
#include "game/presentation/PooledCombatStroke.h"
#include "game/presentation/PooledRingEffect.h"
#include "game/scenes/PrototypeArenaScene.h"

namespace game {
namespace {

using feedbacktest::CallLog;
using engine::Entity;
using engine::Vec3;

// Turns a stroke shape into the word used in the expected outcomes. The array is indexed by the
// enum's value, so its order must follow the enum; a value outside 0 to 5 yields "?" instead of
// reading past the end.
const char* ShapeName(CombatStroke shape) {
  static constexpr const char* names[] = {"Burst", "Bolt", "Echo", "Push", "Rune", "Temporal"};
  const int i = int(shape);
  return i >= 0 && i < 6 ? names[i] : "?";
}

// Selects the subject of a call. `None` stands for a null participant, not for an empty seat.
enum class Role { Human, Bot, None };

// Loads the real arena, then swaps the feedback outputs for recorders so that one call can be read
// back as one line of text. The doubles write to `log` in call order, and the real effect player
// is read through its pools. `world` stays first because the scope and the application are built
// on it.
struct HubArena {
  engine::World world{engine::WorldOptions{.resourcesDir = ORVELLE_TEST_RESOURCES_DIR, .logEcho = false}};
  engine::World::Scope scope{world};
  engine::Application app{world};
  CallLog log;
  // Engine log lines with their type, collected from the end of the constructor onwards.
  std::vector<std::pair<std::string, engine::LogType>> messages;
  CombatVFXController* vfx = nullptr;
  feedbacktest::RecordingShake* shake = nullptr;
  Entity* human = nullptr;
  Entity* bot = nullptr;

  explicit HubArena(bool withHub = true) {
    // The mode is selected before the scene is loaded, so it is already in place while the arena
    // is built.
    MatchModeSelection::Select(GameMode::OrvelleSurvival);
    PrototypeArenaScene::Register(world.Scenes(), {});
    EXPECT_TRUE(world.Scenes().Load(PrototypeArenaScene::Name));
    engine::Scene& scene = world.GetScene();
    auto* hub = CombatFeedbackController::Instance();
    EXPECT_NE(hub, nullptr) << "the scene holds the hub";
    vfx = CombatVFXController::Instance();
    EXPECT_NE(vfx, nullptr) << "the scene holds the effect player";
    auto& doubles = scene.CreateEntity("Doubles");
    // The clips are default-constructed and separate objects. The recorder reports them in the log
    // as repulse, blink and elimination, together with the numbers they were played with.
    auto& audio = doubles.AddWith<feedbacktest::RecordingAudio>([&](feedbacktest::RecordingAudio& a) {
      a.log = &log;
      a.repulseClip = std::make_shared<const engine::AudioClip>();
      a.blinkClip = std::make_shared<const engine::AudioClip>();
      a.eliminationClip = std::make_shared<const engine::AudioClip>();
    });
    auto& haptics = doubles.AddWith<feedbacktest::RecordingHaptics>([&](auto& h) { h.log = &log; });
    shake = &doubles.AddWith<feedbacktest::RecordingShake>([&](auto& s) { s.log = &log; });
    // Redirects the hub's sound and vibration to the recorders while keeping the scene's own
    // effect player, whose pools the tests inspect.
    hub->Configure(vfx, &audio, &haptics);
    auto& round = *scene.FindFirst<RoundManager>();
    // Every seat is dressed, not only the two used below, so no real wizard visual or overlay is
    // left on a participant.
    for (auto& participant : round.participants) Dress(participant->Owner());
    // Seat 0 is the local human and seat 1 the first bot. The hit test further down relies on the
    // same numbers as participant ids.
    human = &round.participants[0]->Owner();
    bot = &round.participants[1]->Owner();
    if (!withHub) {
      // The hub is removed only after the set-up above has used it. A frame is run before checking
      // that `Instance()` is null, so the destruction has gone through.
      scene.Destroy(*hub);
      app.Frame(1.0 / 60.0);
      EXPECT_EQ(CombatFeedbackController::Instance(), nullptr);
    }
    // Subscribed last, so anything logged while loading and dressing does not count as a warning.
    // The handler captures `this`, so the arena must stay where it was built and must not be
    // copied or moved.
    world.GetLog().MessageReceived.Subscribe(
        [this](const std::string& text, const std::string&, engine::LogType type) { messages.emplace_back(text, type); });
  }

  // A wizard visual double (with a right hand up and to the side) and the two overlays.
  void Dress(Entity& participant) {
    engine::Scene& scene = world.GetScene();
    // The scene already wires the real overlay and tint on each seat: the doubles replace them.
    bool replaced = false;
    // `replaced` records that a destruction is still waiting for a frame. The doubles are added
    // only after that frame, so they do not share the seat with the components they replace.
    if (auto* real = participant.Find<game::ParticipantVisualFeedback>()) {
      scene.Destroy(*real);
      replaced = true;
    }
    if (auto* real = participant.FindInChildren<game::ParticipantStatePresentation>(true)) {
      scene.Destroy(*real);
      replaced = true;
    }
    // Each pass destroys one visual and runs a frame before searching again; without that frame
    // the search could return the same visual. The frame also completes the earlier destructions,
    // which is why `replaced` is cleared.
    for (auto* real = participant.FindInChildren<game::OrvelleDuelistVisual>(true); real;
         real = participant.FindInChildren<game::OrvelleDuelistVisual>(true)) {
      real->Owner().SetActive(false);  // the stand-in visual goes with its object
      scene.Destroy(real->Owner());
      app.Frame(1.0 / 60.0);
      replaced = false;
    }
    if (replaced) app.Frame(1.0 / 60.0);
    // The names matter: later tests look up "WizardDouble" and "WizardDouble/RightHand" by path.
    auto& visualObject = scene.CreateEntity("WizardDouble", &participant.GetTransform());
    auto& hand = scene.CreateEntity("RightHand", &visualObject.GetTransform());
    // The hand is set off from the body, so an effect that starts at the hand can be told from one
    // that starts at the participant or at the given origin.
    hand.GetTransform().SetLocalPosition({0.4f, 0.9f, 0.3f});
    visualObject.AddWith<feedbacktest::RecordingVisual>([&](auto& v) {
      v.log = &log;
      v.anchor = &hand;
    });
    participant.AddWith<feedbacktest::RecordingFlash>([&](auto& f) { f.log = &log; });
    participant.AddWith<feedbacktest::RecordingBarrier>([&](auto& b) { b.log = &log; });
  }

  // Returns null for `Role::None`, which is how the tables pass "no participant" to an entry
  // point.
  Entity* Who(Role role) const { return role == Role::Human ? human : role == Role::Bot ? bot : nullptr; }
  // The other side of a hit: the bot when the human is the subject, else the human.
  Entity* Other(Role role) const { return role == Role::Human ? bot : human; }

  // Puts the recorders and the effect pools back to silence between cases that share an arena. It
  // also disarms `throwOn`, so a test that wants a failure must set it after calling this.
  void Reset() {
    log.lines.clear();
    log.throwOn.clear();
    messages.clear();
    vfx->ClearTransientEffects();
  }

  // What the effect player is drawing: stroke shapes (sorted) and the number of rings.
  std::string Effects() const {
    std::vector<std::string> shapes;
    for (int i = 0; i < vfx->StrokeCapacity(); ++i) {
      if (vfx->StrokeAt(i)->IsPlaying()) shapes.emplace_back(ShapeName(vfx->StrokeAt(i)->Shape()));
    }
    // Sorting makes the text independent of pool slots, which shift from case to case as effects
    // are played in the same arena.
    std::sort(shapes.begin(), shapes.end());
    std::string out = "fx:";
    // A blink, for example, gives "fx:Echo,Rune|2": two strokes and two rings.
    for (std::size_t i = 0; i < shapes.size(); ++i) out += (i ? "," : "") + shapes[i];
    return out + "|" + std::to_string(vfx->ActiveRings());
  }

  // Recorded calls come first, in the order they were made, then a snapshot of the effects. With
  // no calls the text is the effects alone, so complete silence reads "fx:|0". Where an effect
  // falls among the calls cannot be seen from it.
  std::string Outcome() const {
    const std::string calls = log.Joined();
    return calls.empty() ? Effects() : calls + " " + Effects();
  }

  // Picks out warnings, since that is the level at which caught presentation failures are logged.
  std::vector<std::string> Warnings() const {
    std::vector<std::string> out;
    for (const auto& [text, type] : messages) {
      if (type == engine::LogType::Warning) out.push_back(text);
    }
    return out;
  }
};

const Vec3 At{0.0f, 1.0f, 0.0f};
const Vec3 Ahead{1.0f, 0.0f, 0.0f};
using Hub = CombatFeedbackController;
using Call = std::function<void(Entity* who, Entity* other)>;

// One entry point and its six expected outcomes. `call` receives the subject first and the other
// side of a hit second; entry points without a participant ignore both.
struct EntryCase {
  const char* name;
  Call call;
  // With the hub: human, bot, none; without it: human, bot, none.
  std::array<const char*, 3> withHub;
  // Same column order as above: human, bot, none. The tests index both arrays with the position in
  // `Roles`.
  std::array<const char*, 3> withoutHub;
};

constexpr const char* Nothing = "fx:|0";
constexpr std::array<const char*, 3> NothingAtAll{Nothing, Nothing, Nothing};

// The table behind the two fan-out tests. Poses and flashes need a participant, so the third
// column lacks them. Most vibrations need the local human, but an anticipated repulse or blink
// vibrates for any caster and a selected upgrade for any caller. Sounds may differ by owner too:
// an elimination uses (0.2,1,2) for the human and (0.35,0.82,2) otherwise.
std::vector<EntryCase> EntryCases() {
  const char* orbCast = "pose:ForceOrbCast sound:ForceOrbCast fx:Burst|1";
  // The subject of a hit is its target, so in the bot's column the human is the attacker and feels
  // the vibration. In the human's column the bot attacks and `haptic:Light` is absent.
  const char* hitBot = "flash:1,1,1/0.22 shake:0.07 sound:ForceOrbHit haptic:Light fx:Burst|1";
  return {
      {"ForceOrbCast", [](Entity* w, Entity*) { Hub::ForceOrbCast(At, w); },
       {orbCast, orbCast, "sound:ForceOrbCast fx:Burst|1"}, NothingAtAll},
      {"AcceptedProjectileCast(None) is the fire orb",
       [](Entity* w, Entity*) { Hub::AcceptedProjectileCast(SpellId::None, At, w); },
       {orbCast, orbCast, "sound:ForceOrbCast fx:Burst|1"}, NothingAtAll},
      {"AcceptedProjectileCast(FireOrb)", [](Entity* w, Entity*) { Hub::AcceptedProjectileCast(SpellId::FireOrb, At, w); },
       {orbCast, orbCast, "sound:ForceOrbCast fx:Burst|1"}, NothingAtAll},
      {"AcceptedProjectileCast(RicochetOrb)",
       [](Entity* w, Entity*) { Hub::AcceptedProjectileCast(SpellId::RicochetOrb, At, w); },
       {"pose:Cast(RicochetOrb) fx:Burst|1", "pose:Cast(RicochetOrb) fx:Burst|1", "fx:Burst|1"},
       {"pose:Cast(RicochetOrb) fx:Burst|1", "pose:Cast(RicochetOrb) fx:Burst|1", "fx:Burst|1"}},
      {"AnticipatedCast(FireOrb)", [](Entity* w, Entity*) { Hub::AnticipatedCast(SpellId::FireOrb, At, w); },
       {"pose:ForceOrbCast sound:ForceOrbCast fx:|0", "pose:ForceOrbCast sound:ForceOrbCast fx:|0",
        "sound:ForceOrbCast fx:|0"},
       NothingAtAll},
      {"AnticipatedCast(Repulse)", [](Entity* w, Entity*) { Hub::AnticipatedCast(SpellId::Repulse, At, w); },
       {"pose:RepulseCast sound:repulse(0.45,0.85,1) haptic:Light fx:|0",
        "pose:RepulseCast sound:repulse(0.45,0.85,1) haptic:Light fx:|0", "sound:repulse(0.45,0.85,1) haptic:Light fx:|0"},
       NothingAtAll},
      {"AnticipatedCast(Blink)", [](Entity* w, Entity*) { Hub::AnticipatedCast(SpellId::Blink, At, w); },
       {"pose:Cast(Blink) sound:blink(0.4,0.7,1) haptic:Light fx:|0",
        "pose:Cast(Blink) sound:blink(0.4,0.7,1) haptic:Light fx:|0", "sound:blink(0.4,0.7,1) haptic:Light fx:|0"},
       NothingAtAll},
      {"AnticipatedCast(Meteor)", [](Entity* w, Entity*) { Hub::AnticipatedCast(SpellId::Meteor, At, w); },
       {"pose:Cast(Meteor) fx:Burst|1", "pose:Cast(Meteor) fx:Burst|1", "fx:Burst|1"}, NothingAtAll},
      {"AnticipatedCast(OrvelleShield) does nothing",
       [](Entity* w, Entity*) { Hub::AnticipatedCast(SpellId::OrvelleShield, At, w); }, NothingAtAll, NothingAtAll},
      {"BlinkArrival", [](Entity* w, Entity*) { Hub::BlinkArrival(At, w); },
       {"pose:BlinkArrival fx:Rune|1", "pose:BlinkArrival fx:Rune|1", "fx:Rune|1"}, NothingAtAll},
      {"Blink", [](Entity* w, Entity*) { Hub::Blink(At, At + Ahead * 4.0f, w); },
       {"pose:BlinkArrival sound:blink(0.4,0.7,1) haptic:Light fx:Echo,Rune|2",
        "pose:BlinkArrival sound:blink(0.4,0.7,1) fx:Echo,Rune|2", "sound:blink(0.4,0.7,1) fx:Echo,Rune|2"},
       NothingAtAll},
      {"Repulse", [](Entity* w, Entity*) { Hub::Repulse(At, 3.0f, w); },
       {"pose:RepulseCast sound:repulse(0.45,0.85,1) haptic:Medium fx:Push|1",
        "pose:RepulseCast sound:repulse(0.45,0.85,1) fx:Push|1", "sound:repulse(0.45,0.85,1) fx:Push|1"},
       NothingAtAll},
      {"RepulseHit", [](Entity* w, Entity*) { Hub::RepulseHit(w, At); },
       {"flash:0.6,0.85,1/0.15 fx:Push|0", "flash:0.6,0.85,1/0.15 fx:Push|0", "fx:Push|0"},
       {"flash:0.6,0.85,1/0.15 fx:Push|0", "flash:0.6,0.85,1/0.15 fx:Push|0", "fx:Push|0"}},
      {"ProjectileHit(RicochetOrb)", [](Entity* w, Entity* o) { Hub::ProjectileHit(SpellId::RicochetOrb, At, Ahead, w, o); },
       {"flash:1,1,1/0.22 shake:0.07 fx:Burst|1", "flash:1,1,1/0.22 shake:0.07 fx:Burst|1", "shake:0.07 fx:Burst|1"},
       NothingAtAll},
      {"ForceOrbHit (vibrates for the human's own hit only)",
       [](Entity* w, Entity* o) { Hub::ForceOrbHit(At, Ahead, w, o); },
       {"flash:1,1,1/0.22 shake:0.07 sound:ForceOrbHit fx:Burst|1", hitBot,
        "shake:0.07 sound:ForceOrbHit haptic:Light fx:Burst|1"},
       NothingAtAll},
      {"ProjectileHit(None) is the fire orb", [](Entity* w, Entity* o) { Hub::ProjectileHit(SpellId::None, At, Ahead, w, o); },
       {"flash:1,1,1/0.22 shake:0.07 sound:ForceOrbHit fx:Burst|1", hitBot,
        "shake:0.07 sound:ForceOrbHit haptic:Light fx:Burst|1"},
       NothingAtAll},
      {"Knockback 25 of 12/20/30", [](Entity* w, Entity*) { Hub::Knockback(w, At, Ahead, 25.0f, 12.0f, 20.0f, 30.0f); },
       {"pose:Hit(25) shake:0.15 haptic:Medium fx:|1", "pose:Hit(25) shake:0.15 fx:|1", "shake:0.15 fx:|1"},
       NothingAtAll},
      {"Elimination", [](Entity* w, Entity*) { Hub::Elimination(w, At); },
       {"pose:Elimination shake:0.21 sound:elimination(0.2,1,2) haptic:Elimination fx:Burst|2",
        "pose:Elimination shake:0.21 sound:elimination(0.35,0.82,2) fx:Burst|2",
        "shake:0.21 sound:elimination(0.35,0.82,2) fx:Burst|2"},
       NothingAtAll},
      {"VoidTransition entering", [](Entity* w, Entity*) { Hub::VoidTransition(w, true); },
       {"haptic:Light fx:|0", Nothing, Nothing}, NothingAtAll},
      {"VoidTransition leaving", [](Entity* w, Entity*) { Hub::VoidTransition(w, false); },
       {"haptic:Light sound:blink(0.4,0.7,1) fx:|0", Nothing, Nothing}, NothingAtAll},
      {"RoundWin", [](Entity*, Entity*) { Hub::RoundWin(); },
       {"sound:RoundWin fx:|0", "sound:RoundWin fx:|0", "sound:RoundWin fx:|0"}, NothingAtAll},
      {"MatchWin", [](Entity*, Entity*) { Hub::MatchWin(); },
       {"sound:MatchWin fx:|0", "sound:MatchWin fx:|0", "sound:MatchWin fx:|0"}, NothingAtAll},
      {"UpgradeSelected", [](Entity*, Entity*) { Hub::UpgradeSelected(); },
       {"sound:UpgradeSelected haptic:Upgrade fx:|0", "sound:UpgradeSelected haptic:Upgrade fx:|0",
        "sound:UpgradeSelected haptic:Upgrade fx:|0"},
       NothingAtAll},
      {"RestartSelected", [](Entity*, Entity*) { Hub::RestartSelected(); },
       {"sound:UiConfirm fx:|0", "sound:UiConfirm fx:|0", "sound:UiConfirm fx:|0"}, NothingAtAll},
      {"CompetitiveSpell(ShieldActivated)",
       [](Entity* w, Entity*) { Hub::CompetitiveSpell(CompetitiveSpellCue::ShieldActivated, w, At, At); },
       {"pose:Cast(OrvelleShield) sound:Cue0(local) haptic:Light fx:|1", "pose:Cast(OrvelleShield) sound:Cue0(remote) fx:|1",
        Nothing},
       {"pose:Cast(OrvelleShield) fx:|1", "pose:Cast(OrvelleShield) fx:|1", Nothing}},
      {"CompetitiveSpell(ShieldBlocked) flashes the barrier",
       [](Entity* w, Entity*) { Hub::CompetitiveSpell(CompetitiveSpellCue::ShieldBlocked, w, At, At); },
       {"block sound:Cue1(local) haptic:Light fx:Burst|1", "block sound:Cue1(remote) fx:Burst|1", Nothing},
       {"block fx:Burst|1", "block fx:Burst|1", Nothing}},
      {"CompetitiveSpell(ElectricShockHit) has no pose",
       [](Entity* w, Entity*) { Hub::CompetitiveSpell(CompetitiveSpellCue::ElectricShockHit, w, At, At + Ahead); },
       {"sound:Cue3(local) haptic:Light fx:Burst|0", "sound:Cue3(remote) fx:Burst|0", Nothing},
       {"fx:Burst|0", "fx:Burst|0", Nothing}},
      {"CompetitiveSpell(TimeRewindCompleted) never vibrates",
       [](Entity* w, Entity*) { Hub::CompetitiveSpell(CompetitiveSpellCue::TimeRewindCompleted, w, At, At + Ahead); },
       {"sound:Cue5(local) fx:Echo|1", "sound:Cue5(remote) fx:Echo|1", Nothing}, {"fx:Echo|1", "fx:Echo|1", Nothing}},
      {"CompetitiveSpell(RiftSwapCompleted)",
       [](Entity* w, Entity*) { Hub::CompetitiveSpell(CompetitiveSpellCue::RiftSwapCompleted, w, At, At + Ahead); },
       {"pose:Cast(RiftSwap) sound:Cue8(local) haptic:Light fx:Echo,Echo,Temporal|0",
        "pose:Cast(RiftSwap) sound:Cue8(remote) fx:Echo,Echo,Temporal|0", Nothing},
       {"pose:Cast(RiftSwap) fx:Echo,Echo,Temporal|0", "pose:Cast(RiftSwap) fx:Echo,Echo,Temporal|0", Nothing}},
      {"CompetitiveSpell(MeteorTelegraph)",
       [](Entity* w, Entity*) { Hub::CompetitiveSpell(CompetitiveSpellCue::MeteorTelegraph, w, At, At + Ahead); },
       {"pose:Cast(Meteor) sound:Cue11(local) haptic:Light fx:|1", "pose:Cast(Meteor) sound:Cue11(remote) fx:|1", Nothing},
       {"pose:Cast(Meteor) fx:|1", "pose:Cast(Meteor) fx:|1", Nothing}},
  };
}

// The order is shared with `RoleNames` and with the outcome arrays of `EntryCase`; changing one
// means changing the others.
constexpr std::array<Role, 3> Roles{Role::Human, Role::Bot, Role::None};
constexpr std::array<const char*, 3> RoleNames{"local human", "bot", "no participant"};

TEST(FeedbackHub, EveryEntryPointFansOutByParticipantWithTheHubInTheScene) {
  // One arena serves the whole table, since loading the scene for each row and role is not needed:
  // `Reset` clears what a row leaves behind.
  HubArena arena(true);
  for (const EntryCase& c : EntryCases()) {
    for (std::size_t r = 0; r < Roles.size(); ++r) {
      SCOPED_TRACE(std::string(c.name) + " for " + RoleNames[r]);
      arena.Reset();
      c.call(arena.Who(Roles[r]), arena.Other(Roles[r]));
      EXPECT_EQ(arena.Outcome(), c.withHub[r]);
      // A guarded failure would be swallowed and might leave the outcome unchanged, so the absence
      // of warnings is checked as well.
      EXPECT_TRUE(arena.Warnings().empty());
    }
  }
}

TEST(FeedbackHub, WithoutTheHubOnlyTheLaterSpellsCastsTheRepulseHitAndCueEffectsAndPosesRun) {
  // Same calls as in the test above, on an arena whose hub has been destroyed. Competitive cues
  // keep their pose and effects but lose sound and vibration, while the fire orb's cast loses
  // everything, its pose included.
  HubArena arena(false);
  for (const EntryCase& c : EntryCases()) {
    for (std::size_t r = 0; r < Roles.size(); ++r) {
      SCOPED_TRACE(std::string(c.name) + " for " + RoleNames[r]);
      arena.Reset();
      c.call(arena.Who(Roles[r]), arena.Other(Roles[r]));
      EXPECT_EQ(arena.Outcome(), c.withoutHub[r]);
    }
  }
}

TEST(FeedbackHub, GameplayReachesTheHubThroughItsForwarder) {
  HubArena arena;
  arena.Reset();
  CombatFeedback::Elimination(arena.human, At);
  // The contract takes the spell as a plain byte, hence the cast. This also shows the byte
  // arriving at the hub as the same spell.
  CombatFeedback::AcceptedProjectileCast(std::uint8_t(SpellId::Splitter), At, arena.bot);
  // Both calls are read together. The elimination adds a burst and two rings and the Splitter cast
  // a burst and one ring, which gives "Burst,Burst|3".
  EXPECT_EQ(arena.Outcome(),
            "pose:Elimination shake:0.21 sound:elimination(0.2,1,2) haptic:Elimination pose:Cast(Splitter) "
            "fx:Burst,Burst|3");
}

// Online: only this device's own participant vibrates and shakes the camera; a bot the host
// owns is never the local human, though it is spawned and owned here.
TEST(FeedbackHub, OnlineOnlyTheOwnHumanShakesAndVibratesNeverAHostOwnedBot) {
  // One participant in an online match, with what each of four entry points should produce for it.
  struct OnlineCase {
    const char* name;
    bool onHuman;  // else on the bot
    // Ownership alone is not enough for local feedback: the third row is owned here but is a bot,
    // and is treated like a remote participant.
    bool ownedHere;
    const char* knockback;
    const char* elimination;
    const char* voidLeaving;
    const char* shield;
  };
  // Offline, a bot's knockback and elimination do shake the camera; here they do not. The remote
  // human and the host-owned bot expect identical text in all four columns.
  const OnlineCase cases[] = {
      {"own human", true, true, "pose:Hit(25) shake:0.15 haptic:Medium fx:|1",
       "pose:Elimination shake:0.21 sound:elimination(0.2,1,2) haptic:Elimination fx:Burst|2",
       "haptic:Light sound:blink(0.4,0.7,1) fx:|0", "pose:Cast(OrvelleShield) sound:Cue0(local) haptic:Light fx:|1"},
      {"another device's human", true, false, "pose:Hit(25) fx:|1",
       "pose:Elimination sound:elimination(0.35,0.82,2) fx:Burst|2", Nothing,
       "pose:Cast(OrvelleShield) sound:Cue0(remote) fx:|1"},
      {"host-owned bot", false, true, "pose:Hit(25) fx:|1", "pose:Elimination sound:elimination(0.35,0.82,2) fx:Burst|2",
       Nothing, "pose:Cast(OrvelleShield) sound:Cue0(remote) fx:|1"},
  };
  for (const OnlineCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new arena per case, because the networked object stays on the participant and would carry
    // its ownership into the next one.
    HubArena arena;
    Entity* who = c.onHuman ? arena.human : arena.bot;
    // Adding this double is what turns the participant into an online one for the hub.
    who->AddWith<feedbacktest::NetworkedObject>([&](auto& n) { n.ownedHere = c.ownedHere; });
    arena.Reset();
    Hub::Knockback(who, At, Ahead, 25.0f, 12.0f, 20.0f, 30.0f);
    EXPECT_EQ(arena.Outcome(), c.knockback);
    arena.Reset();
    Hub::Elimination(who, At);
    EXPECT_EQ(arena.Outcome(), c.elimination);
    arena.Reset();
    Hub::VoidTransition(who, false);
    EXPECT_EQ(arena.Outcome(), c.voidLeaving);
    arena.Reset();
    Hub::CompetitiveSpell(CompetitiveSpellCue::ShieldActivated, who, At, At);
    EXPECT_EQ(arena.Outcome(), c.shield);
  }
}

TEST(FeedbackHub, KnockbackVibratesByTheThresholdsWhileTheRecipeDecidesItsOwnRings) {
  struct Case {
    float magnitude;
    const char* outcome;
  };
  // The vibration starts at 12 and becomes medium at 20, bounds included: 19.9 is still light. At
  // 30 only the shake grows, to 0.1875, and the vibration stays medium.
  const Case cases[] = {
      {11.9f, "pose:Hit(11.9) fx:|0"},
      {12.0f, "pose:Hit(12) haptic:Light fx:|1"},
      {19.9f, "pose:Hit(19.9) haptic:Light fx:|1"},
      {20.0f, "pose:Hit(20) shake:0.15 haptic:Medium fx:|1"},
      {30.0f, "pose:Hit(30) shake:0.1875 haptic:Medium fx:|1"},
  };
  HubArena arena;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.magnitude);
    arena.Reset();
    Hub::Knockback(arena.human, At, Ahead, c.magnitude, 12.0f, 20.0f, 30.0f);
    EXPECT_EQ(arena.Outcome(), c.outcome);
  }
}

// The scene's own knockback presenter on "Player", with its default thresholds 12/20/30.
TEST(FeedbackHub, TheParticipantsKnockbackPresenterDrawsRingsAndShakesByItsThresholds) {
  // The end radius is checked on the ring itself, because the outcome text gives only the number
  // of rings.
  struct Case {
    float magnitude;
    const char* outcome;
    float ringEnd;
  };
  const Case cases[] = {
      {11.0f, "pose:Hit(11) fx:|0", 0.0f},
      {12.0f, "pose:Hit(12) haptic:Light fx:|1", 0.85f},
      {20.0f, "pose:Hit(20) shake:0.15 haptic:Medium fx:|1", 1.35f},
      {30.0f, "pose:Hit(30) shake:0.1875 haptic:Medium fx:|1", 1.8f},
  };
  HubArena arena;
  // This is the component the scene put on the seat, not one made for the test, so the thresholds
  // in use are those the scene leaves on it.
  auto* presenter = arena.human->Find<KnockbackFeedback>();
  ASSERT_NE(presenter, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.magnitude);
    arena.Reset();
    // Only direction and magnitude are passed. The presenter supplies the position and the
    // thresholds itself.
    presenter->Play(Ahead, c.magnitude);
    EXPECT_EQ(arena.Outcome(), c.outcome);
    for (int i = 0; i < arena.vfx->RingCapacity(); ++i) {
      const PooledRingEffect* ring = arena.vfx->RingAt(i);
      // The 11.0 row has no ring playing, so its `ringEnd` of 0 is not compared with anything.
      if (!ring->IsPlaying()) continue;
      EXPECT_EQ(ring->EndRadius(), c.ringEnd);
      // The ring is centred half a unit above the participant's own position.
      EXPECT_NEAR(ring->GetTransform().Position().y, arena.human->GetTransform().Position().y + 0.5f, 1e-4f);
    }
  }
}

TEST(FeedbackHub, TheElectricBoltAndTheGravityWellLeaveFromTheCastersRightHand) {
  HubArena arena;
  // Read once, before any cue. No frame runs in this test, so the bot and its hand stay where they
  // are.
  const Vec3 hand = arena.bot->FindChild("WizardDouble/RightHand")->GetTransform().Position();
  for (CompetitiveSpellCue cue : {CompetitiveSpellCue::ElectricShockCast, CompetitiveSpellCue::GravityWellPlaced}) {
    SCOPED_TRACE(int(cue));
    arena.Reset();
    // The origin passed in is far away at (50, 0, 50), so a stroke found at the hand cannot have
    // come from that argument.
    Hub::CompetitiveSpell(cue, arena.bot, Vec3(50.0f, 0.0f, 50.0f), At + Ahead * 5.0f);
    const PooledCombatStroke* stroke = nullptr;
    for (int i = 0; i < arena.vfx->StrokeCapacity(); ++i) {
      // Each of these cues draws a single stroke, so the last one found is the only one. `Reset`
      // has already stopped those of the previous cue.
      if (arena.vfx->StrokeAt(i)->IsPlaying()) stroke = arena.vfx->StrokeAt(i);
    }
    ASSERT_NE(stroke, nullptr);
    EXPECT_LT(glm::distance(stroke->GetTransform().Position(), hand), 1e-4f);
  }
  // The other spells' confirmed casts leave from the hand too.
  arena.Reset();
  // Again a distant position is passed, and the burst must ignore it in favour of the hand.
  Hub::AcceptedProjectileCast(SpellId::Meteor, Vec3(40.0f, 0.0f, 0.0f), arena.bot);
  const PooledCombatStroke* burst = nullptr;
  for (int i = 0; i < arena.vfx->StrokeCapacity(); ++i) {
    if (arena.vfx->StrokeAt(i)->IsPlaying()) burst = arena.vfx->StrokeAt(i);
  }
  ASSERT_NE(burst, nullptr);
  EXPECT_LT(glm::distance(burst->GetTransform().Position(), hand), 1e-4f);
}

// A call during which one recorded step throws. The failing step still appears in `outcome`,
// because the double writes its line before throwing.
struct GuardedCase {
  const char* name;
  Call call;
  const char* failing;  // the call that throws
  // The word the hub puts into its warning for this group of steps, such as "audio" or "haptic".
  const char* kind;
  const char* outcome;  // everything recorded, the failing call included
};

// The steps that the hub wraps one by one, each made to fail in turn. What follows the failing
// step must still be there: when the blink pose throws, the sound, the vibration and both strokes
// remain. Steps inside one group are not separated, so a throwing hit flash also loses the shake
// that would come after it.
std::vector<GuardedCase> GuardedCases() {
  auto knock = [](Entity* w, Entity*) { Hub::Knockback(w, At, Ahead, 25.0f, 12.0f, 20.0f, 30.0f); };
  // Target and attacker are swapped here, because the test passes the human first. With the human
  // as attacker the vibration is part of the outcome and can be made to fail.
  auto hit = [](Entity* w, Entity* o) { Hub::ForceOrbHit(At, Ahead, o, w); };  // the human hits the bot
  auto eliminate = [](Entity* w, Entity*) { Hub::Elimination(w, At); };
  auto orb = [](Entity* w, Entity*) { Hub::ForceOrbCast(At, w); };
  auto blink = [](Entity* w, Entity*) { Hub::Blink(At, At + Ahead, w); };
  auto repulse = [](Entity* w, Entity*) { Hub::Repulse(At, 3.0f, w); };
  auto upgrade = [](Entity*, Entity*) { Hub::UpgradeSelected(); };
  return {
      {"fire-orb cast pose", orb, "pose:ForceOrbCast", "character visual",
       "pose:ForceOrbCast sound:ForceOrbCast fx:Burst|1"},
      {"fire-orb cast sound", orb, "sound:ForceOrbCast", "audio", "pose:ForceOrbCast sound:ForceOrbCast fx:Burst|1"},
      {"anticipated fire-orb pose", [](Entity* w, Entity*) { Hub::AnticipatedCast(SpellId::FireOrb, At, w); },
       "pose:ForceOrbCast", "character visual", "pose:ForceOrbCast sound:ForceOrbCast fx:|0"},
      {"anticipated repulse pose", [](Entity* w, Entity*) { Hub::AnticipatedCast(SpellId::Repulse, At, w); },
       "pose:RepulseCast", "character visual", "pose:RepulseCast sound:repulse(0.45,0.85,1) haptic:Light fx:|0"},
      {"blink arrival pose", [](Entity* w, Entity*) { Hub::BlinkArrival(At, w); }, "pose:BlinkArrival",
       "character visual", "pose:BlinkArrival fx:Rune|1"},
      {"blink pose", blink, "pose:BlinkArrival", "character visual",
       "pose:BlinkArrival sound:blink(0.4,0.7,1) haptic:Light fx:Echo,Rune|2"},
      {"blink sound", blink, "sound:blink(0.4,0.7,1)", "audio",
       "pose:BlinkArrival sound:blink(0.4,0.7,1) haptic:Light fx:Echo,Rune|2"},
      {"blink vibration", blink, "haptic:Light", "haptic",
       "pose:BlinkArrival sound:blink(0.4,0.7,1) haptic:Light fx:Echo,Rune|2"},
      {"repulse pose", repulse, "pose:RepulseCast", "character visual",
       "pose:RepulseCast sound:repulse(0.45,0.85,1) haptic:Medium fx:Push|1"},
      {"repulse sound", repulse, "sound:repulse(0.45,0.85,1)", "audio",
       "pose:RepulseCast sound:repulse(0.45,0.85,1) haptic:Medium fx:Push|1"},
      {"repulse vibration", repulse, "haptic:Medium", "haptic",
       "pose:RepulseCast sound:repulse(0.45,0.85,1) haptic:Medium fx:Push|1"},
      {"fire-orb hit effect (its flash)", hit, "flash:1,1,1/0.22", "VFX",
       "flash:1,1,1/0.22 sound:ForceOrbHit haptic:Light fx:Burst|1"},
      {"fire-orb hit sound", hit, "sound:ForceOrbHit", "audio",
       "flash:1,1,1/0.22 shake:0.07 sound:ForceOrbHit haptic:Light fx:Burst|1"},
      {"fire-orb hit vibration", hit, "haptic:Light", "haptic",
       "flash:1,1,1/0.22 shake:0.07 sound:ForceOrbHit haptic:Light fx:Burst|1"},
      {"knockback effect (its shake)", knock, "shake:0.15", "VFX", "pose:Hit(25) shake:0.15 haptic:Medium fx:|1"},
      {"knockback vibration", knock, "haptic:Medium", "haptic", "pose:Hit(25) shake:0.15 haptic:Medium fx:|1"},
      {"elimination pose", eliminate, "pose:Elimination", "character visual",
       "pose:Elimination shake:0.21 sound:elimination(0.2,1,2) haptic:Elimination fx:Burst|2"},
      {"elimination effect (its shake)", eliminate, "shake:0.21", "VFX",
       "pose:Elimination shake:0.21 sound:elimination(0.2,1,2) haptic:Elimination fx:Burst|2"},
      {"elimination sound", eliminate, "sound:elimination(0.2,1,2)", "audio",
       "pose:Elimination shake:0.21 sound:elimination(0.2,1,2) haptic:Elimination fx:Burst|2"},
      {"elimination vibration", eliminate, "haptic:Elimination", "haptic",
       "pose:Elimination shake:0.21 sound:elimination(0.2,1,2) haptic:Elimination fx:Burst|2"},
      {"round-win sound", [](Entity*, Entity*) { Hub::RoundWin(); }, "sound:RoundWin", "audio", "sound:RoundWin fx:|0"},
      {"match-win sound", [](Entity*, Entity*) { Hub::MatchWin(); }, "sound:MatchWin", "audio", "sound:MatchWin fx:|0"},
      {"restart sound", [](Entity*, Entity*) { Hub::RestartSelected(); }, "sound:UiConfirm", "audio",
       "sound:UiConfirm fx:|0"},
      {"upgrade sound", upgrade, "sound:UpgradeSelected", "audio", "sound:UpgradeSelected haptic:Upgrade fx:|0"},
      {"upgrade vibration", upgrade, "haptic:Upgrade", "haptic", "sound:UpgradeSelected haptic:Upgrade fx:|0"},
  };
}

TEST(FeedbackHub, AThrowingGuardedCallLogsItsWarningAndTheEntryPointGoesOn) {
  HubArena arena;
  for (const GuardedCase& c : GuardedCases()) {
    SCOPED_TRACE(c.name);
    arena.Reset();
    // Must come after `Reset`, which clears it. The recorder that is about to log exactly this
    // text throws.
    arena.log.throwOn = c.failing;
    EXPECT_NO_THROW(c.call(arena.human, arena.bot));
    EXPECT_EQ(arena.Outcome(), c.outcome);
    const auto warnings = arena.Warnings();
    // Exactly one warning: the failure is reported once, by its own guard, and sets off no second
    // one in the steps after it.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0], std::string("Combat ") + c.kind + " feedback failed safely: boom " + c.failing);
  }
}

TEST(FeedbackHub, AThrowingObserverOfTheLaterSpellCueIsLoggedAndTheCueGoesOn) {
  HubArena arena;
  int heard = 0;
  // The observer throws on every cue, and it counts first so the test can tell a failing observer
  // from one that was not called.
  Hub::CompetitiveSpellPresented().Subscribe([&](CompetitiveSpellCue, Entity*, const Vec3&, const Vec3&) {
    ++heard;
    throw std::runtime_error("observer down");
  });
  arena.Reset();
  EXPECT_NO_THROW(Hub::CompetitiveSpell(CompetitiveSpellCue::ShieldActivated, arena.human, At, At));
  EXPECT_EQ(heard, 1);
  // The same text as in the ShieldActivated row of the entry table, so the failing observer costs
  // the cue none of its steps.
  EXPECT_EQ(arena.Outcome(), "pose:Cast(OrvelleShield) sound:Cue0(local) haptic:Light fx:|1");
  EXPECT_EQ(arena.Warnings(), std::vector<std::string>{"Presentation observer failed safely: observer down"});
}

// The hub guards only its table; any other failure reaches its caller, and from gameplay it
// stops at the forwarder, which logs it.
TEST(FeedbackHub, AnUnguardedFailureLeavesTheHubAndIsCaughtByGameplaysForwarder) {
  // The same failure taken by two routes: `direct` calls the hub, `fromGameplay` goes through the
  // forwarder that gameplay code uses.
  struct Case {
    const char* name;
    const char* failing;
    Call direct;
    std::function<void(Entity*)> fromGameplay;
  };
  // These steps have no guard in the hub. Knockback shows the difference within one entry point:
  // its effect and vibration are guarded in the table above, its hit reaction is not.
  const Case cases[] = {
      {"knockback hit reaction", "pose:Hit(25)",
       [](Entity* w, Entity*) { Hub::Knockback(w, At, Ahead, 25.0f, 12.0f, 20.0f, 30.0f); },
       [](Entity* w) { CombatFeedback::Knockback(w, At, Ahead, 25.0f, 12.0f, 20.0f, 30.0f); }},
      {"later spell's cast pose", "pose:Cast(Meteor)",
       [](Entity* w, Entity*) { Hub::AcceptedProjectileCast(SpellId::Meteor, At, w); },
       [](Entity* w) { CombatFeedback::AcceptedProjectileCast(std::uint8_t(SpellId::Meteor), At, w); }},
      {"repulse hit flash", "flash:0.6,0.85,1/0.15", [](Entity* w, Entity*) { Hub::RepulseHit(w, At); },
       [](Entity* w) { CombatFeedback::RepulseHit(w, At); }},
      {"void transition vibration", "haptic:Light", [](Entity* w, Entity*) { Hub::VoidTransition(w, true); },
       [](Entity* w) { CombatFeedback::VoidTransition(w, true); }},
      {"cue sound", "sound:Cue1(local)",
       [](Entity* w, Entity*) { Hub::CompetitiveSpell(CompetitiveSpellCue::ShieldBlocked, w, At, At); },
       [](Entity* w) { CombatFeedback::CompetitiveSpell(CompetitiveSpellCue::ShieldBlocked, w, At, At); }},
  };
  HubArena arena;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    arena.Reset();
    arena.log.throwOn = c.failing;
    // The exception reaches the caller with its type intact, and the hub logs nothing on the way.
    EXPECT_THROW(c.direct(arena.human, arena.bot), std::runtime_error);
    EXPECT_TRUE(arena.Warnings().empty());
    arena.Reset();
    // Armed again, because the `Reset` just before has cleared it.
    arena.log.throwOn = c.failing;
    EXPECT_NO_THROW(c.fromGameplay(arena.human));
    // The prefix is the forwarder's "Presentation observer", not the hub's "Combat ... feedback",
    // which shows where the exception was stopped.
    EXPECT_EQ(arena.Warnings(), std::vector<std::string>{std::string("Presentation observer failed safely: boom ") + c.failing});
  }
}

// A hit whose presentation throws (the target's hit reaction) is still applied in full: impact,
// health, the knockback itself and the hit result the authority reports.
TEST(FeedbackHub, AHitWhosePresentationThrowsIsStillResolvedInFull) {
  HubArena arena;
  auto& round = *arena.world.GetScene().FindFirst<RoundManager>();
  // Up to 400 frames of 0.02 s, 8 s in all, for the round to reach play. The bound keeps a round
  // that does not start from hanging the test; the assertion after it then fails.
  for (int i = 0; i < 400 && round.State() != RoundState::Playing; ++i) arena.app.Frame(0.02);
  ASSERT_EQ(round.State(), RoundState::Playing);
  auto* authority = arena.world.GetScene().FindFirst<LocalGameplayAuthority>();
  std::vector<SpellHitResult> results;
  authority->SpellHitResolved().Subscribe([&](const SpellHitResult& r) { results.push_back(r); });

  Entity* target = arena.bot;
  // The height difference is dropped, so the cast and the hit below share a level direction.
  const Vec3 toTarget = engine::Flatten(target->GetTransform().Position() - arena.human->GetTransform().Position());
  const SpellCastResult cast = arena.human->Find<ParticipantCommandSource>()->SubmitCast(0, engine::SafeNormalize(toTarget));
  // The hit request quotes this cast's id and spell, so nothing below means anything unless the
  // cast was accepted.
  ASSERT_TRUE(cast.Accepted);
  // Taken before the hit, so the loss can be compared with the damage in the result.
  const float healthBefore = target->Find<ParticipantHealth>()->CurrentHealth();
  // Clears what the cast and the waiting frames recorded, leaving only warnings raised by the hit.
  // The throwing reaction is switched on after it.
  arena.Reset();
  target->FindChild("WizardDouble")->Find<feedbacktest::RecordingVisual>()->hitThrows = true;

  SpellHitRequest request;
  request.CastId = cast.CastId;
  // Ids 0 and 1 are the seats the arena uses for the human and the bot.
  request.SourceParticipantId = ParticipantId(0);
  request.TargetParticipantId = ParticipantId(1);
  request.SpellId = cast.SpellId;
  request.Direction = engine::SafeNormalize(toTarget);
  request.HitPosition = target->GetTransform().Position();
  const SpellHitResult hit = authority->SubmitHit(request);

  EXPECT_TRUE(hit.Accepted);
  EXPECT_GT(hit.FinalKnockback, 0.0f);
  EXPECT_GT(hit.CurrentImpact, hit.PreviousImpact);
  // The result and the participant's own state are compared with each other, so the hit must have
  // been applied and not merely reported as accepted.
  EXPECT_EQ(target->Find<PlayerImpact>()->CurrentImpact(), hit.CurrentImpact);
  EXPECT_EQ(target->Find<ParticipantHealth>()->CurrentHealth(), healthBefore - hit.HealthDamage);
  ASSERT_EQ(results.size(), 1u) << "the authority reports the hit once it is applied";
  EXPECT_TRUE(results[0].Accepted);
  // Proves that the hit reaction did run and throw. Without this the checks above would also pass
  // if the presentation had not been called.
  EXPECT_EQ(arena.Warnings(), std::vector<std::string>{"Presentation observer failed safely: wizard rig broken"});
}

// Covers the ordering rule medium ≤ large ≤ extreme, both for values set while the component is
// added and for a later change.
TEST(KnockbackFeedbackThresholds, DefaultTo12_20_30AndValidationKeepsThemOrdered) {
  engine::World world{engine::WorldOptions{.logEcho = false}};
  engine::World::Scope scope(world);
  auto& plain = world.GetScene().CreateEntity("A").Add<KnockbackFeedback>();
  EXPECT_EQ(plain.mediumThreshold, 12.0f);
  EXPECT_EQ(plain.largeThreshold, 20.0f);
  EXPECT_EQ(plain.extremeThreshold, 30.0f);
  // The values are given in descending order. Validation works upwards from the medium one: large
  // goes from 20 to 25, then extreme from 15 to 25. It has already happened when AddWith returns.
  auto& authored = world.GetScene().CreateEntity("B").AddWith<KnockbackFeedback>([](KnockbackFeedback& k) {
    k.mediumThreshold = 25.0f;
    k.largeThreshold = 20.0f;
    k.extremeThreshold = 15.0f;
  });
  EXPECT_EQ(authored.largeThreshold, 25.0f);
  EXPECT_EQ(authored.extremeThreshold, 25.0f);
  authored.largeThreshold = 40.0f;
  // Writing a field does not validate by itself, so the call is explicit. Extreme follows large
  // from 25 up to 40, and medium, already below large, keeps its 25.
  authored.Validate();
  EXPECT_EQ(authored.mediumThreshold, 25.0f);
  EXPECT_EQ(authored.extremeThreshold, 40.0f);
}

}  // namespace
}  // namespace game
