/*
 * Starts, stops and resets a peer's session, and turns spawns, despawns and remote calls into
 * records queued on each link. Every start passes through StartTransport, which brings the
 * transport up before it clears the last session. A stop has two halves: Shutdown sends the
 * farewells, FinishShutdown closes the transport and runs the callbacks. generation_ moves on at
 * each start and each Shutdown, so code that calls out compares it afterwards to learn whether its
 * session still stands. A spawn marks the object as announced on each approved link, and the
 * host's calls and despawns reach only links so marked.
 */
#include "netcode/NetworkManager.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Entity.h"
#include "engine/core/FrameHooks.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/World.h"
#include "netcode/NetComponent.h"
#include "netcode/NetworkObject.h"
#include "netcode/Protocol.h"
#include "netcode/RemoteCall.h"
#include "netcode/ReplicatedBase.h"

namespace netcode {
namespace {

// The world's one manager.
struct ManagerSlot {
  engine::Ref<NetworkManager> manager;
};

}  // namespace

NetworkManager::NetworkManager() = default;
NetworkManager::~NetworkManager() = default;

// Null without a current world, without a slot in it, or when the slot's reference no longer leads
// to a manager.
NetworkManager* NetworkManager::Current() {
  engine::World* world = engine::World::CurrentOrNull();
  if (!world) return nullptr;
  ManagerSlot* slot = world->FindSlot<ManagerSlot>();
  return slot ? slot->manager.Get() : nullptr;
}

void NetworkManager::OnWake() {
  engine::World& world = GetScene().GetWorld();
  ManagerSlot& slot = world.Slot<ManagerSlot>();
  // A second manager only loses the slot: it still runs the rest of this method, so it is kept
  // across scenes and gets its network stages too.
  if (slot.manager && slot.manager.Get() != this) {
    engine::Log::Warning("[Netcode] A second network manager woke; the first one stays the world's manager.");
  } else {
    slot.manager = engine::Ref<NetworkManager>(this);
  }
  // The manager's object outlives scene loads.
  engine::Entity* root = &Owner();
  while (root->GetTransform().Parent()) root = &root->GetTransform().Parent()->Owner();
  GetScene().KeepAcrossScenes(*root);
  auto& hooks = world.Slot<engine::FrameHooks>();
  // Both handlers capture this, so the tokens are kept for OnDestroyed to unsubscribe before the
  // object goes.
  receiveToken_ = hooks.NetworkReceive.Subscribe([this] { ReceiveStage(); });
  sendToken_ = hooks.NetworkSend.Subscribe([this] { SendStage(); });
}

void NetworkManager::OnDestroyed() {
  engine::World& world = GetScene().GetWorld();
  auto& hooks = world.Slot<engine::FrameHooks>();
  // Unsubscribed first, so no stage can run on a manager that is being torn down.
  hooks.NetworkReceive.Unsubscribe(receiveToken_);
  hooks.NetworkSend.Unsubscribe(sendToken_);
  // Graceful and bounded: what is queued (disconnects included) goes out before the transport
  // closes, so peers learn of the stop even when the manager goes at once.
  if (listening_) Shutdown();
  // Shutdown leaves activeTransport_ set, so this also closes a transport whose shutdown began in
  // an earlier frame.
  if (NetworkTransport* t = activeTransport_.Get()) {
    t->Flush();
    t->Shutdown(std::max(0.0, Limits::ShutdownSeconds - (Now() - shutdownStartedAt_)));
  }
  activeTransport_.Reset();
  listening_ = false;
  shuttingDown_ = false;
}

// Unscaled time, so a paused or slowed game does not stretch timeouts or the server clock. Gives 0
// while the manager is not awake or is about to be destroyed, without touching the world's clock.
double NetworkManager::Now() const {
  return IsDestroyPending() || !IsAwake() ? 0.0 : GetScene().GetWorld().GetTime().UnscaledTimeAsDouble();
}

NetworkTransport* NetworkManager::Transport() const {
  if (NetworkTransport* t = transport_.Get()) return t;
  return Find<NetworkTransport>();
}

bool NetworkManager::RegisterTemplate(std::string name, TemplateBuilder builder) {
  // Refused during a session because the table's order and content are part of the hash the peers
  // compare; an empty builder is refused too.
  if (listening_ || shuttingDown_ || !builder || HasTemplate(name)) {
    engine::Log::Error("[Netcode] Template \"" + name + "\" not registered.");
    return false;
  }
  templates_.push_back(Template{std::move(name), std::move(builder)});
  // Zero means not computed: the next ConfigHash builds it again. Templates hashed earlier keep
  // their own table hash.
  configHash_ = 0;
  return true;
}

bool NetworkManager::HasTemplate(std::string_view name) const {
  return std::any_of(templates_.begin(), templates_.end(), [&](const Template& t) { return t.name == name; });
}

engine::Entity* NetworkManager::Instantiate(std::string_view name, const engine::Vec3& position,
                                            const engine::Quat& rotation) {
  auto it = std::find_if(templates_.begin(), templates_.end(), [&](const Template& t) { return t.name == name; });
  if (it == templates_.end()) {
    engine::Log::Error("[Netcode] Unknown template \"" + std::string(name) + "\".");
    return nullptr;
  }
  engine::Scene& scene = GetScene();
  engine::Entity* entity = nullptr;
  {
    engine::Scene::BuildScope build(scene);
    entity = it->builder(scene, nullptr);
    if (!entity) return nullptr;
    NetworkObject* object = entity->Find<NetworkObject>();
    if (!object) {
      engine::Log::Error("[Netcode] Template \"" + std::string(name) + "\" has no NetworkObject.");
      // The builder has already made the object, so it is removed here instead of staying in the
      // scene unspawnable.
      scene.Destroy(*entity);
      return nullptr;
    }
    object->templateName_ = it->name;
    // The position in registration order: the third template registered gets 2. SpawnObject
    // refuses an object whose index is negative, so this is what makes the object spawnable.
    object->templateIndex_ = static_cast<std::int32_t>(it - templates_.begin());
    entity->GetTransform().SetPositionAndRotation(position, rotation);
  }
  return entity;
}

std::uint64_t NetworkManager::TemplateTableHash(Template& t) {
  if (t.hashed) return t.tableHash;
  // Built once under an inactive object, so nothing wakes, to read its wire tables.
  engine::Scene& scene = GetScene();
  engine::Entity& probe = scene.CreateEntity("NetworkTemplateProbe");
  probe.SetActive(false);
  StableHash h;
  h.Add(t.name);
  // A builder that returns null adds nothing further, which leaves a hash of the name alone.
  if (engine::Entity* e = t.builder(scene, &probe.GetTransform())) {
    for (NetComponent* c : e->FindAllInChildren<NetComponent>(true)) {
      h.Add(c->NetTypeName());
      for (ReplicatedBase* v : c->Variables()) {
        // The order of these fields, and of the components, values and calls, is part of the hash:
        // any change here makes the peer differ from those that hash the old way.
        h.AddU32(static_cast<std::uint32_t>(v->Index()));
        h.Add(v->Tag());
        h.AddU32(static_cast<std::uint32_t>(v->Readers()));
      }
      for (RemoteCallBase* call : c->Calls()) {
        h.AddU32(call->Id());
        h.AddU32(static_cast<std::uint32_t>(call->Direction()));
        h.AddU32(static_cast<std::uint32_t>(call->GetDelivery()));
        h.Add(call->Tag());
      }
    }
  }
  scene.Destroy(probe);
  // A separate flag, since any 64-bit number, zero included, can be a genuine hash.
  t.hashed = true;
  t.tableHash = h.Value();
  return t.tableHash;
}

// Cached, because the first call has to build every template once. The template count goes in
// ahead of the table hashes, which follow in registration order, so the same templates in another
// order give another hash.
std::uint64_t NetworkManager::ConfigHash() {
  if (configHash_ != 0) return configHash_;
  StableHash h;
  h.AddU32(config_.protocolVersion);
  h.AddU32(config_.tickRate);
  h.AddU32(static_cast<std::uint32_t>(templates_.size()));
  for (Template& t : templates_) {
    const std::uint64_t table = TemplateTableHash(t);
    h.Add(&table, sizeof(table));
  }
  configHash_ = h.Value();
  return configHash_;
}

// Clears what belongs to one session. Statistics, the disconnect reason and the last join failure
// are cleared by StartTransport, and nextObjectId_ is not set back here.
void NetworkManager::ResetSession() {
  ++generation_;
  links_.clear();
  connectedIds_.clear();
  connected_.clear();
  clock_.Reset();
  // Id 0 is the host's own client, so remote clients count from 1.
  nextClientId_ = 1;
  localClientId_ = 0;
  lastSentTick_ = -1;
  welcomed_ = false;
  wasConnected_ = false;
  refusalReason_.clear();
}

// Checks everything before it changes any session state. A refused start therefore leaves the last
// session's statistics, disconnect reason and join failure readable.
bool NetworkManager::StartTransport(bool server) {
  if (listening_ || shuttingDown_) {
    engine::Log::Warning("[Netcode] Start refused: the peer is already running.");
    return false;
  }
  if (config_.tickRate == 0 || config_.tickRate > 240) {
    engine::Log::Error("[Netcode] Start refused: tick rate must be 1 to 240.");
    return false;
  }
  NetworkTransport* t = Transport();
  if (!t) {
    engine::Log::Error("[Netcode] Start refused: no transport.");
    return false;
  }
  t->SetDatagramLimits(Limits::ClientToHostDatagram, Limits::HostToClientDatagram);
  // Computed for its cache: templates are built now, before the transport runs, and
  // RegisterTemplate refuses changes while the peer listens.
  ConfigHash();
  const bool ok = server ? t->StartServer() : t->StartClient();
  if (!ok) {
    engine::Log::Error(std::string("[Netcode] The transport refused to start the ") + (server ? "host" : "client") +
                       " (" + (server ? t->ListenAddress() : t->Address()) + ":" + std::to_string(t->Port()) + ").");
    return false;
  }
  // Pins the transport that was started, so a later SetTransport does not redirect the running
  // session.
  activeTransport_ = engine::Ref<NetworkTransport>(t);
  ResetSession();
  stats_ = NetworkStats{};
  disconnectReason_.clear();
  lastJoinFailure_ = JoinFailure{};
  startedAt_ = Now();
  listening_ = true;
  server_ = server;
  wasHost_ = server;
  return true;
}

// Returns true once the host has started, even if a callback of OnServerStarted or
// OnClientConnected shuts it down again. False means the transport did not start, or the approval
// step refused the host or ended the session.
bool NetworkManager::StartHost() {
  if (!StartTransport(true)) return false;
  hostTimeBase_ = Now();
  // Callbacks below may shut the peer down or even start it anew. Either changes generation_,
  // while listening_ alone could not tell a new session from this one.
  const std::uint64_t session = generation_;
  if (config_.connectionApproval && ConnectionApproval) {
    ConnectionApprovalRequest request{ServerClientId, config_.connectionData};
    ConnectionApprovalResponse response;
    ConnectionApproval(request, response);
    if (session != generation_) return false;
    if (!response.approved) {
      engine::Log::Warning("[Netcode] The host's own client was refused: " + response.reason);
      // Undone in place and not through FinishShutdown: no client is registered and
      // OnServerStarted has not run, so no stop event is raised.
      if (NetworkTransport* t = activeTransport_.Get()) t->Shutdown(0);
      activeTransport_.Reset();
      listening_ = false;
      server_ = false;
      return false;
    }
  }
  // Client 0 is registered before OnServerStarted, so handlers already see it as connected and can
  // spawn objects for it.
  connectedIds_.push_back(ServerClientId);
  connected_[ServerClientId] = ConnectedClient{ServerClientId, {}};
  OnServerStarted.Invoke();
  if (session != generation_ || !listening_) return true;
  // Before OnClientConnected, so its handlers find the player object in place.
  SpawnPlayerObject(ServerClientId);
  if (session == generation_ && listening_) OnClientConnected.Invoke(ServerClientId);
  return true;
}

void NetworkManager::SpawnPlayerObject(ClientId id) {
  if (!config_.autoSpawnPlayerObjects || config_.playerTemplate.empty()) return;
  if (engine::Entity* e = Instantiate(config_.playerTemplate)) {
    // Instantiate returns only objects that carry a NetworkObject, so the lookup needs no check. A
    // refused spawn destroys the object, or it would stay as a local copy no peer knows.
    if (!e->Find<NetworkObject>()->SpawnAsPlayerObject(id)) GetScene().Destroy(*e);
  }
}

// True means only that the transport has started. IsConnectedClient stays false until the host's
// welcome.
bool NetworkManager::StartClient() {
  if (!StartTransport(false)) return false;
  return true;
}

// First half of a stop: says goodbye on every link but keeps the transport open so the bytes can
// leave. A second call does nothing.
void NetworkManager::Shutdown() {
  if (!listening_) return;
  const std::string reason = server_ ? Reasons::HostShutdown : Reasons::ClientLeft;
  for (auto& [peer, link] : links_) {
    // A closing link already has its disconnect message queued or sent.
    if (link.state == Link::State::Closing) continue;
    WireWriter body;
    body.Text(reason);
    QueueReliable(link, Record{Record::Kind::Raw, 0, protocol::Frame(protocol::MessageType::Disconnect, body)});
    link.closeAfterFlush = true;
    FlushLink(link);
    link.state = Link::State::Closing;
  }
  if (NetworkTransport* t = activeTransport_.Get()) t->Flush();
  listening_ = false;
  // Blocks a new start until FinishShutdown has run. server_ keeps its value, so ServerTime goes
  // on and the stop callbacks can still tell a host from a client.
  shuttingDown_ = true;
  shutdownStartedAt_ = Now();
  ++generation_;
}

void NetworkManager::FinishShutdown() {
  const bool wasServer = server_;
  // Set again for a stop that did not begin with Shutdown: StartTransport then refuses any start
  // made from the callbacks below, which would otherwise mix with the teardown.
  shuttingDown_ = true;
  if (NetworkTransport* t = activeTransport_.Get()) t->Shutdown(0);
  activeTransport_.Reset();
  // Each approved id still connected gets its one disconnect callback.
  std::vector<ClientId> ids = connectedIds_;
  // Emptied before the callbacks run from the copy, so handlers see no one connected and no id is
  // reported twice.
  connectedIds_.clear();
  connected_.clear();
  links_.clear();
  // Runs before DespawnAllLocal, so handlers can still look up the spawned objects.
  for (ClientId id : ids) OnClientDisconnected.Invoke(id);
  DespawnAllLocal(true);
  // Cleared ahead of the stopped events, so their handlers may start a new session. From here on
  // only the local wasServer is reliable, as such a start sets server_ again.
  shuttingDown_ = false;
  server_ = false;
  welcomed_ = false;
  if (wasServer) OnServerStopped.Invoke(true);
  OnClientStopped.Invoke(wasServer);
}

void NetworkManager::DespawnAllLocal(bool destroy) {
  // Works on a copy with the map already empty, because a despawn callback may reach code that
  // erases from spawned_ and would break the loop.
  auto objects = spawned_;
  spawned_.clear();
  for (auto& [id, ref] : objects) {
    NetworkObject* o = ref.Get();
    if (!o) continue;
    const auto& comps = o->NetComponents();
    // The size is read again on each pass, since a callback may make the list grow.
    for (std::size_t i = 0; i < comps.size(); ++i) comps[i]->OnNetworkDespawn();
    o->spawned_ = false;
    o->manager_.Reset();
    if (destroy && !o->Owner().IsDestroyPending()) o->GetScene().Destroy(o->Owner());
  }
}

bool NetworkManager::DisconnectClient(ClientId clientId, std::string_view reason) {
  // The host's own client has no link to close; Shutdown is the way to end it.
  if (!IsServer() || clientId == ServerClientId) return false;
  Link* link = LinkForClient(clientId);
  if (!link || link->state != Link::State::Approved) return false;
  WireWriter body;
  // Cut to the limit in bytes, so a long reason is shortened and not refused.
  body.Text(reason.substr(0, Limits::MaxReasonBytes));
  QueueReliable(*link, Record{Record::Kind::Raw, 0, protocol::Frame(protocol::MessageType::Disconnect, body)});
  link->closeAfterFlush = true;
  FlushLink(*link);
  link->state = Link::State::Closing;
  if (NetworkTransport* t = activeTransport_.Get()) t->Flush();
  // Removed before the callback. FinishShutdown reports whoever is still in this list, so the
  // client is not reported a second time.
  connectedIds_.erase(std::remove(connectedIds_.begin(), connectedIds_.end(), clientId), connectedIds_.end());
  connected_.erase(clientId);
  OnClientDisconnected.Invoke(clientId);
  return true;
}

double NetworkManager::ServerTime() {
  if (!listening_ && !shuttingDown_) return 0.0;
  if (server_) return Now() - hostTimeBase_;
  return clock_.Read(Now());
}

// Rounds down: 2.55 s at 30 ticks per second is 76.5, so tick 76. The step through 64 bits makes a
// count beyond 32 bits wrap, where a direct conversion would be undefined.
std::uint32_t NetworkManager::ServerTick() {
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(std::floor(ServerTime() * config_.tickRate)));
}

