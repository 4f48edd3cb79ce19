#pragma once
// The network peer of one world: starts a host (which is also client 0) or a client, carries
// spawns, replicated values and remote calls, keeps the server clock, and shuts down gracefully
// within half a second (on destroy too). It lives on an object kept across scene loads and is
// the world's one manager (Current()). All of it runs on the main thread in the frame's network
// stage: receive before the physics steps, send once per network tick after the after-frame
// pass. Every network callback may spawn, despawn or shut down.
//
// Joining: the client's hello carries the protocol version, the configuration hash and the
// connection payload (at most 256 bytes); a mismatch is refused before approval with a reason.
// At most 4 peers may wait unapproved, each for at most 5 s, and nothing but the hello is read
// from them. Approval (also for the host's own client 0) answers at once: approved or refused
// with a reason, which reaches the client. A join that fails (refused, unreachable, timed out)
// ends with JoinFailed, then client stopped, and the reason stays in LastJoinFailure.
//
// Every approved client id gets exactly one client-disconnected callback. A client that loses
// its host gets its own disconnect while still listening, then client stopped.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Event.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "netcode/NetTypes.h"
#include "netcode/NetworkConfig.h"
#include "netcode/NetworkTransport.h"
#include "netcode/ServerClock.h"
#include "netcode/WireReader.h"
#include "netcode/WireWriter.h"

namespace engine {
class Entity;
class Scene;
class Transform;
}  // namespace engine

namespace netcode {

class NetComponent;
class NetworkObject;
class RemoteCallBase;

// Counters of what the layer refused or dropped; tests and the debug overlay read them.
struct NetworkStats {
  std::uint64_t badMessages = 0;       // malformed, unknown ids, wrong state
  std::uint64_t badPackets = 0;        // framing that did not parse
  std::uint64_t refusedCalls = 0;      // well-formed calls from a sender that may not make them
  std::uint64_t oversizeDatagrams = 0;
  std::uint64_t unapprovedDropped = 0; // over the pending cap, silent, or not a hello
  std::uint64_t rateDropped = 0;
  std::uint64_t rateDisconnects = 0;
  std::uint64_t heldUnreliable = 0;    // unreliable packets that waited for reliable ones
  std::uint64_t staleUnreliable = 0;   // repeated or older unreliable packets dropped
  std::uint64_t messagesReceived = 0;
  std::uint64_t oversizeSends = 0;     // messages too large to send, refused
};

struct ConnectedClient {
  ClientId clientId = 0;
  engine::Ref<NetworkObject> playerObject;
};

class NetworkManager final : public engine::Component {
 public:
  using TemplateBuilder = std::function<engine::Entity*(engine::Scene&, engine::Transform* parent)>;
  using ApprovalCallback = std::function<void(const ConnectionApprovalRequest&, ConnectionApprovalResponse&)>;

  NetworkManager();
  ~NetworkManager() override;

  // The manager of the current world (null when none woke).
  static NetworkManager* Current();

  NetworkConfig& Config() { return config_; }
  const NetworkConfig& Config() const { return config_; }
  // The transport to use; without one, the first transport on this object.
  void SetTransport(engine::Ref<NetworkTransport> transport) { transport_ = std::move(transport); }
  NetworkTransport* Transport() const;

  // Templates, registered in the same order on every peer. The builder makes the object (whose
  // root carries a NetworkObject) under `parent`. False for a duplicate name or while listening.
  bool RegisterTemplate(std::string name, TemplateBuilder builder);
  bool HasTemplate(std::string_view name) const;
  // Builds a registered template at a pose, ready to spawn; null (logged) for an unknown name or
  // a template without a NetworkObject.
  engine::Entity* Instantiate(std::string_view name, const engine::Vec3& position = engine::Vec3(0.0f),
                              const engine::Quat& rotation = engine::IdentityRotation());
  std::uint64_t ConfigHash();

  bool StartHost();
  bool StartClient();
  // Sends what is queued and a disconnect to every peer, then stops (bounded by 0.5 s).
  void Shutdown();
  // Host: disconnects a client with a reason that reaches it.
  bool DisconnectClient(ClientId clientId, std::string_view reason = Reasons::Kicked);

