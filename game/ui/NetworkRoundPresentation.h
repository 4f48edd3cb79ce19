#pragma once
// The online round's texts: the intro countdown ("ROUND n", then "3", "2", "1", then "FIGHT")
// and the round result for this device ("DRAW", "YOU WIN", "PLAYER n WINS").
#include <string>

namespace game {

class NetworkRoundPresentation {
 public:
  // r = endsAt − serverTime: above 2.25 s "ROUND " and the round; 0 or less "FIGHT"; otherwise
  // ceil(r / 0.75) clamped to 1..3.
  static std::string Intro(double endsAt, double serverTime, int round);
  // −1 "DRAW"; any other negative winner ""; the local id "YOU WIN"; else "PLAYER {winner + 1} WINS".
  static std::string Result(int winner, int local);
};

}  // namespace game
