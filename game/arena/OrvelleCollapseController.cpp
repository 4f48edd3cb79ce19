/*
 * Every change of arena ends in Apply, which replaces the definition and snapshot the queries read
 * and then brings platform, colliders and view into line with them. On the authority the snapshot
 * usually comes from the model, through PrepareRound or TickAuthority, and is published after it
 * is applied. An online client instead polls the channel in OnFrame and enters through
 * ApplyRemote. OnWake must run first: until it has set online_, the controller counts as offline
 * and therefore as the authority.
 */
#include "game/arena/OrvelleCollapseController.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "game/arena/ArenaSelection.h"
#include "game/arena/IArenaStateChannel.h"
#include "game/arena/IArenaView.h"
#include "game/contracts/GameRules.h"
#include "game/contracts/ISimulationRole.h"

namespace game {
namespace {

constexpr float kBlinkMargin = 1.0f;

// True when the colliders already built can be updated in place. Definitions are compared by
// address, so an equal arena held in another object still forces a rebuild, as does a phase lower
// than the last one applied in the same round.
bool KeepsGeometry(const ArenaDefinition* current, const ArenaSnapshot& was, const ArenaDefinition& next,
                   const ArenaSnapshot& now) {
  return current == &next && was.Round == now.Round && was.LayoutId == now.LayoutId && was.Rotation == now.Rotation &&
         was.Mirror == now.Mirror && now.Phase >= was.Phase;
}

}  // namespace

void OrvelleCollapseController::Configure(engine::Ref<engine::Entity> platform,
                                          engine::Ref<engine::Entity> visuals) {
  fixedPlatform = platform;
  fixedVisuals = visuals;
}

void OrvelleCollapseController::OnWake() {
  catalog_ = ArenaCatalog::Load();
  requestedArena_ = ArenaSelection::Consume();
  role_ = GetScene().FindFirstRef<ISimulationRole>();
  online_ = static_cast<bool>(role_);
  presentation_ = FindRef<IArenaView>();
}

void OrvelleCollapseController::OnDestroyed() {
  geometry_.Clear();
  if (IArenaView* view = presentation_.Get()) view->Clear();
}

bool OrvelleCollapseController::HasAuthority() const {
  if (!online_) return true;
  // online_ is settled at wake, so a round driver that has since gone leaves this device without
  // authority instead of turning it into an offline game.
  const ISimulationRole* role = role_.Get();
  return role && role->HasSimulationAuthority();
}

bool OrvelleCollapseController::IsDynamic() const { return definition_ && snapshot_.ArenaId != 0; }

bool OrvelleCollapseController::FullyCollapsed() const { return IsDynamic() && snapshot_.SafeRegionMask == 0; }

float OrvelleCollapseController::SafeExtent() const {
  if (!IsDynamic()) return GameRules::ArenaExtent;
  return ArenaGameplayState::SafeExtent(definition_.get(), snapshot_);
}

// Clamped because a fully collapsed arena has extent 0, which would otherwise give -1; the fixed
// platform's 10 gives 9.
float OrvelleCollapseController::BlinkExtent() const { return std::max(0.0f, SafeExtent() - kBlinkMargin); }

bool OrvelleCollapseController::Contains(const engine::Vec3& point, float clearance) const {
  // Only the sign of the clearance matters here, not its size: x = 9.95 is inside with clearance 0
  // but outside with 0.5 or 2.
  if (!IsDynamic()) return !GameRules::IsOutside(point, clearance > 0.0f);
  return ArenaGameplayState::Contains(definition_.get(), snapshot_, point, clearance);
}

std::optional<engine::Vec3> OrvelleCollapseController::Spawn(int count, int index) const {
  if (!definition_) return std::nullopt;
  return definition_->Spawn(count, index);
}

void OrvelleCollapseController::PrepareRound(GameMode mode, bool newMatch, std::int32_t round) {
  if (!HasAuthority()) return;
  if (mode != GameMode::OrvelleSurvival) {
    ApplyAndPublish(ArenaSnapshot{});
    return;
  }
  const ArenaRandomRange random = [](int min, int max) { return engine::Random::Range(min, max); };
  // Later rounds of a match keep the arena and draw only a layout. The request read at wake is
  // kept, so a new match in the same scene passes it to Select again.
  if (newMatch || !model_.Definition()) model_.BeginMatch(catalog_->Select(requestedArena_, random));
  model_.BeginRound(round, random);
  ApplyAndPublish(model_.Snapshot());
}

void OrvelleCollapseController::ClearMatch() {
  if (!HasAuthority()) return;
  model_.BeginMatch(nullptr);
  ApplyAndPublish(ArenaSnapshot{});
}

void OrvelleCollapseController::TickAuthority(bool playing, double now) {
  if (!HasAuthority() || !IsDynamic() || !playing) return;
  // The timeline starts at the first tick that is actually played, not when the round is prepared.
  // That call can publish twice, once for the start and once if Tick reports a change.
  if (!model_.CombatStarted()) {
    model_.StartCombat(now);
    ApplyAndPublish(model_.Snapshot());
  }
  if (model_.Tick(now)) ApplyAndPublish(model_.Snapshot());
}

void OrvelleCollapseController::ApplyRemote(const ArenaSnapshot& snapshot) {
  if (HasAuthority()) return;
  Apply(snapshot);
}

void OrvelleCollapseController::OnFrame() {
  if (!online_ || HasAuthority()) return;
  IArenaStateChannel* channel = Channel();
  if (!channel) return;
  const ArenaSnapshot received = channel->ArenaState();
  // A refused snapshot stays in the hub until the host sends another; report it once.
  if (received == snapshot_ || (lastRefused_ && received == *lastRefused_)) return;
  ApplyRemote(received);
}

void OrvelleCollapseController::Apply(const ArenaSnapshot& snapshot) {
  if (snapshot.IsFixedPlatform()) {
    ApplyFixedPlatform();
    return;
  }
  std::shared_ptr<const ArenaDefinition> arena;
  // A refusal returns before any arena state is touched, so the previous arena stays in use.
  if (!catalog_->TryResolveSnapshot(snapshot, arena) || !arena) {
    lastRefused_ = snapshot;
    engine::Log::Error(InvalidSnapshotMessage, this);
    return;
  }
  lastRefused_.reset();
  // Must be worked out before the next two assignments, which overwrite the old state it compares
  // against.
  const bool keep = KeepsGeometry(definition_.get(), snapshot_, *arena, snapshot);
  definition_ = arena;
  snapshot_ = snapshot;
  SetFixedPlatformActive(false);
  // Matching snapshots are not enough: without a root there is nothing built to update.
  if (keep && geometry_.Root()) {
    geometry_.Apply(snapshot_);
  } else {
    geometry_.Rebuild(GetTransform(), *definition_, snapshot_);
  }
  if (IArenaView* view = presentation_.Get()) view->Apply(*definition_, snapshot_);
}

void OrvelleCollapseController::ApplyFixedPlatform() {
  lastRefused_.reset();
  definition_.reset();
  snapshot_ = ArenaSnapshot{};
  // The platform returns before the arena's colliders go, so no step in between leaves the scene
  // without ground.
  SetFixedPlatformActive(true);
  geometry_.Clear();
  if (IArenaView* view = presentation_.Get()) view->Clear();
}

void OrvelleCollapseController::SetFixedPlatformActive(bool active) {
  if (engine::Entity* platform = fixedPlatform.Get()) platform->SetActive(active);
  if (engine::Entity* visuals = fixedVisuals.Get()) visuals->SetActive(active);
}

void OrvelleCollapseController::Publish() {
  if (!online_) return;
  // Sends the applied state, not the argument of ApplyAndPublish, so a snapshot that Apply refused
  // does not go out. Without a channel nothing is queued for later.
  if (IArenaStateChannel* channel = Channel()) channel->ServerSetArena(snapshot_);
}

void OrvelleCollapseController::ApplyAndPublish(const ArenaSnapshot& snapshot) {
  Apply(snapshot);
  Publish();
}

IArenaStateChannel* OrvelleCollapseController::Channel() {
  // The client looks for its channel each frame until one exists.
  if (!channel_) channel_ = GetScene().FindFirstRef<IArenaStateChannel>();
  return channel_.Get();
}

}  // namespace game
