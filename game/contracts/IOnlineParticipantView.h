#pragma once
// What the online HUD, the match menu and the debug overlay read of, and ask of, one networked
// participant: who plays it, its replicated state, its upgrade offer and choice, the rematch
// request, its owner's touch input, and its prediction figures. Implemented by the networked
// participant; found through the network peer (IOnlinePeerView::SpawnedParticipants).
#include <cstdint>
#include <memory>
#include <span>

#include "game/contracts/ParticipantId.h"

namespace engine {
class Entity;
}

namespace game {

class SpellUpgradeDefinition;

// The owner's prediction figures; all zero until this device predicts its moves.
struct NetworkPredictionReadout {
  std::uint32_t lastSentSequence = 0;
  std::uint32_t lastAcknowledgedSequence = 0;
  std::int32_t unacknowledgedInputs = 0;
  float lastPositionError = 0.0f;
  // "None", "Smooth" or "Hard".
  const char* lastCorrection = "None";
  float averageError = 0.0f;
  float maximumError = 0.0f;
  std::uint32_t smoothCorrections = 0;
  std::uint32_t hardCorrections = 0;
  std::int32_t inputBufferHighWater = 0;
};

class IOnlineParticipantView {
 public:
  using Upgrade = std::shared_ptr<const SpellUpgradeDefinition>;
  virtual ~IOnlineParticipantView() = default;

  // The participant's object (its impact and loadout components live on it).
  virtual engine::Entity& ParticipantObject() const = 0;
  virtual bool IsOwner() const = 0;
  virtual bool IsBot() const = 0;
  // This device runs the match (the host).
  virtual bool IsServer() const = 0;
  virtual std::uint64_t OwnerClientId() const = 0;
  virtual ParticipantId Id() const = 0;
  virtual float ReplicatedImpact() const = 0;
  virtual bool ReplicatedEliminated() const = 0;
  virtual bool IsActiveInRound() const = 0;
  virtual bool HasChosenUpgrade() const = 0;

  // The owner's current offer: up to three definitions into `destination`.
  virtual bool TryGetCurrentUpgradeOffer(std::span<Upgrade> destination, std::int32_t& offerId,
                                         std::int32_t& round) const = 0;
  virtual bool ForwardUpgradeChoice(std::int32_t offerId, std::int32_t choiceIndex) = 0;
  virtual bool RequestRematch() = 0;
  // Cancels any touch aim or stick in progress on this device.
  virtual void CancelTouchInput() = 0;
  virtual NetworkPredictionReadout Prediction() const = 0;
};

}  // namespace game
