/*
 * Encoding and decoding both run ArenaSnapshot::NetworkSerialize, with Writer turning fields into
 * bytes and Reader turning bytes into fields, so the field order lives in one place. Each keeps a
 * position and a flag that stays false after the first failure, which lets the fields be processed
 * without a test after each one. TryDecode looks at the flag once at the end.
 */
#include "game/arena/ArenaSnapshotWire.h"

#include <bit>
#include <cmath>

namespace game {

ArenaSnapshotWire::Bytes ArenaSnapshotWire::Encode(const ArenaSnapshot& snapshot) {
  Bytes bytes{};
  // NetworkSerialize takes its fields by non-const reference, so a const snapshot cannot be passed
  // to it directly.
  ArenaSnapshot copy = snapshot;
  Writer writer(bytes);
  copy.NetworkSerialize(writer);
  return bytes;
}

bool ArenaSnapshotWire::TryDecode(std::span<const std::uint8_t> bytes, ArenaSnapshot& out) {
  if (bytes.size() != Size) return false;
  ArenaSnapshot decoded;
  Reader reader(bytes);
  decoded.NetworkSerialize(reader);
  if (!reader.Ok() || reader.Position() != Size) return false;
  if (!std::isfinite(decoded.WarningStartedAt) || !std::isfinite(decoded.CollapseAt)) return false;
  out = decoded;
  return true;
}

void ArenaSnapshotWire::Writer::Put(std::uint64_t bits, std::size_t size) {
  // The position never passes the buffer's size, so this subtraction cannot wrap around.
  if (!ok_ || buffer_.size() - position_ < size) {
    ok_ = false;
    return;
  }
  // Low byte first whatever the host's byte order: 0x01020304 is stored as 04 03 02 01.
  for (std::size_t i = 0; i < size; ++i) buffer_[position_ + i] = static_cast<std::uint8_t>(bits >> (8 * i));
  position_ += size;
}

void ArenaSnapshotWire::Writer::SerializeValue(std::int32_t& value) { Put(static_cast<std::uint32_t>(value), 4); }
void ArenaSnapshotWire::Writer::SerializeValue(bool& value) { Put(value ? 1u : 0u, 1); }
void ArenaSnapshotWire::Writer::SerializeValue(double& value) { Put(std::bit_cast<std::uint64_t>(value), 8); }

bool ArenaSnapshotWire::Reader::Take(std::size_t size, std::uint64_t& bits) {
  if (!ok_ || bytes_.size() - position_ < size) {
    ok_ = false;
    return false;
  }
  bits = 0;
  for (std::size_t i = 0; i < size; ++i) bits |= static_cast<std::uint64_t>(bytes_[position_ + i]) << (8 * i);
  position_ += size;
  return true;
}

void ArenaSnapshotWire::Reader::SerializeValue(std::int32_t& value) {
  std::uint64_t bits = 0;
  if (Take(4, bits)) value = static_cast<std::int32_t>(static_cast<std::uint32_t>(bits));
}

void ArenaSnapshotWire::Reader::SerializeValue(bool& value) {
  std::uint64_t bits = 0;
  if (!Take(1, bits)) return;
  if (bits > 1) {
    ok_ = false;  // a flag byte is 0 or 1; anything else is a corrupt message
    return;
  }
  value = bits == 1;
}

void ArenaSnapshotWire::Reader::SerializeValue(double& value) {
  std::uint64_t bits = 0;
  if (Take(8, bits)) value = std::bit_cast<double>(bits);
}

}  // namespace game
