// The world's services client behind the session controller's narrow interfaces.
#include <utility>

#include "engine/core/World.h"
#include "game/online/IOnlineSessionService.h"
#include "game/online/OnlineRelayPeerStarter.h"
#include "services/client/ServicesClient.h"

namespace game {
namespace {

// Adapts a services session handle to both the member and the host interface. It stores no session
// data of its own: each read goes to the handle, so values follow the handle's current state.
// References to texts, properties and events point into the handle, which this object keeps alive
// by shared ownership.
class HandleSession final : public IOnlineSession, public IOnlineSessionHostView {
 public:
  explicit HandleSession(std::shared_ptr<services::SessionHandle> handle) : handle_(std::move(handle)) {}

  const std::string& Id() const override { return handle_->Id(); }
  const std::string& Code() const override { return handle_->Code(); }
  bool IsHost() const override { return handle_->IsHost(); }
  bool IsPrivate() const override { return handle_->IsPrivate(); }
  int MaxPlayers() const override { return handle_->MaxPlayers(); }
  int PlayerCount() const override { return handle_->PlayerCount(); }
  const std::map<std::string, services::SessionProperty>& Properties() const override { return handle_->Properties(); }
  engine::Event<>& Deleted() override { return handle_->Deleted; }
  engine::Event<>& RemovedFromSession() override { return handle_->Removed; }
  engine::Event<>& HostChanged() override { return handle_->HostChanged; }
  engine::Event<const std::string&>& PlayerJoined() override { return handle_->PlayerJoined; }
  engine::Event<const std::string&>& PlayerHasLeft() override { return handle_->PlayerLeft; }
  engine::Task<void> LeaveAsync() override { return handle_->LeaveAsync(); }
  // Returned whatever IsHost says, so the caller has to test the role itself; the reference is
  // valid only as long as this session object.
  IOnlineSessionHostView& AsHost() override { return *this; }

  bool IsLocked() const override { return handle_->IsLocked(); }
  void SetLocked(bool locked) override { handle_->SetLocked(locked); }
  void SetProperty(const services::SessionProperty& property) override { handle_->SetProperty(property); }
  engine::Task<void> SavePropertiesAsync() override { return handle_->SavePropertiesAsync(); }
  engine::Task<void> DeleteAsync() override { return handle_->DeleteAsync(); }

 private:
  std::shared_ptr<services::SessionHandle> handle_;
};

// The request is taken by value so that the coroutine owns it while suspended. If it fails, its
// exception passes through the await and no wrapper is made.
engine::Task<OnlineSessionPtr> Wrap(engine::Task<std::shared_ptr<services::SessionHandle>> request) {
  std::shared_ptr<services::SessionHandle> handle = co_await request;
  co_return std::make_shared<HandleSession>(std::move(handle));
}

class ClientSessionService final : public IOnlineSessionService {
 public:
  engine::Task<OnlineSessionPtr> CreateSessionAsync(OnlineSessionOptions options) override {
    return Wrap(Client().CreateSessionAsync({std::move(options.session), options.useRelay}));
  }
  engine::Task<OnlineSessionPtr> JoinSessionByCodeAsync(std::string code) override {
    return Wrap(Client().JoinSessionByCodeAsync(std::move(code), true));
  }
  engine::Task<OnlineSessionPtr> MatchmakeSessionAsync(OnlineQuickJoinOptions join, OnlineSessionOptions create) override {
    // Of the join options only the filters are passed on, and of the create options only the relay
    // flag.
    return Wrap(Client().QuickJoinAsync(std::move(join.filters), create.useRelay));
  }

 private:
  // Looked up for each request rather than stored, so a service object does not hold on to one
  // client.
  static services::ServicesClient& Client() { return services::ServicesClient::Current(); }
};

// Stored in the world's slot, so each world has its own service.
struct ServiceSlot {
  std::shared_ptr<IOnlineSessionService> service;
};

}  // namespace

std::shared_ptr<IOnlineSessionService> MakeServicesClientSessionService() {
  // Installed before the service is handed out, so the peer starter is in place before its first
  // request.
  OnlineRelayPeerStarter::Install();
  return std::make_shared<ClientSessionService>();
}

IOnlineSessionService& OnlineSessionServices::Current() {
  ServiceSlot& slot = engine::World::Current().Slot<ServiceSlot>();
  // Made on first use. A service given to Set beforehand is kept, and setting null makes the next
  // call build the default one again.
  if (!slot.service) slot.service = MakeServicesClientSessionService();
  // The slot owns the service; after Set replaces it, this reference is valid only if someone else
  // shares ownership.
  return *slot.service;
}

void OnlineSessionServices::Set(std::shared_ptr<IOnlineSessionService> service) {
  engine::World::Current().Slot<ServiceSlot>().service = std::move(service);
}

}  // namespace game
