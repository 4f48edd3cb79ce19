/*
 * Builds the small world that the input tests share and records what the input code sends out of
 * it. A test constructs the rig, sets raw keys or the pointer on `input`, then calls Frame(),
 * which advances the application one step. In that step the controller turns the raw input into
 * commands, the command source numbers them, and the recording authority stores them. Tests then
 * read the stored moves and casts. Input must be set before the Frame() that should see it, and
 * Forget() separates a setup phase from the part being checked.
 */
#pragma once
// A headless world with one participant driven by keyboard and mouse: a camera above and behind
// the floor (the game's arena view), the participant's command source bound to an authority that
// records every command, and raw input fed between frames the way the platform feeds it.
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "game/gameplay/participant/ParticipantCommandSource.h"
#include "game/contracts/IGameplayAuthority.h"
#include "game/contracts/ParticipantIdentity.h"
#include "game/input/PlayerInputController.h"

namespace input_test {

// Stands at the end of the command path. Moves and casts are accepted without any game rule; the
// other requests return default results, and no method here raises the events it exposes.
class RecordingAuthority : public engine::Component, public game::IGameplayAuthority {
 public:
  std::vector<game::MoveCommand> moves;
  std::vector<game::CastSpellCommand> casts;

  engine::Event<const game::SpellCastResult&>& SpellCastResolved() override { return castResolved_; }
  engine::Event<const game::ProjectileSpawnResult&>& ProjectileSpawned() override { return projectileSpawned_; }
  engine::Event<const game::SpellHitResult&>& SpellHitResolved() override { return hitResolved_; }
  engine::Event<const game::ParticipantEliminatedResult&>& ParticipantEliminated() override { return eliminated_; }
  engine::Event<const game::RoundResolvedResult&>& RoundResolved() override { return roundResolved_; }
  engine::Event<const game::UpgradeAppliedResult&>& UpgradeApplied() override { return upgradeApplied_; }

  bool SubmitMove(const game::MoveCommand& command) override {
    moves.push_back(command);
    return true;
  }
  // Echoes the command back as an accepted result, so the sender gets its own slot, aim and
  // sequence number. Fields not set here keep their defaults.
  game::SpellCastResult SubmitCast(const game::CastSpellCommand& command) override {
    casts.push_back(command);
    game::SpellCastResult result;
    result.Accepted = true;
    result.ParticipantId = command.ParticipantId;
    result.SpellSlot = command.SpellSlot;
    result.AimDirection = command.AimDirection;
    result.SequenceNumber = command.SequenceNumber;
    return result;
  }
  game::ImpactChangedResult ApplyImpact(game::ParticipantId, float) override { return {}; }
  game::SpellHitResult SubmitHit(const game::SpellHitRequest&) override { return {}; }
  game::ParticipantEliminatedResult SubmitElimination(const game::EliminationRequest&) override { return {}; }
  game::UpgradeAppliedResult SubmitUpgradeChoice(const game::UpgradeChoiceCommand&) override { return {}; }
  bool TryCreateProjectileSpawn(const game::ProjectileSpawnRequest&, game::ProjectileSpawnResult&) override {
    return false;
  }
  void ReleaseProjectile(std::int64_t) override {}

  // Keeps the order of submission, so comparing the list checks the order of casts as well as
  // which slots were used.
  std::vector<int> CastSlots() const {
    std::vector<int> slots;
    for (const auto& c : casts) slots.push_back(c.SpellSlot);
    return slots;
  }
  // Clears only the log. Sequence numbers belong to the command source and carry on from where
  // they were.
  void Forget() {
    moves.clear();
    casts.clear();
  }

 private:
  engine::Event<const game::SpellCastResult&> castResolved_;
  engine::Event<const game::ProjectileSpawnResult&> projectileSpawned_;
  engine::Event<const game::SpellHitResult&> hitResolved_;
  engine::Event<const game::ParticipantEliminatedResult&> eliminated_;
  engine::Event<const game::RoundResolvedResult&> roundResolved_;
  engine::Event<const game::UpgradeAppliedResult&> upgradeApplied_;
};

// The arena camera of the game: high above and behind the floor, looking down at it.
inline constexpr engine::Vec3 CameraEye{0.0f, 28.0f, -19.0f};
// From the eye this gives the view direction (0, -28, 17.5), about 58 degrees below the
// horizontal.
inline constexpr engine::Vec3 CameraTarget{0.0f, 0.0f, -1.5f};

// Member order matters: the world comes first because the scope, application, scene and input are
// all initialised from it, and destruction runs in reverse, so the world goes last.
struct KeyboardMouseRig {
  engine::World world{engine::WorldOptions{.logEcho = false}};
  engine::World::Scope scope{world};
  engine::Application app{world};
  engine::Scene& scene = world.GetScene();
  engine::Input& input = world.Slot<engine::Input>();
  // This and the pointers below do not own anything; the constructor fills them with objects the
  // scene created. The camera stays null when the rig is built without one.
  engine::Camera* camera = nullptr;
  RecordingAuthority* authority = nullptr;
  game::ParticipantCommandSource* source = nullptr;
  game::PlayerInputController* controller = nullptr;
  engine::Entity* player = nullptr;

  // `withCamera` false leaves the scene without any camera; `aimCamera` false leaves the
  // controller's camera unset (it takes the main camera).
  explicit KeyboardMouseRig(engine::Vec3 playerAt = {0.0f, 1.5f, 0.0f}, bool withCamera = true, bool aimCamera = true) {
    engine::Input::Install(app);
    engine::Scene::BuildScope build(scene);
    if (withCamera) {
      auto& eye = scene.CreateEntity("Main Camera");
      eye.GetTransform().SetPositionAndRotation(CameraEye, engine::LookRotation(CameraTarget - CameraEye));
      camera = &eye.AddWith<engine::Camera>([](engine::Camera& c) { c.SetFieldOfView(45.0f); });
    }
    authority = &scene.CreateEntity("Match").Add<RecordingAuthority>();
    player = &scene.CreateEntity("Player");
    player->GetTransform().SetPosition(playerAt);
    // The move and cast tests expect this id in every command they check.
    auto& identity = player->AddWith<game::ParticipantIdentity>([](auto& i) { i.participantId = 2; });
    source = &player->Add<game::ParticipantCommandSource>();
    source->Configure(&identity, engine::MakeRef<game::IGameplayAuthority>(authority));
    controller = &player->AddWith<game::PlayerInputController>([&](game::PlayerInputController& c) {
      if (aimCamera) c.aimCamera = camera;
    });
  }

  // A fixed step of 1/60 second, so results do not depend on how fast the test runs.
  void Frame() { app.Frame(1.0 / 60.0); }
  // Puts the pointer where the camera sees this world point.
  void PointAt(const engine::Vec3& world) {
    // Needs a rig built with a camera. The projection uses the camera's pose at this moment, so
    // moving the camera afterwards leaves the pointer on the old pixel.
    const engine::Vec3 screen = camera->WorldToScreenPoint(world);
    input.MoveMouseTo({screen.x, screen.y});
  }
  // Call it only after a move was recorded. The reference points into the vector, so the next
  // recorded move or Forget() can invalidate it.
  const game::MoveCommand& LastMove() const { return authority->moves.back(); }
};

}  // namespace input_test
