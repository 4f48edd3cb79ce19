/*
 * Adds status overlays and tint to seats, and picks how each seat's identity is shown. Wiring only
 * attaches the components; the identity is applied at start, when Present reads the seat's id and
 * asks who controls it.
 */
#include "game/scenes/ParticipantOverlayWiring.h"

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "game/contracts/INetworkOwnershipQuery.h"
#include "game/contracts/ParticipantIdentity.h"
#include "game/gameplay/bots/SimpleArenaBot.h"
#include "game/gameplay/participant/PlayerElimination.h"
#include "game/presentation/EliminationSpectatorController.h"
#include "game/presentation/NetworkParticipantPresentation.h"
#include "game/presentation/ParticipantStatePresentation.h"
#include "game/presentation/ParticipantVisualFeedback.h"

namespace game {

// Waits for start because the seat's id and bot are added after the entity itself is built.
void SeatIdentityPresentation::OnStart() { Present(); }

void SeatIdentityPresentation::Present() {
  const auto* identity = Find<ParticipantIdentity>();
  if (!identity) return;
  // An online answer settles ownership, so the offline test for a bot is never reached.
  if (const auto online = INetworkOwnershipQuery::Ask(Owner())) {
    NetworkParticipantPresentation::Apply(&Owner(), identity->participantId, online->isLocalOwner, online->isBot);
    return;
  }
  // Offline a bot's plate reads as the spectating bar names it ("PLAYER 3"), not "BOT 3".
  const bool isLocalOwner = Find<SimpleArenaBot>() == nullptr;
  const auto* elimination = Find<PlayerElimination>();
  // Without a PlayerElimination there is no display name to borrow, so such a bot gets the
  // standard label.
  if (isLocalOwner || !elimination) {
    NetworkParticipantPresentation::Apply(&Owner(), identity->participantId, isLocalOwner, !isLocalOwner);
    return;
  }
  NetworkParticipantPresentation::ApplyWithLabel(&Owner(), identity->participantId, false,
                                                 EliminationSpectatorController::DisplayName(*elimination));
}

void WireParticipantOverlay(engine::Scene& scene, engine::Entity& seat) {
  engine::Entity* visual = seat.FindChild("VisualRoot");
  if (!visual) visual = &scene.CreateEntity("VisualRoot", &seat.GetTransform());
  // FindOrAdd lets a seat be wired twice without doubling its overlays.
  visual->FindOrAdd<ParticipantStatePresentation>();
  seat.FindOrAdd<ParticipantVisualFeedback>();
}

void WireParticipantOverlays(engine::Scene& scene, const PrototypeArenaScene::Objects& objects) {
  for (PlayerElimination* participant : objects.participants) {
    engine::Entity& seat = participant->Owner();
    WireParticipantOverlay(scene, seat);
    seat.FindOrAdd<SeatIdentityPresentation>();
  }
}

}  // namespace game
