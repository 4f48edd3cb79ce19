#pragma once
// The arena component of an arena scene. With authority (offline always; online only on the
// host) it picks the match's arena, draws each round's layout, runs the collapse timeline while
// the round is played and publishes every new snapshot through the match hub; an online client
// applies the snapshots it reads from the hub. Applying switches between the scene's fixed
// platform (SuddenSkorrun, or no match) and a collapsing arena, keeps the gameplay colliders in
// step and hands the snapshot to the arena view. The rest of the simulation asks it where safe
// ground is.
//
// Scene set-up: `fixedPlatform` and `fixedVisuals` are set by the builder; the arena view
// (an IArenaView) goes on the same object. When it wakes the controller loads the catalog,
// consumes ArenaSelection, and takes `online` from whether the scene holds an online round
// driver (an ISimulationRole).
//
// A received snapshot is applied only after the catalog's full check
// (ArenaCatalog::TryResolveSnapshot); a refused one logs "Invalid authoritative arena snapshot"
// once and changes nothing.
#include <cstdint>
#include <memory>
#include <optional>

#include "engine/core/Component.h"
#include "engine/core/Entity.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "game/arena/ArenaCatalog.h"
#include "game/arena/ArenaGameplayState.h"
#include "game/arena/ArenaGeometry.h"
#include "game/arena/ArenaSnapshot.h"
#include "game/contracts/GameMode.h"

namespace game {

class IArenaStateChannel;
class IArenaView;
class ISimulationRole;

class OrvelleCollapseController : public engine::Component {
 public:
  static constexpr const char* InvalidSnapshotMessage = "Invalid authoritative arena snapshot";

  // Set when the scene is built.
  engine::Ref<engine::Entity> fixedPlatform;
  engine::Ref<engine::Entity> fixedVisuals;

  void Configure(engine::Ref<engine::Entity> platform, engine::Ref<engine::Entity> visuals);

  void OnWake() override;
  void OnFrame() override;
  void OnDestroyed() override;

  // Offline always; online only while the scene's round driver says this device simulates.
  bool HasAuthority() const;
  // A collapsing arena is in use.
  bool IsDynamic() const;
  bool FullyCollapsed() const;
  // Half-width of the safe square: the fixed platform's 10 when not dynamic, else the current
  // region's (0 once fully collapsed).
  float SafeExtent() const;
  float BlinkExtent() const;
  // Safe ground. Fixed platform: the rule set's outside test, with its hysteresis exactly when
  // `clearance` is above 0. Collapsing arena: the model's test with this clearance.
  bool Contains(const engine::Vec3& point, float clearance) const;
  // The arena's spawn point for `count` participants; none without an arena or out of range.
  std::optional<engine::Vec3> Spawn(int count, int index) const;

  // Authority side; each does nothing without authority. PrepareRound throws
  // ArenaConfigurationError when the arena's layout fails validation.
  void PrepareRound(GameMode mode, bool newMatch, std::int32_t round);
  void ClearMatch();
  void TickAuthority(bool playing, double now);
  // Client side: applies a received snapshot (checked first); ignored on the authority.
  void ApplyRemote(const ArenaSnapshot& snapshot);

  const std::shared_ptr<const ArenaDefinition>& Definition() const { return definition_; }
  const ArenaSnapshot& Snapshot() const { return snapshot_; }
  const ArenaGeometry& Geometry() const { return geometry_; }
  IArenaView* Presentation() const { return presentation_.Get(); }
  const ArenaCatalog& Catalog() const { return *catalog_; }
  std::int32_t RequestedArena() const { return requestedArena_; }
  bool Online() const { return online_; }

 private:
  void Apply(const ArenaSnapshot& snapshot);
  void ApplyFixedPlatform();
  void SetFixedPlatformActive(bool active);
  void Publish();
  void ApplyAndPublish(const ArenaSnapshot& snapshot);
  IArenaStateChannel* Channel();

  std::shared_ptr<const ArenaCatalog> catalog_ = ArenaCatalog::BuiltIn();
  engine::Ref<IArenaView> presentation_;
  engine::Ref<ISimulationRole> role_;
  engine::Ref<IArenaStateChannel> channel_;
  bool online_ = false;
  std::int32_t requestedArena_ = 0;
  ArenaGameplayState model_;
  ArenaGeometry geometry_;
  std::shared_ptr<const ArenaDefinition> definition_;
  ArenaSnapshot snapshot_;
  std::optional<ArenaSnapshot> lastRefused_;
};

}  // namespace game
