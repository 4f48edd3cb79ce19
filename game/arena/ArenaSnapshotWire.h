#pragma once
// The 45-byte wire form of ArenaSnapshot, little-endian, in this order:
//   0 ArenaId (i32) | 4 LayoutId | 8 Rotation | 12 Mirror (one byte, 0 or 1) | 13 Phase |
//   17 SafeRegionMask | 21 WarningRegion | 25 Round | 29 WarningStartedAt (f64) | 37 CollapseAt (f64)
// Decoding checks the form only (length, mirror byte, finite times); whether the values make sense for the
// catalog is ArenaCatalog::TryResolveSnapshot's job, which every received snapshot must pass.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "game/arena/ArenaSnapshot.h"

namespace game {

class ArenaSnapshotWire {
 public:
  static constexpr std::size_t Size = 45;
  using Bytes = std::array<std::uint8_t, Size>;

  static Bytes Encode(const ArenaSnapshot& snapshot);
  // False, `out` untouched, unless `bytes` is exactly one well-formed snapshot.
  static bool TryDecode(std::span<const std::uint8_t> bytes, ArenaSnapshot& out);

  // Serializers for ArenaSnapshot::NetworkSerialize.
  class Writer {
   public:
    explicit Writer(std::span<std::uint8_t> buffer) : buffer_(buffer) {}
    void SerializeValue(std::int32_t& value);
    void SerializeValue(bool& value);
    void SerializeValue(double& value);
    // False once a write did not fit.
    bool Ok() const { return ok_; }
    std::size_t Position() const { return position_; }

   private:
    void Put(std::uint64_t bits, std::size_t size);
    std::span<std::uint8_t> buffer_;
    std::size_t position_ = 0;
    bool ok_ = true;
  };

  class Reader {
   public:
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    // After a failure the value is left as it was and every later read fails too.
    void SerializeValue(std::int32_t& value);
    void SerializeValue(bool& value);
    void SerializeValue(double& value);
    bool Ok() const { return ok_; }
    std::size_t Position() const { return position_; }

   private:
    bool Take(std::size_t size, std::uint64_t& bits);
    std::span<const std::uint8_t> bytes_;
    std::size_t position_ = 0;
    bool ok_ = true;
  };
};

}  // namespace game
