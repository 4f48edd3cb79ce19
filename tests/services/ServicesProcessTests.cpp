// The orvelle-services binary as an operator runs it: its serving line, its refusals of unsafe
// set-ups, and SIGTERM ending it within two seconds.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>
#include <vector>

#include "tests/services/RedisTestServer.h"

// POSIX has programs declare this variable themselves.
extern char** environ;

namespace {

// Owns a child process and the read end of its standard output. status stays -1 until Wait has
// collected the child, and the destructor relies on that: it kills and reaps only a child that
// nobody has waited for, so a test that stops early leaves no process behind.
struct Process {
  pid_t pid = -1;
  FILE* out = nullptr;
  int status = -1;

  // args and env are taken by value because argv and envp hold pointers into their strings, which
  // must last until posix_spawn returns. Both pointer lists end in a null, as the call requires.
  Process(std::vector<std::string> args, std::vector<std::string> env = {}) {
    int pipeFds[2];
    EXPECT_EQ(pipe(pipeFds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // These actions run in the child in the order they are added: standard output goes to the
    // pipe, standard error is thrown away, and the unused read end is closed.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    args.insert(args.begin(), ORVELLE_SERVICES_BINARY);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (char** e = environ; *e; ++e) envp.push_back(*e);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    EXPECT_EQ(posix_spawn(&pid, ORVELLE_SERVICES_BINARY, &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must let go of the write end. Otherwise Line would never see the end of the pipe
    // when a child exits without printing, and the refusal cases would hang.
    close(pipeFds[1]);
    out = fdopen(pipeFds[0], "r");
  }
  ~Process() {
    if (pid > 0 && status < 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (out) fclose(out);
  }
  // Blocks until a line, the end of the output or a full buffer. An empty string means that the
  // child closed its output without printing anything; a line keeps its newline.
  std::string Line() {
    char buffer[1024];
    return fgets(buffer, sizeof buffer, out) ? std::string(buffer) : std::string();
  }
  // Returns the exit code, or -1 when a signal ended the child, so expecting 0 also proves that
  // SIGTERM was handled and did not simply kill it.
  int Wait() {
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

TEST(ServicesProcess, ServesOnRedisPrintsItsPortsAndStopsOnSigtermWithinTwoSeconds) {
  services::test::RedisTestServer redis;
  const std::string secretFile = ::testing::TempDir() + "/orvelle-relay-secret";
  std::ofstream(secretFile) << "relay-secret-for-tests\n";
  Process p({"--store", redis.Url(), "--relay-secret-file", secretFile});
  // Parsing without exceptions turns bad or missing output into a discarded value, which then
  // fails the is_object check.
  const auto line = nlohmann::json::parse(p.Line(), nullptr, false);
  ASSERT_TRUE(line.is_object());
  EXPECT_TRUE(line["serving"].get<bool>());
  EXPECT_GT(line["port"].get<int>(), 0);
  EXPECT_GT(line["relayPort"].get<int>(), 0);
  EXPECT_EQ(line["relay"].get<std::string>().rfind("127.0.0.1:", 0), 0u);
  EXPECT_EQ(line["instance"].get<std::string>().rfind("i-", 0), 0u) << "a name of its own on a shared store";
  const auto start = std::chrono::steady_clock::now();
  kill(p.pid, SIGTERM);
  EXPECT_EQ(p.Wait(), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

TEST(ServicesProcess, RefusesASharedStoreWithoutARelaySecretAndPasswordsInTheUrl) {
  services::test::RedisTestServer redis;
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> env;
  };
  // In order: no relay secret for a shared store, a password in the URL, a store that cannot be
  // reached, and a secret file that does not exist. The middle two supply a relay secret, so its
  // absence cannot be the reason for their refusal.
  const Case cases[] = {
      {{"--store", redis.Url()}, {}},
      {{"--store", "redis://:hunter2@127.0.0.1:" + std::to_string(redis.Port())}, {"ORVELLE_RELAY_SECRET=x"}},
      {{"--store", "redis://127.0.0.1:1"}, {"ORVELLE_RELAY_SECRET=x"}},  // nothing listens there
      {{"--relay-secret-file", "/nonexistent/secret"}, {}},
  };
  for (const auto& c : cases) {
    Process p(c.args, c.env);
    EXPECT_EQ(p.Line(), "") << c.args[0] << " " << c.args[1];
    EXPECT_NE(p.Wait(), 0) << c.args[1];
  }
  // The counterpart to the refusals: the same store is accepted once the secret comes through the
  // environment.
  Process fromEnvironment({"--store", redis.Url()}, {"ORVELLE_RELAY_SECRET=from-the-environment"});
  EXPECT_NE(fromEnvironment.Line(), "");
  kill(fromEnvironment.pid, SIGTERM);
  EXPECT_EQ(fromEnvironment.Wait(), 0);
}

}  // namespace
