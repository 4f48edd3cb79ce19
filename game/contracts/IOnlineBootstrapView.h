#pragma once
// What the debug overlay reads of the scene's network bootstrap: its transport mode and its
// connection status, by name. Found on the bootstrap's object; none reads "n/a".
namespace game {

class IOnlineBootstrapView {
 public:
  virtual ~IOnlineBootstrapView() = default;
  // "RELAY", "LAN" or "n/a".
  virtual const char* TransportModeLabel() const = 0;
  // "Connected", "Hosting" ...
  virtual const char* ConnectionStatusName() const = 0;
};

}  // namespace game
