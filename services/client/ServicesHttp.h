#pragma once
// HTTP to the services, off the main thread: each request runs on a worker with its own
// connection and its answer (or failure) is posted to the world's main-thread queue. Every
// request ends within the call cap (30 s unless set): a later answer is ignored. Destroying this
// fails every request under way at once (its task fails at the next frame) and never waits: the
// workers are stopped and joined off the main thread, and touch nothing of this object.
#include <memory>
#include <string>

#include "engine/core/Task.h"

namespace services {

struct HttpReply {
  int status = 0;
  std::string body;
};

struct ServicesUrl {
  std::string scheme;  // "http" or "https"
  std::string host;
  int port = 0;
  bool IsLoopback() const;
  std::string Origin() const;
};
// Parses "http(s)://host[:port]" (no path, query or user part); false with a reason otherwise.
bool ParseServicesUrl(const std::string& text, ServicesUrl& out, std::string& error);

class ServicesHttp {
 public:
  explicit ServicesHttp(ServicesUrl url);
  ~ServicesHttp();
  ServicesHttp(const ServicesHttp&) = delete;
  ServicesHttp& operator=(const ServicesHttp&) = delete;

  // Fails with ServicesRequestFailure when the server cannot be reached, the connection fails or
  // the cap passes ("timed out"); any HTTP answer, refusals included, is a value.
  engine::Task<HttpReply> Send(std::string method, std::string path, std::string body, std::string bearer);

  void SetCallCap(double seconds) { callCap_ = seconds; }
  double CallCap() const { return callCap_; }
  const ServicesUrl& Url() const { return url_; }

 private:
  struct Workers;
  ServicesUrl url_;
  double callCap_ = 30.0;
  std::shared_ptr<Workers> workers_;
};

}  // namespace services
