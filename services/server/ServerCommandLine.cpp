/*
 * Turns the server's arguments into ServerCommandLine, checking each value as it is read and
 * stopping at the first bad one with a reason. Address flags go through ParseHostPort. Secret
 * flags only record a path, and ReadSecretFile opens such a file in a separate call. After a
 * failure the outputs may be partly filled, so callers must not use them.
 */
#include "services/server/ServerCommandLine.h"

#include <arpa/inet.h>

#include <fstream>

namespace services {

bool ParseHostPort(const std::string& text, std::string& host, int& port) {
  const auto colon = text.rfind(':');
  // Rejects a missing colon, an empty host, an empty port and a port longer than five characters.
  // The length cap keeps the sum below at 99999 or less, so it cannot overflow; 70000 gets through
  // here and is refused by the final range check.
  if (colon == std::string::npos || colon == 0 || colon + 1 == text.size() || text.size() - colon - 1 > 5) return false;
  host = text.substr(0, colon);
  if (host == "localhost") host = "127.0.0.1";
  in_addr address{};
  // Accepts dotted IPv4 only, so no name lookup takes place; "localhost" passes because it was
  // replaced above.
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
    // Takes the next argument as the flag's value and moves i past it, so that the loop does not
    // read the value as a flag.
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
      // Parsing goes on after this, so a bad flag later in the line still makes the call fail.
      out.showHelp = true;
    } else if (flag == "--listen") {
      if (!value(v)) return false;
      if (!ParseHostPort(v, out.server.listenHost, out.server.listenPort)) {
        error = "--listen wants a numeric IPv4 address and a port, e.g. 127.0.0.1:8080";
        return false;
      }
    } else if (flag == "--relay-listen") {
      if (!value(v)) return false;
      if (!ParseHostPort(v, out.relay.listenHost, out.relay.listenPort)) {
        error = "--relay-listen wants a numeric IPv4 address and a port, e.g. 127.0.0.1:7777";
        return false;
      }
    } else if (flag == "--relay-public") {
      if (!value(v)) return false;
      std::string host;
      int port = 0;
      // Port 0 is fine for listening, where it picks a free port, but clients cannot be sent to
      // it.
      if (!ParseHostPort(v, host, port) || port == 0) {
        error = "--relay-public wants the numeric IPv4 address and port clients reach the relay at";
        return false;
      }
      out.relay.publicAddress = host + ":" + std::to_string(port);
    } else if (flag == "--redis-password-file") {
      if (!value(out.redisPasswordFile)) return false;
    } else if (flag == "--relay-secret-file") {
      if (!value(out.relaySecretFile)) return false;
    } else if (flag == "--store") {
      if (!value(out.store)) return false;
      // Only the scheme is checked here; the rest of the address passes through unread.
      if (out.store != "memory" && out.store.rfind("redis://", 0) != 0) {
        error = "--store wants memory or redis://HOST[:PORT][/DB]";
        return false;
      }
    } else if (flag == "--instance") {
      if (!value(out.server.instanceId)) return false;
      if (out.server.instanceId.empty() || out.server.instanceId.size() > 64 ||
          out.server.instanceId.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_.") !=
              std::string::npos) {
        error = "--instance wants 1 to 64 letters, digits, '-', '_' or '.'";
        return false;
      }
      out.instanceNamed = true;
    } else {
      error = "unknown flag " + flag;
      return false;
    }
  }
  return true;
}

bool ReadSecretFile(const std::string& path, std::string& secret, std::string& error) {
  std::ifstream in(path);
  // A file with no content at all fails here, because getline finds nothing to read; one that
  // starts with a blank line gets as far as the emptiness check below.
  if (!in || !std::getline(in, secret)) {
    error = "cannot read the secret file " + path;
    return false;
  }
  // getline drops the newline but keeps the carriage return of a CRLF file, which would otherwise
  // become part of the secret. Other spaces are kept.
  if (!secret.empty() && secret.back() == '\r') secret.pop_back();
  if (secret.empty()) {
    error = "the secret file " + path + " is empty";
    return false;
  }
  return true;
}

const char* ServerUsage() {
  return "usage: orvelle-services [--listen HOST:PORT] [--relay-listen HOST:PORT] [--relay-public HOST:PORT]\n"
         "                        [--store memory|redis://HOST[:PORT][/DB]] [--instance NAME]\n"
         "                        [--redis-password-file PATH] [--relay-secret-file PATH]\n"
         "  secrets also from ORVELLE_REDIS_PASSWORD and ORVELLE_RELAY_SECRET; instances sharing a\n"
         "  Redis store need the same relay secret";
}

}  // namespace services
