/*
 * Tracks a roster, the subset still alive and a win count per roster id. Eliminations and removals
 * shrink the alive set; once at most one is left, TryResolveRound can settle the round. That sets
 * a flag blocking further eliminations and resolutions until BeginRound refills the alive set from
 * the roster.
 */
#include "game/contracts/MatchState.h"

#include <algorithm>

namespace game {

bool MatchState::Contains(ParticipantId id) const {
  return std::find(participants_.begin(), participants_.end(), id) != participants_.end();
}

void MatchState::Configure(const std::vector<ParticipantId>& roster) {
  participants_.clear();
  scores_.clear();
  for (ParticipantId id : roster) {
    if (!id.IsValid() || Contains(id)) continue;
    participants_.push_back(id);
    scores_[id] = 0;
  }
  ResetMatch();
}

void MatchState::ResetMatch() {
  currentRound_ = 1;
  for (auto& [id, score] : scores_) score = 0;
  BeginRound();
}

void MatchState::BeginNextRound() {
  ++currentRound_;
  BeginRound();
}

void MatchState::BeginRound() {
  alive_.clear();
  alive_.insert(participants_.begin(), participants_.end());
  roundResolved_ = false;
}

bool MatchState::TryEliminate(ParticipantId id) {
  if (roundResolved_) return false;
  return alive_.erase(id) > 0;
}

bool MatchState::AddParticipant(ParticipantId id, bool aliveInCurrentRound) {
  if (!id.IsValid() || Contains(id)) return false;
  participants_.push_back(id);
  scores_[id] = 0;
  // A newcomer to an already resolved round stays out until the next BeginRound.
  if (aliveInCurrentRound && !roundResolved_) alive_.insert(id);
  return true;
}

bool MatchState::RemoveParticipant(ParticipantId id) {
  if (!id.IsValid() || !Contains(id)) return false;
  // This may leave one or none alive, but the round stays open until TryResolveRound is called.
  alive_.erase(id);
  participants_.erase(std::remove(participants_.begin(), participants_.end(), id), participants_.end());
  scores_.erase(id);
  return true;
}

void MatchState::SyncConnectedParticipants(const std::vector<ParticipantId>* connected) {
  if (connected) {
    for (ParticipantId id : *connected) {
      if (id.IsValid()) AddParticipant(id, false);
    }
  }
  // Runs backwards by index because RemoveParticipant erases from this same vector. A null list
  // empties the roster.
  for (auto i = participants_.size(); i-- > 0;) {
    const ParticipantId id = participants_[i];
    const bool kept = connected && std::find(connected->begin(), connected->end(), id) != connected->end();
    if (!kept) RemoveParticipant(id);
  }
}

std::int32_t MatchState::GetScore(ParticipantId id) const {
  auto it = scores_.find(id);
  return it == scores_.end() ? 0 : it->second;
}

RoundResolvedResult MatchState::TryResolveRound(std::int32_t wins, std::optional<ParticipantId> voidWinner) {
  if (roundResolved_ || alive_.size() > 1) return RoundResolvedResult{};
  roundResolved_ = true;
  ParticipantId winner = ParticipantId::Invalid();
  if (alive_.size() == 1) {
    winner = *alive_.begin();
  } else if (voidWinner && Contains(*voidWinner)) {
    // With nobody alive, the supplied winner counts only while on the roster; otherwise the round
    // is a draw and no score changes.
    winner = *voidWinner;
  } else {
    return RoundResolvedResult{true, ParticipantId::Invalid(), true, 0, false};
  }
  const std::int32_t score = ++scores_[winner];
  // The target is at least 1: with wins 0 the first win ends the match, with wins 3 a score of 2
  // does not.
  return RoundResolvedResult{true, winner, false, score, score >= std::max(1, wins)};
}

}  // namespace game
