#pragma once
// What `--online` asks of "MainMenu": create a room, join one by its code, or quick play. The
// action sits on its own object in the menu scene and, once the private-room panel is there and
// no earlier connection is finishing, performs the request once through the panel itself, so
// it records the same session intent and loads the online arena as the panel's buttons do.
#include <cstdint>
#include <string>

#include "engine/core/Component.h"
#include "game/contracts/GameMode.h"

namespace engine {
class Scene;
}

namespace game {

struct OnlineLaunchRequest {
  enum class Kind { None, Create, Join, Quick };
  Kind kind = Kind::None;
  GameMode mode = GameMode::OrvelleSurvival;
  std::int32_t arenaId = 0;  // 0: a random arena
  std::string code;          // the room code, normalised
};

class OnlineLaunchAction final : public engine::Component {
 public:
  static constexpr const char* ObjectName = "OnlineLaunch";

  // Adds the action to the scene; a request of kind None adds nothing.
  static void Attach(engine::Scene& scene, const OnlineLaunchRequest& request);

  OnlineLaunchRequest request;
  bool Performed() const { return performed_; }

  void OnFrame() override;

 private:
  bool performed_ = false;
};

}  // namespace game
