/*
 * Polls the online links afresh on each drawn frame and turns what they report into text lines.
 * OnFrame handles the toggle and the listening check, then ComposeLines reads the peer, hub,
 * bootstrap and session, any of which may be null, and writes through a LineWriter over last
 * frame's strings. The finished lines then go to the engine's text overlay. The participant list
 * is a member so its storage is reused, and it is refilled on each composition before it is read.
 */
#include "game/ui/NetworkDebugOverlay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/core/Scene.h"
#include "engine/core/Screen.h"
#include "engine/core/World.h"
#include "engine/input/Input.h"
#include "game/contracts/IOnlineBootstrapView.h"
#include "game/contracts/IOnlineMatchBoard.h"
#include "game/contracts/IOnlineParticipantView.h"
#include "game/contracts/IOnlinePeerView.h"
#include "game/contracts/IOnlineSessionStatus.h"
#include "game/ui/OnlineIdentityDisplay.h"

namespace game {
namespace {

// Appends one line, reusing the strings already in `out`.
class LineWriter {
 public:
  explicit LineWriter(std::vector<std::string>& out) : out_(out) {}
  // Cuts off lines left from a longer earlier frame: with 20 strings in `out` and 14 written, the
  // last 6 go. Until the writer is destroyed, `out` may still end in old text.
  ~LineWriter() { out_.resize(used_); }
  template <class... Args>
  void Line(const char* format, Args... args) {
    char buffer[160];
    const int n = std::snprintf(buffer, sizeof(buffer), format, args...);
    if (used_ == out_.size()) out_.emplace_back();
    // snprintf returns the length the whole text would need, or a negative value on error. The
    // clamp turns 200 into the 159 characters that fit and an error into an empty line.
    out_[used_++].assign(buffer, static_cast<std::size_t>(std::clamp(n, 0, int(sizeof(buffer)) - 1)));
  }

