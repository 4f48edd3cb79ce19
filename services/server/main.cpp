// orvelle-services: the online-services server (HTTP sessions and the UDP relay). Prints one
// JSON line with its ports once it serves; SIGTERM or SIGINT end it within two seconds, after a
// last JSON line with the relay's counters.
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "services/common/SecureRandom.h"
#include "services/server/MemorySessionStore.h"
#include "services/server/RedisSessionStore.h"
#include "services/server/RelayServer.h"
#include "services/server/ServerCommandLine.h"
#include "services/server/ServicesServer.h"

namespace {

// A signal handler may do little more than set a flag of this type, so the real shutdown happens
// in main, which polls the flag every 50 ms.
volatile std::sig_atomic_t stopRequested = 0;
void OnSignal(int) { stopRequested = 1; }

// A secret from its file when given, else from the environment; empty when neither.
bool Secret(const std::string& file, const char* variable, std::string& secret, std::string& error) {
  // A named file wins over the environment, and a failure to read it is an error rather than a
  // fall back to the variable.
  if (!file.empty()) return services::ReadSecretFile(file, secret, error);
  // An unset variable leaves `secret` as it was, so a Redis password keeps whatever ParseRedisUrl
  // put there.
  if (const char* value = std::getenv(variable)) secret = value;
  return true;
}

// Returns the exit code so that callers can write `return Fail(...)`. Code 2 marks bad settings or
// secrets; 1 marks a store, relay or server that could not be reached or started.
int Fail(const std::string& error, int code = 2) {
  std::cerr << "orvelle-services: " << error << "\n";
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  services::ServerCommandLine command;
  std::string error;
  if (!services::ParseServerCommandLine(argc, argv, command, error)) {
    std::cerr << "orvelle-services: " << error << "\n" << services::ServerUsage() << "\n";
    return 2;
  }
  if (command.showHelp) {
    std::cout << services::ServerUsage() << "\n";
    return 0;
  }
  std::string relaySecret;
  if (!Secret(command.relaySecretFile, "ORVELLE_RELAY_SECRET", relaySecret, error)) return Fail(error);

  std::unique_ptr<services::ISessionStore> store;
  if (command.store == "memory") {
    store = std::make_unique<services::MemorySessionStore>();
  } else {
    auto endpoint = services::ParseRedisUrl(command.store, error);
    if (!endpoint) return Fail(error);
    if (!Secret(command.redisPasswordFile, "ORVELLE_REDIS_PASSWORD", endpoint->password, error)) return Fail(error);
    // With an empty secret ServicesServer would make up a random one per process, and tokens from
    // one instance would not match another's. The memory store has no such partner, so there an
    // empty secret is allowed.
    if (relaySecret.empty()) {
      return Fail("instances sharing a Redis store need one relay secret: --relay-secret-file or ORVELLE_RELAY_SECRET");
    }
    // Instances on one store need names of their own for their relays.
    if (!command.instanceNamed) command.server.instanceId = "i-" + services::SecureRandomHex(6);
    services::RedisStoreOptions options;
    options.endpoint = *endpoint;
    try {
      // The constructor throws when Redis cannot be reached, so the process ends here with code 1
      // before any port is opened.
      store = std::make_unique<services::RedisSessionStore>(options);
    } catch (const services::StoreUnavailable& e) {
      return Fail(std::string("the Redis store is unavailable: ") + e.what(), 1);
    }
  }
  command.server.relaySecret = relaySecret;
  // Copied after the random name is chosen, so that the relay and the HTTP half go by the same
  // instance name.
  command.relay.instanceId = command.server.instanceId;

  // Installed before either half starts, so a signal during startup is remembered and ends the
  // wait loop on its first check.
  std::signal(SIGTERM, OnSignal);
  std::signal(SIGINT, OnSignal);

  // Both halves borrow the store by reference. It is declared before them, so it is destroyed
  // after them.
  services::ServicesServer server(command.server, *store);
  // Both halves must derive the same relay tokens.
  command.relay.relaySecret = server.RelaySecret();
  services::RelayServer relay(command.relay, *store);
  server.SetAccessLog([](const std::string& line) { std::cerr << "[access] " << line << "\n"; });
  // The relay starts before the HTTP half, so no session is served while the relay is still unable
  // to start.
  if (!relay.Start(error)) return Fail(error, 1);
  if (!server.Start(error)) return Fail(error, 1);
  // Printed after both starts because a configured port of 0 becomes a real number only then.
  // std::endl flushes, so a parent process reading a pipe sees the line at once. The access log
  // goes to stderr and does not mix with it.
  std::cout << nlohmann::json{{"serving", true},
                              {"host", command.server.listenHost},
                              {"port", server.Port()},
                              {"relay", relay.PublicAddress()},
                              {"relayPort", relay.Port()},
                              {"instance", command.server.instanceId}}
                   .dump()
            << std::endl;
  while (!stopRequested) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  relay.Stop();
  server.Stop();
  // Read after Stop, so the printed numbers are the totals of the finished run.
  const services::RelayCounters& c = relay.Counters();
  std::cout << nlohmann::json{{"stopped", true},
                              {"relayCounters",
                               {{"received", c.received.load()},
                                {"forwarded", c.forwarded.load()},
                                {"malformed", c.malformed.load()},
                                {"oversize", c.oversize.load()},
                                {"unbound", c.unbound.load()},
                                {"forgedSlot", c.forgedSlot.load()},
                                {"overBudget", c.overBudget.load()},
                                {"rateLimited", c.rateLimited.load()},
                                {"bindsAccepted", c.bindsAccepted.load()},
                                {"bindsRefused", c.bindsRefused.load()},
                                {"bindingsEnded", c.bindingsEnded.load()},
                                {"storeFailures", c.storeFailures.load()}}}}
                   .dump()
            << std::endl;
  return 0;
}
