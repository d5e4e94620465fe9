// The live server's router: one complete HTTP request in, one answer out.
// Independent of the HTTP library so that the whole route table lives in one
// place; the listener (live_server.cpp) calls it under a single lock, so
// route handlers never run in parallel.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace velk {

struct RouteRequest {
  std::string_view method;  // "GET", "POST", "HEAD", …
  std::string_view target;  // the raw request target, "/enrich?mpn=…"
  std::string_view body;    // as received
  std::optional<std::string_view> origin;  // the Origin header, if sent
  std::string_view host;                   // the Host header ("" if none)
};

struct RouteAnswer {
  int status = 200;
  std::string_view content_type = "application/json";
  // Exactly one of the three bodies is used: `shared` when set, else
  // `constant` when set, else `text`.
  std::string text;
  std::string_view constant;  // compiled-in asset
  std::shared_ptr<const std::string> shared;
  // The live page allows only its own scripts.
  bool page_policy = false;
  // POST "/shutdown": stop serving once this answer has been sent.
  bool stop_after = false;

  std::string_view body() const {
    if (shared) return *shared;
    if (constant.data()) return constant;
    return text;
  }
};

// The Content-Security-Policy sent with the live page.
inline constexpr std::string_view kPagePolicy =
    "script-src 'self'; object-src 'none'; base-uri 'self'";

RouteAnswer route_request(const RouteRequest& request);

// True when a request may be served: it carries no Origin header, or its
// Origin names the same scheme-less host and port as its Host header
// ("http://127.0.0.1:8784" with Host "127.0.0.1:8784"). Cross-site pages
// therefore cannot drive the server through a visitor's browser.
bool same_origin(std::optional<std::string_view> origin, std::string_view host);

// Parses an evaluation id: decimal digits with one optional leading "+",
// fitting 64 bits unsigned.
std::optional<uint64_t> parse_eval_id(std::string_view text);

}  // namespace velk