  bool IsListening() const { return listening_; }
  bool IsShuttingDown() const { return shuttingDown_; }
  bool IsServer() const { return listening_ && server_; }
  bool IsHost() const { return listening_ && server_; }
  bool IsClient() const { return listening_; }
  bool IsConnectedClient() const { return listening_ && (server_ || welcomed_); }
  ClientId LocalClientId() const { return localClientId_; }
  // Host: every approved client, 0 first. Client: its own id once connected.
  const std::vector<ClientId>& ConnectedClientsIds() const { return connectedIds_; }
  const std::map<ClientId, ConnectedClient>& ConnectedClients() const { return connected_; }

  // Host: seconds since the host started. Client: the estimate of the same (0 until welcomed).
  double ServerTime();
  std::uint32_t ServerTick();
  std::uint32_t TickRate() const { return config_.tickRate; }
  // The host's tick of the reliable datagram being read (for poses received now).
  std::uint32_t ReceivingTick() const { return receivingTick_; }
  // Smoothed round-trip time in milliseconds: the host's to a client, a client's to the host
  // (client id 0); 0 when unknown.
  double RttMs(ClientId clientId) const;

  // The reason the host gave when it refused or disconnected this client (empty when none).
  const std::string& DisconnectReason() const { return disconnectReason_; }
  const JoinFailure& LastJoinFailure() const { return lastJoinFailure_; }
  const NetworkStats& Stats() const { return stats_; }

  std::vector<NetworkObject*> SpawnedObjects() const;
  // The same into `out` (cleared first, its storage reused).
  void SpawnedObjects(std::vector<NetworkObject*>& out) const;
  NetworkObject* FindSpawned(std::uint32_t objectId) const;

  ApprovalCallback ConnectionApproval;
  engine::Event<> OnServerStarted;
  engine::Event<ClientId> OnClientConnected;
  engine::Event<ClientId> OnClientDisconnected;
  engine::Event<bool> OnClientStopped;  // was host
  engine::Event<bool> OnServerStopped;  // was host
  engine::Event<> OnTransportFailure;
  engine::Event<const JoinFailure&> OnJoinFailed;

  // The frame's network stage (the engine's hooks call these).
  void ReceiveStage();
  void SendStage();

  void OnWake() override;
  void OnDestroyed() override;

  // Used by the layer's own types.
  bool SpawnObject(NetworkObject& object, ClientId owner, bool playerObject, bool destroyWithScene);
  bool DespawnObject(NetworkObject& object, bool destroy);
  void ObjectDestroyed(NetworkObject& object);
  bool SendCall(RemoteCallBase& call, const WireWriter& arguments);

 private:
  struct Record {
    enum class Kind : std::uint8_t { Raw, Spawn, Call, Despawn, Pong, Ping } kind = Kind::Raw;
    std::uint32_t objectId = 0;
    std::vector<std::uint8_t> message;  // framed; empty for calls, spawns, pings, pongs
    std::uint32_t offset = 0, size = 0;  // a call's framed bytes in its link's call bytes
    double stamp = 0, received = 0;     // a ping's stamp; a pong's ping stamp and the time the ping was read
  };
  struct Link {
    enum class State : std::uint8_t { Pending, Approved, Closing } state = State::Pending;
    PeerId peer = 0;
    ClientId clientId = 0;
    double connectedAt = 0, lastHeard = 0, nextPing = 0;
    std::vector<Record> reliable;
    std::vector<Record> unreliable;
    // The queued calls' framed messages, back to back (calls go every step: no buffer each).
    std::vector<std::uint8_t> reliableCalls, unreliableCalls;
    std::set<std::uint32_t> announced;  // spawn queued or sent, no despawn yet
    std::set<std::uint32_t> known;      // spawn sent
    std::uint32_t reliableSent = 0, reliableReceived = 0;
    std::uint32_t unreliableSent = 0, unreliableReceived = 0;
    bool anyUnreliable = false;
    struct Held {
      std::uint32_t sequence = 0, watermark = 0;
      std::vector<std::uint8_t> bytes;
    };
    std::vector<Held> held;
    double tokens = Limits::ClientMessageBurst, lastRefill = 0, excessSince = -1;
    RoundTrip rtt;
    bool closeAfterFlush = false;
  };
  struct Template {
    std::string name;
    TemplateBuilder builder;
    bool hashed = false;
    std::uint64_t tableHash = 0;
  };

