/*
 * Checks how a command line becomes a ServerCommandLine and how a secret is read from a file. The
 * first test parses one full set of flags, then none at all for the defaults, then a table of
 * argument lists that must be refused with a reason. The second test rewrites one temporary file
 * between reads, so its steps depend on their order.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <vector>

#include "services/server/ServerCommandLine.h"

namespace {

using namespace services;

// Puts a program name at index 0, as main would receive it. args is taken by value because argv
// holds pointers into its strings: they must be writable and stay in place until the parser
// returns, so the insert comes before any pointer is taken.
bool Parse(std::vector<std::string> args, ServerCommandLine& out, std::string& error) {
  args.insert(args.begin(), "orvelle-services");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  return ParseServerCommandLine(static_cast<int>(argv.size()), argv.data(), out, error);
}

TEST(ServerCommandLine, ReadsTheFlagsAndRefusesWhatItCannotUse) {
  ServerCommandLine c;
  std::string error;
  ASSERT_TRUE(Parse({"--listen", "0.0.0.0:8080", "--relay-listen", "0.0.0.0:7777", "--relay-public", "203.0.113.7:7777",
                     "--store", "redis://127.0.0.1:6379/2", "--instance", "eu-1", "--redis-password-file", "/run/pw",
                     "--relay-secret-file", "/run/relay"},
                    c, error))
      << error;
  EXPECT_EQ(c.server.listenPort, 8080);
  EXPECT_EQ(c.relay.listenHost, "0.0.0.0");
  EXPECT_EQ(c.relay.listenPort, 7777);
  EXPECT_EQ(c.relay.publicAddress, "203.0.113.7:7777");
  EXPECT_EQ(c.store, "redis://127.0.0.1:6379/2");
  EXPECT_EQ(c.server.instanceId, "eu-1");
  EXPECT_TRUE(c.instanceNamed);
  EXPECT_EQ(c.redisPasswordFile, "/run/pw");

  ServerCommandLine defaults;
  ASSERT_TRUE(Parse({}, defaults, error));
  EXPECT_EQ(defaults.server.listenHost, "127.0.0.1") << "loopback unless told";
  EXPECT_EQ(defaults.relay.listenHost, "127.0.0.1");
  EXPECT_EQ(defaults.relay.listenPort, 0);
  EXPECT_EQ(defaults.store, "memory");

  const std::vector<std::vector<std::string>> refused = {
      {"--relay-listen", "example.org:7777"},  // numeric only
      {"--relay-public", "127.0.0.1:0"},       // clients need a real port
      {"--relay-public"},
      {"--store", "postgres://x"},
      {"--store", "file:///tmp/x"},
      {"--instance", "a b"},
      {"--instance", ""},
      {"--redis-password", "secret"},  // never on the command line
      {"--relay-secret", "secret"},
  };
  // Each list gets a fresh result and an empty reason, so a message left by an earlier case cannot
  // satisfy the check.
  for (const auto& args : refused) {
    ServerCommandLine r;
    std::string why;
    EXPECT_FALSE(Parse(args, r, why)) << args[0];
    EXPECT_FALSE(why.empty()) << args[0];
  }
}

TEST(ServerCommandLine, SecretsAreReadFromTheFirstLineOfAFile) {
  const std::string path = ::testing::TempDir() + "/orvelle-secret";
  // The unnamed stream closes at the end of the statement, so the bytes are in the file before it
  // is read. The line ends in CRLF, and the expected secret has neither character.
  std::ofstream(path) << "s3cr3t\r\nignored\n";
  std::string secret, error;
  ASSERT_TRUE(ReadSecretFile(path, secret, error)) << error;
  EXPECT_EQ(secret, "s3cr3t");
  // Opening the file again truncates it, leaving an empty first line, which counts as a failure
  // and not as an empty secret.
  std::ofstream(path) << "\n";
  EXPECT_FALSE(ReadSecretFile(path, secret, error));
  EXPECT_FALSE(ReadSecretFile(path + ".missing", secret, error));
  EXPECT_EQ(error.find("s3cr3t"), std::string::npos);
  std::remove(path.c_str());
}

}  // namespace
