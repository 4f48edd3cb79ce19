#pragma once
// A throwaway redis-server on a free loopback port, for tests: started in the constructor
// (throws when it cannot start), stopped in the destructor. Persistence is off.
#include <string>
#include <sys/types.h>

namespace services::test {

class RedisTestServer {
 public:
  RedisTestServer();
  ~RedisTestServer();
  RedisTestServer(const RedisTestServer&) = delete;
  RedisTestServer& operator=(const RedisTestServer&) = delete;

  int Port() const { return port_; }
  std::string Url() const { return "redis://127.0.0.1:" + std::to_string(port_); }
  // Freezes and thaws the process, to play a stalled Redis.
  void Pause();
  void Resume();

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

// One server for the whole test process, started on first use.
RedisTestServer& SharedRedis();

}  // namespace services::test
