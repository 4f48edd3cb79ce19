// Spawn and despawn wiring, the client change handlers, identity presentation and the input gate.
#include <string>

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/arena/OrvelleCollapseController.h"
#include "game/contracts/ParticipantIdentity.h"
#include "game/gameplay/authority/LocalGameplayAuthority.h"
#include "game/gameplay/participant/ParticipantCommandSource.h"
#include "game/gameplay/participant/ParticipantHealth.h"
#include "game/gameplay/participant/PlayerElimination.h"
#include "game/gameplay/participant/PlayerImpact.h"
#include "game/gameplay/participant/PlayerMovement.h"
#include "game/input/InputModeController.h"
#include "game/input/MobileInputController.h"
#include "game/input/PlayerInputController.h"
#include "game/netmatch/NetworkCommandForwarder.h"
#include "game/netmatch/NetworkMatchHub.h"
#include "game/netmatch/NetworkMobileHudBinder.h"
#include "game/netmatch/NetworkParticipant.h"
#include "game/netmatch/NetworkParticipantRegistry.h"
#include "game/netmatch/NetworkRoundController.h"
#include "game/presentation/ArenaCameraController.h"
#include "game/presentation/NetworkParticipantPresentation.h"
#include "game/spells/MovementSpellExecutor.h"
#include "game/spells/ParticipantSpellState.h"
#include "game/spells/SpellCaster.h"
#include "game/spells/SpellCatalog.h"
#include "game/spells/SpellLoadout.h"
#include "game/spells/SpellUpgradeCatalog.h"
#include "game/ui/NetworkMatchPauseController.h"
#include "netcode/NetworkObject.h"
#include "netcode/NetworkTransform.h"

