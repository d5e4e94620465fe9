#include "server/live_server.h"

#include <sys/socket.h>

#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <httplib.h>

#include "enrich/enrich_service.h"
#include "kicad/render_pipeline.h"
#include "pcb_render/board_meta.h"
#include "server/connection_pool.h"
#include "server/port_forward.h"
#include "server/routes.h"
#include "server/server_state.h"
#include "util/diagnostics.h"
#include "util/file_io.h"
#include "util/text_format.h"

namespace velk {
namespace {

// Everything one server run shares between its threads. Allocated once and
// never freed: connection workers that outlive the stop may still use it.
struct Listener {
  httplib::Server http;
  std::mutex route_mu;  // route handlers run one at a time

  std::mutex stop_mu;
  std::condition_variable stop_cv;
  bool stop_requested = false;
  bool finished = false;
};

void send_answer(const RouteAnswer& answer, httplib::Response& res) {
  res.status = answer.status;
  if (answer.page_policy) {
    res.set_header("Content-Security-Policy", std::string(kPagePolicy));
  }
  std::string type(answer.content_type);
  if (answer.shared || answer.constant.data()) {
    // Large and constant bodies go out as they are: no copy, and no
    // per-request compression of a multi-megabyte drawing.
    std::shared_ptr<const std::string> keep = answer.shared;
    std::string_view body = answer.body();
    res.set_content_provider(
        body.size(), type,
        [keep, body](size_t offset, size_t length, httplib::DataSink& sink) {
          return sink.write(body.data() + offset, length);
        });
  } else {
    res.set_content(answer.text, type);
  }
}

void handle(Listener& listener, const httplib::Request& req,
            httplib::Response& res) {
  std::optional<std::string> origin;
  if (req.has_header("Origin")) origin = req.get_header_value("Origin");
  std::string host = req.get_header_value("Host");
  RouteAnswer answer;
  {
    std::lock_guard<std::mutex> lock(listener.route_mu);
    answer = route_request(
        {req.method, req.target, req.body,
         origin ? std::optional<std::string_view>(*origin) : std::nullopt,
         host});
  }
  send_answer(answer, res);
  if (answer.stop_after) {
    // The stopper thread stops the listener; the worker that runs this
    // handler still sends the answer before the pool lets it go.
    std::lock_guard<std::mutex> lock(listener.stop_mu);
    listener.stop_requested = true;
    listener.stop_cv.notify_all();
  }
}

void configure(Listener& listener) {
  httplib::Server& http = listener.http;
  http.new_task_queue = [] {
    return new ConnectionPool(kConnectionThreads, std::chrono::seconds(2));
  };
  // Plain address reuse only: a second server must fail to bind a port in
  // use (the library's default also sets SO_REUSEPORT, which would let it).
  http.set_socket_options([](socket_t sock) {
    int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  http.set_payload_max_length(kMaxRequestBody);
  http.set_keep_alive_max_count(100);
  http.set_keep_alive_timeout(5);
  http.set_read_timeout(10, 0);
  http.set_write_timeout(10, 0);
  auto handler = [&listener](const httplib::Request& req,
                             httplib::Response& res) {
    handle(listener, req, res);
  };
  // The library waits for a body until the connection closes when a POST,
  // PUT, PATCH or DELETE has neither Content-Length nor chunked encoding;
  // such a request has no body (RFC 9112), so it is answered right away.
  http.set_pre_routing_handler(
      [&listener](const httplib::Request& req, httplib::Response& res) {
        bool body_method = req.method == "POST" || req.method == "PUT" ||
                           req.method == "PATCH" || req.method == "DELETE";
        // A declared body over the cap is refused before any of it is read
        // (the library would otherwise read and discard all of it first).
        if (req.has_header("Content-Length")) {
          std::string declared = req.get_header_value("Content-Length");
          uint64_t length = 0;
          auto [end, ec] = std::from_chars(
              declared.data(), declared.data() + declared.size(), length);
          if (ec == std::errc::result_out_of_range ||
              (ec == std::errc() && length > kMaxRequestBody)) {
            res.status = 413;
            res.set_header("Connection", "close");
            res.set_content("{\"error\":\"request body too large\"}",
                            "application/json");
            return httplib::Server::HandlerResponse::Handled;
          }
        }
        if (body_method && !req.has_header("Content-Length") &&
            !req.has_header("Transfer-Encoding")) {
          handle(listener, req, res);
          return httplib::Server::HandlerResponse::Handled;
        }
        return httplib::Server::HandlerResponse::Unhandled;
      });
  // Every path of every method reaches the router ("[\s\S]*" also matches
  // paths with decoded line breaks, which ".*" would not).
  const std::string any = R"([\s\S]*)";
  http.Get(any, handler);  // also HEAD
  http.Post(any, handler);
  http.Put(any, handler);
  http.Delete(any, handler);
  http.Options(any, handler);
  http.Patch(any, handler);
}

}  // namespace

Result<void> load_board(std::string name, std::string_view text) {
  RenderedBoard rendered = render_board_text(text);
  std::vector<PartRef> parts;
  for (const Component& c : rendered.meta.components) {
    if (!c.mpn.empty()) parts.emplace_back(c.mpn, c.lcsc);
  }
  std::string meta = write_meta_compact(rendered.meta);
  server_state().set_board({std::move(name), std::move(rendered.svg),
                            std::move(meta), std::string(text)});
  if (!parts.empty()) part_enricher().prefetch(std::move(parts));
  return Ok{};
}

Result<void> run_server(uint16_t port) {
  server_state().reset_for_start();
  part_enricher().reset();

  // Deliberately never freed (see Listener), but kept reachable so that leak
  // checkers see it as owned for the life of the process.
  static std::vector<Listener*>* const retained = new std::vector<Listener*>();
  Listener* listener = new Listener();
  retained->push_back(listener);
  configure(*listener);

  int bound = port;
  errno = 0;
  if (port == 0) {
    bound = listener->http.bind_to_any_port("0.0.0.0");
  } else if (!listener->http.bind_to_port("0.0.0.0", port)) {
    bound = -1;
  }
  if (bound < 0) {
    int err = errno ? errno : EADDRINUSE;
    std::string message = "bind ";
    append_uint(message, port);
    message += ": ";
    message += os_error_text(err);
    return Error(std::move(message));
  }
  uint16_t serving_port = static_cast<uint16_t>(bound);
  std::string line = "[velk-layview] serving on http://127.0.0.1:";
  append_uint(line, serving_port);
  print_diagnostic(line);

  std::thread([body = register_body(serving_port)] {
    announce_port(body);
  }).detach();

  Listener& l = *listener;
  std::thread stopper([&l] {
    std::unique_lock<std::mutex> lock(l.stop_mu);
    l.stop_cv.wait(lock, [&] { return l.stop_requested || l.finished; });
    if (l.stop_requested) l.http.stop();
  });
  l.http.listen_after_bind();
  {
    std::lock_guard<std::mutex> lock(l.stop_mu);
    l.finished = true;
    l.stop_cv.notify_all();
  }
  stopper.join();

  announce_port(unregister_body(serving_port));
  return Ok{};
}

}  // namespace velk
