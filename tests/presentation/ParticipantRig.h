/*
 * Builds a complete world around one participant and gives tests short ways to change its state
 * and read what is drawn. The constructor creates the entities, hands the part renderers to the
 * visual and the tint, and plays one frame. A test then sets gameplay state through the component
 * accessors, advances with Frame() or Run(), and looks at the result through Line(), Shown() or
 * PartNamed(). Changes made by update code show only after a frame. The pointers refer to objects
 * in the rig's own world and must not outlive it.
 */
#pragma once
// A small participant for the overlay, tint and nameplate tests: the gameplay components the
// presentation reads, a "VisualRoot" with the overlays and a stand-in wizard whose parts carry
// the model's part names (accent parts hold "Band", "Rune", "Orb", "Crest" or "Core"), and the
// scene's effect player. Driven by a manual clock.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "game/arena/ArenaSelection.h"
#include "game/arena/OrvelleCollapseController.h"
#include "game/contracts/ParticipantIdentity.h"
#include "game/gameplay/participant/ParticipantHealth.h"
#include "game/gameplay/participant/PlayerElimination.h"
#include "game/gameplay/participant/PlayerImpact.h"
#include "game/presentation/CombatVFXController.h"
#include "game/presentation/DuelistAnimation.h"
#include "game/presentation/OrvelleDuelistVisual.h"
#include "game/presentation/ParticipantStatePresentation.h"
#include "game/presentation/ParticipantVisualFeedback.h"
#include "game/spells/ParticipantSpellState.h"

namespace rig {

// The stand-in wizard's parts: name and material colour.
struct Part {
  // Also the name of the part's entity, which PartNamed() searches for, so names must stay unique.
  const char* name;
  engine::Color color;
};
inline const std::vector<Part>& WizardParts() {
  // Five parts carry an accent word; Robe, Hat and Staff do not. The order matters, because the
  // rig fills its parts list in the same order and tests match the two by index.
  static const std::vector<Part> parts = {
      {"Robe", {0.2f, 0.22f, 0.45f, 1.0f}},       {"Hat", {0.16f, 0.18f, 0.38f, 1.0f}},
      {"HatBand", {0.8f, 0.7f, 0.3f, 1.0f}},      {"OrvelleCore", {0.9f, 0.8f, 0.5f, 1.0f}},
      {"PlayerCrest", {0.9f, 0.9f, 0.6f, 1.0f}},  {"StaffOrb", {0.7f, 0.9f, 1.0f, 1.0f}},
      {"SleeveRune", {0.6f, 0.6f, 0.9f, 1.0f}},   {"Staff", {0.4f, 0.28f, 0.16f, 1.0f}},
  };
  return parts;
}

struct ParticipantRig {
  // Must stay the first member: scope and app are built from it, and members are destroyed in
  // reverse order, so both are gone before the world is.
  engine::World world{engine::WorldOptions{.resourcesDir = ORVELLE_TEST_RESOURCES_DIR, .logEcho = false}};
  engine::World::Scope scope{world};
  engine::Application app{world};
  engine::Entity* participant = nullptr;
  engine::Entity* visualRoot = nullptr;
  // Stays null when the effectPlayer option is off.
  game::CombatVFXController* effects = nullptr;
  // Stays null when arenaId is 0.
  game::OrvelleCollapseController* arena = nullptr;
  game::ParticipantStatePresentation* overlays = nullptr;
  game::ParticipantVisualFeedback* tint = nullptr;
  game::OrvelleDuelistVisual* visual = nullptr;
  game::DuelistAnimation* animation = nullptr;
  // Plain pointers that are not cleared on destruction. A test that destroys a part must erase it
  // here first, or PartNamed() would read a dead object.
  std::vector<engine::MeshRenderer*> parts;

