#pragma once
// A loadout travels as its three raw spell-id bytes; reading never validates (the catalog does).
#include <string>

#include "game/spells/PlayerLoadout.h"
#include "netcode/WireCodec.h"

namespace netcode {

template <>
struct WireCodec<game::PlayerLoadout> {
  static void Write(WireWriter& w, const game::PlayerLoadout& v) {
    for (std::uint8_t b : v.ToBytes()) w.U8(b);
  }
  static bool Read(WireReader& r, game::PlayerLoadout& v) {
    std::array<std::uint8_t, game::PlayerLoadout::WireSize> bytes{};
    for (auto& b : bytes) {
      if (!r.U8(b)) return false;
    }
    return game::PlayerLoadout::TryFromBytes(bytes, v);
  }
  static bool Equal(const game::PlayerLoadout& a, const game::PlayerLoadout& b) { return a == b; }
  static std::string Tag() { return "loadout3"; }
};

}  // namespace netcode
