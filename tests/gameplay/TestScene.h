#pragma once
// A small headless match scene for gameplay tests: a floor whose top is y = 0, participants
// built like the game's (capsule body and the gameplay components), a gate the test opens and
// closes, and a manual clock.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Rigidbody.h"
#include "game/gameplay/participant/KnockbackReceiver.h"
#include "game/gameplay/authority/LocalGameplayAuthority.h"
#include "game/gameplay/participant/ParticipantCommandSource.h"
#include "game/gameplay/participant/ParticipantHealth.h"
#include "game/gameplay/participant/PlayerElimination.h"
#include "game/gameplay/participant/PlayerImpact.h"
#include "game/gameplay/participant/PlayerMovement.h"
#include "game/contracts/IMatchCommandGate.h"
#include "game/contracts/ParticipantIdentity.h"

namespace game::test {

class TestGate : public engine::Component, public IMatchCommandGate, public IUpgradeSelectionGate {
 public:
  bool open = true;
  bool upgrades = false;
  std::vector<ParticipantEliminatedResult> eliminations;
  bool CanAcceptGameplayCommands() const override { return open; }
  bool CanAcceptUpgradeChoices() const override { return upgrades; }
  void NotifyAuthoritativeParticipantEliminated(const ParticipantEliminatedResult& r) override { eliminations.push_back(r); }
};

struct TestScene {
  engine::World world{engine::WorldOptions{.logEcho = false}};
  engine::Application app{world};
  engine::Scene& scene = world.GetScene();
  engine::World::Scope scope{world};
  LocalGameplayAuthority* authority = nullptr;
  TestGate* gate = nullptr;

  explicit TestScene(bool withFloor = true) {
    if (withFloor) {
      auto& floor = scene.CreateEntity("Floor");
      floor.GetTransform().SetPosition({0, -0.5f, 0});
      floor.Add<engine::BoxCollider>().size = {40, 1, 40};
    }
    auto& hub = scene.CreateEntity("Match");
    gate = &hub.Add<TestGate>();
    authority = &hub.Add<LocalGameplayAuthority>();
  }

  // A participant object with the body and the gameplay components; `id` < 0 leaves the
  // identity off.
  PlayerElimination& AddParticipant(const std::string& name, const engine::Vec3& position, int id = -1) {
    auto& go = scene.CreateEntity(name);
    go.GetTransform().SetPosition(position);
    if (id >= 0) go.Add<ParticipantIdentity>().participantId = id;
    auto& body = go.Add<engine::Rigidbody>();
    body.FreezeRotation(true);
    auto& capsule = go.Add<engine::CapsuleCollider>();
    capsule.radius = 0.5f;
    capsule.height = 2.0f;
    capsule.friction = 0.0f;  // wizards slide: movement sets the velocity each step
    go.Add<ParticipantCommandSource>();
    go.Add<PlayerMovement>();
    go.Add<ParticipantHealth>();
    go.Add<PlayerImpact>();
    go.Add<KnockbackReceiver>();
    return go.Add<PlayerElimination>();
  }

  void Configure(const std::vector<PlayerElimination*>& participants) {
    std::vector<engine::Ref<PlayerElimination>> list;
    for (auto* p : participants) list.emplace_back(p);
    authority->Configure(engine::MakeRef<IMatchCommandGate>(gate), list);
  }

  // One physics step per frame.
  void Step(int steps = 1) {
    for (int i = 0; i < steps; ++i) app.Frame(0.02);
  }
};

}  // namespace game::test
