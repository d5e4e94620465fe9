/*
 * Turns one request into one RouteAnswer. route_request checks the Origin against the Host, splits
 * the target at the first '?', then dispatches on method and exact path. GET paths serve
 * compiled-in assets or read ServerState. POST bodies on fixed paths are parsed once by
 * parse_bounded_json and passed to a post_* handler as an optional JSON value. Any method under
 * "/eval/" goes to eval_path; every other combination gets a 404 with a JSON error.
 */
#include "server/routes.h"

#include <charconv>
#include <deque>

#include "assets/assets.h"
#include "enrich/bounded_json.h"
#include "enrich/enrich_service.h"
#include "server/live_server.h"
#include "server/server_state.h"
#include "util/json_writer.h"
#include "util/text_format.h"

namespace velk {
namespace {

constexpr std::string_view kOk = "{\"ok\":true}";
constexpr std::string_view kNotFound = "{\"error\":\"not found\"}";

RouteAnswer json_answer(std::string text, int status = 200) {
  RouteAnswer a;
  a.status = status;
  a.text = std::move(text);
  return a;
}

// Sets `constant`, so RouteAnswer::body returns the compiled-in bytes and `text` stays empty.
RouteAnswer constant_answer(std::string_view content_type,
                            std::string_view body) {
  RouteAnswer a;
  a.content_type = content_type;
  a.constant = body;
  return a;
}

RouteAnswer ok() { return json_answer(std::string(kOk)); }
RouteAnswer not_found() { return json_answer(std::string(kNotFound), 404); }

// String field `name` of `body` (a parsed JSON value) or `fallback`.
std::string string_field(const std::optional<nlohmann::json>& body,
                         const char* name, std::string_view fallback) {
  // A missing body, a non-object, an absent key or a non-string value all give `fallback`; in
  // post_toast, {"type":5} yields "info".
  if (body && body->is_object()) {
    auto it = body->find(name);
    if (it != body->end() && it->is_string()) return it->get<std::string>();
  }
  return std::string(fallback);
}

std::string json_array(const std::deque<std::string>& items) {
  // Reserves an upper bound: two brackets plus each item and one byte per item. Items "{}" and
  // "[1]" give 2 + 3 + 4 = 9 for the 8-byte "[{},[1]]"; items are already JSON and are inserted
  // unescaped.
  size_t size = 2;
  for (const std::string& s : items) size += s.size() + 1;
  std::string out;
  out.reserve(size);
  out += '[';
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) out += ',';
    out += items[i];
  }
  out += ']';
  return out;
}

RouteAnswer get_state() {
  std::shared_ptr<const ShownBoard> board = server_state().board();
  if (!board) return json_answer("{}");
  RouteAnswer a;
  // Shares the prepared answer; nothing of the board is copied.
  a.shared = std::shared_ptr<const std::string>(board, &board->state_json);
  return a;
}

RouteAnswer get_ui_pull() {
  // One pull empties both queues, so each toast and command reaches at most one client.
  std::deque<std::string> toasts = server_state().take_toasts();
  std::deque<std::string> cmds = server_state().take_commands();
  return json_answer("{\"cmds\":" + json_array(cmds) +
                     ",\"toasts\":" + json_array(toasts) + "}");
}

RouteAnswer get_eval_pending() {
  std::optional<EvalEntry> entry = server_state().pop_eval();
  if (!entry) return json_answer("{}");
  std::string out = "{\"code\":";
  append_json_string(out, entry->code);
  // The id goes out as a JSON string, not a number, here and in post_eval's reply.
  out += ",\"id\":\"";
  append_uint(out, entry->id);
  out += "\"}";
  return json_answer(std::move(out));
}

RouteAnswer get_console() {
  std::deque<std::string> lines = server_state().console_lines();
  std::string out = "{\"lines\":[";
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) out += ',';
    append_json_string(out, lines[i]);
  }
  out += "]}";
  return json_answer(std::move(out));
}

RouteAnswer post_toast(const std::optional<nlohmann::json>& body) {
  std::string message = string_field(body, "message", "");
  std::string type = string_field(body, "type", "info");
  // An empty or missing message queues nothing, yet the answer is still {"ok":true}.
  if (!message.empty()) {
    std::string toast = "{\"message\":";
    append_json_string(toast, message);
    toast += ",\"type\":";
    append_json_string(toast, type);
    toast += '}';
    server_state().push_toast(std::move(toast));
  }
  return ok();
}

RouteAnswer post_cmd(const std::optional<nlohmann::json>& body) {
  if (body && body->is_object()) {
    auto action = body->find("action");
    if (action != body->end() && action->is_string() &&
        !action->get_ref<const std::string&>().empty()) {
      // The whole object, not just the action, is queued in compact form; a command without a
      // non-empty string action is dropped without an error.
      server_state().push_command(dump_compact(*body));
    }
  }
  return ok();
}

RouteAnswer post_load(const std::optional<nlohmann::json>& body) {
  // With no parsed JSON the current board stays as it is.
  if (!body) return ok();
  if (body->is_object()) {
    auto pcb = body->find("kicadPcb");
    if (pcb != body->end() && pcb->is_string()) {
      std::string name = string_field(body, "name", "board");
      Result<void> loaded =
          load_board(std::move(name), pcb->get_ref<const std::string&>());
      if (loaded) return ok();
      std::string out = "{\"error\":";
      append_json_string(out, loaded.error().outermost());
      out += ",\"ok\":false}";
      return json_answer(std::move(out), 422);
    }
  }
  // Without a string kicadPcb, the body is taken as an already rendered board. A missing name or
  // svg becomes empty, and meta stays "{}" unless a meta key is present, whatever its type.
  BoardSnapshot snapshot;
  snapshot.name = string_field(body, "name", "");
  snapshot.svg = string_field(body, "svg", "");
  snapshot.meta = "{}";
  if (body->is_object()) {
    auto meta = body->find("meta");
    if (meta != body->end()) snapshot.meta = dump_compact(*meta);
  }
  server_state().set_board(std::move(snapshot));
  return ok();
}

