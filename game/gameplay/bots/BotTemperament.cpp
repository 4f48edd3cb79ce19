#include "game/gameplay/bots/BotTemperament.h"

#include <array>

#include "game/gameplay/bots/SimpleArenaBot.h"

namespace game {
namespace {

// Tuned in bot-only matches (orvelle-sim, 400 per mode and seed set) so that no seat takes much
// more than its share. The spawns make the opening duels seat 0 against 2 and 1 against 3; a bot
// that walks in closer than its opponent likes drives it toward the edge, which the trickster's
// quicker reactions offset.
// Every seat keeps a wider berth from the edge and the Void than the component's defaults, widest
// in Survival, where the Void drains whoever strays into it. Survival's bots also aim their Fire
// Orbs 2 degrees tighter than SuddenSkorrun's: with looser aim the secondary spells decided too
// much of a Survival match, and a seat whose loadout the bots' rules leave a slot unused (Repulse,
// Blink) fell far behind.
constexpr float SurvivalEdge = 3.5f;
constexpr float SurvivalEdgeStrength = 6.0f;
constexpr std::array<BotTemperament, 4> SurvivalSeats = {{
    // Steady all-rounder.
    {0.2f, 1.5f, 2.6f, 3.0f, 5.0f, 8.0f, 1.2f, 2.5f, 3.0f, SurvivalEdge, SurvivalEdgeStrength},
    // Brawler: walks in closest and casts most often.
    {0.18f, 1.3f, 2.4f, 2.8f, 5.0f, 7.0f, 1.0f, 2.2f, 3.5f, SurvivalEdge, SurvivalEdgeStrength},
    // Marksman: keeps the longest distance and aims best.
    {0.22f, 1.5f, 2.6f, 3.5f, 5.5f, 8.5f, 1.4f, 2.8f, 2.5f, SurvivalEdge, SurvivalEdgeStrength},
    // Trickster: quick to react, restless circling, looser aim.
    {0.17f, 1.4f, 2.5f, 3.0f, 5.0f, 8.0f, 1.0f, 2.0f, 3.5f, SurvivalEdge, SurvivalEdgeStrength},
}};

// One knock off the platform ends a wizard here. With the Survival tuning the brawler won 33 to
// 37 % of the matches and the marksman about 19 %, so here the brawler casts a little slower with
// a looser aim, the marksman closes in to 7.5, and the trickster aims as well as the marksman. The
// berth is a little narrower: the wider one let the all-rounder take half the matches.
constexpr float SuddenEdge = 2.5f;
constexpr float SuddenEdgeStrength = 4.0f;
constexpr std::array<BotTemperament, 4> SuddenSeats = {{
    {0.2f, 1.5f, 2.6f, 3.0f, 5.0f, 8.0f, 1.2f, 2.5f, 5.0f, SuddenEdge, SuddenEdgeStrength},
    {0.18f, 1.5f, 2.7f, 2.8f, 5.0f, 7.0f, 1.0f, 2.2f, 7.0f, SuddenEdge, SuddenEdgeStrength},
    {0.22f, 1.5f, 2.6f, 3.5f, 5.5f, 7.5f, 1.4f, 2.8f, 4.5f, SuddenEdge, SuddenEdgeStrength},
    {0.17f, 1.4f, 2.5f, 3.0f, 5.0f, 8.0f, 1.0f, 2.0f, 4.5f, SuddenEdge, SuddenEdgeStrength},
}};

}  // namespace

const BotTemperament& BotTemperament::ForSeat(int seat, GameMode mode) {
  const auto& seats = mode == GameMode::SuddenSkorrun ? SuddenSeats : SurvivalSeats;
  return seats[seat >= 0 && seat < static_cast<int>(seats.size()) ? static_cast<std::size_t>(seat) : 0];
}

void BotTemperament::ApplyTo(SimpleArenaBot& bot) const {
  bot.decisionInterval = decisionInterval;
  bot.minimumCastInterval = minimumCastInterval;
  bot.maximumCastInterval = maximumCastInterval;
  bot.tooCloseDistance = tooCloseDistance;
  bot.preferredDistanceMinimum = preferredDistanceMinimum;
  bot.preferredDistanceMaximum = preferredDistanceMaximum;
  bot.minimumStrafeDuration = minimumStrafeDuration;
  bot.maximumStrafeDuration = maximumStrafeDuration;
  bot.aimErrorDegrees = aimErrorDegrees;
  bot.edgeDangerDistance = edgeDangerDistance;
  bot.edgeAvoidanceStrength = edgeAvoidanceStrength;
}

}  // namespace game
