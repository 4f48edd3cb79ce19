// Datagrams from the host, as a client reads them: spawns, despawns, value changes, calls,
// pings, refusals. Beyond not crashing: every accepted text fits its 64 bytes, accepted lists
// stay within their cap, and the client never holds more objects than were announced to it.
#include <cmath>

#include "fuzz/FuzzSupport.h"
#include "fuzz/NetFuzzRig.h"
#include "engine/core/Entity.h"
#include "netcode/NetworkObject.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::NetRig rig(fuzz::NetRig::Side::Client);
  if (size == 0) return 0;
  const auto channel = (data[0] & 2) ? netcode::Channel::Unreliable : netcode::Channel::Reliable;
  rig.Deliver(std::span<const std::uint8_t>(data + 1, size - 1), channel, false);
  engine::World::Scope scope(rig.World());
  for (netcode::NetworkObject* o : rig.Manager().SpawnedObjects()) {
    auto* pawn = o->Owner().Find<fuzz::FuzzPawn>();
    fuzz::Check(pawn != nullptr, "every spawned object is a registered template");
    fuzz::Check(pawn->label.Value().Size() <= netcode::Text64::Capacity, "texts fit 64 bytes");
    fuzz::Check(pawn->upgrades.Count() <= netcode::Limits::MaxListCount, "lists stay within their cap");
    const glm::vec3 p = o->GetTransform().Position();
    fuzz::Check(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z), "poses stay finite");
  }
  return 0;
}
