/*
 * Walks a payload message by message and adds the bytes to named rows, kept apart for sent and
 * received traffic. Add strips the packet header and cuts out each framed message, AddMessage
 * picks the row name, and SplitValues breaks a values message down per variable. Spawn messages
 * fill the object-to-template map that later row names draw on, so payloads must be fed in order,
 * including those seen before counting starts.
 */
#include "PacketTally.h"

#include <algorithm>

#include "netcode/NetComponent.h"
#include "netcode/Protocol.h"
#include "netcode/RemoteCall.h"
#include "netcode/ReplicatedBase.h"
#include "netcode/WireReader.h"

namespace bench {
namespace {

using netcode::protocol::MessageType;

// A byte outside the listed types falls past the switch, so an unrecognised message still gets a
// row.
const char* TypeName(std::uint8_t type) {
  switch (static_cast<MessageType>(type)) {
    case MessageType::Hello: return "hello";
    case MessageType::Welcome: return "welcome";
    case MessageType::Refused: return "refused";
    case MessageType::Disconnect: return "disconnect";
    case MessageType::Spawn: return "spawn";
    case MessageType::Despawn: return "despawn";
    case MessageType::Variables: return "values";
    case MessageType::Call: return "call";
    case MessageType::Ping: return "ping";
    case MessageType::Pong: return "pong";
  }
  return "unknown";
}

void Count(std::map<std::string, TallyRow>& rows, const std::string& name, std::uint64_t bytes) {
  TallyRow& row = rows[name];
  row.bytes += bytes;
  ++row.messages;
}

}  // namespace

void PacketTally::Add(bool sent, std::span<const std::uint8_t> payload, bool counting) {
  netcode::WireReader reader(payload);
  std::uint8_t kind = 0;
  std::uint32_t a = 0, b = 0;
  bool ok = reader.U8(kind) && reader.VarU32(a);
  // The header varints are read only to step past them; the unreliable kind has one more than the
  // others.
  if (ok && kind == static_cast<std::uint8_t>(netcode::protocol::PacketKind::Unreliable)) ok = reader.VarU32(b);
  if (!ok) {
    ++malformed_;
    return;
  }
  auto& rows = sent ? sentRows_ : receivedRows_;
  if (counting) Count(rows, "packet headers", reader.Position());
  while (reader.Remaining() > 0) {
    // Taken before the type byte so that framing is included: a 1-byte type, 1-byte length and
    // 10-byte body count as 12.
    const std::size_t start = reader.Position();
    std::uint8_t type = 0;
    std::uint32_t length = 0;
    std::span<const std::uint8_t> body;
    // A broken frame gives no way to find the next one, so the rest of the payload is dropped;
    // messages already tallied from it stay.
    if (!reader.U8(type) || !reader.VarU32(length) || !reader.Take(length, body)) {
      ++malformed_;
      return;
    }
    AddMessage(sent, type, body, reader.Position() - start, counting);
  }
}

std::string PacketTally::ObjectName(std::uint32_t object) const {
  const auto it = objectTemplates_.find(object);
  if (it == objectTemplates_.end()) return "?";
  return namer_ ? namer_(it->second) : "template " + std::to_string(it->second);
}

void PacketTally::AddMessage(bool sent, std::uint8_t type, std::span<const std::uint8_t> body, std::size_t framed,
                             bool counting) {
  auto& rows = sent ? sentRows_ : receivedRows_;
  netcode::WireReader reader(body);
  std::uint32_t object = 0, second = 0, third = 0;
  switch (static_cast<MessageType>(type)) {
    case MessageType::Spawn:
      // Learned even when not counting. A later spawn with the same id replaces the template, and
      // a despawn leaves the entry in place.
      if (reader.VarU32(object) && reader.VarU32(second)) objectTemplates_[object] = second;
      if (counting) Count(rows, "spawn " + ObjectName(object), framed);
      return;
    case MessageType::Variables: {
      // A body too short for its ids breaks out to the plain row named by type, so its bytes are
      // still counted.
      if (!reader.VarU32(object) || !reader.VarU32(second)) break;
      netcode::NetComponent* c = lookup_ ? lookup_(object, second) : nullptr;
      // The receiver's own objects apart: what it owns it may predict rather than show as sent.
      const std::string prefix = "values " + ObjectName(object) + "/" +
                                 (c ? c->NetTypeName() + (c->IsOwner() ? " [own]" : "") : std::to_string(second));
      if (counting) Count(rows, prefix, framed);
      std::span<const std::uint8_t> rest;
      // A non-null component also proves that lookup_ is set, which SplitValues relies on when it
      // calls it unchecked.
      if (c && reader.Take(reader.Remaining(), rest)) SplitValues(object, second, rest, prefix, counting);
      return;
    }
    case MessageType::Call: {
      if (!reader.VarU32(object) || !reader.VarU32(second) || !reader.VarU32(third)) break;
      netcode::NetComponent* c = lookup_ ? lookup_(object, second) : nullptr;
      std::string name = callNamer_ && c ? callNamer_(*c, third) : std::string();
      if (name.empty()) name = std::to_string(third);
      if (counting) Count(rows, "call " + (c ? c->NetTypeName() : ObjectName(object)) + "." + name, framed);
      return;
    }
    default:
      break;
  }
  if (counting) Count(rows, TypeName(type), framed);
}

// values(count) { index(varint) value }: each value read by the receiver's own variable, staged
// and dropped at once, so the peer's state is untouched.
void PacketTally::SplitValues(std::uint32_t object, std::uint32_t component, std::span<const std::uint8_t> values,
                              const std::string& prefix, bool counting) {
  netcode::NetComponent* c = lookup_(object, component);
  auto& rows = receivedRows_;
  netcode::WireReader reader(values);
  std::uint32_t count = 0;
  if (!reader.VarU32(count)) return;
  const auto& vars = c->Variables();
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::size_t start = reader.Position();
    std::uint32_t index = 0;
    // Values carry no length, so one with an unknown index cannot be skipped and the split ends
    // here; the message row already holds the full size.
    if (!reader.VarU32(index) || index >= vars.size()) return;
    netcode::ReplicatedBase* v = vars[index];
    const std::size_t valueStart = reader.Position();
    const bool read = v->ReadStaged(reader, false);
    // Comes before the check of the result so that a failed read leaves nothing staged either.
    v->DiscardStaged();
    if (!read) return;
    const std::string name = valueNamer_ ? valueNamer_(*c, index) : std::string();
    const std::string row =
        prefix + "." + (name.empty() ? std::to_string(index) + " (" + v->Tag() + ")" : name);
    const auto bytes = values.subspan(valueStart, reader.Position() - valueStart);
    // Keyed by ids, such as "7/1/3", rather than by row name, because objects of one template
    // share a row.
    std::vector<std::uint8_t>& last = lastValues_[std::to_string(object) + "/" + std::to_string(component) + "/" +
                                                 std::to_string(index)];
    const bool same = last.size() == bytes.size() && std::equal(bytes.begin(), bytes.end(), last.begin());
    // Updated before the counting check, so the first counted value is compared with the last
    // uncounted one.
    last.assign(bytes.begin(), bytes.end());
    if (!counting) continue;
    TallyRow& r = rows[row];
    // Includes the index varint, which the comparison leaves out: a 1-byte index with a 4-byte
    // value adds 5.
    r.bytes += reader.Position() - start;
    ++r.messages;
    if (same) {
      ++r.unchanged;
      r.unchangedBytes += reader.Position() - start;
    }
  }
}

// With "values A/B" at 20 bytes and "values A/B.x" at 5, the sum is 20. The dot marks a split row,
// so template and component names must not contain one.
std::uint64_t PacketTally::Total(bool sent) const {
  std::uint64_t total = 0;
  for (const auto& [name, row] : Rows(sent)) {
    // Split rows ("values X.v") repeat bytes of their message row ("values X").
    if (name.rfind("values ", 0) == 0 && name.find('.') != std::string::npos) continue;
    total += row.bytes;
  }
  return total;
}

}  // namespace bench
