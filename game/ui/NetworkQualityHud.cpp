/*
 * Each due frame runs Sample and then Present. Sample takes the peer's round trip, feeds it into a
 * running average, classifies that average and merges the class into displayed_ using two hold
 * timers. Present copies the verdict to the label and needs nothing from Sample but displayed_, so
 * sampling goes on even while no label is set.
 */
#include "game/ui/NetworkQualityHud.h"

#include <algorithm>

#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/ui/Label.h"
#include "game/contracts/IOnlinePeerView.h"

namespace game {

void NetworkQualityHud::Configure(engine::Label* label) {
  qualityLabel_ = label;
  // -1 matches no verdict, so the Present below writes to the new label even if the verdict has
  // not changed.
  presented_ = -1;
  Present();
}

void NetworkQualityHud::OnFrame() {
  const double now = GetScene().GetWorld().GetTime().UnscaledTimeAsDouble();
  if (now < nextSample_) return;
  // Counted from now and not from the missed deadline, so a long frame yields one sample, not a
  // burst.
  nextSample_ = now + SampleSeconds;
  Sample();
  Present();
}

void NetworkQualityHud::Sample() {
  const IOnlinePeerView* peer = OnlinePeerLink::Current();
  if (!peer || !peer->IsListening() || !peer->HasTransport()) {
    displayed_ = OnlineNetworkQuality::Unknown;
    smoothedRtt_ = 0.0f;
    poorHoldSeconds_ = recoverHoldSeconds_ = 0.0f;
    return;
  }
  float rtt = 0.0f;
  if (peer->IsServer()) {
    peer->ConnectedRemoteClients(clients_);
    for (std::uint64_t client : clients_) {
      if (client != 0) rtt = std::max(rtt, peer->RoundTripMilliseconds(client));
    }
  } else {
    rtt = peer->RoundTripMilliseconds(0);
  }
  // A reading of 0 leaves the average alone. The first reading seeds it; after that, an average of
  // 100 and a reading of 200 give 100 + 100 * 0.3 = 130.
  if (rtt > 0.0f) smoothedRtt_ = smoothedRtt_ <= 0.0f ? rtt : smoothedRtt_ + (rtt - smoothedRtt_) * Smoothing;

  const OnlineNetworkQuality sample = OnlineNetworkQualityRules::ClassifyRtt(smoothedRtt_);
  if (sample == OnlineNetworkQuality::Poor) {
    recoverHoldSeconds_ = 0.0f;
    // Time is counted in samples: the eighth poor one in a row reaches 8 * 0.25 = 2 s.
    poorHoldSeconds_ += SampleSeconds;
  } else {
    poorHoldSeconds_ = 0.0f;
    recoverHoldSeconds_ = displayed_ == OnlineNetworkQuality::Poor ? recoverHoldSeconds_ + SampleSeconds : 0.0f;
  }
  displayed_ = OnlineNetworkQualityRules::UpdateSustained(displayed_, sample, poorHoldSeconds_, recoverHoldSeconds_);
}

void NetworkQualityHud::Present() {
  engine::Label* label = qualityLabel_.Get();
  if (!label || static_cast<std::int32_t>(displayed_) == presented_) return;
  presented_ = static_cast<std::int32_t>(displayed_);
  const bool poor = displayed_ == OnlineNetworkQuality::Poor;
  label->SetText(poor ? OnlineNetworkQualityRules::UnstableText : "");
  label->SetColor(poor ? engine::Color{1.0f, 0.55f, 0.4f, 1.0f} : engine::Color{0.7f, 0.85f, 0.95f, 1.0f});
}

}  // namespace game
