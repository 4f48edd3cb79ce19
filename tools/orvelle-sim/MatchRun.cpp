#include "MatchRun.h"

#include <chrono>
#include <stdexcept>

#include "engine/core/Application.h"
#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/World.h"
#include "game/arena/OrvelleCollapseController.h"
#include "game/gameplay/authority/LocalGameplayAuthority.h"
#include "game/gameplay/participant/PlayerElimination.h"
#include "game/gameplay/match/RoundManager.h"
#include "game/contracts/MatchModeSelection.h"
#include "game/scenes/PrototypeArenaScene.h"
#include "game/spells/SpellEnums.h"
#include "game/spells/SpellLoadout.h"

namespace orvellesim {
namespace {

void RecordLoadouts(const game::RoundManager& round, MatchReport& report) {
  for (const auto& ref : round.participants) {
    const game::PlayerElimination* participant = ref.Get();
    const auto* loadout = participant ? participant->Find<game::SpellLoadout>() : nullptr;
    if (!loadout) continue;
    auto& names = report.loadouts[participant->Owner().Name()];
    for (game::SpellId id : loadout->Choices().CopySecondaries()) names.push_back(game::ToString(id));
  }
}

void RecordArena(const game::LocalGameplayAuthority& authority, MatchReport& report) {
  const game::OrvelleCollapseController* arena = authority.Arena();
  if (!arena) return;
  if (const auto& definition = arena->Definition()) {
    report.arenaId = definition->ArenaId();
    report.arenaName = definition->DisplayName();
  } else {
    report.arenaId = 0;
    report.arenaName = arena->Catalog().FixedArena().displayName;
  }
}

}  // namespace

MatchReport RunMatch(game::GameMode mode, std::uint32_t seed, double maxSimSeconds, SeatLoadouts loadouts) {
  MatchReport report;
  report.mode = mode;
  report.seed = seed;
  MatchRecorder recorder(report);
  const auto wallStart = std::chrono::steady_clock::now();
  {
    engine::World world(engine::WorldOptions{.randomSeed = seed, .logEcho = false});
    engine::World::Scope scope(world);
    engine::Application app(world);
    game::MatchModeSelection::Select(mode);
    game::PrototypeArenaScene::Register(world.Scenes(), {.autoplay = true, .humanSeat = false, .view = false});
    if (!world.Scenes().Load(game::PrototypeArenaScene::Name)) throw std::runtime_error("the arena scene did not load");
    auto* round = world.GetScene().FindFirst<game::RoundManager>();
    auto* authority = world.GetScene().FindFirst<game::LocalGameplayAuthority>();
    if (!round || !authority) throw std::runtime_error("the arena scene has no match driver");
    recorder.Attach(*authority);
    if (loadouts == SeatLoadouts::Random && !AssignRandomLoadouts(*round, mode, world.GetRandom())) {
      throw std::runtime_error("the seats' random loadouts were refused");
    }

    app.Frame(FrameSeconds);  // the driver starts: loadouts are assigned, the first round is prepared
    RecordLoadouts(*round, report);
    RecordArena(*authority, report);
    while (round->State() != game::RoundState::MatchOver && world.GetTime().GameTimeAsDouble() < maxSimSeconds) {
      app.Frame(FrameSeconds);
    }
    report.finished = round->State() == game::RoundState::MatchOver;
    report.simSeconds = world.GetTime().GameTimeAsDouble();
  }
  report.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  return report;
}

}  // namespace orvellesim
