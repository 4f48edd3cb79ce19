#pragma once
// A participant's timed spell effects: shield, perfect reflection, its gravity well, its pending
// meteor and where it last rewound from. Expiry fields are times on the spell clock and never
// tick by themselves: the Active tests compare them with the clock when read. Written by the gameplay authority on the
// simulating side and mirrored from replicated state on clients; presentation reads it. All zero at start and after
// Clear().
//
// The spell clock is the simulation clock of the contracts (SimulationClock): the network server
// time while the network layer has installed its source (a peer listens), else scaled game time
// in double precision.
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace game {

class ParticipantSpellState : public engine::Component {
 public:
  // The spell clock of the current world; a non-finite network reading falls back to game time.
  static double Clock();

  double ShieldExpiresAt() const { return shieldExpiresAt_; }
  double ReflectionExpiresAt() const { return reflectionExpiresAt_; }
  const engine::Vec3& GravityCenter() const { return gravityCenter_; }
  float GravityRadius() const { return gravityRadius_; }
  double GravityExpiresAt() const { return gravityExpiresAt_; }
  const engine::Vec3& MeteorCenter() const { return meteorCenter_; }
  float MeteorRadius() const { return meteorRadius_; }
  double MeteorImpactsAt() const { return meteorImpactsAt_; }
  const engine::Vec3& LastRewindOrigin() const { return lastRewindOrigin_; }

  bool ShieldActive() const;      // the shield ends after now
  bool ReflectionActive() const;  // shield up, reflection set and not yet over
  bool GravityActive() const;     // a radius and an expiry after now
  bool MeteorActive() const;      // a radius and an impact after now

  // Non-finite times are stored as 0 (no effect) and negative or non-finite radii as 0, so a
  // bad mirrored value can never leave an endless effect.
  void SetShield(double expires);
  // The reflection window is kept only when it is above 0 and ends no later than the shield.
  void SetShieldWithReflection(double expires, double reflectionExpires);
  void SetGravity(const engine::Vec3& center, float radius, double expires);
  void SetMeteor(const engine::Vec3& center, float radius, double impactsAt);
  void ClearGravity();
  void ClearMeteor();
  void SetLastRewindOrigin(const engine::Vec3& origin) { lastRewindOrigin_ = origin; }
  void Clear();

 private:
  double shieldExpiresAt_ = 0.0;
  double reflectionExpiresAt_ = 0.0;
  engine::Vec3 gravityCenter_{0.0f};
  float gravityRadius_ = 0.0f;
  double gravityExpiresAt_ = 0.0;
  engine::Vec3 meteorCenter_{0.0f};
  float meteorRadius_ = 0.0f;
  double meteorImpactsAt_ = 0.0;
  engine::Vec3 lastRewindOrigin_{0.0f};
};

}  // namespace game
