/*
 * Builds a world with the arena scene loaded and its bots switched off, then gives tests short
 * paths from a seat number to that wizard's entity, model, animation and visual. The constructor
 * does the setup in a fixed order: listen to the log, prepare resources, load, disable bots.
 * Afterwards a test drives time with Frames or RunUntilPlaying. The accessors look things up in
 * the current scene on each call and dereference what they find, so they need a successful load.
 */
#pragma once
// The game's "PrototypeArena" with its wizards, on a manual clock, for the wizard tests: bots
// stand still, so each test moves and hits the wizards it looks at itself.
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/core/Resources.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/World.h"
#include "game/contracts/MatchModeSelection.h"
#include "game/gameplay/bots/SimpleArenaBot.h"
#include "game/gameplay/match/RoundManager.h"
#include "game/gameplay/participant/PlayerElimination.h"
#include "game/presentation/DuelistAnimation.h"
#include "game/presentation/OrvelleDuelistVisual.h"
#include "game/scenes/PrototypeArenaScene.h"

namespace wizardtest {

struct WizardArena {
  std::vector<std::string> errors;  // outlives the world, which logs as it goes
  engine::World world{engine::WorldOptions{.resourcesDir = ORVELLE_TEST_RESOURCES_DIR, .logEcho = false}};
  engine::World::Scope scope{world};
  engine::Application app{world};

  // `prepare` runs before the scene loads (to register broken resources, say).
  template <class Prepare>
  WizardArena(game::PrototypeArenaScene::Options options, Prepare prepare) {
    // Subscribed before `prepare` and the load, so that errors from both are caught. Warnings are
    // not kept.
    world.GetLog().MessageReceived.Subscribe([this](const std::string& text, const std::string&, engine::LogType type) {
      if (type == engine::LogType::Error) errors.push_back(text);
    });
    prepare(world);
    game::MatchModeSelection::Select(game::GameMode::OrvelleSurvival);
    game::PrototypeArenaScene::Register(world.Scenes(), std::move(options));
    loaded = world.Scenes().Load(game::PrototypeArenaScene::Name);
    for (auto* bot : world.GetScene().FindAll<game::SimpleArenaBot>()) bot->SetEnabled(false);
  }
  explicit WizardArena(game::PrototypeArenaScene::Options options = {.autoplay = true})
      : WizardArena(std::move(options), [](engine::World&) {}) {}

  // gtest's fatal assertions cannot be used in a constructor, so the load's result waits here for
  // the test to check.
  bool loaded = false;
  engine::Scene& Scene() { return world.GetScene(); }
  game::RoundManager& Round() { return *Scene().FindFirst<game::RoundManager>(); }
  // The index counts from 0 and is not range checked.
  engine::Entity& Seat(int i) { return Round().participants[static_cast<std::size_t>(i)]->Owner(); }
  engine::Entity& Root(int i) { return *Seat(i).FindChild("VisualRoot"); }
  game::OrvelleDuelistVisual& Visual(int i) { return *Root(i).Find<game::OrvelleDuelistVisual>(); }
  game::DuelistAnimation& Animation(int i) { return *Root(i).Find<game::DuelistAnimation>(); }
  engine::Entity& Model(int i) { return *Root(i).FindChild("CharacterModel"); }
  void Frames(int n, double dt = 1.0 / 60.0) {
    for (int k = 0; k < n; ++k) app.Frame(dt);
  }
  // Gives up after 600 frames, ten seconds of game time, and then returns false.
  bool RunUntilPlaying() {
    for (int k = 0; k < 60 * 10 && Round().State() != game::RoundState::Playing; ++k) Frames(1);
    return Round().State() == game::RoundState::Playing;
  }
};

}  // namespace wizardtest
