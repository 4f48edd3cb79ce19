#pragma once
// A host and clients over the in-memory network for the cast path: each world has the shipped
// resources, a hub, a cue recorder behind the feedback forwarder, and participant objects with
// the spell executors and a wizard animation; the host simulates with its own authority behind
// a gate the test opens and closes. The host binds client c to participant id c (its own client
// 0 to id 0) and spawns bots on free ids.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "game/contracts/CombatFeedback.h"
#include "game/contracts/IMatchCommandGate.h"
#include "game/gameplay/authority/LocalGameplayAuthority.h"
#include "game/netmatch/NetworkMatchHub.h"
#include "game/netmatch/NetworkParticipant.h"
#include "game/netmatch/NetworkParticipantRegistry.h"
#include "tests/netcode/NetHarness.h"

namespace game::test {

struct CueCall {
  std::string name;
  int spell = -1;
  engine::Entity* participant = nullptr;  // the caster, target or cue participant
  engine::Entity* caster = nullptr;       // ProjectileHit's caster
  engine::Vec3 a{0.0f};
  engine::Vec3 b{0.0f};
  float value = 0.0f;
  CompetitiveSpellCue cue = CompetitiveSpellCue::ShieldActivated;
};

// Every cue raised in its world. An anticipated cast also plays the cast pose on the wizard's
// animation, as the hub's wizard visual does.
class CueRecorder final : public engine::Component, public ICombatFeedbackSink {
 public:
  std::vector<CueCall> calls;
  int Count(const std::string& name) const;
  int CountCue(CompetitiveSpellCue cue) const;
  const CueCall* Last(const std::string& name) const;
  void Clear() { calls.clear(); }

  void ForceOrbCast(const engine::Vec3& p, engine::Entity* c) override;
  void AcceptedProjectileCast(std::uint8_t spell, const engine::Vec3& p, engine::Entity* c) override;
  void AnticipatedCast(std::uint8_t spell, const engine::Vec3& p, engine::Entity* c) override;
  void BlinkArrival(const engine::Vec3& d, engine::Entity* c) override;
  void Blink(const engine::Vec3& o, const engine::Vec3& d, engine::Entity* c) override;
  void Repulse(const engine::Vec3& p, float r, engine::Entity* c) override;
  void RepulseHit(engine::Entity* t, const engine::Vec3& p) override;
  void ProjectileHit(std::uint8_t spell, const engine::Vec3& p, const engine::Vec3& d, engine::Entity* t,
                     engine::Entity* c) override;
  void ForceOrbHit(const engine::Vec3& p, const engine::Vec3& d, engine::Entity* t, engine::Entity* c) override;
  void Knockback(engine::Entity* t, const engine::Vec3& p, const engine::Vec3& d, float m, float, float,
                 float) override;
  void CompetitiveSpell(CompetitiveSpellCue cue, engine::Entity* p, const engine::Vec3& o,
                        const engine::Vec3& d) override;
};

class TestGate final : public engine::Component, public IMatchCommandGate {
 public:
  bool open = true;
  bool CanAcceptGameplayCommands() const override { return open; }
  void NotifyAuthoritativeParticipantEliminated(const ParticipantEliminatedResult&) override {}
};

class CastRelayMatch {
 public:
  static constexpr const char* ParticipantTemplate = "NetworkParticipant";

  explicit CastRelayMatch(int clients = 3);

  nettest::NetHarness net{nettest::TransportKind::Memory};
  std::shared_ptr<NetworkParticipantRegistry> registry = std::make_shared<NetworkParticipantRegistry>();
  NetworkMatchHub* hostHub = nullptr;
  LocalGameplayAuthority* authority = nullptr;
  TestGate* gate = nullptr;
  std::vector<NetworkParticipant*> spawned;  // host copies

  // Host: a human owned by `client` with id `client`, or a bot; the loadout's secondaries.
  NetworkParticipant* SpawnHuman(netcode::ClientId client, const PlayerLoadout& loadout);
  NetworkParticipant* SpawnBot(int id, const PlayerLoadout& loadout);
  // Registers every spawned participant with the authority and turns the hub to Playing.
  void StartPlaying();
  void SetPhase(RoundState phase);
  void SetRound(std::int32_t round);
  CueRecorder& Cues(nettest::Peer& peer);
  void ClearCues();
  static NetworkParticipant* On(nettest::Peer& peer, const NetworkParticipant& hostCopy);
  void Settle(double seconds = 0.3) { net.RunFor(seconds); }
};

}  // namespace game::test