double NetworkManager::RttMs(ClientId clientId) const {
  for (const auto& [peer, link] : links_) {
    if (link.state != Link::State::Approved) continue;
    // On the host the id picks the link; on a client only id 0, the host, matches. Seconds become
    // milliseconds: 0.045 gives 45.
    if (server_ ? link.clientId == clientId : clientId == ServerClientId) return link.rtt.Smoothed() * 1000.0;
  }
  return 0.0;
}

std::vector<NetworkObject*> NetworkManager::SpawnedObjects() const {
  std::vector<NetworkObject*> out;
  SpawnedObjects(out);
  return out;
}

// In ascending object id, the map's order. Entries whose object is gone are skipped.
void NetworkManager::SpawnedObjects(std::vector<NetworkObject*>& out) const {
  out.clear();
  for (const auto& [id, ref] : spawned_) {
    if (NetworkObject* o = ref.Get()) out.push_back(o);
  }
}

// Null for an unknown id and also for an entry whose object is gone.
NetworkObject* NetworkManager::FindSpawned(std::uint32_t objectId) const {
  auto it = spawned_.find(objectId);
  return it == spawned_.end() ? nullptr : it->second.Get();
}

NetworkManager::Link* NetworkManager::LinkForClient(ClientId id) {
  for (auto& [peer, link] : links_) {
    // A pending link still has the default id 0 and must not pass for client 0. Closing links do
    // match, so callers check for Approved themselves.
    if (link.state != Link::State::Pending && link.clientId == id) return &link;
  }
  return nullptr;
}

