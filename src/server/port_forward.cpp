/*
 * Builds and sends the JSON messages that register or withdraw the server's port with the
 * forwarding agent. announce_port resolves the host named by port_forward_host and tries only the
 * first resolved address. It connects through connect_within, writes the request built by
 * port_forward_request, and closes without reading any reply.
 */
#include "server/port_forward.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "util/text_format.h"

namespace velk {
namespace {

constexpr int kTimeoutMs = 800;

// Connects `fd` to `addr` within kTimeoutMs; leaves it blocking.
bool connect_within(int fd, const sockaddr* addr, socklen_t len) {
  int flags = ::fcntl(fd, F_GETFL, 0);
  // Nonblocking mode lets connect return at once so poll can bound the wait; the original flags
  // are kept so they can be restored afterwards.
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) return false;
  if (::connect(fd, addr, len) != 0) {
    if (errno != EINPROGRESS) return false;
    pollfd p{fd, POLLOUT, 0};
    int ready;
    do {
      ready = ::poll(&p, 1, kTimeoutMs);
    } while (ready < 0 && errno == EINTR);
    // Zero means 800 ms passed without the socket becoming writable, and a negative value means a
    // poll error other than an interruption; both give up.
    if (ready <= 0) return false;
    int err = 0;
    socklen_t err_len = sizeof err;
    // Writability alone does not mean success: SO_ERROR holds the outcome of the pending connect,
    // such as a refused connection.
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &err_len) != 0 || err) {
      return false;
    }
  }
  return ::fcntl(fd, F_SETFL, flags) == 0;
}

}  // namespace

std::string port_forward_host() {
  const char* env = std::getenv("VELK_PORT_FORWARD_HOST");
  return env ? std::string(env) : std::string(kDefaultPortForwardHost);
}

std::string register_body(uint16_t port) {
  std::string body = "{\"port\":";
  append_uint(body, port);
  body +=
      ",\"action\":\"register\",\"name\":\"velk-layview\",\"reason\":"
      "\"Interactive PCB layout view (AI-drivable)\",\"expose\":\"internal\"}";
  return body;
}

std::string unregister_body(uint16_t port) {
  std::string body = "{\"port\":";
  append_uint(body, port);
  body += ",\"action\":\"unregister\"}";
  return body;
}

std::string port_forward_request(std::string_view host, std::string_view body) {
  std::string request = "POST /port-forward HTTP/1.1\r\nHost: ";
  request += host;
  request += "\r\nContent-Type: application/json\r\nContent-Length: ";
  append_uint(request, body.size());
  request += "\r\nConnection: close\r\n\r\n";
  request += body;
  return request;
}

void announce_port(const std::string& body) {
  std::string host = port_forward_host();
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  std::string service = std::to_string(kPortForwardPort);
  if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0 ||
      !found) {
    return;
  }
  int fd = ::socket(found->ai_family, found->ai_socktype | SOCK_CLOEXEC,
                    found->ai_protocol);
  if (fd >= 0) {
    if (connect_within(fd, found->ai_addr, found->ai_addrlen)) {
      // A tv_usec of 800 * 1000 = 800000 bounds each send at 800 ms, matching the connect bound.
      timeval tv{0, kTimeoutMs * 1000};
      ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
      std::string request = port_forward_request(host, body);
      size_t sent = 0;
      while (sent < request.size()) {
        // MSG_NOSIGNAL makes a write to a peer that has closed return an error instead of raising
        // SIGPIPE. After a short write the loop continues from `sent`, and an interrupted call is
        // retried.
        ssize_t n = ::send(fd, request.data() + sent, request.size() - sent,
                           MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        sent += static_cast<size_t>(n);
      }
    }
    ::close(fd);
  }
  ::freeaddrinfo(found);
}

}  // namespace velk
