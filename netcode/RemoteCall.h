#pragma once
// A remote call, declared as a member of a NetComponent under a fixed 32-bit id:
//   netcode::RemoteCall<std::int32_t, glm::vec3> submitCast{this, 516562967,
//       netcode::CallDirection::OwnerToServer, netcode::Delivery::Reliable,
//       [this](const netcode::CallContext& call, std::int32_t slot, glm::vec3 aim) { ... }};
// Two calls of one component with the same id are a broken configuration (std::logic_error).
// Invoke returns false, sending nothing, when this peer may not invoke it (not listening, not
// spawned, not the owner of an owner-to-host call, not the host of a host call); the reason is
// logged. Parameters travel in order through WireCodec; the receiver refuses a message whose
// parameters do not decode to exactly its length.
#include <cstdint>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "netcode/NetTypes.h"
#include "netcode/WireCodec.h"

namespace netcode {

class NetComponent;

struct CallContext {
  ClientId sender = 0;
};

class RemoteCallBase {
 public:
  RemoteCallBase(NetComponent* owner, std::uint32_t id, CallDirection direction, Delivery delivery);
  virtual ~RemoteCallBase() = default;
  RemoteCallBase(const RemoteCallBase&) = delete;
  RemoteCallBase& operator=(const RemoteCallBase&) = delete;

  std::uint32_t Id() const { return id_; }
  CallDirection Direction() const { return direction_; }
  Delivery GetDelivery() const { return delivery_; }
  NetComponent& Owner() const { return *owner_; }

  // Decodes the parameters (all of `reader`) and runs the handler; false refuses the message.
  virtual bool Dispatch(WireReader& reader, ClientId sender) = 0;
  virtual std::string Tag() const = 0;

 protected:
  bool Send(const WireWriter& arguments);

 private:
  NetComponent* owner_;
  std::uint32_t id_;
  CallDirection direction_;
  Delivery delivery_;
};

template <class... Args>
class RemoteCall final : public RemoteCallBase {
 public:
  using Handler = std::function<void(const CallContext&, const Args&...)>;
  RemoteCall(NetComponent* owner, std::uint32_t id, CallDirection direction, Delivery delivery, Handler handler)
      : RemoteCallBase(owner, id, direction, delivery), handler_(std::move(handler)) {}

  bool Invoke(const Args&... args) {
    // The parameters are written into storage kept from the last call (calls go every step);
    // a call made again from its own handler finds it taken and grows its own.
    std::vector<std::uint8_t> bytes = std::move(argumentBytes_);
    bytes.clear();
    WireWriter writer(bytes);
    (WireCodec<Args>::Write(writer, args), ...);
    const bool sent = Send(writer);
    argumentBytes_ = std::move(bytes);
    return sent;
  }

  // The handler, run directly (the host runs its own copy of a call this way).
  void RunLocal(ClientId sender, const Args&... args) {
    if (handler_) handler_(CallContext{sender}, args...);
  }

  bool Dispatch(WireReader& reader, ClientId sender) override {
    std::tuple<Args...> values{};
    const bool ok = std::apply([&reader](Args&... v) { return (WireCodec<Args>::Read(reader, v) && ... && true); }, values);
    if (!ok || !reader.AtEnd()) return false;
    if (handler_) {
      std::apply([this, sender](const Args&... v) { handler_(CallContext{sender}, v...); }, values);
    }
    return true;
  }

  std::string Tag() const override {
    std::string tag = "(";
    ((tag += WireCodec<Args>::Tag() + ","), ...);
    return tag + ")";
  }

 private:
  Handler handler_;
  std::vector<std::uint8_t> argumentBytes_;
};

}  // namespace netcode
