#pragma once
// What the launch options ask of a network match until the room screens drive it:
//   host, `startAt` N: the match starts once N participants are registered (with `fillWithBots`:
//     once N humans are, bots fill the empty seats and the match starts);
//   host, `enterStarts`: Enter starts the match, or asks for the rematch at MatchOver;
//   `autoplay`: every peer picks its seat's first offered upgrade at once; on the host a bot also
//     plays the host's seat, submitting through the seat's command source to the authority;
//   `exitAfterMatch` (headless): the process ends five seconds after the hub reaches MatchOver,
//     or as soon as its host is gone after that.
// Starts are retried at most twice a second while the round controller waits.
#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace game {

class NetworkGameBootstrap;
class NetworkMatchDirector;
class NetworkParticipant;
class NetworkRoundController;

class NetworkLaunchDriver final : public engine::Component {
 public:
  static constexpr double ExitDelaySeconds = 5.0;
  static constexpr double StartRetrySeconds = 0.5;

  engine::Ref<NetworkGameBootstrap> bootstrap;
  engine::Ref<NetworkMatchDirector> director;
  engine::Ref<NetworkRoundController> roundController;
  int startAt = 0;
  bool fillWithBots = false;
  bool enterStarts = false;
  bool autoplay = false;
  bool exitAfterMatch = false;

  // Seconds of real time since the hub reached MatchOver; negative before.
  double MatchOverSince() const;
  bool QuitRequested() const { return quitRequested_; }

  void OnFrame() override;

 private:
  bool IsHost() const;
  void DriveStart(double now);
  void DriveEnter();
  void DriveHostBot();
  void PickFirstUpgrade();
  void DriveExit(double now);
  NetworkParticipant* LocalParticipant();

  double nextStartAttempt_ = 0.0;
  double matchOverAt_ = -1.0;
  double now_ = 0.0;
  std::int32_t pickedOffer_ = 0;
  bool quitRequested_ = false;
  bool startLogged_ = false;  // once per waiting period
  engine::Ref<NetworkParticipant> local_;
  engine::Ref<NetworkParticipant> botSeat_;
};

}  // namespace game
