// An arena catalog from JSON (arenas inline). Whatever the catalog keeps must play: every kept
// arena draws rounds and runs its whole collapse timeline, and every snapshot it produces on the
// way passes the check a client applies to a received one and survives the wire.
#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "fuzz/FuzzSupport.h"
#include "game/arena/ArenaCatalog.h"
#include "game/arena/ArenaGameplayState.h"
#include "game/arena/ArenaSnapshotWire.h"

namespace {

void CheckReceivable(const game::ArenaCatalog& catalog, const game::ArenaSnapshot& s, const char* when) {
  std::shared_ptr<const game::ArenaDefinition> resolved;
  std::string reason;
  fuzz::Check(catalog.TryResolveSnapshot(s, resolved, &reason) && resolved, when, reason);
  game::ArenaSnapshot back;
  fuzz::Check(game::ArenaSnapshotWire::TryDecode(game::ArenaSnapshotWire::Encode(s), back) && back == s,
              "a produced snapshot survives the wire", when);
}

void PlayFullCollapse(const game::ArenaCatalog& catalog, const std::shared_ptr<const game::ArenaDefinition>& arena) {
  game::ArenaGameplayState model;
  model.BeginMatch(arena);
  int draws = 0;
  // Every draw varies with the round, so rotations, mirrors and layouts all come up.
  const game::ArenaRandomRange random = [&draws](int min, int max) {
    return max > min ? min + (draws++ % (max - min)) : min;
  };
  const int regions = arena->RegionCount();
  for (int round = 1; round <= 3; ++round) {
    try {
      model.BeginRound(round, random);
    } catch (const game::ArenaConfigurationError& error) {
      fuzz::Fail("a kept arena fails to begin a round", error.what());
    }
    CheckReceivable(catalog, model.Snapshot(), "a round's first snapshot is accepted");
    double now = 100.0 * round;
    model.StartCombat(now);
    CheckReceivable(catalog, model.Snapshot(), "the snapshot at combat start is accepted");
    // Each tick lands exactly when the next step is due: warning, then collapse, per region.
    for (int step = 0; step < 2 * regions + 2 && model.Snapshot().Phase < regions; ++step) {
      const auto& s = model.Snapshot();
      now = s.WarningRegion < 0 ? std::max(now, s.CollapseAt - arena->WarningSeconds()) : std::max(now, s.CollapseAt);
      fuzz::Check(model.Tick(now), "a due step changes the snapshot");
      CheckReceivable(catalog, model.Snapshot(), "every snapshot of the timeline is accepted");
    }
    const auto& end = model.Snapshot();
    fuzz::Check(end.Phase == regions && end.SafeRegionMask == 0 && end.CollapseAt == 0.0,
                "the timeline ends fully collapsed");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::QuietWorld();
  const nlohmann::json doc = nlohmann::json::parse(data, data + size, nullptr, false);
  if (doc.is_discarded()) return 0;
  std::string error;
  const auto catalog = game::ArenaCatalog::FromJson(doc, error);
  if (!catalog) {
    fuzz::Check(!error.empty(), "a refused catalog says why");
    return 0;
  }
  for (int i = 0; i < catalog->Count(); ++i) {
    const auto arena = catalog->At(i);
    fuzz::Check(arena && arena->ArenaId() != 0, "kept arenas have an id");
    fuzz::Check(catalog->Resolve(arena->ArenaId()) == arena, "ids are unique");
    PlayFullCollapse(*catalog, arena);
  }
  std::shared_ptr<const game::ArenaDefinition> none;
  fuzz::Check(catalog->TryResolveSnapshot(game::ArenaSnapshot{}, none) && !none, "the fixed platform is accepted");
  return 0;
}
