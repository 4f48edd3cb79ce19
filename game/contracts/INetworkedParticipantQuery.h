#pragma once
// What presentation reads of a networked participant: implemented by the networked participant
// component on an online participant's object. Offline participants carry none, so finding none
// (on the object, or among a transform's ancestors) means "not networked".
namespace game {

class INetworkedParticipantQuery {
 public:
  virtual ~INetworkedParticipantQuery() = default;
  // The host's configured bot flag, else the replicated one.
  virtual bool IsBot() const = 0;
  // This device owns the participant and it is not a bot.
  virtual bool IsLocalHuman() const = 0;
  // Takes part in the current round (a late joiner waits for the next).
  virtual bool IsActiveInRound() const = 0;
};

}  // namespace game
