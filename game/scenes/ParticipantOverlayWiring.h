#pragma once
// The participant overlays of the arena scene, on every seat: the status overlays on its
// "VisualRoot", the renderer tint on the participant, and its identity presentation (accent
// parts, nameplate, local-owner look) applied once everything has woken. Online the network
// layer says who owns a seat; offline the seat's own controls do: a bot plays it, or the human.
// Offline a bot's nameplate names it as the spectating bar does ("PLAYER {id + 1}").
#include "engine/core/Component.h"
#include "game/scenes/PrototypeArenaScene.h"

namespace engine {
class Entity;
class Scene;
}  // namespace engine

namespace game {

class SeatIdentityPresentation : public engine::Component {
 public:
  void OnStart() override;
  void Present();
};

// One seat's status overlays and tint (the networked participant presents its own identity).
void WireParticipantOverlay(engine::Scene& scene, engine::Entity& seat);
void WireParticipantOverlays(engine::Scene& scene, const PrototypeArenaScene::Objects& objects);

}  // namespace game
