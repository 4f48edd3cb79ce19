#pragma once
// Room codes as typed: every white-space character removed, the rest upper-cased (ASCII rule),
// nothing else validated here (the server checks the shape before any lookup).
#include <string>
#include <string_view>

namespace game::RoomCodeNormalizer {

bool TryNormalize(std::string_view input, std::string& normalized);

}  // namespace game::RoomCodeNormalizer
