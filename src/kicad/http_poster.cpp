/*
 * Posts a body to a route under a configured base address and returns the reply body or an error
 * text. The constructor validates the address once with parse_base_address and builds the httplib
 * client only when it passes. post runs each request under a Watchdog that adds one overall
 * deadline on top of the client's connection, read and write time-outs. Failures become short
 * messages: an invalid address, a deadline overrun, an httplib error, or an HTTP status of 400 or
 * above.
 */
#include "kicad/http_poster.h"

#include <httplib.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "util/ascii.h"
#include "util/number_parse.h"
#include "util/text_format.h"

namespace velk {
namespace {

// The parts of a base address the client needs.
struct BaseAddress {
  std::string scheme_host_port;  // "http://host:port", what httplib takes
  std::string path_prefix;       // "" or "/prefix"
};

// Accepts ports 1 to 65535 only; 0, empty text or anything parse_u32 rejects fails.
bool valid_port(std::string_view port) {
  std::optional<uint32_t> n = parse_u32(port);
  return n && *n >= 1 && *n <= 65535;
}

bool has_space_or_control(std::string_view text) {
  for (char c : text) {
    // Bytes 0x00 to 0x20, which include the space, and DEL count; bytes above 0x7F pass.
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return true;
  }
  return false;
}

// Splits "scheme://authority/prefix". Only http and https, no user info, no
// query or fragment; the host may be a bracketed IPv6 literal.
std::optional<BaseAddress> parse_base_address(std::string_view address) {
  size_t sep = address.find("://");
  if (sep == std::string_view::npos) return std::nullopt;
  std::string_view scheme = address.substr(0, sep);
  bool https = ascii_iequal(scheme, "https");
  if (!https && !ascii_iequal(scheme, "http")) return std::nullopt;
  std::string_view rest = address.substr(sep + 3);
  // After the scheme, "host:8080/api" splits into authority "host:8080" and prefix "/api"; with no
  // slash the prefix is empty.
  size_t slash = rest.find('/');
  std::string_view authority = rest.substr(0, slash);
  std::string_view prefix =
      slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
  // The space, control byte, "?" and "#" checks cover the whole address; an "@" in the authority
  // (user info) also rejects it. Testing authority.empty() first keeps host.front() below well
  // defined.
  if (authority.empty() || has_space_or_control(address) ||
      authority.find('@') != std::string_view::npos ||
      address.find_first_of("?#") != std::string_view::npos) {
    return std::nullopt;
  }
  std::string_view host = authority;
  if (host.front() == '[') {
    size_t close = host.find(']');
    // An unclosed bracket or an empty "[]" is rejected; after "]" only nothing, or ":" with a
    // valid port, may follow.
    if (close == std::string_view::npos || close == 1) return std::nullopt;
    std::string_view after = host.substr(close + 1);
    if (!after.empty() &&
        (after.front() != ':' || !valid_port(after.substr(1))))
      return std::nullopt;
  } else {
    size_t colon = host.find(':');
    // A leading colon means an empty host; a colon elsewhere must be followed by a valid port.
    if (colon == 0) return std::nullopt;
    if (colon != std::string_view::npos &&
        !valid_port(host.substr(colon + 1))) {
      return std::nullopt;
    }
  }
  BaseAddress base;
  base.scheme_host_port = https ? "https://" : "http://";
  // The scheme is rewritten in lower case, while the authority is kept exactly as given.
  base.scheme_host_port += authority;
  base.path_prefix = prefix;
  return base;
}

std::string describe(httplib::Error error) {
  switch (error) {
    case httplib::Error::Connection:
      return "connection failed";
    case httplib::Error::ConnectionTimeout:
      return "connection timed out";
    case httplib::Error::Read:
      return "reading the reply failed";
    case httplib::Error::Write:
      return "sending the request failed";
    case httplib::Error::SSLConnection:
      return "TLS connection failed";
    case httplib::Error::SSLLoadingCerts:
      return "loading TLS certificates failed";
    case httplib::Error::SSLServerVerification:
      return "TLS server verification failed";
    case httplib::Error::Compression:
      return "decompressing the reply failed";
    default:
      // Any other error keeps httplib's own name for it in parentheses.
      return "request failed (" + httplib::to_string(error) + ")";
  }
}

std::string describe_limit(std::chrono::milliseconds limit) {
  std::string text = "no complete reply within ";
  // Whole seconds print as seconds: 5000 gives "no complete reply within 5 s", while 1500 gives
  // "no complete reply within 1500 ms".
  if (limit.count() % 1000 == 0) {
    append_int(text, limit.count() / 1000);
    text += " s";
  } else {
    append_int(text, limit.count());
    text += " ms";
  }
  return text;
}

// Ends a request that outlives its deadline by shutting the client's
// connection down, again and again until the request has returned: a stop
// that lands before the request has opened its connection closes nothing.
class Watchdog {
 public:
  Watchdog(httplib::Client& client,
           std::chrono::steady_clock::time_point deadline)
      : thread_([this, &client, deadline] {
          std::unique_lock<std::mutex> lock(mutex_);
          // A request that finishes before the deadline ends the thread without touching the
          // client.
          if (cv_.wait_until(lock, deadline, [this] { return done_; })) return;
          fired_ = true;
          do {
            // The lock is released around stop() so that finish() can set done_ meanwhile. The 20
            // ms retries cover a stop that arrived before the connection existed.
            lock.unlock();
            client.stop();
            lock.lock();
          } while (!cv_.wait_for(lock, std::chrono::milliseconds(20),
                                 [this] { return done_; }));
        }) {}

