/*
 * Turns a snapshot of the visible game state into one compact JSON object. The top-level function
 * writes the keys in a fixed order and uses small helpers for seats, match and optional values, so
 * that absent values become null instead of dropping their key.
 */
#include "game/online/OnlineStateLine.h"

#include <nlohmann/json.hpp>

namespace game {

namespace {

using Json = nlohmann::ordered_json;

template <class T>
Json OrNull(const std::optional<T>& value) {
  return value ? Json(*value) : Json(nullptr);
}

Json SeatJson(const OnlineStateSeat& seat) {
  Json out;
  out["slot"] = seat.slot;
  out["name"] = seat.name;
  out["you"] = seat.you;
  out["host"] = seat.host;
  out["bot"] = seat.bot;
  return out;
}

Json MatchJson(const OnlineStateMatch& match) {
  Json out;
  out["phase"] = match.phase;
  out["round"] = match.round;
  out["scores"] = match.scores;
  out["round_winner"] = match.roundWinner;
  out["match_winner"] = match.matchWinner;
  return out;
}

}  // namespace

std::string FormatOnlineStateLine(const OnlineStateLine& line) {
  Json doc;
  doc["scene"] = line.scene;
  doc["menu"] = OrNull(line.menu);
  doc["state"] = OrNull(line.state);
  doc["code"] = OrNull(line.code);
  doc["players"] = OrNull(line.players);
  doc["status"] = line.status;
  doc["countdown"] = OrNull(line.countdown);
  doc["room"] = line.room;
  // Set to an array first, so that an empty roster prints as [] and not null.
  doc["roster"] = Json::array();
  for (const OnlineStateSeat& seat : line.roster) doc["roster"].push_back(SeatJson(seat));
  doc["match"] = line.match ? MatchJson(*line.match) : Json(nullptr);
  doc["buttons"] = line.buttons;
  // An indent of -1 keeps everything on one line, and newlines inside texts are escaped.
  return doc.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace game
