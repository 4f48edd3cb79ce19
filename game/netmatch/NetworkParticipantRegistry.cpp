/*
 * Keeps a map from client to id, the reverse map and the bot set in step with one another. Binding
 * and reserving test for conflicts before their first write, so a refusal leaves the tables as
 * they were. A bot's id appears in neither map, which is why looking up its client fails. Choosing
 * a free id does not claim it: the caller still has to bind or reserve that id before asking for
 * another.
 */
#include "game/netmatch/NetworkParticipantRegistry.h"

namespace game {

void NetworkParticipantRegistry::Clear() {
  clientToParticipant_.clear();
  participantToClient_.clear();
  botParticipants_.clear();
}

// A client that already holds an id is refused too, so repeating a successful bind returns false.
bool NetworkParticipantRegistry::TryBind(ClientId clientId, ParticipantId participantId) {
  if (!InRange(participantId)) return false;
  if (clientToParticipant_.count(clientId) != 0) return false;
  if (participantToClient_.count(participantId.Value) != 0) return false;
  if (botParticipants_.count(participantId.Value) != 0) return false;
  clientToParticipant_[clientId] = participantId.Value;
  participantToClient_[participantId.Value] = clientId;
  return true;
}

bool NetworkParticipantRegistry::TryGetParticipantId(ClientId clientId, ParticipantId& participantId) const {
  const auto it = clientToParticipant_.find(clientId);
  if (it == clientToParticipant_.end()) return false;
  participantId = ParticipantId(it->second);
  return true;
}

bool NetworkParticipantRegistry::TryGetClientId(ParticipantId participantId, ClientId& clientId) const {
  const auto it = participantToClient_.find(participantId.Value);
  if (it == participantToClient_.end()) return false;
  clientId = it->second;
  return true;
}

bool NetworkParticipantRegistry::OwnsParticipant(ClientId clientId, ParticipantId participantId) const {
  // The lookup must succeed before the ids are compared, so an unbound client does not own even
  // the invalid id.
  ParticipantId bound = ParticipantId::Invalid();
  return TryGetParticipantId(clientId, bound) && bound == participantId;
}

bool NetworkParticipantRegistry::IsBot(ParticipantId participantId) const {
  return botParticipants_.count(participantId.Value) != 0;
}

bool NetworkParticipantRegistry::TryReserveBot(ParticipantId participantId) {
  if (!InRange(participantId)) return false;
  if (participantToClient_.count(participantId.Value) != 0) return false;
  return botParticipants_.insert(participantId.Value).second;
}

bool NetworkParticipantRegistry::TryUnreserveBot(ParticipantId participantId) {
  if (!participantId.IsValid()) return false;
  return botParticipants_.erase(participantId.Value) != 0;
}

bool NetworkParticipantRegistry::TryUnbindClient(ClientId clientId, ParticipantId& participantId) {
  const auto it = clientToParticipant_.find(clientId);
  if (it == clientToParticipant_.end()) return false;
  participantId = ParticipantId(it->second);
  // The reverse entry goes first because it->second is read from the forward entry, which the next
  // line destroys.
  participantToClient_.erase(it->second);
  clientToParticipant_.erase(it);
  return true;
}

ParticipantId NetworkParticipantRegistry::AllocateNextParticipantId() const {
  // With a client on 0 and a bot on 1, both tests reject those ids and the result is 2.
  for (std::int32_t id = 0; id < MaxParticipants; ++id) {
    if (participantToClient_.count(id) == 0 && botParticipants_.count(id) == 0) return ParticipantId(id);
  }
  return ParticipantId::Invalid();
}

}  // namespace game
