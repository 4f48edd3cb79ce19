#pragma once
// The host's table of which connected client owns which participant id (0 to 3) and which ids
// bots hold. An id is bound to one client, reserved for a bot, or free; the two maps always hold
// the same pairs. Every operation reports failure by its result and then changes nothing.
#include <cstdint>
#include <map>
#include <set>

#include "game/contracts/ParticipantId.h"

namespace game {

class NetworkParticipantRegistry {
 public:
  using ClientId = std::uint64_t;
  static constexpr std::int32_t MaxParticipants = 4;

  int Count() const { return HumanCount() + BotCount(); }
  int HumanCount() const { return static_cast<int>(clientToParticipant_.size()); }
  int BotCount() const { return static_cast<int>(botParticipants_.size()); }
  void Clear();

  bool TryBind(ClientId clientId, ParticipantId participantId);
  bool TryGetParticipantId(ClientId clientId, ParticipantId& participantId) const;
  bool TryGetClientId(ParticipantId participantId, ClientId& clientId) const;
  bool OwnsParticipant(ClientId clientId, ParticipantId participantId) const;
  bool IsBot(ParticipantId participantId) const;
  bool TryReserveBot(ParticipantId participantId);
  bool TryUnreserveBot(ParticipantId participantId);
  bool TryUnbindClient(ClientId clientId, ParticipantId& participantId);
  // The lowest free id of 0..3; Invalid when all four are taken.
  ParticipantId AllocateNextParticipantId() const;

 private:
  static bool InRange(ParticipantId id) { return id.Value >= 0 && id.Value < MaxParticipants; }
  std::map<ClientId, std::int32_t> clientToParticipant_;
  std::map<std::int32_t, ClientId> participantToClient_;
  std::set<std::int32_t> botParticipants_;
};

}  // namespace game