  struct Options {
    bool effectPlayer = true;
    int id = 1;
    int arenaId = 0;  // an arena of the catalog, for its Void theme; 0: no arena controller
  };
  // A separate constructor instead of a default argument: GCC and Clang reject Options{} there,
  // because the member defaults of a nested struct cannot be used until the outer class is
  // complete.
  ParticipantRig() : ParticipantRig(Options{}) {}
  explicit ParticipantRig(Options options) {
    engine::Scene& scene = world.GetScene();
    {
      // The block ends this scope before anything is configured, so the setup below works on a
      // finished hierarchy.
      engine::Scene::BuildScope build(scene);
      if (options.effectPlayer) {
        effects = &scene.CreateEntity("Effects").AddWith<game::CombatVFXController>([](game::CombatVFXController& c) {
          c.ringMaterial = engine::Material::Unlit("CombatLines");
        });
      }
      if (options.arenaId != 0) {
        // The arena is selected first, so the choice is already in place when the controller is
        // created.
        game::ArenaSelection::Select(options.arenaId);
        arena = &scene.CreateEntity("Arena").Add<game::OrvelleCollapseController>();
      }
      participant = &scene.CreateEntity("Seat");
      participant->GetTransform().SetPosition({2.0f, 1.0f, -3.0f});
      participant->AddWith<game::ParticipantIdentity>([&](auto& i) { i.participantId = options.id; });
      participant->Add<game::ParticipantHealth>();
      participant->Add<game::ParticipantSpellState>();
      participant->Add<game::PlayerImpact>();
      participant->Add<game::PlayerElimination>();
      visualRoot = &scene.CreateEntity("VisualRoot", &participant->GetTransform());
      auto& model = scene.CreateEntity("CharacterModel", &visualRoot->GetTransform());
      for (const Part& part : WizardParts()) {
        auto& object = engine::CreatePrimitive(scene, engine::PrimitiveType::Cube, part.name,
                                               engine::Material::Lit(std::string(part.name) + "Material", part.color));
        object.GetTransform().SetParent(&model.GetTransform(), false);
        parts.push_back(object.Find<engine::MeshRenderer>());
      }
      visual = &visualRoot->Add<game::OrvelleDuelistVisual>();
      animation = &visualRoot->Add<game::DuelistAnimation>();
      overlays = &visualRoot->Add<game::ParticipantStatePresentation>();
      tint = &participant->Add<game::ParticipantVisualFeedback>();
    }
    // The visual and the tint receive the same list of renderers.
    std::vector<engine::Ref<engine::Renderer>> renderers;
    for (auto* r : parts) renderers.emplace_back(r);
    visual->ConfigureHierarchy(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, renderers);
    tint->Configure(renderers);
    if (arena) arena->PrepareRound(game::GameMode::OrvelleSurvival, true, 1);
    Frame();
  }

  void Frame() { app.Frame(1.0 / 60.0); }
  void Run(double seconds) { app.RunFor(seconds, 1.0 / 60.0); }
  float Now() { return world.GetTime().GameTime(); }
  // Spell end times are absolute points on this clock, so tests write Clock() + 5.0 for a shield
  // of five seconds.
  double Clock() const { return game::ParticipantSpellState::Clock(); }

  // Assumes the component exists: once a test has destroyed it, calling this dereferences null.
  template <class T>
  T& Get() { return *participant->Find<T>(); }
  game::ParticipantHealth& Health() { return Get<game::ParticipantHealth>(); }
  game::ParticipantSpellState& Spells() { return Get<game::ParticipantSpellState>(); }
  game::PlayerImpact& Impact() { return Get<game::PlayerImpact>(); }
  game::PlayerElimination& Elimination() { return Get<game::PlayerElimination>(); }

  // Searches by name on each call, so a line destroyed during a test gives null and not a stale
  // pointer.
  engine::LineRenderer* Line(const char* name) const {
    engine::Entity* e = visualRoot->FindChild(name);
    return e ? e->Find<engine::LineRenderer>() : nullptr;
  }
  // Needs both the renderer enabled and its entity active, since a line under an inactive parent
  // is not drawn.
  bool Shown(const char* name) const {
    engine::LineRenderer* line = Line(name);
    return line && line->Enabled() && line->Owner().ActiveInHierarchy();
  }
  engine::MeshRenderer* PartNamed(const char* name) const {
    for (auto* r : parts) {
      if (r->Owner().Name() == name) return r;
    }
    return nullptr;
  }
};

}  // namespace rig
