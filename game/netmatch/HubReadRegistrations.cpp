#include "game/netmatch/HubReadRegistrations.h"

#include "engine/core/Entity.h"
#include "engine/core/World.h"
#include "game/netmatch/NetworkMatchHub.h"
#include "game/netmatch/OnlineHudReads.h"

// The build defines these when the reads' headers are in the tree (see CMakeLists.txt).
#ifdef ORVELLE_HAS_HUB_PHASE_QUERY
#include "game/contracts/IMatchHubPhaseQuery.h"
#endif
#ifdef ORVELLE_HAS_HUB_QUERY
#include "game/contracts/IMatchHubQuery.h"
#endif

namespace game {
namespace {

#ifdef ORVELLE_HAS_HUB_PHASE_QUERY
// Answers only while its hub is the world's spawned hub.
class HubPhaseRead final : public engine::Component, public IMatchHubPhaseQuery {
 public:
  engine::Ref<NetworkMatchHub> hub;
  std::optional<RoundState> HubPhase() const override {
    const NetworkMatchHub* h = hub.Get();
    if (!h || !h->IsSpawned()) return std::nullopt;
    return h->Phase();
  }
};
#endif

#ifdef ORVELLE_HAS_HUB_QUERY
class HubPhaseAndWinnerRead final : public engine::Component, public IMatchHubQuery {
 public:
  engine::Ref<NetworkMatchHub> hub;
  RoundState Phase() const override {
    const NetworkMatchHub* h = hub.Get();
    return h ? h->Phase() : RoundState::Waiting;
  }
  ParticipantId MatchWinner() const override {
    const NetworkMatchHub* h = hub.Get();
    return ParticipantId(h ? h->MatchWinner() : -1);
  }
};
#endif

}  // namespace

void HubReadRegistrations::Link([[maybe_unused]] NetworkMatchHub& hub) {
  HubBoardRead::Link(hub);
#ifdef ORVELLE_HAS_HUB_PHASE_QUERY
  auto& phase = hub.Owner().FindOrAdd<HubPhaseRead>();
  phase.hub = &hub;
  MatchHubPhase::SetQuery(engine::MakeRef<IMatchHubPhaseQuery>(&phase));
#endif
#ifdef ORVELLE_HAS_HUB_QUERY
  auto& read = hub.Owner().FindOrAdd<HubPhaseAndWinnerRead>();
  read.hub = &hub;
  engine::World::Current().Slot<MatchHubLink>().hub = engine::MakeRef<IMatchHubQuery>(&read);
#endif
}

void HubReadRegistrations::Unlink([[maybe_unused]] NetworkMatchHub& hub) {
  HubBoardRead::Unlink(hub);
#ifdef ORVELLE_HAS_HUB_PHASE_QUERY
  // Called only while this hub is still the world's hub, so the registered read is its own.
  MatchHubPhase::SetQuery({});
#endif
#ifdef ORVELLE_HAS_HUB_QUERY
  if (auto* link = engine::World::Current().FindSlot<MatchHubLink>()) {
    if (auto* read = hub.Owner().Find<HubPhaseAndWinnerRead>(); read && link->hub.Get() == read) link->hub.Reset();
  }
#endif
}

}  // namespace game
