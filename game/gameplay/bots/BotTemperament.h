#pragma once
// How a bot plays in each seat: its temperament (tuning only; every bot plays its mode's default
// loadout). Seat 0 is a steady all-rounder, seat 1 a brawler, seat 2 a marksman, seat 3 a
// trickster. The offline arena and the online match give their bots the same seat tuning.
#include <cstdint>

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

  // Seats 0..3; any other seat gets seat 0's.
  static const BotTemperament& ForSeat(int seat);
  // Sets the bot's tuning, with the wider berth from the edge every seat keeps.
  void ApplyTo(SimpleArenaBot& bot) const;
};

}  // namespace game
