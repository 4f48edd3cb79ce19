#pragma once
// The server's flags: --listen HOST:PORT and --relay-listen HOST:PORT (loopback and free
// ports unless told), --relay-public HOST:PORT (the relay address told to clients),
// --store memory|redis://HOST[:PORT][/DB], --instance NAME, --redis-password-file PATH and
// --relay-secret-file PATH. Secrets come only from files or the environment
// (ORVELLE_REDIS_PASSWORD, ORVELLE_RELAY_SECRET), never from the command line. Refuses
// anything else with a reason.
#include <string>

#include "services/server/RelayServer.h"
#include "services/server/ServicesServer.h"

namespace services {

struct ServerCommandLine {
  ServerOptions server;
  RelayOptions relay;
  std::string store = "memory";
  std::string redisPasswordFile;
  std::string relaySecretFile;
  bool instanceNamed = false;
  bool showHelp = false;
};

// The first line of a secret file (without its line end); false with `error` when unreadable
// or empty.
bool ReadSecretFile(const std::string& path, std::string& secret, std::string& error);

bool ParseServerCommandLine(int argc, char** argv, ServerCommandLine& out, std::string& error);
// Splits HOST:PORT (numeric IPv4 or "localhost"; port 0..65535).
bool ParseHostPort(const std::string& text, std::string& host, int& port);
const char* ServerUsage();

}  // namespace services