// For a client, whose one peer is the host: the first link, or null when there is none.
NetworkManager::Link* NetworkManager::HostLink() {
  for (auto& [peer, link] : links_) return &link;
  return nullptr;
}

std::size_t NetworkManager::DatagramCap() const {
  return server_ ? Limits::HostToClientDatagram : Limits::ClientToHostDatagram;
}

// ---- objects ---------------------------------------------------------------------------------

bool NetworkManager::SpawnObject(NetworkObject& object, ClientId owner, bool playerObject, bool destroyWithScene) {
  if (!IsServer()) {
    engine::Log::Error("[Netcode] Only a listening host spawns objects.");
    return false;
  }
  if (object.spawned_) return false;
  if (object.templateIndex_ < 0) {
    engine::Log::Error("[Netcode] Spawn refused: \"" + object.Owner().Name() + "\" was not built from a template.");
    return false;
  }
  // The host may own objects without a lookup; any other owner must be approved and still
  // connected.
  if (owner != ServerClientId && !connected_.count(owner)) {
    engine::Log::Error("[Netcode] Spawn refused: client " + std::to_string(owner) + " is not connected.");
    return false;
  }
  object.GatherComponents();
  // Each spawn takes a fresh id, a respawn of the same object included. The callback loop below
  // relies on that to notice a respawn.
  object.id_ = nextObjectId_++;
  object.owner_ = owner;
  object.playerObject_ = playerObject;
  object.spawned_ = true;
  object.manager_ = engine::Ref<NetworkManager>(this);
  if (!destroyWithScene) {
    engine::Entity* root = &object.Owner();
    while (root->GetTransform().Parent()) root = &root->GetTransform().Parent()->Owner();
    GetScene().KeepAcrossScenes(*root);
  }
  spawned_[object.id_] = engine::Ref<NetworkObject>(&object);
  if (playerObject) {
    auto it = connected_.find(owner);
    if (it != connected_.end()) it->second.playerObject = engine::Ref<NetworkObject>(&object);
  }
  for (auto& [peer, link] : links_) {
    if (link.state != Link::State::Approved) continue;
    // Marked and queued together, before the spawn callbacks run. A reliable call made from
    // OnNetworkSpawn thus lands behind the spawn in the same queue.
    link.announced.insert(object.id_);
    QueueReliable(link, Record{Record::Kind::Spawn, object.id_, {}});
  }
  // By index, and only while this spawn lasts: a callback that respawns the object gathers its
  // components again (the list may grow) and runs the new spawn's callbacks itself.
  const std::uint64_t session = generation_;
  const std::uint32_t id = object.id_;
  const auto& comps = object.NetComponents();
  for (std::size_t i = 0; i < comps.size(); ++i) {
    if (session != generation_ || !object.spawned_ || object.id_ != id) break;
    comps[i]->OnNetworkSpawn();
  }
  // True even when a callback has already despawned the object: the spawn itself took place.
  return true;
}

