/*
 * Turns the authority's events into running totals in a MatchReport and serialises that report.
 * Attach ties each event to a handler that writes straight into the caller's report, so the report
 * must outlive the recorder. Health and elimination events work as a pair through deaths_: the
 * first notes why health ran out, the second uses up that note to pick the cause.
 */
#include "MatchRecorder.h"

#include "engine/core/Entity.h"
#include "game/contracts/IAuthorityEvents.h"
#include "game/contracts/IGameplayAuthority.h"
#include "game/contracts/ISimulatingAuthority.h"
#include "game/spells/SpellCatalog.h"
#include "game/spells/SpellEnums.h"

namespace orvellesim {

// The round count is the length of roundWinners, so draws count too: two names and one "draw" give
// 3.
nlohmann::json MatchReport::ToJson() const {
  nlohmann::json doc;
  doc["mode"] = game::ToString(mode);
  doc["seed"] = seed;
  doc["arena"] = {{"id", arenaId}, {"name", arenaName}};
  doc["finished"] = finished;
  doc["rounds"] = roundWinners.size();
  doc["roundWinners"] = roundWinners;
  // An unfinished match gives null, while a finished one without a winner gives an empty string.
  doc["matchWinner"] = finished ? nlohmann::json(matchWinner) : nlohmann::json(nullptr);
  doc["casts"] = casts;
  doc["hits"] = hits;
  doc["blocks"] = blocks;
  doc["reflections"] = reflections;
  doc["eliminations"] = {{"spell", eliminationsBySpell}, {"void", eliminationsByVoid}, {"fall", eliminationsByFall}};
  doc["loadouts"] = loadouts;
  doc["spellCatalogFallback"] = spellCatalogFallback;
  doc["arenaCatalogFallback"] = arenaCatalogFallback;
  doc["simSeconds"] = simSeconds;
  doc["wallSeconds"] = wallSeconds;
  return doc;
}

bool MatchRecorder::Attach(const engine::Ref<game::IGameplayAuthority>& authority) {
  subscriptions_.clear();
  game::IGameplayAuthority* gameplay = authority.Get();
  auto* events = dynamic_cast<game::IAuthorityEvents*>(gameplay);
  auto* simulating = dynamic_cast<game::ISimulatingAuthority*>(gameplay);
  // A dynamic_cast of a null pointer gives null, so an empty reference also ends here.
  if (!events || !simulating) return false;
  authority_ = engine::RefTo(simulating);
  Hold(authority, gameplay->SpellCastResolved(), [this](const game::SpellCastResult& r) { OnCast(r); });
  Hold(authority, gameplay->SpellHitResolved(), [this](const game::SpellHitResult& r) { OnHit(r); });
  Hold(authority, events->HealthChanged(), [this](const game::HealthChangedResult& r) { OnHealth(r); });
  Hold(authority, gameplay->ParticipantEliminated(),
       [this](const game::ParticipantEliminatedResult& r) { OnEliminated(r); });
  Hold(authority, gameplay->RoundResolved(), [this](const game::RoundResolvedResult& r) { OnRound(r); });
  return true;
}

// Falls back to "P" and the id when the authority is gone or no longer finds the participant.
std::string MatchRecorder::NameOf(game::ParticipantId id) const {
  const game::ISimulatingAuthority* authority = authority_.Get();
  const engine::Entity* participant = authority ? authority->FindParticipantObject(id) : nullptr;
  return participant ? participant->Name() : "P" + id.ToString();
}

void MatchRecorder::OnCast(const game::SpellCastResult& result) {
  if (!result.Accepted) return;
  ++report_.casts[game::ToString(game::SpellCatalog::FromLegacy(result.SpellId))];
}

void MatchRecorder::OnHit(const game::SpellHitResult& result) {
  if (!result.Accepted) return;
  // Reflected is tested first, so a hit flagged both reflected and blocked counts once, as a
  // reflection.
  if (result.Reflected) {
    ++report_.reflections;
  } else if (result.Blocked) {
    ++report_.blocks;
  } else {
    ++report_.hits;
  }
}

void MatchRecorder::OnHealth(const game::HealthChangedResult& result) {
  // A later event at or below zero health replaces the noted reason, so the last one decides.
  if (result.CurrentHealth <= 0.0f) deaths_[result.Target.Value] = result.Reason;
}

void MatchRecorder::OnEliminated(const game::ParticipantEliminatedResult& result) {
  if (!result.Accepted) return;
  const auto death = deaths_.find(result.ParticipantId.Value);
  // Relies on the health event arriving before the elimination; without a note the elimination
  // counts as a fall.
  if (death == deaths_.end()) {
    ++report_.eliminationsByFall;
    return;
  }
  if (death->second == game::HealthDamageReason::Void) {
    ++report_.eliminationsByVoid;
  } else {
    ++report_.eliminationsBySpell;
  }
  deaths_.erase(death);
}

void MatchRecorder::OnRound(const game::RoundResolvedResult& result) {
  if (!result.Resolved) return;
  // A note left from this round would give a fall in the next one a spell or Void cause.
  deaths_.clear();
  const bool winner = result.WinnerParticipantId.IsValid();
  report_.roundWinners.push_back(winner ? NameOf(result.WinnerParticipantId) : "draw");
  if (result.MatchResolved && winner) report_.matchWinner = NameOf(result.WinnerParticipantId);
}

}  // namespace orvellesim
