/*
 * Finds the local client's own spawned seat, removes its human input and puts a bot on it. OnFrame
 * repeats the search until both seat and bot are held, and again once either is lost. The bot gets
 * this component as its round driver, so State tells it when it may act.
 */
#include "game/netmatch/NetworkClientAutoplay.h"

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "game/gameplay/bots/SimpleArenaBot.h"
#include "game/input/InputModeController.h"
#include "game/input/MobileInputController.h"
#include "game/input/PlayerInputController.h"
#include "game/netmatch/NetworkParticipant.h"

namespace game {

RoundState NetworkClientAutoplay::State() const {
  const NetworkParticipant* seat = seat_.Get();
  return seat && seat->IsSpawned() && seat->IsMatchPlayActive() ? RoundState::Playing : RoundState::Waiting;
}

NetworkParticipant* NetworkClientAutoplay::FindSeat() const {
  for (NetworkParticipant* participant : GetScene().FindAll<NetworkParticipant>(true)) {
    // The server test is what keeps this idle on a host, where no seat passes and the search
    // returns null.
    if (participant->IsSpawned() && participant->IsOwner() && !participant->IsServer() && !participant->IsBot()) {
      return participant;
    }
  }
  return nullptr;
}

void NetworkClientAutoplay::OnFrame() {
  const NetworkParticipant* current = seat_.Get();
  if (current && current->IsSpawned() && bot_) return;
  seat_.Reset();
  bot_.Reset();
  if (NetworkParticipant* seat = FindSeat()) TakeSeat(*seat);
}

void NetworkClientAutoplay::TakeInputOff(engine::Entity& seatObject) {
  engine::Scene& scene = seatObject.GetScene();
  if (auto* mode = seatObject.Find<InputModeController>()) scene.Destroy(*mode);
  if (auto* desktop = seatObject.Find<PlayerInputController>()) scene.Destroy(*desktop);
  if (auto* touch = seatObject.Find<MobileInputController>()) {
    // Input still held on the touch controls is cancelled while the component exists, before it is
    // handed over for destruction.
    touch->CancelInput();
    scene.Destroy(*touch);
  }
}

void NetworkClientAutoplay::TakeSeat(NetworkParticipant& seat) {
  engine::Entity& object = seat.Owner();
  seat_ = &seat;
  TakeInputOff(object);
  // A bot already on the seat is adopted with its own settings; the interval and round driver are
  // set just on a new one.
  SimpleArenaBot* bot = object.Find<SimpleArenaBot>();
  if (!bot) {
    bot = &object.AddWith<SimpleArenaBot>([this](SimpleArenaBot& b) {
      b.decisionInterval = DecisionInterval;
      b.repeatMoveEveryFrame = true;
      b.Configure(engine::MakeRef<IOnlineRoundDriver>(this));
    });
  }
  bot_ = bot;
}

}  // namespace game
