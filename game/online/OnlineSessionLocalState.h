/*
 * Keeps the id, code, player id and host flag as copies of its own, which are replaced together
 * and do not follow later session changes.
 */
#pragma once
// The record of the bound session, as it was when bound.
#include <string>

namespace game {

class OnlineSessionLocalState {
 public:
  const std::string& SessionId() const { return sessionId_; }
  const std::string& SessionCode() const { return sessionCode_; }
  const std::string& VantorPlayerId() const { return playerId_; }
  bool IsSessionHost() const { return isHost_; }
  // Either text is enough, so a record with a code but no id counts as a session.
  bool HasSession() const { return !sessionId_.empty() || !sessionCode_.empty(); }

  void Assign(std::string sessionId, std::string sessionCode, std::string playerId, bool isSessionHost) {
    sessionId_ = std::move(sessionId);
    sessionCode_ = std::move(sessionCode);
    playerId_ = std::move(playerId);
    isHost_ = isSessionHost;
  }
  // Passes through Assign so that no field keeps an old value.
  void Clear() { Assign({}, {}, {}, false); }

 private:
  std::string sessionId_, sessionCode_, playerId_;
  bool isHost_ = false;
};

}  // namespace game
