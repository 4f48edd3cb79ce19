#include "game/online/OnlineStateLine.h"

#include <nlohmann/json.hpp>

namespace game {

std::string FormatOnlineStateLine(const OnlineStateLine& line) {
  nlohmann::ordered_json doc;
  doc["scene"] = line.scene;
  doc["state"] = line.state;
  doc["code"] = line.code ? nlohmann::ordered_json(*line.code) : nlohmann::ordered_json(nullptr);
  doc["players"] = line.players ? nlohmann::ordered_json(*line.players) : nlohmann::ordered_json(nullptr);
  doc["status"] = line.status;
  return doc.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace game
