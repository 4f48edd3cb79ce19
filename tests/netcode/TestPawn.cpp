/*
 * Gives each remote call a handler that appends the sender and value to a list, so tests can check
 * what arrived and from whom. Score changes are recorded through a subscription made in the
 * constructor, and the spawn hook copies score and label to show what they held when it ran.
 */
#include "tests/netcode/TestPawn.h"

namespace nettest {

using netcode::CallDirection;
using netcode::Delivery;

TestPawn::TestPawn()
    : netcode::NetComponent("TestPawn"),
      submit(this, 212533448, CallDirection::OwnerToServer, Delivery::Reliable,
             [this](const netcode::CallContext& c, std::uint32_t v) { submits.push_back({c.sender, v}); }),
      epoch(this, 2073062630, CallDirection::ServerToOwner, Delivery::Reliable,
            [this](const netcode::CallContext& c, std::uint32_t v) { epochs.push_back({c.sender, v}); }),
      snap(this, 1110771532, CallDirection::ServerToOwner, Delivery::Unreliable,
           [this](const netcode::CallContext& c, std::uint32_t v) {
             snaps.push_back({c.sender, v});
             // Pairs each snap with the newest epoch received so far, or 0 if there is none yet.
             snapEpochs.push_back(epochs.empty() ? 0 : epochs.back().value);
           }),
      notice(this, 2436725056, CallDirection::ServerToAll, Delivery::Reliable,
             [this](const netcode::CallContext& c, std::uint32_t v) { notices.push_back({c.sender, v}); }),
      bytesCall(this, 857892767, CallDirection::OwnerToServer, Delivery::Reliable,
                [this](const netcode::CallContext& c, std::int32_t v, const std::vector<std::uint8_t>& b) {
                  // Shares the submits list and folds both arguments into one number: v = 5 with
                  // three bytes is recorded as 8.
                  submits.push_back({c.sender, static_cast<std::uint32_t>(v + static_cast<std::int32_t>(b.size()))});
                }) {
  score.Changed.Subscribe([this](const std::int32_t& previous, const std::int32_t& current) {
    ++scoreChanges;
    scoreEvents.emplace_back(previous, current);
  });
}

void TestPawn::OnNetworkSpawn() {
  ++spawnCount;
  scoreAtSpawn = score.Value();
  labelAtSpawn = label.Value().ToString();
}

}  // namespace nettest
