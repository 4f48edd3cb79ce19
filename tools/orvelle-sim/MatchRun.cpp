/*
 * Builds a world for one match, steps it frame by frame and fills a MatchReport from it. The
 * recorder collects events while frames run; the loadouts, the arena and the end state are read
 * directly from the scene. The report and recorder are declared outside the world's block, so they
 * outlive the world whose events feed them. Setup failures throw, whereas a match that stops early
 * returns a report with finished false.
 */
#include "MatchRun.h"

#include <chrono>
#include <stdexcept>

#include "engine/core/Application.h"
#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneLoader.h"
#include "engine/core/World.h"
#include "game/arena/IArenaSource.h"
#include "game/arena/OrvelleCollapseController.h"
#include "game/contracts/IGameplayAuthority.h"
#include "game/contracts/MatchModeSelection.h"
#include "game/gameplay/match/RoundManager.h"
#include "game/gameplay/participant/PlayerElimination.h"
#include "game/scenes/PrototypeArenaScene.h"
#include "game/spells/SpellCatalog.h"
#include "game/spells/SpellEnums.h"
#include "game/spells/SpellLoadout.h"

namespace orvellesim {
namespace {

// Runs after the driver's first frame, because default loadouts do not exist before it. Names come
// from the same ToString as the cast counts, so the two can be matched by spell name later.
void RecordLoadouts(const game::RoundManager& round, MatchReport& report) {
  for (const auto& ref : round.participants) {
    const game::PlayerElimination* participant = ref.Get();
    const auto* loadout = participant ? participant->Find<game::SpellLoadout>() : nullptr;
    if (!loadout) continue;
    auto& names = report.loadouts[participant->Owner().Name()];
    for (game::SpellId id : loadout->Choices().CopySecondaries()) names.push_back(game::ToString(id));
  }
}

// Without an arena source or an arena the report keeps its defaults: id 0, an empty name and no
// fallback.
void RecordArena(const game::IGameplayAuthority* authority, MatchReport& report) {
  const auto* source = dynamic_cast<const game::IArenaSource*>(authority);
  const game::OrvelleCollapseController* arena = source ? source->Arena() : nullptr;
  if (!arena) return;
  report.arenaCatalogFallback = arena->Catalog().Resolve(game::ArenaCatalog::BuiltInArenaId) != nullptr;
  if (const auto& definition = arena->Definition()) {
    report.arenaId = definition->ArenaId();
    report.arenaName = definition->DisplayName();
  } else {
    report.arenaId = 0;
    report.arenaName = arena->Catalog().FixedArena().displayName;
  }
}

}  // namespace

MatchReport RunMatch(const game::SharedMatchContent& content, game::GameMode mode, std::uint32_t seed,
                     double maxSimSeconds, SeatLoadouts loadouts) {
  MatchReport report;
  report.mode = mode;
  report.seed = seed;
  MatchRecorder recorder(report);
  const auto wallStart = std::chrono::steady_clock::now();
  {
    engine::World world(engine::WorldOptions{.randomSeed = seed, .logEcho = false});
    engine::World::Scope scope(world);
    engine::Application app(world);
    // The content and the mode go in before the scene is loaded, so that the scene is built with
    // both in place.
    content.AdoptInto(world);
    game::MatchModeSelection::Select(mode);
    game::PrototypeArenaScene::Register(world.Scenes(), {.autoplay = true, .humanSeat = false, .view = false});
    if (!world.Scenes().Load(game::PrototypeArenaScene::Name)) throw std::runtime_error("the arena scene did not load");
    // Handles: a driver or authority that goes mid-match ends the run unfinished.
    const engine::Ref<game::RoundManager> round = world.GetScene().FindFirstRef<game::RoundManager>();
    const engine::Ref<game::IGameplayAuthority> authority = world.GetScene().FindFirstRef<game::IGameplayAuthority>();
    if (!round || !authority) throw std::runtime_error("the arena scene has no match driver");
    if (!recorder.Attach(authority)) throw std::runtime_error("the arena scene's authority does not simulate");
    // Must come before the first frame, when the driver does its own assignment. The draws advance
    // the world's random source, so a seed plays out from a different point in the sequence than
    // with default loadouts.
    if (loadouts == SeatLoadouts::Random && !AssignRandomLoadouts(*round, mode, world.GetRandom())) {
      throw std::runtime_error("the seats' random loadouts were refused");
    }

    app.Frame(FrameSeconds);  // the driver starts: loadouts are assigned, the first round is prepared
    // The frame just run may have removed the driver, so the handle is tested again.
    if (round) RecordLoadouts(*round, report);
    RecordArena(authority.Get(), report);
    report.spellCatalogFallback = game::SpellCatalog::Load(world)->IsBuiltIn();
    const auto matchOver = [&round] { return round && round->State() == game::RoundState::MatchOver; };
    // The limit is tested between frames: at 0.02 seconds a frame, 1800 seconds allow about 90000
    // frames.
    while (round && authority && !matchOver() && world.GetTime().GameTimeAsDouble() < maxSimSeconds) {
      app.Frame(FrameSeconds);
    }
    // Asked again rather than inferred from the loop's end, so a match decided in the very last
    // frame still counts as finished.
    report.finished = matchOver();
    report.simSeconds = world.GetTime().GameTimeAsDouble();
  }
  // Taken after the block closes, so tearing down the world is part of the wall time.
  report.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  return report;
}

}  // namespace orvellesim
