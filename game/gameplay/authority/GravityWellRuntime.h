#pragma once
// One live gravity well: it pulls every other wizard toward its centre until it expires.
#include "engine/core/Math.h"
#include "game/contracts/ParticipantId.h"

namespace game {

struct GravityWellRuntime {
  ParticipantId Owner;
  engine::Vec3 Center{0.0f};
  float Radius = 0.0f;
  float PullStrength = 0.0f;
  double ExpiresAt = 0.0;  // spell-clock seconds

  // The pull at `position` on the ground: toward the centre, strongest near it and fading to
  // nothing at the rim; zero within 0.05 of the centre, at or beyond the rim, and for a well
  // without radius or strength.
  engine::Vec3 Acceleration(const engine::Vec3& position) const;
  bool Expired(double now) const { return now >= ExpiresAt; }
};

}  // namespace game
