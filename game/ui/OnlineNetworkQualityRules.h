#pragma once
// The connection verdict's rules: round-trip thresholds, the hold times that keep the verdict
// from flickering, and the texts of each verdict.
#include <cstdint>
#include <string>

namespace game {

enum class OnlineNetworkQuality : std::int32_t { Unknown = 0, Good = 1, Fair = 2, Poor = 3 };

class OnlineNetworkQualityRules {
 public:
  static constexpr float GoodRttMilliseconds = 80.0f;
  static constexpr float FairRttMilliseconds = 160.0f;
  static constexpr float PoorSustainSeconds = 2.0f;
  static constexpr float RecoverSustainSeconds = 1.5f;
  static constexpr const char* UnstableText = "UNSTABLE CONNECTION";

  // 0 or less Unknown; up to 80 Good; up to 160 Fair; above Poor.
  static OnlineNetworkQuality ClassifyRtt(float rttMilliseconds);
  // Poor only once it has held 2 s; out of Poor only once better has held 1.5 s.
  static OnlineNetworkQuality UpdateSustained(OnlineNetworkQuality current, OnlineNetworkQuality sampled,
                                              float poorHoldSeconds, float recoverHoldSeconds);
  // "UNSTABLE CONNECTION", "FAIR  {ms} MS" / "FAIR", "GOOD  {ms} MS" / "GOOD", or "".
  static std::string DisplayLabel(OnlineNetworkQuality quality, float rttMilliseconds);
};

}  // namespace game
