#pragma once
// What a reconciliation sample was taken under, for the owner's figures: plain walking (the
// prediction's own drift), airborne (the host's body off the ground, where the stick does not
// steer), a new movement epoch (knockback, elimination or a teleport the owner could not foresee),
// the host's knockback lock, a throw (planar speed beyond walking), or while eliminated.
#include <cstdint>
#include <string_view>

namespace game {

enum class NetworkCorrectionCause : std::uint8_t { Drift, Airborne, Epoch, Locked, Thrown, Eliminated };

inline constexpr int NetworkCorrectionCauseCount = 6;

constexpr std::string_view NetworkCorrectionCauseName(NetworkCorrectionCause cause) {
  switch (cause) {
    case NetworkCorrectionCause::Drift: return "drift";
    case NetworkCorrectionCause::Airborne: return "airborne";
    case NetworkCorrectionCause::Epoch: return "epoch";
    case NetworkCorrectionCause::Locked: return "locked";
    case NetworkCorrectionCause::Thrown: return "thrown";
    case NetworkCorrectionCause::Eliminated: return "eliminated";
  }
  return "unknown";
}

}  // namespace game