bool NetworkManager::DespawnObject(NetworkObject& object, bool destroy) {
  if (!object.spawned_) return false;
  // Tests server_ and not IsServer(), so a host can still despawn after Shutdown has cleared
  // listening_.
  if (!server_) {
    engine::Log::Error("[Netcode] Only the host despawns objects.");
    return false;
  }
  const auto& comps = object.NetComponents();
  // The object still counts as spawned here. On a listening host, reliable calls made from these
  // callbacks are queued ahead of the despawn message.
  for (std::size_t i = 0; i < comps.size(); ++i) comps[i]->OnNetworkDespawn();
  spawned_.erase(object.id_);
  object.spawned_ = false;
  object.manager_.Reset();
  for (auto& [peer, link] : links_) {
    // A link that was never told of the object gets no despawn for it.
    if (!link.announced.erase(object.id_)) continue;
    WireWriter body;
    body.VarU32(object.id_);
    QueueReliable(link, Record{Record::Kind::Despawn, object.id_, protocol::Frame(protocol::MessageType::Despawn, body)});
  }
  if (destroy && !object.Owner().IsDestroyPending()) object.GetScene().Destroy(object.Owner());
  return true;
}

// The object is already on its way out, so a listening host despawns it without destroying it
// again. Otherwise only the local records are dropped, with no message and no despawn callback.
void NetworkManager::ObjectDestroyed(NetworkObject& object) {
  if (server_ && listening_) {
    DespawnObject(object, false);
    return;
  }
  spawned_.erase(object.id_);
  object.spawned_ = false;
  object.manager_.Reset();
}