  // Called once the request has returned; true when the deadline had
  // passed before that.
  bool finish() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    cv_.notify_all();
    // fired_ is read after join, so the thread's last write to it is seen without a lock.
    thread_.join();
    return fired_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool done_ = false;
  bool fired_ = false;
  std::thread thread_;  // last: starts once the members above exist
};

}  // namespace

HttpPoster::HttpPoster(std::string_view base_address,
                       std::chrono::milliseconds time_limit)
    : address_(base_address), time_limit_(time_limit) {
  std::optional<BaseAddress> base = parse_base_address(base_address);
  // An invalid address leaves client_ null; the poster still exists, and every post call returns
  // the error.
  if (!base) return;
  client_ = std::make_unique<httplib::Client>(base->scheme_host_port);
  if (!client_->is_valid()) {
    client_.reset();
    return;
  }
  path_prefix_ = std::move(base->path_prefix);
  // Each phase time-out is set to the whole limit; the Watchdog in post bounds the total time.
  client_->set_connection_timeout(time_limit);
  client_->set_read_timeout(time_limit);
  client_->set_write_timeout(time_limit);
}

HttpPoster::~HttpPoster() = default;

Result<std::string> HttpPoster::post(std::string_view route,
                                     std::string_view body,
                                     std::string_view content_type) {
  if (!client_) {
    return Error("invalid address \"" + address_ + std::string(route) + "\"");
  }
  auto provider = [body](size_t offset, size_t length,
                         httplib::DataSink& sink) {
    // The provider reads from the caller's body view, which stays valid because Post returns
    // before post does.
    return sink.write(body.data() + offset, length);
  };
  auto deadline = std::chrono::steady_clock::now() + time_limit_;
  Watchdog watchdog(*client_, deadline);
  httplib::Result result =
      client_->Post(path_prefix_ + std::string(route), body.size(), provider,
                    std::string(content_type));
  // finish runs before the result is inspected, so the watchdog thread is joined on every path. A
  // fired watchdog makes any failure read as the time limit.
  bool timed_out = watchdog.finish();
  if (!result) {
    return Error(timed_out ? describe_limit(time_limit_)
                           : describe(result.error()));
  }
  // Any status below 400 counts as success and returns the body.
  if (result->status >= 400) {
    std::string text = "HTTP status ";
    append_int(text, result->status);
    return Error(std::move(text));
  }
  return std::move(result->body);
}

}  // namespace velk