RouteAnswer post_eval(const std::optional<nlohmann::json>& body) {
  // An id is taken even for empty code, and the entry can later be pushed out of the bounded
  // queue, so its result is never set.
  uint64_t id = server_state().next_eval_id();
  server_state().queue_eval({id, string_field(body, "code", "")});
  std::string out = "{\"id\":\"";
  append_uint(out, id);
  out += "\"}";
  return json_answer(std::move(out));
}

RouteAnswer post_console(const std::optional<nlohmann::json>& body) {
  std::string line = "[";
  line += string_field(body, "level", "log");
  line += "] ";
  line += string_field(body, "msg", "");
  server_state().append_console(std::move(line));
  return ok();
}

// Every method: "/eval/{id}/result" (POST) and "/eval/{id}".
RouteAnswer eval_path(std::string_view method, std::string_view rest,
                      std::string_view body) {
  constexpr std::string_view kResult = "/result";
  // For "/eval/7/result", rest is "7/result" and the id is parsed from "7". The answer is ok even
  // when the id or the JSON is invalid.
  if (method == "POST" && rest.ends_with(kResult)) {
    std::optional<uint64_t> id =
        parse_eval_id(rest.substr(0, rest.size() - kResult.size()));
    if (id) {
      std::optional<nlohmann::json> value = parse_bounded_json(body);
      if (value) server_state().set_eval_result(*id, dump_compact(*value));
    }
    return ok();
  }
  std::optional<uint64_t> id = parse_eval_id(rest);
  if (!id) return not_found();
  std::optional<std::string> result = server_state().eval_result(*id);
  // Unknown ids, including results already dropped by the store's caps, read as not done.
  if (!result) return json_answer("{\"done\":false}");
  return json_answer("{\"done\":true,\"result\":" + *result + "}");
}

}  // namespace

bool same_origin(std::optional<std::string_view> origin,
                 std::string_view host) {
  if (!origin) return true;
  if (host.empty()) return false;
  for (std::string_view scheme : {"http://", "https://"}) {
    if (origin->size() == scheme.size() + host.size() &&
        origin->starts_with(scheme) && origin->ends_with(host)) {
      return true;
    }
  }
  return false;
}

std::optional<uint64_t> parse_eval_id(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  // Only digits pass, so from_chars below can fail only by overflow; "12a", " 5" and "-1" are
  // rejected here.
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  uint64_t value = 0;
  auto [end, ec] =
      std::from_chars(text.data(), text.data() + text.size(), value);
  // Overflow, such as "18446744073709551616" (2^64), gives no id.
  if (ec != std::errc() || end != text.data() + text.size())
    return std::nullopt;
  return value;
}

RouteAnswer route_request(const RouteRequest& request) {
  if (!same_origin(request.origin, request.host)) {
    return json_answer("{\"error\":\"forbidden\"}", 403);
  }
  std::string_view target = request.target;
  size_t question = target.find('?');
  // With no '?', find returns npos and substr keeps the whole target as the path; the query is
  // then empty.
  std::string_view path = target.substr(0, question);
  std::string_view query = question == std::string_view::npos
                               ? std::string_view()
                               : target.substr(question + 1);
  std::string_view method = request.method;

  if (method == "GET") {
    if (path == "/" || path == "/index.html") {
      RouteAnswer a =
          constant_answer("text/html; charset=utf-8", assets::page_html());
      a.page_policy = true;
      return a;
    }
    if (path == "/viewer.js") {
      return constant_answer("application/javascript", assets::viewer_js());
    }
    if (path == "/favicon.svg") {
      return constant_answer("image/svg+xml", assets::favicon_svg());
    }
    if (path == "/state") return get_state();
    if (path == "/version") {
      return json_answer("{\"name\":\"velk-layview\",\"version\":\"0.4.1\"}");
    }
    if (path == "/ui/pull") return get_ui_pull();
    if (path == "/enrich") {
      return json_answer(part_enricher().answer_query(query));
    }
    if (path == "/eval/pending") return get_eval_pending();
    if (path == "/console") return get_console();
  }

  // A body that is not valid UTF-8 counts as empty, and so as no JSON.
  std::string_view body;
  // Only POST bodies reach the handlers; other methods under "/eval/" see an empty body.
  if (method == "POST" && is_valid_utf8(request.body)) body = request.body;

  if (method == "POST") {
    bool fixed = path == "/ui/toast" || path == "/ui/cmd" || path == "/load" ||
                 path == "/eval" || path == "/console" || path == "/shutdown";
    if (fixed) {
      std::optional<nlohmann::json> json = parse_bounded_json(body);
      if (path == "/ui/toast") return post_toast(json);
      if (path == "/ui/cmd") return post_cmd(json);
      if (path == "/load") return post_load(json);
      if (path == "/eval") return post_eval(json);
      if (path == "/console") return post_console(json);
      // The remaining fixed path is "/shutdown". Its parsed body is not used, and stop_after tells
      // the listener to stop after sending.
      RouteAnswer a = ok();
      a.stop_after = true;
      return a;
    }
  }

  constexpr std::string_view kEvalPrefix = "/eval/";
  // Reached by GET and POST paths not matched above, and by every other method.
  if (path.starts_with(kEvalPrefix)) {
    return eval_path(method, path.substr(kEvalPrefix.size()), body);
  }
  return not_found();
}

}  // namespace velk