 private:
  std::vector<std::string>& out_;
  std::size_t used_ = 0;
};

}  // namespace

const char* NetworkDebugOverlay::PhaseName(std::int32_t value) {
  // Indexed by the replicated number, so the order must follow the phase values: 5 gives
  // "MatchOver", while 6 and -1 fail the range check.
  static constexpr const char* Names[] = {"Waiting", "Playing", "RoundOver", "UpgradeSelection", "Resetting",
                                          "MatchOver"};
  constexpr std::int32_t Count = static_cast<std::int32_t>(std::size(Names));
  return value >= 0 && value < Count ? Names[value] : "Unknown";
}

engine::OverlayArea NetworkDebugOverlay::Area(int screenWidth) {
  // 342 is the width of 330 plus a right margin of 12: a 1280 wide screen gives x = 938. At 300
  // wide the difference is negative and x stays at 12.
  return {std::max(12.0f, float(screenWidth) - 342.0f), 12.0f, 330.0f, 520.0f};
}

void NetworkDebugOverlay::ComposeLines(std::vector<std::string>& out) const {
  LineWriter w(out);
  const IOnlinePeerView* peer = OnlinePeerLink::Current();
  const IOnlineMatchBoard* hub = OnlineMatchBoardLink::Current();
  const IOnlineBootstrapView* boot = bootstrap.Get();
  const IOnlineSessionStatus* session = OnlineSessionStatusLink::Current();

  w.Line("ONLINE MODE: %s", boot ? boot->TransportModeLabel() : "n/a");
  if (session) {
    w.Line("SESSION STATE: %s", session->StateName().c_str());
    if (const auto code = session->SessionCode()) w.Line("SESSION CODE: %s", code->c_str());
    w.Line("VANTOR PLAYER: %s", OnlineIdentityDisplay::RedactPlayerId(session->PlayerId()).c_str());
  }
  const bool server = peer && peer->IsServer();
  // Host is asked before Server, so a peer that reports both reads as "Host".
  w.Line("ROLE: %s", !peer ? "Client" : peer->IsHost() ? "Host" : server ? "Server" : "Client");
  const unsigned long long clientId = peer ? peer->LocalClientId() : 0;
  w.Line("ClientId: %llu", clientId);

  const IOnlineParticipantView* local = nullptr;
  // Cleared even without a peer, or the loops below would walk pointers kept from an earlier call.
  participants_.clear();
  if (peer) peer->SpawnedParticipants(participants_);
  for (const IOnlineParticipantView* view : participants_) {
    if (view->OwnerClientId() == clientId) {
      local = view;
      break;
    }
  }
  w.Line("LOCAL PARTICIPANT: %s", (local ? local->Id() : ParticipantId::Invalid()).ToString().c_str());
  w.Line("CONNECTED: %d / %d", hub ? hub->ConnectedCount() : 0, 4);
  w.Line("Status: %s", boot ? boot->ConnectionStatusName() : "n/a");
  // Measured only for a client that is not also the server; a host shows 0.
  const float rtt = peer && peer->IsClient() && !server ? peer->RoundTripMilliseconds(0) : 0.0f;
  w.Line("RTT: %.0f ms", double(rtt));
  w.Line("SERVER TICK: %llu", static_cast<unsigned long long>(peer ? peer->ServerTick() : 0));
  if (local) {
    const NetworkPredictionReadout p = local->Prediction();
    w.Line("INPUT SEQUENCE: %u", p.lastSentSequence);
    w.Line("LAST ACK: %u", p.lastAcknowledgedSequence);
    w.Line("UNACKED INPUTS: %d", p.unacknowledgedInputs);
    w.Line("POSITION ERROR: %.3f", double(p.lastPositionError));
    w.Line("CORRECTION: %s", p.lastCorrection ? p.lastCorrection : "None");
    w.Line("ERROR AVG/MAX: %.3f / %.3f", double(p.averageError), double(p.maximumError));
    w.Line("CORRECTIONS S/H: %u / %u", p.smoothCorrections, p.hardCorrections);
    w.Line("INPUT BUFFER HIGH-WATER: %d", p.inputBufferHighWater);
  }
  // The replicated value as sent: a byte outside the phases names nothing beyond the table.
  w.Line("Round: %s #%d", hub ? PhaseName(hub->PhaseValue()) : "Waiting", hub ? hub->CurrentRound() : 1);
  // `server` is true only with a peer, so the peer needs no null check inside.
  if (server) {
    w.Line("SERVER PARTICIPANTS: %d", hub ? hub->ConnectedCount() : 0);
    w.Line("ACTIVE PROJECTILES: %d", peer->ActiveNetworkedProjectiles());
  }
  for (const IOnlineParticipantView* view : participants_) {
    const ParticipantId id = view->Id();
    const char* state = view->ReplicatedEliminated() ? "OUT" : view->IsActiveInRound() ? "Alive" : "Wait";
    const float impact = view->ReplicatedImpact();
    // Seats count from 1, as the HUD shows them.
    const std::string seat = id.IsValid() ? std::to_string(id.Value + 1) : id.ToString();
    // The score is looked up by the zero-based id while the label counts from 1: id 0 prints as P1
    // with GetScore(0). An invalid id shows score 0 without asking the hub.
    w.Line("P%s: Impact %.0f %s Score %d", seat.c_str(), std::isfinite(impact) ? double(impact) : 0.0, state,
           hub && id.IsValid() ? hub->GetScore(id.Value) : 0);
  }
}

void NetworkDebugOverlay::OnFrame() {
  // Read before the early return, so the key also works while the overlay is hidden or the peer is
  // not listening.
  if (engine::Input::Current().WasPressedThisFrame(engine::Key::F3)) showOverlay_ = !showOverlay_;
  const IOnlinePeerView* peer = OnlinePeerLink::Current();
  if (!showOverlay_ || !peer || !peer->IsListening()) {
    lines_.clear();
    return;
  }
  ComposeLines(lines_);
  engine::TextOverlay::Current().Show(Area(GetScene().GetWorld().Slot<engine::Screen>().Width()), lines_);
}

}  // namespace game
