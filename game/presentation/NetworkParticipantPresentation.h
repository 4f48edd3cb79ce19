#pragma once
// Each participant id's identity colour and the identity presentation applied to a participant
// object: accent-tinted parts, a floating nameplate ("YOU", "BOT {n}" or the session's label)
// and the local-owner look of the wizard visual. Stateless; main thread only.
#include <array>
#include <cstdint>
#include <string>

#include "engine/render/Color.h"

namespace engine {
class Entity;
}

namespace game {

class NetworkParticipantPresentation {
 public:
  static constexpr std::array<engine::Color, 4> AccentColors = {{
      {0.32f, 0.78f, 1.0f, 1.0f},
      {0.92f, 0.28f, 0.32f, 1.0f},
      {0.96f, 0.68f, 0.18f, 1.0f},
      {0.68f, 0.38f, 0.95f, 1.0f},
  }};
  static constexpr float LabelHeight = 1.82f;
  static constexpr int LabelFontSize = 64;
  static constexpr float LocalOwnerCharacterSize = 0.058f;
  static constexpr float OtherCharacterSize = 0.052f;

  // White for an invalid (negative) id, else the entry id mod 4.
  static engine::Color AccentColor(std::int32_t participantId);
  // "YOU" for the local owner, "BOT {id + 1}" for a bot, else the session's display label of
  // the id, or "P{id + 1}" while no session answers.
  static std::string LabelText(std::int32_t participantId, bool isLocalOwner, bool isBot);
  // Nothing for a null root or an invalid id.
  static void Apply(engine::Entity* root, std::int32_t participantId, bool isLocalOwner, bool isBot);
  // The same with the nameplate's text given (offline seats are named like the spectating bar
  // names them).
  static void ApplyWithLabel(engine::Entity* root, std::int32_t participantId, bool isLocalOwner,
                             const std::string& label);
};

}  // namespace game
