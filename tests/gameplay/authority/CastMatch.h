/*
 * Runs casts against the real authority: the constructor puts the gate and the authority on one
 * entity, sets the rules and subscribes to three result events. Call Add for the participants,
 * then Configure to hand the gate and the list to the authority, then Cast to submit a command.
 * Results reach the recording vectors through the subscriptions, while eliminations arrive through
 * the gate. The CastWorld inside still has its own fake authority, so w.authority and authority
 * are different objects.
 */
#pragma once
// A match object with its gate and the real authority, the shipped spell catalog and
// participants built like the game's (body, movement, health, impact, knockback, loadout,
// caster and executors), recording every cast, hit and spawn result.
#include <string>
#include <vector>

#include "game/gameplay/participant/KnockbackReceiver.h"
#include "game/gameplay/authority/LocalGameplayAuthority.h"
#include "game/gameplay/participant/ParticipantCommandSource.h"
#include "game/gameplay/participant/ParticipantHealth.h"
#include "game/gameplay/participant/PlayerElimination.h"
#include "game/gameplay/participant/PlayerImpact.h"
#include "game/gameplay/participant/PlayerMovement.h"
#include "game/contracts/IMatchCommandGate.h"
#include "game/contracts/ISimulationRole.h"
#include "game/spells/SpellCatalog.h"
#include "tests/gameplay/authority/CastTestSupport.h"

namespace casttest {

class CastGate : public engine::Component, public IMatchCommandGate {
 public:
  bool open = true;
  // Every notice, with the number of hit results seen when it came.
  std::vector<std::pair<ParticipantEliminatedResult, std::size_t>> eliminations;
  // Borrowed from the match; null makes the recorded count 0. The count shows the order of events:
  // after one hit, an elimination stored with 1 came after the hit result was published, one
  // stored with 0 came before it.
  const std::vector<SpellHitResult>* hits = nullptr;
  bool CanAcceptGameplayCommands() const override { return open; }
  void NotifyAuthoritativeParticipantEliminated(const ParticipantEliminatedResult& r) override {
    eliminations.emplace_back(r, hits ? hits->size() : 0);
  }
};

class ClientRole : public engine::Component, public ISimulationRole {
 public:
  bool HasSimulationAuthority() const override { return false; }
};

// The match object with its gate and authority, and participants built like the game's.
struct CastMatch {
  // Must stay declared before catalog, whose initialiser loads from w.world.
  CastWorld w;
  CastGate* gate = nullptr;
  LocalGameplayAuthority* authority = nullptr;
  std::shared_ptr<const SpellCatalog> catalog = SpellCatalog::Load(w.world);
  std::vector<PlayerElimination*> participants;
  std::vector<SpellCastResult> casts;
  std::vector<SpellHitResult> hits;
  std::vector<ProjectileSpawnResult> spawned;

  explicit CastMatch(GameMode mode = GameMode::OrvelleSurvival) {
    auto& match = w.scene.CreateEntity("Match");
    gate = &match.Add<CastGate>();
    gate->hits = &hits;
    authority = &match.Add<LocalGameplayAuthority>();
    authority->TryConfigureRules(mode);
    // The handlers capture this and the gate keeps the address of hits, so a match must stay where
    // it was built: a copy or a move would leave both pointing at the old object.
    authority->SpellCastResolved().Subscribe([this](const SpellCastResult& r) { casts.push_back(r); });
    authority->SpellHitResolved().Subscribe([this](const SpellHitResult& r) { hits.push_back(r); });
    authority->ProjectileSpawned().Subscribe([this](const ProjectileSpawnResult& r) { spawned.push_back(r); });
  }

  PlayerElimination& Add(const std::string& name, const engine::Vec3& position,
                         PlayerLoadout loadout = PlayerLoadout(SpellId::Repulse, SpellId::Splitter, SpellId::RicochetOrb),
                         bool withCaster = true) {
    engine::Entity* go = nullptr;
    {
      engine::Scene::BuildScope build(w.scene);
      go = &w.scene.CreateEntity(name);
      go->GetTransform().SetPosition(position);
      // The id is the index the participant is about to get in the vector: the first is 0, the
      // second 1. Caster relies on this match, so nothing may be removed or reordered.
      go->Add<ParticipantIdentity>().participantId = static_cast<int>(participants.size());
      go->Add<engine::Rigidbody>().FreezeRotation(true);
      auto& capsule = go->Add<engine::CapsuleCollider>();
      capsule.radius = 0.5f;
      capsule.height = 2.0f;
      go->Add<ParticipantCommandSource>();
      go->Add<PlayerMovement>();
      go->Add<ParticipantHealth>();
      go->Add<PlayerImpact>();
      go->Add<KnockbackReceiver>();
      go->Add<SpellLoadout>();
      go->Add<ProjectileSpellExecutor>().Configure(w.projectileTemplate);
      go->Add<AreaSpellExecutor>();
      go->Add<MovementSpellExecutor>();
      if (withCaster) go->Add<SpellCaster>();
      participants.push_back(&go->Add<PlayerElimination>());
    }
    go->Find<SpellLoadout>()->ApplyReplicatedChoices(loadout, *catalog);
    return *participants.back();
  }

  void Configure() {
    // A snapshot of the participants so far; one added later is not in the list the authority
    // received.
    std::vector<engine::Ref<PlayerElimination>> list(participants.begin(), participants.end());
    authority->Configure(engine::MakeRef<IMatchCommandGate>(gate), list);
  }

  // An unknown id throws from at(). A participant added with withCaster false has no caster to
  // return, so don't ask for it.
  SpellCaster& Caster(int id) { return *participants.at(static_cast<std::size_t>(id))->Find<SpellCaster>(); }

  SpellCastResult Cast(int id, int slot, const engine::Vec3& aim, std::uint32_t sequence = 1) {
    return authority->SubmitCast(CastSpellCommand{ParticipantId(id), slot, aim, sequence});
  }
};

}  // namespace casttest
