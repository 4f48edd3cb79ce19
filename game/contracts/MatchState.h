#pragma once
// The authority's bookkeeping: the roster, who is alive this round, round wins, the round
// number, and when a round and the match are resolved. Each round resolves at most once.
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "game/contracts/GameplayRecords.h"

namespace game {

class MatchState {
 public:
  MatchState() { ResetMatch(); }

  // New roster (valid ids, first occurrence kept, list order), scores 0, then ResetMatch.
  void Configure(const std::vector<ParticipantId>& roster);
  void ResetMatch();
  void BeginNextRound();

  bool IsAlive(ParticipantId id) const { return alive_.count(id) > 0; }
  // False once the round is resolved; else removes the id and says whether it was alive.
  bool TryEliminate(ParticipantId id);
  bool AddParticipant(ParticipantId id, bool aliveInCurrentRound);
  bool RemoveParticipant(ParticipantId id);
  // Adds newcomers as not alive, then drops roster ids the list does not hold.
  void SyncConnectedParticipants(const std::vector<ParticipantId>* connected);
  std::int32_t GetScore(ParticipantId id) const;
  RoundResolvedResult TryResolveRound(std::int32_t winsToResolveMatch,
                                      std::optional<ParticipantId> simultaneousVoidWinner = std::nullopt);

  std::int32_t CurrentRound() const { return currentRound_; }
  std::int32_t ParticipantCount() const { return static_cast<std::int32_t>(participants_.size()); }
  std::int32_t AliveCount() const { return static_cast<std::int32_t>(alive_.size()); }
  bool RoundResolved() const { return roundResolved_; }
  const std::vector<ParticipantId>& Participants() const { return participants_; }
  bool Contains(ParticipantId id) const;

 private:
  void BeginRound();
  std::vector<ParticipantId> participants_;
  std::unordered_set<ParticipantId> alive_;
  std::unordered_map<ParticipantId, std::int32_t> scores_;
  bool roundResolved_ = false;
  std::int32_t currentRound_ = 1;
};

}  // namespace game
