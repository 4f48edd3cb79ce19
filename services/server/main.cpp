// orvelle-services: the online-services server. Prints one JSON line with its ports once it
// serves; SIGTERM or SIGINT end it within two seconds.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "services/server/MemorySessionStore.h"
#include "services/server/ServerCommandLine.h"
#include "services/server/ServicesServer.h"

namespace {

volatile std::sig_atomic_t stopRequested = 0;
void OnSignal(int) { stopRequested = 1; }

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
  if (command.store != "memory") {
    std::cerr << "orvelle-services: only the memory store is available in this build\n";
    return 2;
  }
  std::signal(SIGTERM, OnSignal);
  std::signal(SIGINT, OnSignal);

  services::MemorySessionStore store;
  services::ServicesServer server(command.server, store);
  server.SetAccessLog([](const std::string& line) { std::cerr << "[access] " << line << "\n"; });
  if (!server.Start(error)) {
    std::cerr << "orvelle-services: " << error << "\n";
    return 1;
  }
  std::cout << nlohmann::json{{"serving", true}, {"host", command.server.listenHost}, {"port", server.Port()}}.dump()
            << std::endl;
  while (!stopRequested) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  server.Stop();
  return 0;
}
