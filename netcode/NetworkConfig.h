#pragma once
// The peer's configuration. Every peer of one match must agree on the protocol version and the
// configuration hash: a stable 64-bit hash of the protocol version, the tick rate, the
// registered templates (by name, in order) and the wire table of every network component on
// them (type name, each value's index, type and readers, each call's id, direction, delivery and
// parameter types). A joining client whose hash differs is refused before approval.
#include <cstdint>
#include <string>
#include <vector>

namespace netcode {

struct NetworkConfig {
  std::uint32_t protocolVersion = 12;
  std::uint32_t tickRate = 30;
  bool connectionApproval = false;
  // Template of the object spawned for every approved client; empty: none.
  std::string playerTemplate;
  bool autoSpawnPlayerObjects = false;
  // Sent with every start for the host's approval (the host's own too).
  std::vector<std::uint8_t> connectionData;
  // Fixed by this layer, reported in the configuration line.
  static constexpr bool EnsureSameTemplates = true;
  static constexpr bool SceneManagement = false;
  static constexpr bool GuardsVariableLengths = true;
  static constexpr int CallIdBits = 32;
};

// FNV-1a, 64-bit: stable across builds and platforms.
class StableHash {
 public:
  void Add(const void* data, std::size_t size) {
    const auto* p = static_cast<const std::uint8_t*>(data);
    for (std::size_t i = 0; i < size; ++i) {
      value_ ^= p[i];
      value_ *= 1099511628211ull;
    }
  }
  void Add(const std::string& text) {
    AddU32(static_cast<std::uint32_t>(text.size()));
    Add(text.data(), text.size());
  }
  void AddU32(std::uint32_t v) {
    const std::uint8_t b[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                               static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
    Add(b, 4);
  }
  std::uint64_t Value() const { return value_; }

 private:
  std::uint64_t value_ = 14695981039346656037ull;
};

}  // namespace netcode
