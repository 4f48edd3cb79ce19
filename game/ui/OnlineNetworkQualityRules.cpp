/*
 * ClassifyRtt judges one reading, and UpdateSustained merges that class with the current verdict.
 * Nothing is remembered here: the caller keeps the verdict and both hold times, and must add the
 * present sample to them before the call.
 */
#include "game/ui/OnlineNetworkQualityRules.h"

#include <cmath>

namespace game {

OnlineNetworkQuality OnlineNetworkQualityRules::ClassifyRtt(float rttMilliseconds) {
  // Written as a negation so that not-a-number also becomes Unknown.
  if (!(rttMilliseconds > 0.0f)) return OnlineNetworkQuality::Unknown;
  if (rttMilliseconds <= GoodRttMilliseconds) return OnlineNetworkQuality::Good;
  if (rttMilliseconds <= FairRttMilliseconds) return OnlineNetworkQuality::Fair;
  return OnlineNetworkQuality::Poor;
}

OnlineNetworkQuality OnlineNetworkQualityRules::UpdateSustained(OnlineNetworkQuality current,
                                                                OnlineNetworkQuality sampled, float poorHoldSeconds,
                                                                float recoverHoldSeconds) {
  switch (sampled) {
    case OnlineNetworkQuality::Poor:
      if (poorHoldSeconds >= PoorSustainSeconds) return OnlineNetworkQuality::Poor;
      // A poor spell that is still too short keeps the verdict. From Unknown there is none to
      // keep, so it starts at Fair.
      return current == OnlineNetworkQuality::Unknown ? OnlineNetworkQuality::Fair : current;
    case OnlineNetworkQuality::Good:
    case OnlineNetworkQuality::Fair:
      // After 1.25 s of better samples Poor stays; at 1.5 s it goes straight to the sampled class.
      // Changes between Good and Fair need no hold.
      if (current == OnlineNetworkQuality::Poor && recoverHoldSeconds < RecoverSustainSeconds) {
        return OnlineNetworkQuality::Poor;
      }
      return sampled;
    default:
      // An Unknown sample carries no evidence, so even Poor stands.
      return current;
  }
}

std::string OnlineNetworkQualityRules::DisplayLabel(OnlineNetworkQuality quality, float rttMilliseconds) {
  const auto withTime = [rttMilliseconds](const char* word) {
    if (!(rttMilliseconds > 0.0f)) return std::string(word);
    // 42.6 with "GOOD" reads "GOOD  43 MS".
    return std::string(word) + "  " + std::to_string(static_cast<long long>(std::lround(rttMilliseconds))) + " MS";
  };
  switch (quality) {
    case OnlineNetworkQuality::Poor: return UnstableText;
    case OnlineNetworkQuality::Fair: return withTime("FAIR");
    case OnlineNetworkQuality::Good: return withTime("GOOD");
    default: return "";
  }
}

}  // namespace game
