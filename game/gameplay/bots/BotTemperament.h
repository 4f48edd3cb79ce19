#pragma once
// How a bot plays in each seat: its temperament (tuning only; every bot plays its mode's default
// loadout). Seat 0 is a steady all-rounder, seat 1 a brawler, seat 2 a marksman, seat 3 a
// trickster. The offline arena and the online match give their bots the same seat tuning. Each
// mode has its own table: where a knock off the platform ends a wizard at once, the brawler's
// close pressure and the marksman's long range weigh differently than against the slow Void.
#include <cstdint>

#include "game/contracts/GameMode.h"

namespace game {

class SimpleArenaBot;

struct BotTemperament {
  float decisionInterval;
  float minimumCastInterval;
  float maximumCastInterval;
  float tooCloseDistance;
  float preferredDistanceMinimum;
  float preferredDistanceMaximum;
  float minimumStrafeDuration;
  float maximumStrafeDuration;
  float aimErrorDegrees;
  // The berth every seat keeps from the edge and the Void, wider than the component's defaults.
  float edgeDangerDistance;
  float edgeAvoidanceStrength;

  // Seats 0..3 in the mode; any other seat gets seat 0's, an unknown mode Survival's table.
  static const BotTemperament& ForSeat(int seat, GameMode mode);
  // Sets the bot's tuning.
  void ApplyTo(SimpleArenaBot& bot) const;
};

}  // namespace game
