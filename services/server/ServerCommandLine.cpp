#include "services/server/ServerCommandLine.h"

#include <arpa/inet.h>

namespace services {

bool ParseHostPort(const std::string& text, std::string& host, int& port) {
  const auto colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0 || colon + 1 == text.size() || text.size() - colon - 1 > 5) return false;
  host = text.substr(0, colon);
  if (host == "localhost") host = "127.0.0.1";
  in_addr address{};
  if (inet_pton(AF_INET, host.c_str(), &address) != 1) return false;
  port = 0;
  for (char c : text.substr(colon + 1)) {
    if (c < '0' || c > '9') return false;
    port = port * 10 + (c - '0');
  }
  return port <= 65535;
}

bool ParseServerCommandLine(int argc, char** argv, ServerCommandLine& out, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    auto value = [&](std::string& into) {
      if (i + 1 >= argc) {
        error = flag + " needs a value";
        return false;
      }
      into = argv[++i];
      return true;
    };
    std::string v;
    if (flag == "--help" || flag == "-h") {
      out.showHelp = true;
    } else if (flag == "--listen") {
      if (!value(v)) return false;
      if (!ParseHostPort(v, out.server.listenHost, out.server.listenPort)) {
        error = "--listen wants a numeric IPv4 address and a port, e.g. 127.0.0.1:8080";
        return false;
      }
    } else if (flag == "--store") {
      if (!value(out.store)) return false;
    } else if (flag == "--instance") {
      if (!value(out.server.instanceId)) return false;
    } else {
      error = "unknown flag " + flag;
      return false;
    }
  }
  return true;
}

const char* ServerUsage() {
  return "usage: orvelle-services [--listen HOST:PORT] [--store memory] [--instance NAME]";
}

}  // namespace services
