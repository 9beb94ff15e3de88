#pragma once
// A tiny HTTP/1.0 server on 127.0.0.1 for tests of downloads: it answers each request
// from a handler on its own thread, and can stall (accept and never answer) to test
// time-outs. It stops and joins in its destructor.
#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace tavlin::test {

struct HttpReply {
  int status = 200;
  std::string body;
  bool stall = false;  // accept the connection and send nothing until the server stops
};

class LocalHttpServer {
 public:
  using Handler = std::function<HttpReply(const std::string& path)>;
  explicit LocalHttpServer(Handler handler);
  ~LocalHttpServer();
  LocalHttpServer(const LocalHttpServer&) = delete;
  LocalHttpServer& operator=(const LocalHttpServer&) = delete;

  int port() const { return port_; }
  std::string Url(const std::string& path) const;
  int requests() const { return requests_; }

 private:
  void Serve();
  void Answer(int connection);

  Handler handler_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> requests_{0};
  std::thread thread_;
};

// A port on 127.0.0.1 where nothing listens (bound once, then released).
int ClosedLocalPort();

}  // namespace tavlin::test
