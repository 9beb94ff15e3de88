/*
 * Runs one thread that accepts loopback connections one at a time, reads a request up to its blank
 * line, asks the handler for a reply to the path and sends it. The constructor binds and listens
 * before the thread starts; the destructor sets the stop flag and joins before it closes the
 * socket. Waits and stalls watch that flag, so a stalled reply ends at shutdown but holds up later
 * connections until then.
 */
#include "tests/support/local_http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string_view>

namespace tavlin::test {

namespace {

// Port 0 lets the kernel pick a free port, which getsockname then reads back. The caller owns the
// returned descriptor; failures throw.
int BoundLocalSocket(int* port) {
  const int socket_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (socket_fd < 0) throw std::runtime_error("socket failed");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (::bind(socket_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(socket_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(socket_fd);
    throw std::runtime_error("bind failed");
  }
  *port = ntohs(address.sin_port);
  return socket_fd;
}

bool WaitReadable(int fd, const std::atomic<bool>& stopping) {
  while (!stopping) {
    pollfd entry{fd, POLLIN, 0};
    // Waiting in slices of 20 ms lets the loop notice the stop flag even when no data comes.
    const int ready = ::poll(&entry, 1, 20);
    if (ready > 0) return true;
    if (ready < 0) return false;
  }
  return false;
}

const char* ReasonOf(int status) {
  switch (status) {
    case 200: return "OK";
    case 404: return "Not Found";
    default: return "Status";
  }
}

bool SendAll(int connection, std::string_view bytes) {
  for (size_t sent = 0; sent < bytes.size();) {
    // send may take only part of the bytes, hence the loop; MSG_NOSIGNAL turns a closed peer into
    // an error return instead of a SIGPIPE, which would by default end the test program.
    const ssize_t wrote = ::send(connection, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (wrote <= 0) return false;
    sent += static_cast<size_t>(wrote);
  }
  return true;
}

}  // namespace

LocalHttpServer::LocalHttpServer(Handler handler) : handler_(std::move(handler)) {
  listener_ = BoundLocalSocket(&port_);
  if (::listen(listener_, 8) != 0) {
    ::close(listener_);
    throw std::runtime_error("listen failed");
  }
  thread_ = std::thread([this] { Serve(); });
}

LocalHttpServer::~LocalHttpServer() {
  stopping_ = true;
  thread_.join();
  ::close(listener_);
}

std::string LocalHttpServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void LocalHttpServer::Serve() {
  while (WaitReadable(listener_, stopping_)) {
    const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    Answer(connection);
    ::close(connection);
  }
}

void LocalHttpServer::Answer(int connection) {
  std::string request;
  char buffer[4096];
  while (request.find("\r\n\r\n") == std::string::npos && WaitReadable(connection, stopping_)) {
    const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
    if (got <= 0) return;
    request.append(buffer, static_cast<size_t>(got));
  }
  // Counted before the handler runs, so stalled requests count too.
  ++requests_;
  const bool head = request.rfind("HEAD ", 0) == 0;
  if (head) ++headRequests_;
  // For "GET /a HTTP/1.0" the first space is at 3, so the path starts at 4 and runs to the space
  // at 6, giving "/a".
  const size_t path_start = request.find(' ') + 1;
  const std::string path = request.substr(path_start, request.find(' ', path_start) - path_start);
  const HttpReply reply = handler_(path);
  if (reply.stall) {
    while (!stopping_) ::usleep(10000);
    return;
  }
  std::string header =
      "HTTP/1.0 " + std::to_string(reply.status) + " " + ReasonOf(reply.status) + "\r\nContent-Type: text/plain\r\n";
  if (!reply.omitLength) header += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
  header += reply.headers + "Connection: close\r\n\r\n";
  if (!SendAll(connection, header) || head) return;
  SendBody(connection, reply);
}

void LocalHttpServer::SendBody(int connection, const HttpReply& reply) {
  const size_t piece = reply.pieceSize > 0 ? reply.pieceSize : reply.body.size();
  size_t at = 0;
  while (at < reply.body.size() && at < reply.stallAfter && !stopping_) {
    // With a body of 10 bytes, pieces of 4 and stallAfter 6, this sends 4 bytes, then 2, and the
    // stall below follows.
    const size_t size = std::min({piece, reply.body.size() - at, reply.stallAfter - at});
    if (!SendAll(connection, std::string_view(reply.body).substr(at, size))) return;
    at += size;
    if (reply.pieceDelayMs > 0) ::usleep(static_cast<useconds_t>(reply.pieceDelayMs) * 1000);
  }
  if (at >= reply.stallAfter) {
    while (!stopping_) ::usleep(10000);
  }
}

int ClosedLocalPort() {
  int port = 0;
  ::close(BoundLocalSocket(&port));
  return port;
}

}  // namespace tavlin::test
