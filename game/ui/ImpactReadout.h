#pragma once
// The desktop HUD's impact read-out: "IMPACT {n}%" for one participant, n its impact rounded to
// the nearest whole number (halves to the even one). The text changes only when n does, so a
// quiet frame costs a comparison. Without a participant the read-out hides itself. The touch
// vitals take its place on a phone and hide it.
#include <cstdint>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class Label;
}

namespace game {

class PlayerImpact;

class ImpactReadout : public engine::Component {
 public:
  engine::Ref<PlayerImpact> impact;
  engine::Ref<engine::Label> text;

  void OnStart() override;
  void OnFrame() override;

  static std::string Text(std::int64_t percent);

 private:
  std::int64_t shown_ = -1;
};

}  // namespace game
