#pragma once
// A participant's identity: one signed 32-bit value. Valid when 0 or greater; online ids are
// 0 to 3. A default ParticipantId holds 0 (a valid id): code meaning "nobody" uses Invalid.
#include <cstdint>
#include <functional>
#include <string>

namespace game {

struct ParticipantId {
  std::int32_t Value = 0;

  constexpr ParticipantId() = default;
  constexpr explicit ParticipantId(std::int32_t value) : Value(value) {}

  static constexpr ParticipantId Invalid() { return ParticipantId(-1); }
  constexpr bool IsValid() const { return Value >= 0; }

  constexpr bool operator==(const ParticipantId& other) const { return Value == other.Value; }
  constexpr bool operator!=(const ParticipantId& other) const { return Value != other.Value; }
  constexpr bool operator<(const ParticipantId& other) const { return Value < other.Value; }

  // "Invalid" for an invalid id, else the value in decimal.
  std::string ToString() const;
};

}  // namespace game

template <>
struct std::hash<game::ParticipantId> {
  std::size_t operator()(const game::ParticipantId& id) const noexcept { return static_cast<std::size_t>(id.Value); }
};
