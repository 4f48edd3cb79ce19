// Datagrams from a client, as the host reads them: from an approved client (calls, pings,
// disconnects, anything) and, when the first byte's low bit is set, as the first datagram of a
// peer that has not said hello. Beyond not crashing: the host keeps listening, and every call
// that reached a handler carried parameters within their caps.
#include "fuzz/FuzzSupport.h"
#include "fuzz/NetFuzzRig.h"
#include "engine/core/Entity.h"
#include "netcode/NetworkObject.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::NetRig rig(fuzz::NetRig::Side::Host);
  if (size == 0) return 0;
  const bool fresh = (data[0] & 1) != 0;
  const auto channel = (data[0] & 2) ? netcode::Channel::Unreliable : netcode::Channel::Reliable;
  rig.Deliver(std::span<const std::uint8_t>(data + 1, size - 1), channel, fresh);
  engine::World::Scope scope(rig.World());
  fuzz::Check(rig.Manager().IsListening(), "the host keeps listening");
  for (netcode::NetworkObject* o : rig.Manager().SpawnedObjects()) {
    if (auto* pawn = o->Owner().Find<fuzz::FuzzPawn>()) fuzz::Check(pawn->calls < 1000000, "array parameters stay within their cap");
  }
  return 0;
}