void NetworkManager::QueueReliable(Link& link, Record record) { link.reliable.push_back(std::move(record)); }

// ---- calls -----------------------------------------------------------------------------------

bool NetworkManager::DispatchLocal(RemoteCallBase& call, const WireWriter& arguments, ClientId sender) {
  // Reads the arguments back from their written bytes, so a local call is decoded from the wire
  // form as well.
  WireReader reader(arguments.Data());
  return call.Dispatch(reader, sender);
}

// True does not promise delivery: a call whose target has no link, or has not been told of the
// object, is skipped and still returns true. False means it was refused, or that a call run
// locally for its owner failed.
bool NetworkManager::SendCall(RemoteCallBase& call, const WireWriter& arguments) {
  // Named only when something is logged: calls are made every step.
  auto what = [&call] { return "[Netcode] Call " + std::to_string(call.Id()) + " of " + call.Owner().NetTypeName(); };
  if (!listening_) {
    engine::Log::Error(what() + " not sent: the peer is not listening.");
    return false;
  }
  NetworkObject* object = call.Owner().GetNetworkObject();
  if (!object || !object->IsSpawned()) {
    engine::Log::Error(what() + " not sent: the object is not spawned.");
    return false;
  }
  const auto objectId = object->NetworkObjectId();
  const auto componentIndex = static_cast<std::uint32_t>(call.Owner().ComponentIndex());
  const std::size_t bodySize = WireWriter::VarU32Size(objectId) + WireWriter::VarU32Size(componentIndex) +
                               WireWriter::VarU32Size(call.Id()) + arguments.Size();
  // Checked before anything is written, so a refusal leaves no partial bytes. The largest packet
  // header is counted in, so a call that passes fits a datagram by itself. Calls the host would
  // run locally are held to the same limit.
  if (protocol::FramedSize(bodySize) + protocol::MaxPacketHeader > DatagramCap()) {
    ++stats_.oversizeSends;
    engine::Log::Error(what() + " not sent: its parameters are too large.");
    return false;
  }
  // Framed into each peer's call bytes (a call the host makes to itself runs at once).
  auto queue = [&](Link& link) {
    const bool reliable = call.GetDelivery() == Delivery::Reliable;
    std::vector<std::uint8_t>& bytes = reliable ? link.reliableCalls : link.unreliableCalls;
    Record record{Record::Kind::Call, objectId, {}};
    // An offset and not a pointer, because the buffer may move as it grows. With 40 bytes queued,
    // a 15-byte call gets offset 40 and size 15, and the next one starts at 55.
    record.offset = static_cast<std::uint32_t>(bytes.size());
    record.size = static_cast<std::uint32_t>(protocol::FramedSize(bodySize));
    // The bytes protocol::Frame gives.
    WireWriter framed(bytes);
    framed.U8(static_cast<std::uint8_t>(protocol::MessageType::Call));
    // The fields after this length must be exactly those summed in bodySize. If one is added to
    // only one of the two places, the record's size no longer matches its bytes.
    framed.VarU32(static_cast<std::uint32_t>(bodySize));
    framed.VarU32(objectId);
    framed.VarU32(componentIndex);
    framed.VarU32(call.Id());
    framed.Bytes(arguments.Data());
    (reliable ? link.reliable : link.unreliable).push_back(record);
  };
  switch (call.Direction()) {
    case CallDirection::OwnerToServer:
      if (server_) {
        if (object->OwnerClientId() != ServerClientId) {
          engine::Log::Error(what() + " refused: only the object's owner may invoke it.");
          return false;
        }
        return DispatchLocal(call, arguments, ServerClientId);
      }
      // Before the welcome localClientId_ is still 0, which would match every object the host
      // owns, so welcomed_ is tested as well.
      if (!welcomed_ || object->OwnerClientId() != localClientId_) {
        engine::Log::Error(what() + " refused: only the object's owner may invoke it.");
        return false;
      }
      if (Link* host = HostLink()) queue(*host);
      return true;
    case CallDirection::ServerToOwner: {
      if (!server_) {
        engine::Log::Error(what() + " refused: only the host may invoke it.");
        return false;
      }
      if (object->OwnerClientId() == ServerClientId) return DispatchLocal(call, arguments, ServerClientId);
      Link* link = LinkForClient(object->OwnerClientId());
      // Without the announced test the client could receive a call for an object it was never told
      // about.
      if (link && link->state == Link::State::Approved && link->announced.count(object->NetworkObjectId())) queue(*link);
      return true;
    }
    case CallDirection::ServerToAll:
      if (!server_) {
        engine::Log::Error(what() + " refused: only the host may invoke it.");
        return false;
      }
      // Remote copies are queued before the local run, so a handler that despawns the object or
      // makes further reliable calls adds its messages behind this one.
      for (auto& [peer, link] : links_) {
        if (link.state == Link::State::Approved && link.announced.count(object->NetworkObjectId())) queue(link);
      }
      DispatchLocal(call, arguments, ServerClientId);
      return true;
  }
  // Reached only if the direction is none of the values above.
  return false;
}

}  // namespace netcode