namespace game {

namespace {
template <class T>
void FindIfUnset(engine::Entity& object, engine::Ref<T>& slot) {
  // A reference that is already set is kept, which lets the lookups run at configuration and again
  // at spawn without replacing anything.
  if (!slot) slot = object.FindRef<T>();
}
}  // namespace

// Most of these references may stay null when the entity lacks the component, hence the Get()
// tests before each use elsewhere.
void NetworkParticipant::FindSiblings() {
  engine::Entity& object = Owner();
  FindIfUnset(object, identity_);
  FindIfUnset(object, commandSource_);
  FindIfUnset(object, movement_);
  FindIfUnset(object, impact_);
  FindIfUnset(object, elimination_);
  FindIfUnset(object, desktopInput_);
  FindIfUnset(object, mobileInput_);
  FindIfUnset(object, networkTransform_);
  FindIfUnset(object, spellCaster_);
  FindIfUnset(object, movementSpellExecutor_);
  FindIfUnset(object, spellLoadout_);
  if (!visualRoot_) visualRoot_ = engine::Ref<engine::Entity>(object.FindChild("VisualRoot"));
  // Health and spell state are added when absent, because the host publishes from them and a
  // client writes replicated values into them.
  if (!health_) health_ = engine::Ref<ParticipantHealth>(&object.FindOrAdd<ParticipantHealth>());
  if (!spellState_) spellState_ = engine::Ref<ParticipantSpellState>(&object.FindOrAdd<ParticipantSpellState>());
}

// Makes sure the network object, the identity and the command source exist early, so that
// FindSiblings can pick them up later.
void NetworkParticipant::OnWake() {
  engine::Entity& object = Owner();
  object.FindOrAdd<netcode::NetworkObject>();
  FindIfUnset(object, identity_);
  if (!identity_) identity_ = engine::Ref<ParticipantIdentity>(&object.Add<ParticipantIdentity>());
  object.FindOrAdd<ParticipantCommandSource>();
}

// ---- Host set-up ----

void NetworkParticipant::ConfigureServer(game::ParticipantId participantId, engine::Ref<LocalGameplayAuthority> authority,
                                         std::shared_ptr<const NetworkParticipantRegistry> participantRegistry,
                                         engine::Ref<NetworkRoundController> roundController, bool isBot) {
  // Only remembered here. OnNetworkSpawn copies it into the replicated flag, so a bot has to be
  // configured before it spawns, or be marked afterwards through ServerSetBot.
  configuredAsBot_ = isBot;
  serverAuthority_ = authority;
  registry_ = std::move(participantRegistry);
  serverRoundController_ = roundController;
  FindIfUnset(Owner(), identity_);
  // The identity takes the id now, but clients learn it only once ServerPublishParticipantId runs
  // on the spawned object.
  if (ParticipantIdentity* id = identity_.Get()) id->Configure(participantId);
  FindSiblings();
  BindServerAuthorityEvents();
}

void NetworkParticipant::ServerPublishParticipantId() {
  if (!IsServer() || !IsSpawned()) return;
  const ParticipantIdentity* id = identity_.Get();
  // An invalid id is not published, since clients take a negative value to mean that the id has
  // not arrived yet.
  if (!id || !id->Id().IsValid()) return;
  networkedParticipantId = id->Id().Value;
}

void NetworkParticipant::ServerSetActiveInRound(bool active) {
  if (!IsServer()) return;
  networkedActiveInRound = active;
  // Colliders and body are switched here because the change handler for this flag refreshes only
  // the input gate.
  ApplyRoundPresence(active);
  if (!active) SetLocalInputEnabled(false);
}

void NetworkParticipant::ApplyRoundPresence(bool active) {
  SetColliderEnabled(active);
  // Without its collider a dynamic body would fall through the floor: hold it still instead.
  if (auto* body = Owner().Find<engine::Rigidbody>()) body->isKinematic = !active;
}

void NetworkParticipant::ServerSetBot(bool isBot) {
  if (!IsServer()) return;
  // The local copy and the replicated flag are kept equal, so a later spawn publishes the same
  // answer.
  configuredAsBot_ = isBot;
  networkedIsBot = isBot;
  if (isBot) SetLocalInputEnabled(false);
  ApplyIdentityPresentation();
}

// The given value stands in for IsMatchPlayActive during this one refresh. Ownership, pause,
// elimination and round presence are still checked first.
void NetworkParticipant::SetMatchPlayEnabled(bool enabled) { RefreshOwnerInputGate(enabled); }

void NetworkParticipant::BindServerAuthorityEvents() {
  // Dropping the old subscriptions first means that a second bind does not handle each event
  // twice, and that a change of authority leaves none on the old one.
  UnbindServerAuthorityEvents();
  LocalGameplayAuthority* authority = serverAuthority_.Get();
  if (!authority) return;
  auto& knockback = authority->AuthoritativeKnockbackApplied();
  // The handlers capture this object, so the subscriptions have to be dropped before it goes away;
  // OnNetworkDespawn does that.
  authoritySubscriptions_.emplace_back(
      serverAuthority_, knockback,
      knockback.Subscribe([this](game::ParticipantId id) { HandleAuthoritativeKnockbackApplied(id); }));
  auto& casts = authority->SpellCastResolved();
  authoritySubscriptions_.emplace_back(
      serverAuthority_, casts, casts.Subscribe([this](const SpellCastResult& r) { HandleSpellCastResolved(r); }));
  auto& hits = authority->SpellHitResolved();
  authoritySubscriptions_.emplace_back(
      serverAuthority_, hits, hits.Subscribe([this](const SpellHitResult& r) { HandleSpellHitResolved(r); }));
}

void NetworkParticipant::UnbindServerAuthorityEvents() { authoritySubscriptions_.clear(); }

// On the host commands go straight to the gameplay authority, whereas an owning client's source is
// given the command forwarder in its place.
void NetworkParticipant::ApplyServerAuthorityBindings() {
  if (ParticipantCommandSource* source = commandSource_.Get()) {
    source->Configure(identity_, engine::Ref<IGameplayAuthority>(serverAuthority_.Get()));
  }
}

// ---- Spawn ----

void NetworkParticipant::AssignInitialLoadout() {
  const auto catalog = SpellCatalog::Load();
  SpellLoadout* loadout = spellLoadout_.Get();
  if (!catalog || !loadout) return;
  const GameMode mode = AuthorityMode();
  // The configured choice is tried as it stands. If the mode refuses it, Repair builds a set from
  // the same secondaries, so the preference is kept as far as the catalogue allows.
  if (!loadout->TryAssign(initialLoadout_, catalog.get(), mode)) {
    const auto preference = initialLoadout_.CopySecondaries();
    loadout->TryAssign(catalog->Repair(preference, mode), catalog.get(), mode);
  }
  // Read back from the component and not from initialLoadout_, so clients receive the repaired set
  // when a repair was needed.
  networkedLoadout = loadout->Choices();
}

void NetworkParticipant::OnNetworkSpawn() {
  engine::Entity& object = Owner();
  // 1. The arena and the siblings.
  arena_ = GetScene().FindFirstRef<OrvelleCollapseController>(true);
  // Every later step works through these references, so they must be filled before anything is
  // configured or reset.
  FindSiblings();
  const bool host = IsServer();
  // 2.
  if (host) networkedIsBot = configuredAsBot_;
  // 3. Pose synchronisation: interpolate only what this peer neither simulates nor predicts.
  if (netcode::NetworkTransform* sync = networkTransform_.Get()) {
    sync->PositionThreshold = 0.02f;
    sync->RotationThresholdDegrees = 1.0f;
    sync->SetEnabled(true);
    sync->SetInterpolate(!host && !IsOwner());
  }
  // A catalogue that was supplied beforehand wins over the shipped one. It has to be filled before
  // step 9, where a client may already resolve applied upgrade ids.
  if (upgradeCatalog_.empty()) {
    if (const auto shipped = SpellUpgradeCatalog::Load()) upgradeCatalog_.assign(shipped->Upgrades().begin(), shipped->Upgrades().end());
  }
  // 4. The loadout.
  if (host) {
    AssignInitialLoadout();
  }
  // 5.
  if (networkedParticipantId.Value() >= 0) {
    // The id may have arrived with the spawn itself. No handler is subscribed yet, so it is
    // applied by hand.
    if (ParticipantIdentity* id = identity_.Get()) id->Configure(game::ParticipantId(networkedParticipantId.Value()));
  }
  // 6.
  commandForwarder_ = engine::Ref<NetworkCommandForwarder>(&object.FindOrAdd<NetworkCommandForwarder>());
  // The forwarder must be ready before step 12 hands it to an owning client's command source as
  // its authority.
  commandForwarder_->Configure(engine::Ref<NetworkParticipant>(this));
  // 7. (the cast side of the prediction reset)
  ResetCastAnticipation();
  // 7.
  move_.movementMetrics.Reset();
  move_.unadjustedMetrics.Reset();
  // Movement intake, snapshot timing and prediction all start over, so nothing from an earlier
  // spawn of this object carries into the new one.
  ResetServerMovementIntake();
  move_.nextServerSnapshotTime = 0.0;
  ResetPredictionState(GetTransform().Position(), GetTransform().Rotation(), true);
  // 8.
  if (host) {
    // Health is reset before the first published step, so that step does not send values left from
    // before the spawn.
    if (ParticipantHealth* health = health_.Get()) health->ResetForRound(AuthorityMode());
  }
  // 9.
  SubscribeHandlers();
  if (!host) {
    // Values that were already present at spawn raise no change event for handlers subscribed just
    // now, so each handler is called once by hand. The empty previous loadout is harmless because
    // the handler ignores that argument.
    HandleLoadoutChanged(PlayerLoadout{}, networkedLoadout.Value());
    HandleShieldChanged();
    HandleGravityChanged();
    HandleMeteorChanged();
    HandleSurvivalChanged();
  }
  // 10. A client's copy takes its pose from the host.
  if (!host) {
    if (auto* body = object.Find<engine::Rigidbody>()) {
      // Kinematic keeps local forces and gravity from pulling the copy away from the pose the host
      // sends.
      body->isKinematic = true;
      body->interpolate = false;
      // A copy driven from the host never pushes a wizard or sets off a zone here.
      body->detectCollisions = false;
    }
    SetColliderEnabled(false);
    // The movement component would otherwise drive the same transform that the host's pose and the
    // owner's prediction write.
    if (PlayerMovement* move = movement_.Get()) move->SetEnabled(false);
  }
  // 11.
  if (PlayerElimination* elimination = elimination_.Get()) elimination->SetEnabled(host);
  // 12. The command source.
  if (ParticipantCommandSource* source = commandSource_.Get()) {
    // There are three cases: the host uses the real authority, an owning client forwards its
    // commands, and a copy of somebody else's participant gets no authority at all.
    if (host) {
      ApplyServerAuthorityBindings();
    } else if (IsOwner()) {
      source->Configure(identity_, engine::Ref<IGameplayAuthority>(commandForwarder_.Get()));
    } else {
      source->Configure(identity_, nullptr);
    }
  }
  // 13.
  ConfigureLocalPresentation();
  // Covers impact, elimination and identity, which the calls in step 9 left out.
  PushReplicatedStateToComponents();
  ApplyIdentityPresentation();
  // 14.
  if (!host) RebuildReplicatedRuntimeSpellState();
  // 15.
  RefreshOwnerInputGate();
}

void NetworkParticipant::ConfigureLocalPresentation() {
  engine::Entity& object = Owner();
  auto* inputMode = object.Find<InputModeController>();
  // Configured without a HUD root at first; a local human gets it again below once a binder with a
  // root is found.
  if (inputMode) inputMode->Configure(desktopInput_, mobileInput_, nullptr);
  if (IsLocalHuman()) {
    if (ParticipantCommandSource* source = commandSource_.Get()) {
      // A local human on a client sends commands through the forwarder and prepares cast
      // presentation. On the host the real authority is bound again, provided it has been set.
      if (!IsServer()) {
        source->Configure(identity_, engine::Ref<IGameplayAuthority>(commandForwarder_.Get()));
        PrepareCastPresentation();
      } else if (serverAuthority_) {
        ApplyServerAuthorityBindings();
      }
    }
    PointCameraAtVisualRoot();
    if (auto* binder = GetScene().FindFirst<NetworkMobileHudBinder>(true)) {
      binder->BindToParticipant(&object);
      if (binder->hudRoot && inputMode) inputMode->Configure(desktopInput_, mobileInput_, binder->hudRoot);
    }
  }
  RefreshOwnerInputGate();
}

void NetworkParticipant::PointCameraAtVisualRoot() {
  if (auto* camera = GetScene().FindFirst<ArenaCameraController>(true)) {
    // Follows the visual child when there is one and falls back to the entity itself.
    camera->SetTarget(visualRoot_ ? visualRoot_.Get() : &Owner());
  }
}

// Brings a client's components to the replicated state in one go, for values that were set before
// the handlers were listening.
void NetworkParticipant::PushReplicatedStateToComponents() {
  if (IsServer()) return;
  if (PlayerImpact* impact = impact_.Get()) impact->ApplyAuthoritativeImpact(networkedImpact.Value());
  if (PlayerElimination* elimination = elimination_.Get()) {
    // Acting only on a difference keeps an elimination that is already in force from being applied
    // a second time.
    if (networkedEliminated.Value() && !elimination->IsEliminated()) {
      elimination->ApplyAuthoritativeElimination();
    } else if (!networkedEliminated.Value() && elimination->IsEliminated()) {
      elimination->ResetElimination();
    }
  }
  if (networkedParticipantId.Value() >= 0) {
    if (ParticipantIdentity* id = identity_.Get()) id->Configure(game::ParticipantId(networkedParticipantId.Value()));
  }
  ApplyIdentityPresentation();
  RefreshOwnerInputGate();
}

void NetworkParticipant::ApplyIdentityPresentation() {
  const game::ParticipantId id = ParticipantId();
  // Until the replicated id arrives a client's copy has no identity to show.
  if (!id.IsValid() || (!IsServer() && networkedParticipantId.Value() < 0)) return;
  const bool bot = IsBot();
  // Ownership alone is not enough: a bot owned by this device must not be shown as the local
  // player or take the camera.
  const bool localOwner = IsSpawned() && IsOwner() && !bot;
  NetworkParticipantPresentation::Apply(&Owner(), id.Value, localOwner, bot);
  // Ids start at 0 and names at 1, so id 0 becomes "Player 1" and a bot on id 3 becomes "Bot 4".
  Owner().SetName(std::string(bot ? "Bot " : "Player ") + std::to_string(id.Value + 1));
  if (localOwner) PointCameraAtVisualRoot();
}

void NetworkParticipant::SetColliderEnabled(bool enabled) {
  for (engine::Collider* collider : Owner().FindAll<engine::Collider>()) {
    // Triggers keep their state; only solid colliders follow the participant's presence.
    if (!collider->isTrigger) collider->SetEnabled(enabled);
  }
}

// ---- Despawn ----

void NetworkParticipant::OnNetworkDespawn() {
  // Runs while the prediction state still stands, since ResetPredictionState below starts it over.
  LogOwnerCorrections();
  UnsubscribeHandlers();
  ResetCastAnticipation();
  if (ParticipantSpellState* state = spellState_.Get()) state->Clear();
  UnbindServerAuthorityEvents();
  ResetPredictionState(GetTransform().Position(), GetTransform().Rotation(), true);
  // Forgetting the last gate result makes the first refresh after another spawn apply its answer,
  // even if that answer equals the old one.
  ownerInputGateInitialized_ = false;
  lastOwnerInputAllowed_ = false;
  SetLocalInputEnabled(false);
}

// ---- Change handlers ----

void NetworkParticipant::SubscribeHandlers() {
  // Clearing first keeps a second spawn of the same object from running each handler twice.
  UnsubscribeHandlers();
  auto add = [this](auto& event, auto handler) {
    subscriptions_.emplace_back(event, event.Subscribe(std::move(handler)));
  };
  add(networkedLoadout.Changed,
      [this](const PlayerLoadout& previous, const PlayerLoadout& current) { HandleLoadoutChanged(previous, current); });
  // Shield and reflection share one handler, as do the two gravity values and the two meteor
  // values, because each pair is written to the spell state in a single call.
  add(networkedShieldExpiry.Changed, [this](const double&, const double&) { HandleShieldChanged(); });
  add(networkedReflectionExpiry.Changed, [this](const double&, const double&) { HandleShieldChanged(); });
  add(networkedGravity.Changed, [this](const glm::vec4&, const glm::vec4&) { HandleGravityChanged(); });
  add(networkedGravityExpiry.Changed, [this](const double&, const double&) { HandleGravityChanged(); });
  add(networkedMeteor.Changed, [this](const glm::vec4&, const glm::vec4&) { HandleMeteorChanged(); });
  add(networkedMeteorImpactAt.Changed, [this](const double&, const double&) { HandleMeteorChanged(); });
  add(networkedSurvival.Changed, [this](const engine::Vec2&, const engine::Vec2&) { HandleSurvivalChanged(); });
  add(networkedImpact.Changed, [this](const float&, const float& current) { HandleImpactChanged(current); });
  add(networkedEliminated.Changed, [this](const bool&, const bool& current) { HandleEliminatedChanged(current); });
  add(networkedParticipantId.Changed, [this](const std::int32_t&, const std::int32_t&) { HandleParticipantIdChanged(); });
  add(networkedActiveInRound.Changed, [this](const bool&, const bool&) { HandleActiveInRoundChanged(); });
  add(networkedIsBot.Changed, [this](const bool&, const bool& current) { HandleBotChanged(current); });
  // The list event passes no old or new value, so its handler rebuilds from the complete list.
  add(appliedUpgradeIds.Changed, [this] { HandleAppliedUpgradeListChanged(); });
}

void NetworkParticipant::UnsubscribeHandlers() { subscriptions_.clear(); }

void NetworkParticipant::HandleSurvivalChanged() {
  if (IsServer()) return;
  const engine::Vec2 survival = networkedSurvival.Value();
  // The mode is not part of the replicated pair but comes from the hub. If the hub's mode changes
  // later, OnAfterFrame calls this again.
  if (ParticipantHealth* health = health_.Get()) health->SetState(HubMode(), survival.x, survival.y > 0.0f);
}

void NetworkParticipant::HandleShieldChanged() {
  if (IsServer()) return;
  if (ParticipantSpellState* state = spellState_.Get()) {
    // The two times replicate separately, so one call may pair a new value with an old one; the
    // second change then brings both up to date.
    state->SetShieldWithReflection(networkedShieldExpiry.Value(), networkedReflectionExpiry.Value());
  }
}

void NetworkParticipant::HandleGravityChanged() {
  if (IsServer()) return;
  if (ParticipantSpellState* state = spellState_.Get()) {
    const glm::vec4 g = networkedGravity.Value();
    // The fourth component is the radius: (2, 0, 5, 3) means a centre at (2, 0, 5) and a radius of
    // 3.
    state->SetGravity(engine::Vec3(g.x, g.y, g.z), g.w, networkedGravityExpiry.Value());
  }
}

void NetworkParticipant::HandleMeteorChanged() {
  if (IsServer()) return;
  if (ParticipantSpellState* state = spellState_.Get()) {
    const glm::vec4 m = networkedMeteor.Value();
    // Unpacked like gravity, with the impact time replicated on its own and read afresh on each
    // change.
    state->SetMeteor(engine::Vec3(m.x, m.y, m.z), m.w, networkedMeteorImpactAt.Value());
  }
}

void NetworkParticipant::HandleImpactChanged(float current) {
  if (IsServer()) return;
  if (PlayerImpact* impact = impact_.Get()) impact->ApplyAuthoritativeImpact(current);
}

void NetworkParticipant::HandleEliminatedChanged(bool current) {
  if (IsServer()) return;
  PlayerElimination* elimination = elimination_.Get();
  if (current) {
    // PushReplicatedStateToComponents may have applied this elimination at spawn, hence the test.
    if (elimination && !elimination->IsEliminated()) elimination->ApplyAuthoritativeElimination();
    // Prediction starts over from the present pose, so movement predicted before the elimination
    // is not carried on.
    ResetPredictionState(GetTransform().Position(), GetTransform().Rotation(), false);
    SetLocalInputEnabled(false);
  } else if (elimination && elimination->IsEliminated()) {
    elimination->ResetElimination();
  }
  // Covers both directions: it records the closed gate after an elimination and lets input open
  // again after a revival if the other conditions hold.
  RefreshOwnerInputGate();
}

void NetworkParticipant::HandleParticipantIdChanged() {
  // Runs on the host as well, where it sets the identity to the id just published. A negative
  // value leaves the identity as it is.
  if (networkedParticipantId.Value() >= 0) {
    if (ParticipantIdentity* id = identity_.Get()) id->Configure(game::ParticipantId(networkedParticipantId.Value()));
  }
  ApplyIdentityPresentation();
  if (!IsServer() && IsOwner()) {
    if (ParticipantCommandSource* source = commandSource_.Get()) {
      // The source is configured again because it was first set up at spawn, possibly before the
      // identity held a valid id.
      source->Configure(identity_, engine::Ref<IGameplayAuthority>(commandForwarder_.Get()));
    }
  }
  RefreshOwnerInputGate();
}

// A client's copy keeps the disabled colliders and kinematic body it was given at spawn, so only
// input depends on this flag here.
void NetworkParticipant::HandleActiveInRoundChanged() { RefreshOwnerInputGate(); }

void NetworkParticipant::HandleBotChanged(bool current) {
  // Input is cut before the names and colours are refreshed; the gate then stays shut, since it
  // excludes bots.
  if (current) SetLocalInputEnabled(false);
  ApplyIdentityPresentation();
  RefreshOwnerInputGate();
}

void NetworkParticipant::OnAfterFrame() {
  if (!IsSpawned()) return;
  if (!IsServer()) {
    // Health set under another mode is applied again from the last replicated survival value,
    // which covers a hub mode that becomes known after the spawn.
    if (const ParticipantHealth* health = health_.Get(); health && health->Mode() != HubMode()) HandleSurvivalChanged();
  }
  // Pausing and match state raise no event in this class, so the owner's gate is checked after
  // each frame.
  if (IsOwner()) RefreshOwnerInputGate();
  RefreshCastPresentationAfterFrame();
  ApplyOwnerVisualSmoothing();
}

// ---- Input gate ----

void NetworkParticipant::RefreshOwnerInputGate(std::optional<bool> serverCombatAllowed) {
  // These conditions hold whatever the host passes in: serverCombatAllowed replaces only the match
  // play test below and cannot open the gate for a bot or an eliminated player.
  bool allowed = IsSpawned() && IsOwner() && !IsBot() && !NetworkMatchPauseController::BlocksLocalInput() &&
                 !networkedEliminated.Value() && networkedActiveInRound.Value();
  if (allowed) allowed = serverCombatAllowed.has_value() ? *serverCombatAllowed : IsMatchPlayActive();
  // Only a changed answer goes on to the input components, which makes the check cheap enough to
  // run per frame. The first call after a spawn is let through regardless.
  if (ownerInputGateInitialized_ && allowed == lastOwnerInputAllowed_) return;
  ownerInputGateInitialized_ = true;
  lastOwnerInputAllowed_ = allowed;
  SetLocalInputEnabled(allowed);
}

void NetworkParticipant::SetLocalInputEnabled(bool enabled) {
  // When an input mode controller exists it alone receives the switch; the desktop and touch
  // components are handled directly only without one.
  if (auto* inputMode = Owner().Find<InputModeController>()) {
    inputMode->SetInputEnabled(enabled);
    return;
  }
  if (PlayerInputController* desktop = desktopInput_.Get()) desktop->SetEnabled(enabled);
  if (MobileInputController* touch = mobileInput_.Get()) {
    // Touch input in progress is cancelled before the component is switched off, so a held control
    // does not outlast the gate.
    if (!enabled) touch->CancelInput();
    touch->SetEnabled(false);
  }
}

}  // namespace game
