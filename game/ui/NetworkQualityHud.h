#pragma once
// The connection verdict of an online match: samples the transport's round trip four times a
// second (the largest to any client on the host, the one to the host on a client), smooths it,
// classifies it with hold times (OnlineNetworkQualityRules) and, when it has a label, shows
// "UNSTABLE CONNECTION" while the verdict is Poor and nothing otherwise. The label's text and
// colour are written only when the verdict changes. Without a listening peer it reads Unknown.
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "game/ui/OnlineNetworkQualityRules.h"

namespace engine {
class Label;
}

namespace game {

class NetworkQualityHud : public engine::Component {
 public:
  static constexpr float SampleSeconds = 0.25f;
  static constexpr float Smoothing = 0.3f;

  void Configure(engine::Label* label);
  void OnFrame() override;
  // One sample now, whatever the clock (benches).
  void SampleNow() {
    Sample();
    Present();
  }

  OnlineNetworkQuality Displayed() const { return displayed_; }
  float SmoothedRtt() const { return smoothedRtt_; }

 private:
  void Sample();
  void Present();

  engine::Ref<engine::Label> qualityLabel_;
  OnlineNetworkQuality displayed_ = OnlineNetworkQuality::Unknown;
  std::int32_t presented_ = -1;
  float poorHoldSeconds_ = 0.0f;
  float recoverHoldSeconds_ = 0.0f;
  double nextSample_ = 0.0;
  float smoothedRtt_ = 0.0f;
  std::vector<std::uint64_t> clients_;
};

}  // namespace game