  double Now() const;
  void ResetSession();
  bool StartTransport(bool server);
  void HandleTransportEvent(TransportEvent& event);
  void HandleData(Link& link, Channel channel, std::span<const std::uint8_t> bytes);
  void HandleDataNow(Link& link, Channel channel, std::span<const std::uint8_t> bytes);
  void HandlePacketMessages(Link& link, WireReader& reader, bool reliable);
  // False when processing must stop (the session changed or the link went).
  bool HandleMessage(Link& link, std::uint8_t type, std::span<const std::uint8_t> body);
  bool HostMessage(Link& link, std::uint8_t type, WireReader& body);
  bool ClientMessage(Link& link, std::uint8_t type, WireReader& body);
  void HandleHello(Link& link, WireReader& body);
  void Refuse(Link& link, std::string_view reason);
  void Approve(Link& link, ClientId id);
  bool ClientSpawn(WireReader& body);
  bool ClientDespawn(WireReader& body);
  bool ClientVariables(WireReader& body);
  bool ReceiveCall(Link& link, WireReader& body);
  bool ReceivePing(Link& link, WireReader& body);
  bool ReceivePong(Link& link, WireReader& body);
  void LinkClosed(PeerId peer, DisconnectCause cause);
  void LinkClosedBeforeWelcome(DisconnectCause cause);
  void HostLost(std::string_view why);
  void JoinFailedNow(JoinFailureKind kind, std::string reason);
  void CheckTimers();
  void FinishShutdown();
  void DespawnAllLocal(bool destroy);
  void SpawnPlayerObject(ClientId id);
  bool TakeRate(Link& link);

  void FlushLink(Link& link);
  void WriteSpawn(WireWriter& body, NetworkObject& object, ClientId reader);
  void QueueReliable(Link& link, Record record);
  Link* LinkForClient(ClientId id);
  Link* HostLink();
  std::size_t DatagramCap() const;
  void QueuePings();

  bool DispatchLocal(RemoteCallBase& call, const WireWriter& arguments, ClientId sender);
  std::uint64_t TemplateTableHash(Template& t);

  NetworkConfig config_;
  engine::Ref<NetworkTransport> transport_;
  engine::Ref<NetworkTransport> activeTransport_;
  std::vector<Template> templates_;
  std::map<PeerId, Link> links_;
  std::map<std::uint32_t, engine::Ref<NetworkObject>> spawned_;
  std::vector<ClientId> connectedIds_;
  std::map<ClientId, ConnectedClient> connected_;
  NetworkStats stats_;
  ServerClock clock_;
  std::string disconnectReason_;
  JoinFailure lastJoinFailure_;
  std::string refusalReason_;  // the host's refusal, kept for the join failure
  std::uint64_t configHash_ = 0;
  std::uint64_t generation_ = 0;
  std::uint32_t nextObjectId_ = 1;
  ClientId nextClientId_ = 1;
  ClientId localClientId_ = 0;
  double startedAt_ = 0;
  double helloSentAt_ = 0;
  double shutdownStartedAt_ = 0;
  double hostTimeBase_ = 0;
  std::int64_t lastSentTick_ = -1;
  std::uint32_t receivingTick_ = 0;
  bool listening_ = false;
  bool server_ = false;
  bool welcomed_ = false;
  bool shuttingDown_ = false;
  bool wasHost_ = false;
  bool wasConnected_ = false;
  std::uint64_t receiveToken_ = 0, sendToken_ = 0;
  // Storage the send stage reuses every tick, so that steady play allocates nothing.
  struct SendScratch {
    std::vector<NetworkObject*> objects;
    std::vector<PeerId> peers;
    std::vector<Record> reliable, unreliable;
    std::vector<std::uint8_t> reliableCalls, unreliableCalls;
    std::vector<std::uint8_t> packet, body, values;
  };
  SendScratch sendScratch_;
};

}  // namespace netcode
