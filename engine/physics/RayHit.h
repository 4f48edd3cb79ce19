#pragma once
// Records and options shared by the physics queries.
#include <cstdint>

#include "engine/core/Math.h"

namespace engine {

class Collider;
class Entity;
class Rigidbody;

// Every layer (0–31) set.
inline constexpr std::uint32_t AllLayers = 0xFFFFFFFFu;

// The mask bit of one layer; 0 for a layer outside 0–31.
constexpr std::uint32_t LayerBit(int layer) { return layer >= 0 && layer < 32 ? (1u << layer) : 0u; }

// Whether a query sees trigger colliders. UseGlobal follows PhysicsWorld::QueriesHitTriggers()
// (true unless changed).
enum class QueryTriggerInteraction { UseGlobal, Ignore, Collide };

// One hit of a ray or shape cast. `collider` is a non-owning pointer, valid until the end of the
// frame (destruction is deferred to then); keep an engine::Ref<Collider> to hold on longer.
struct RayHit {
  Collider* collider = nullptr;
  Vec3 point{0.0f};
  Vec3 normal{0.0f};
  float distance = 0.0f;

  // The collider's rigid body (own object or nearest parent), or null for a static collider.
  Rigidbody* AttachedRigidbody() const;
  Entity* Object() const;
};

}  // namespace engine
