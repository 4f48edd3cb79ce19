#pragma once
// Autoplay on a client: a bot plays this device's own seat. Once the local human's participant
// has spawned, its keyboard and touch input are taken off and a SimpleArenaBot is put on it, so
// the bot's moves and casts go through the seat's command source and take the real online path
// (forwarder, prediction, cast relay). The bot may act while the seat's IsMatchPlayActive holds
// (a client has no round controller: the host's state arrives as the hub's phase and the seat's
// replicated flags), decides every 0.2 s and submits its current move on every frame, as a held
// stick does. Does nothing on the host, whose seats the director drives; the host's own seat
// under autoplay is handed over the same way (TakeInputOff) by the launch driver.
#include "engine/core/Component.h"
#include "engine/core/Entity.h"
#include "game/contracts/GameMode.h"
#include "game/gameplay/bots/IOnlineRoundDriver.h"

namespace game {

class NetworkParticipant;
class SimpleArenaBot;

class NetworkClientAutoplay : public engine::Component, public IOnlineRoundDriver {
 public:
  static constexpr float DecisionInterval = 0.2f;

  void OnFrame() override;
  // Playing while the seat may act; Waiting otherwise (also before the seat exists).
  RoundState State() const override;

  // Removes the seat's keyboard, touch and input-mode components so a bot is the only driver of
  // its command source: left on, the seat's input gate switches them back on as each round
  // starts and a still stick then overrides the bot's moves every frame.
  static void TakeInputOff(engine::Entity& seatObject);

  NetworkParticipant* Seat() const { return seat_.Get(); }
  SimpleArenaBot* Bot() const { return bot_.Get(); }

 private:
  NetworkParticipant* FindSeat() const;
  void TakeSeat(NetworkParticipant& seat);

  engine::Ref<NetworkParticipant> seat_;
  engine::Ref<SimpleArenaBot> bot_;
};

}  // namespace game
