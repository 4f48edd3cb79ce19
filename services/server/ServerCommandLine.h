#pragma once
// The server's flags: --listen HOST:PORT (loopback and a free port unless told),
// --store memory, --instance NAME. Refuses anything else with a reason.
#include <string>

#include "services/server/ServicesServer.h"

namespace services {

struct ServerCommandLine {
  ServerOptions server;
  std::string store = "memory";
  bool showHelp = false;
};

bool ParseServerCommandLine(int argc, char** argv, ServerCommandLine& out, std::string& error);
// Splits HOST:PORT (numeric IPv4 or "localhost"; port 0..65535).
bool ParseHostPort(const std::string& text, std::string& host, int& port);
const char* ServerUsage();

}  // namespace services
