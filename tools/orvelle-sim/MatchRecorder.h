#pragma once
// Listens to one match's gameplay authority and keeps what orvelle-sim reports of it: round and
// match winners, accepted casts per spell, hits, and eliminations by cause.
//
// Causes: "spell" when the participant's health ran out to a spell (or a rewind), "void" when
// the Void drained it, "fall" for everything else (falling off the platform, leaving the arena
// in SuddenSkorrun, a forced elimination).
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Event.h"
#include "engine/core/Object.h"
#include "game/contracts/GameMode.h"
#include "game/contracts/GameplayRecords.h"

namespace game {
class IGameplayAuthority;
class ISimulatingAuthority;
}  // namespace game

namespace orvellesim {

struct MatchReport {
  game::GameMode mode = game::GameMode::OrvelleSurvival;
  std::uint32_t seed = 0;
  std::int32_t arenaId = 0;
  std::string arenaName;
  std::vector<std::string> roundWinners;  // a name, or "draw"
  std::string matchWinner;                // empty while unfinished
  bool finished = false;
  std::map<std::string, int> casts;  // accepted casts by spell name
  int hits = 0;                      // accepted hits that landed (not blocked or reflected)
  int blocks = 0;
  int reflections = 0;
  int eliminationsBySpell = 0;
  int eliminationsByVoid = 0;
  int eliminationsByFall = 0;
  std::map<std::string, std::vector<std::string>> loadouts;  // participant name -> secondaries
  bool spellCatalogFallback = false;  // the built-in spells were played (the authored ones were unusable)
  bool arenaCatalogFallback = false;  // the built-in arena was played
  double simSeconds = 0.0;
  double wallSeconds = 0.0;

  nlohmann::json ToJson() const;
};

class MatchRecorder {
 public:
  explicit MatchRecorder(MatchReport& report) : report_(report) {}

  // Subscribes to the authority's events, its health changes included (false, with nothing
  // held, for an authority that does not simulate the match). The subscriptions end with the
  // recorder or the authority, whichever goes first.
  bool Attach(const engine::Ref<game::IGameplayAuthority>& authority);

 private:
  std::string NameOf(game::ParticipantId id) const;
  void OnCast(const game::SpellCastResult& result);
  void OnHit(const game::SpellHitResult& result);
  void OnHealth(const game::HealthChangedResult& result);
  void OnEliminated(const game::ParticipantEliminatedResult& result);
  void OnRound(const game::RoundResolvedResult& result);
  template <class... Args, class F>
  void Hold(const engine::Ref<game::IGameplayAuthority>& owner, engine::Event<Args...>& event, F handler) {
    subscriptions_.emplace_back(owner, event, event.Subscribe(std::move(handler)));
  }

  MatchReport& report_;
  engine::Ref<game::ISimulatingAuthority> authority_;  // empty once the match's world is gone
  std::vector<engine::Subscription> subscriptions_;
  // Why each participant's health last ran out this round, until its elimination is seen.
  std::unordered_map<std::int32_t, game::HealthDamageReason> deaths_;
};

}  // namespace orvellesim
