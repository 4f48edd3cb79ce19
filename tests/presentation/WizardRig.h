/*
 * Builds one wizard in a world of its own and leaves it one frame old, ready for a test to act on.
 * The constructor listens for errors first, then runs the caller's preparation, registers the
 * bindings, builds the entity tree, sets the health and runs that frame. Tests then change the
 * components through the public pointers, advance time with the frame helpers, and look up the
 * resulting model by name.
 */
#pragma once
// One participant with the components the wizard reads (identity, health, spell state,
// elimination) and its "VisualRoot" with the wizard visual over a placeholder model, as the
// arena scene wires it; no gameplay authority, so a test sets every state itself.
#include <string>
#include <vector>

#include "engine/assets/ComponentRegistry.h"
#include "engine/core/Application.h"
#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "game/contracts/ParticipantIdentity.h"
#include "game/gameplay/participant/ParticipantHealth.h"
#include "game/gameplay/participant/PlayerElimination.h"
#include "game/presentation/BillboardLabel.h"
#include "game/presentation/DuelistAnimation.h"
#include "game/presentation/OrvelleDuelistVisual.h"
#include "game/presentation/WizardCharacterBindings.h"
#include "game/spells/ParticipantSpellState.h"

namespace wizardtest {

struct WizardRig {
  // Declared before the world and so destroyed after it: an error logged during the world's
  // teardown still has a live list to go to.
  std::vector<std::string> errors;
  engine::World world{engine::WorldOptions{.resourcesDir = ORVELLE_TEST_RESOURCES_DIR, .logEcho = false}};
  engine::World::Scope scope{world};
  engine::Application app{world};
  engine::Entity* participant = nullptr;
  engine::Entity* root = nullptr;
  engine::Entity* placeholder = nullptr;
  engine::Entity* label = nullptr;
  game::OrvelleDuelistVisual* visual = nullptr;
  game::DuelistAnimation* animation = nullptr;
  game::PlayerElimination* elimination = nullptr;
  game::ParticipantHealth* health = nullptr;
  game::ParticipantSpellState* spells = nullptr;

  // `prepare` runs before anything is built (to register broken resources, say).
  template <class Prepare>
  WizardRig(bool localHuman, Prepare prepare) {
    // Subscribed before anything else so that errors from the preparation and the build are kept.
    // The callback holds this rig's address, so a rig must stay where it was constructed.
    world.GetLog().MessageReceived.Subscribe([this](const std::string& text, const std::string&, engine::LogType type) {
      if (type == engine::LogType::Error) errors.push_back(text);
    });
    prepare(world);
    game::WizardCharacterBindings::Register(world.Slot<engine::ComponentRegistry>());
    engine::Scene& scene = world.GetScene();
    {
      engine::Scene::BuildScope build(scene);
      participant = &scene.CreateEntity("Wizard");
      participant->GetTransform().SetPosition({0.0f, 1.5f, 0.0f});
      participant->AddWith<game::ParticipantIdentity>([](auto& i) { i.participantId = 1; });
      health = &participant->Add<game::ParticipantHealth>();
      spells = &participant->Add<game::ParticipantSpellState>();
      elimination = &participant->Add<game::PlayerElimination>();
      root = &scene.CreateEntity("VisualRoot", &participant->GetTransform());
      placeholder = &scene.CreateEntity("CharacterModel", &root->GetTransform());
      engine::Entity& crest = scene.CreateEntity("PlayerCrest", &placeholder->GetTransform());
      // The flag is used nowhere else: the crest's active state is all that marks the local human
      // in this rig.
      crest.SetActive(localHuman);
      label = &scene.CreateEntity("ParticipantLabel", &root->GetTransform());
      label->Add<game::BillboardLabel>();
      visual = &root->AddWith<game::OrvelleDuelistVisual>([&](game::OrvelleDuelistVisual& v) {
        v.characterModel = engine::RefTo(placeholder);
        v.playerCrest = engine::RefTo(&crest);
      });
    }
    // Nothing in this constructor adds the animation itself, so it is looked up once the build
    // scope has closed, and is null if the root has none.
    animation = root->Find<game::DuelistAnimation>();
    // Set before the first frame, so that frame already sees the health.
    health->SetState(game::GameMode::OrvelleSurvival, 100.0f, false);
    app.Frame(1.0 / 60.0);
  }
  explicit WizardRig(bool localHuman = false) : WizardRig(localHuman, [](engine::World&) {}) {}

  // Looked up on each call because the installed wizard takes over this name; `placeholder` is
  // only the entity built above.
  engine::Entity* Model() const { return root->FindChild("CharacterModel"); }
  engine::Entity* Part(const char* path) const {
    engine::Entity* model = Model();
    return model ? model->FindChild(path) : nullptr;
  }
  void Frames(int n, double dt = 1.0 / 60.0) {
    for (int k = 0; k < n; ++k) app.Frame(dt);
  }
  // Walks the participant by `step` per frame.
  void Walk(const engine::Vec3& step, int frames, double dt = 1.0 / 60.0) {
    for (int k = 0; k < frames; ++k) {
      // Moved before the frame runs, so each frame sees a fresh step. The speed is step over dt:
      // 0.05 per frame at 1/60 s is 3 units a second.
      participant->GetTransform().SetPosition(participant->GetTransform().Position() + step);
      app.Frame(dt);
    }
  }
  float GameTime() { return world.GetTime().GameTime(); }
};

}  // namespace wizardtest
