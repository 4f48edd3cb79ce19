/*
 * Runs a real NetworkManager against a hand-driven endpoint on one in-memory network and keeps
 * their session alive from input to input. The constructor builds the world and calls
 * EnsureSession, which starts the side under test and plays the other side's part of the handshake
 * through raw_. Deliver then sends an input and runs a frame. On the usual path it ends in
 * EnsureSession again, which returns early while the session still stands. The clock now_ moves
 * only in Frame, so every wait here is a loop of frames.
 */
#include "fuzz/NetFuzzRig.h"

#include "engine/core/Entity.h"
#include "engine/core/Scene.h"
#include "netcode/MemoryTransport.h"
#include "netcode/NetworkObject.h"
#include "netcode/NetworkTransform.h"
#include "netcode/Protocol.h"

namespace fuzz {

using netcode::CallDirection;
using netcode::Delivery;
using netcode::protocol::MessageType;

// The handlers only count, since the fuzz targets care about what reached them and not about any
// effect.
FuzzPawn::FuzzPawn()
    : netcode::NetComponent("FuzzPawn"),
      cast(this, 516562967, CallDirection::OwnerToServer, Delivery::Reliable,
           [this](const netcode::CallContext&, std::int32_t, glm::vec3, std::uint32_t) { ++calls; }),
      loadout(this, 857892767, CallDirection::OwnerToServer, Delivery::Reliable,
              [this](const netcode::CallContext&, std::int32_t, bool, const std::vector<std::uint8_t>& b) {
                // An array over the cap adds a million at once, which puts calls past the limit
                // the host target checks after each input.
                calls += b.size() <= netcode::Limits::MaxBytesArray ? 1 : 1000000;
              }),
      status(this, 3979727650, CallDirection::ServerToAll, Delivery::Reliable,
             [this](const netcode::CallContext&, bool, const std::u16string&) { ++calls; }) {}

namespace {
constexpr std::uint16_t Port = 7777;

// Wraps a framed message as a packet: the Reliable kind byte, a varint 0, then the message bytes.
std::vector<std::uint8_t> Packet(const std::vector<std::uint8_t>& message) {
  netcode::WireWriter w;
  w.U8(static_cast<std::uint8_t>(netcode::protocol::PacketKind::Reliable));
  w.VarU32(0);
  w.Bytes(message);
  return std::move(w.Data());
}
}  // namespace

NetRig::NetRig(Side side) : side_(side), network_(std::make_shared<netcode::MemoryNetwork>(3)) {
  world_ = std::make_unique<engine::World>(engine::WorldOptions{.logEcho = false});
  app_ = std::make_unique<engine::Application>(*world_);
  engine::World::Scope scope(*world_);
  engine::Entity& e = world_->GetScene().CreateEntity("Network");
  e.Add<netcode::MemoryTransport>().SetNetwork(network_);
  auto& m = e.Add<netcode::NetworkManager>();
  manager_ = engine::Ref<netcode::NetworkManager>(&m);
  m.RegisterTemplate("Pawn", [](engine::Scene& s, engine::Transform* parent) {
    engine::Entity& p = s.CreateEntity("Pawn", parent);
    p.Add<netcode::NetworkObject>();
    p.Add<FuzzPawn>();
    p.Add<netcode::NetworkTransform>();
    return &p;
  });
  // Comes after RegisterTemplate because the host side instantiates "Pawn" by name during this
  // call.
  EnsureSession();
}

// The endpoint and the application are released by hand so that both go while the world's scope is
// open. Left to member destruction, they would go after the body, when the scope has ended.
NetRig::~NetRig() {
  engine::World::Scope scope(*world_);
  raw_.reset();
  app_.reset();
}

// The network gets the new time before the application runs, so both work on the same moment.
void NetRig::Frame() {
  now_ += 1.0 / 60.0;
  network_->SetTime(now_);
  app_->Frame(1.0 / 60.0);
  ++frames_;
}

// Plays the server's answer to a joining client: a Welcome carrying the rig's own clock, then a
// Spawn, both on the reliable channel.
void NetRig::Welcome() {
  netcode::WireWriter welcome;
  welcome.VarU32(1);
  welcome.F64(now_);
  welcome.VarU32(30);
  auto packet = Packet(netcode::protocol::Frame(MessageType::Welcome, welcome));
  raw_->Send(peer_, netcode::Channel::Reliable, packet);
  // One live pawn owned by this client, so values and calls have a target.
  netcode::WireWriter b;
  b.VarU32(1);
  b.VarU32(0);
  b.VarU32(1);
  b.U8(0);
  for (float f : {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f}) b.F32(f);
  b.VarU32(2);
  b.VarU32(0);
  b.VarU32(0);
  raw_->Send(peer_, netcode::Channel::Reliable, Packet(netcode::protocol::Frame(MessageType::Spawn, b)));
}

void NetRig::EnsureSession() {
  engine::World::Scope scope(*world_);
  netcode::NetworkManager& m = *manager_;
  // Takes in the endpoint's waiting events and keeps rawOpen_ and peer_ current. raw_ is still
  // null on the first call, from the constructor.
  auto drain = [&] {
    netcode::TransportEvent ev;
    while (raw_ && raw_->Poll(ev)) {
      if (ev.kind == netcode::TransportEvent::Kind::Connected) {
        rawOpen_ = true;
        peer_ = ev.peer;
      } else if (ev.kind == netcode::TransportEvent::Kind::Disconnected) {
        rawOpen_ = false;
      }
    }
  };
  drain();
  if (side_ == Side::Host) {
    if (!m.IsListening()) {
      while (m.IsShuttingDown()) Frame();
      m.Transport()->SetConnectionData("127.0.0.1", Port, "0.0.0.0");
      m.StartHost();
    }
    // One connected id is not enough: the session counts as joined only with a second, and the
    // last id is taken as the endpoint's.
    if (rawOpen_ && m.ConnectedClientsIds().size() > 1) return;
    raw_ = std::make_unique<netcode::MemoryEndpoint>();
    rawOpen_ = false;
    raw_->StartClient(network_, "127.0.0.1", Port, 1 << 20, 10.0);
    // Gives the connection up to three frames and stops as soon as drain has seen it open.
    for (int i = 0; i < 3 && !rawOpen_; ++i) {
      Frame();
      drain();
    }
    // Version and hash are read from the manager itself, so the hello matches the host's
    // configuration.
    netcode::WireWriter hello;
    hello.U32(netcode::protocol::Magic);
    hello.VarU32(m.Config().protocolVersion);
    hello.U64(m.ConfigHash());
    hello.CountedBytes(std::vector<std::uint8_t>{1, 2, 3});
    raw_->Send(peer_, netcode::Channel::Reliable, Packet(netcode::protocol::Frame(MessageType::Hello, hello)));
    Frame();
    // Its pawn, for calls to reach.
    if (m.ConnectedClientsIds().size() > 1 && m.SpawnedObjects().size() < 50) {
      // With 50 or more objects spawned, a client that joins again gets no new pawn.
      if (engine::Entity* e = m.Instantiate("Pawn")) e->Find<netcode::NetworkObject>()->SpawnWithOwnership(m.ConnectedClientsIds().back());
    }
    return;
  }
  // A client that has gathered 200 objects is restarted although it is still connected, so spawns
  // accepted from inputs cannot pile up without end.
  if (m.IsConnectedClient() && rawOpen_ && m.SpawnedObjects().size() < 200) return;
  if (m.IsListening()) m.Shutdown();
  while (m.IsListening() || m.IsShuttingDown()) Frame();
  raw_ = std::make_unique<netcode::MemoryEndpoint>();
  raw_->StartServer(network_, "0.0.0.0", Port, 1 << 20);
  // Must be cleared for the new endpoint, or a true left from the last one would skip the wait
  // below.
  rawOpen_ = false;
  m.Transport()->SetConnectionData("127.0.0.1", Port);
  m.StartClient();
  for (int i = 0; i < 3 && !rawOpen_; ++i) {
    Frame();
    drain();
  }
  Welcome();
  Frame();
}

void NetRig::Deliver(std::span<const std::uint8_t> datagram, netcode::Channel channel, bool fresh) {
  engine::World::Scope scope(*world_);
  // The stranger is a local endpoint, so raw_ and peer_ of the standing session stay as they are.
  // On the client side `fresh` has no effect.
  if (fresh && side_ == Side::Host) {
    netcode::MemoryEndpoint stranger;
    stranger.StartClient(network_, "127.0.0.1", Port, 1 << 20, 10.0);
    netcode::TransportEvent ev;
    netcode::PeerId peer = 0;
    for (int i = 0; i < 3 && peer == 0; ++i) {
      Frame();
      while (stranger.Poll(ev)) {
        if (ev.kind == netcode::TransportEvent::Kind::Connected) peer = ev.peer;
      }
    }
    stranger.Send(peer, channel, datagram);
    Frame();
    return;
  }
  raw_->Send(peer_, channel, datagram);
  Frame();
  EnsureSession();
}

}  // namespace fuzz
