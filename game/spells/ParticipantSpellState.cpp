/*
 * Stores when a participant's spell effects end and answers whether they still run by comparing
 * those times with the spell clock. The setters replace unusable numbers with zeros before storing
 * them, and the Active tests rely on that: a zero radius or expiry reads as no effect. Nothing
 * here counts down or clears itself, so an expired effect keeps its old values until it is set
 * again or cleared.
 */
#include "game/spells/ParticipantSpellState.h"

#include <cmath>

#include "engine/core/World.h"
#include "game/contracts/SimulationClock.h"

namespace game {
namespace {

double FiniteTime(double time) { return std::isfinite(time) ? time : 0.0; }
float UsableRadius(float radius) { return radius > 0.0f && std::isfinite(radius) ? radius : 0.0f; }
engine::Vec3 FiniteOrZero(const engine::Vec3& v) { return engine::IsFinite(v) ? v : engine::Vec3(0.0f); }

}  // namespace

double ParticipantSpellState::Clock() {
  const double now = SimulationClock::Now();
  return std::isfinite(now) ? now : engine::World::Current().GetTime().GameTimeAsDouble();
}

bool ParticipantSpellState::ShieldActive() const { return shieldExpiresAt_ > Clock(); }

bool ParticipantSpellState::ReflectionActive() const {
  const double now = Clock();
  // The shield must end after now, while the reflection still holds at its very last instant. With
  // a shield until 12.0 and a reflection until 11.5, a hit at 11.5 is reflected and one at 11.6 is
  // not.
  return now < shieldExpiresAt_ && now <= reflectionExpiresAt_ && reflectionExpiresAt_ > 0.0;
}

bool ParticipantSpellState::GravityActive() const { return gravityRadius_ > 0.0f && gravityExpiresAt_ > Clock(); }

bool ParticipantSpellState::MeteorActive() const { return meteorRadius_ > 0.0f && meteorImpactsAt_ > Clock(); }

void ParticipantSpellState::SetShield(double expires) {
  shieldExpiresAt_ = FiniteTime(expires);
  // A plain shield drops the reflection window left by an earlier one.
  reflectionExpiresAt_ = 0.0;
}

void ParticipantSpellState::SetShieldWithReflection(double expires, double reflectionExpires) {
  shieldExpiresAt_ = FiniteTime(expires);
  const double reflection = FiniteTime(reflectionExpires);
  // Compared with the stored shield time, so a non-finite shield also removes the reflection. A
  // window that is too long is dropped, not shortened: shield 10 with reflection 10.5 stores 0.
  reflectionExpiresAt_ = reflection > 0.0 && reflection <= shieldExpiresAt_ ? reflection : 0.0;
}

void ParticipantSpellState::SetGravity(const engine::Vec3& center, float radius, double expires) {
  gravityCenter_ = FiniteOrZero(center);
  gravityRadius_ = UsableRadius(radius);
  gravityExpiresAt_ = FiniteTime(expires);
}

void ParticipantSpellState::SetMeteor(const engine::Vec3& center, float radius, double impactsAt) {
  meteorCenter_ = FiniteOrZero(center);
  meteorRadius_ = UsableRadius(radius);
  meteorImpactsAt_ = FiniteTime(impactsAt);
}

void ParticipantSpellState::ClearGravity() {
  gravityCenter_ = engine::Vec3(0.0f);
  gravityRadius_ = 0.0f;
  gravityExpiresAt_ = 0.0;
}

void ParticipantSpellState::ClearMeteor() {
  meteorCenter_ = engine::Vec3(0.0f);
  meteorRadius_ = 0.0f;
  meteorImpactsAt_ = 0.0;
}

void ParticipantSpellState::Clear() {
  shieldExpiresAt_ = 0.0;
  reflectionExpiresAt_ = 0.0;
  ClearGravity();
  ClearMeteor();
  lastRewindOrigin_ = engine::Vec3(0.0f);
}

}  // namespace game
