/*
 * Runs a network match without anyone at the controls, by polling each frame. On the host it
 * starts matches and can seat a bot; on any peer it can pick upgrades and quit after the match.
 * The steps keep no queue: each one rereads the current state and returns early until its moment
 * comes, with a few remembered values preventing repeats.
 */
#include "game/scenes/NetworkLaunchDriver.h"

#include <array>
#include <string>

#include "engine/core/Application.h"
#include "engine/core/Entity.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "game/gameplay/bots/BotTemperament.h"
#include "game/gameplay/bots/SimpleArenaBot.h"
#include "game/netmatch/NetworkClientAutoplay.h"
#include "game/netmatch/NetworkGameBootstrap.h"
#include "game/netmatch/NetworkMatchDirector.h"
#include "game/netmatch/NetworkMatchHub.h"
#include "game/netmatch/NetworkParticipant.h"
#include "game/netmatch/NetworkParticipantRegistry.h"
#include "game/netmatch/NetworkRoundController.h"
#include "netcode/NetworkManager.h"

namespace game {

// False until the bootstrap has a network peer, so host work waits by itself.
bool NetworkLaunchDriver::IsHost() const {
  const NetworkGameBootstrap* b = bootstrap.Get();
  const netcode::NetworkManager* peer = b ? b->NetworkPeer() : nullptr;
  return peer && peer->IsServer();
}

// Measured against the last frame's time: match over noted at 12.0 and now 15.5 gives 3.5. It
// stays -1 unless exitAfterMatch is set, as only DriveExit notes the moment.
double NetworkLaunchDriver::MatchOverSince() const { return matchOverAt_ < 0.0 ? -1.0 : now_ - matchOverAt_; }

void NetworkLaunchDriver::OnFrame() {
  now_ = GetScene().GetWorld().GetTime().UnscaledTimeAsDouble();
  if (IsHost()) {
    DriveStart(now_);
    if (enterStarts) DriveEnter();
    if (autoplay) DriveHostBot();
  }
  if (autoplay) PickFirstUpgrade();
  if (exitAfterMatch) DriveExit(now_);
}

void NetworkLaunchDriver::DriveStart(double now) {
  NetworkMatchDirector* d = director.Get();
  NetworkRoundController* round = roundController.Get();
  // A startAt of zero or less turns the automatic start off.
  if (startAt <= 0 || !d || !round || round->State() != RoundState::Waiting || now < nextStartAttempt_) return;
  // When bots fill the seats only humans count, so added bots cannot satisfy the threshold
  // themselves.
  const int count = fillWithBots ? d->Registry().HumanCount() : d->RegisteredParticipantCount();
  if (count < startAt) return;
  // Set before the attempt, so a refused start is retried after the delay and not on every frame.
  nextStartAttempt_ = now + StartRetrySeconds;
  if (fillWithBots) d->ServerFillQuickPlayRosterWithBots();
  if (!startLogged_) {
    startLogged_ = true;
    engine::Log::Info("[NetworkMatch] Starting the match: " + std::to_string(d->RegisteredParticipantCount()) +
                          " participants registered.",
                      this);
  }
  // Clearing the flag on success lets the next match log its start again, while retries stay
  // quiet.
  if (d->ServerTryStartMatch()) startLogged_ = false;
}

void NetworkLaunchDriver::DriveEnter() {
  if (!engine::Input::Current().WasPressedThisFrame(engine::Key::Enter)) return;
  NetworkMatchDirector* d = director.Get();
  NetworkRoundController* round = roundController.Get();
  if (!d || !round) return;
  if (round->State() == RoundState::MatchOver) {
    // The host's own rematch request: a call on its own object runs at once, from client 0.
    if (NetworkParticipant* host = d->SpawnedParticipant(netcode::ServerClientId)) host->RequestRematch();
    return;
  }
  // Enter skips both the startAt threshold and the filling with bots.
  d->ServerTryStartMatch();
}

void NetworkLaunchDriver::DriveHostBot() {
  NetworkMatchDirector* d = director.Get();
  NetworkParticipant* seat = d ? d->SpawnedParticipant(netcode::ServerClientId) : nullptr;
  // Each seat object is set up once; a newly spawned one differs from the remembered seat and is
  // set up again.
  if (!seat || seat == botSeat_.Get()) return;
  botSeat_ = seat;
  // The bot alone drives the seat, through its command source: the seat's input is removed, not
  // just switched off, since the seat's input gate switches it on again as each round starts.
  NetworkClientAutoplay::TakeInputOff(seat->Owner());
  SimpleArenaBot& bot = seat->Owner().FindOrAdd<SimpleArenaBot>();
  BotTemperament::ForSeat(seat->ParticipantId().Value, d->AuthorityMode()).ApplyTo(bot);
  if (NetworkRoundController* round = roundController.Get()) bot.Configure(engine::MakeRef<IOnlineRoundDriver>(round));
}

NetworkParticipant* NetworkLaunchDriver::LocalParticipant() {
  // The cached seat is checked on every call, since it may have despawned or changed owner.
  if (NetworkParticipant* cached = local_.Get(); cached && cached->IsSpawnedAndOwnedHere() && !cached->IsBot()) {
    return cached;
  }
  local_.Reset();
  for (NetworkParticipant* p : GetScene().FindAll<NetworkParticipant>()) {
    if (p->IsSpawnedAndOwnedHere() && !p->IsBot()) {
      local_ = p;
      return p;
    }
  }
  return nullptr;
}

void NetworkLaunchDriver::PickFirstUpgrade() {
  const NetworkMatchHub* hub = NetworkMatchHub::Instance();
  if (!hub || hub->Phase() != RoundState::UpgradeSelection) return;
  NetworkParticipant* seat = LocalParticipant();
  if (!seat || seat->HasChosenUpgrade()) return;
  std::array<NetworkParticipant::Upgrade, 3> offer;
  std::int32_t offerId = 0;
  std::int32_t round = 0;
  if (!seat->TryGetCurrentUpgradeOffer(offer, offerId, round) || offerId == pickedOffer_) return;
  // The offer is remembered only once the choice was forwarded, so a failed attempt is repeated
  // next frame.
  if (seat->ForwardUpgradeChoice(offerId, 0)) pickedOffer_ = offerId;
}

void NetworkLaunchDriver::DriveExit(double now) {
  if (quitRequested_) return;
  if (matchOverAt_ < 0.0) {
    const NetworkMatchHub* hub = NetworkMatchHub::Instance();
    if (hub && hub->Phase() == RoundState::MatchOver) matchOverAt_ = now;
    return;
  }
  const NetworkGameBootstrap* b = bootstrap.Get();
  const netcode::NetworkManager* peer = b ? b->NetworkPeer() : nullptr;
  // A client stops waiting as soon as its connection is gone, but only after it has seen the match
  // end; the host always waits the full delay.
  const bool hostGone = !IsHost() && (!peer || !peer->IsConnectedClient());
  if (now - matchOverAt_ < ExitDelaySeconds && !hostGone) return;
  quitRequested_ = true;
  engine::Log::Info(hostGone ? "[NetworkMatch] The host has gone after the match: leaving."
                             : "[NetworkMatch] The match is over: leaving.",
                    this);
  engine::Application::RequestQuit();
}

}  // namespace game
