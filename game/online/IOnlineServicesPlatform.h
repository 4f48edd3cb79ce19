#pragma once
// The services core and sign-in as the online layer sees them. The game's default speaks to the
// world's services client; tests script a fake.
#include <memory>
#include <string>

#include "engine/core/Task.h"

namespace game {

class IOnlineServicesPlatform {
 public:
  virtual ~IOnlineServicesPlatform() = default;
  virtual bool IsInitialized() const = 0;
  virtual engine::Task<void> InitializeAsync() = 0;
  // The sign-in service may be absent until the core is initialised.
  virtual bool HasSignInService() const = 0;
  virtual bool IsSignedIn() const = 0;
  virtual std::string PlayerId() const = 0;
  virtual engine::Task<void> SignInAnonymouslyAsync() = 0;
};

// The world's services client behind the interface above.
std::shared_ptr<IOnlineServicesPlatform> MakeServicesClientPlatform();

}  // namespace game
