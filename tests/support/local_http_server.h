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
  bool stall = false;        // accept the connection and send nothing until the server stops
  std::string headers = {};  // extra header lines, each ending in "\r\n"
  bool omitLength = false;   // no Content-Length: the size is unknown until the end
  // The body goes out in pieces of this many bytes with a pause after each (0: at once);
  // after `stallAfter` bytes (when set) the server sends nothing more until it stops.
  size_t pieceSize = 0;
  int pieceDelayMs = 0;
  size_t stallAfter = static_cast<size_t>(-1);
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
  int headRequests() const { return headRequests_; }

 private:
  void Serve();
  void Answer(int connection);
  void SendBody(int connection, const HttpReply& reply);

  Handler handler_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> requests_{0};
  std::atomic<int> headRequests_{0};
  std::thread thread_;
};

// A port on 127.0.0.1 where nothing listens (bound once, then released).
int ClosedLocalPort();

}  // namespace tavlin::test
