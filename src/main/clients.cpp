/*
 * Sends commands to a viewer server on the loopback address and installs the running program under
 * ~/.local/bin. run_ui and run_health build a client with local_client, send one request and judge
 * the reply with succeeded. When the server cannot be reached they print an error and a start hint
 * but still return Ok, so the exit status stays 0. run_install copies the executable found through
 * /proc/self/exe and returns an Error only when a filesystem step fails.
 */
#include "main/clients.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <httplib.h>

#include "util/diagnostics.h"
#include "util/file_io.h"
#include "util/json_writer.h"
#include "util/text_format.h"

namespace velk {
namespace {

std::string base_address(uint16_t port) {
  std::string base = "http://127.0.0.1:";
  append_uint(base, port);
  return base;
}

std::string start_hint(uint16_t port) {
  std::string hint = "Hint: start it with `velk-layview serve --port ";
  append_uint(hint, port);
  hint += " &`";
  return hint;
}

// A client of the local server. Connecting to loopback either succeeds or is
// refused at once; the reply may wait behind a slow request (a board load),
// so the read limit is generous.
httplib::Client local_client(uint16_t port) {
  httplib::Client client("127.0.0.1", port);
  client.set_connection_timeout(10, 0);
  client.set_read_timeout(300, 0);
  client.set_write_timeout(300, 0);
  return client;
}

// A request that never got a reply and a reply with status 400 or above both count as failure; a
// 404 fails, a 302 passes.
bool succeeded(const httplib::Result& result) {
  return result && result->status < 400;
}

// Every value is written as a JSON string in compact form, so {{"action", "fit"}} gives
// {"action":"fit"}.
std::string json_object(
    std::initializer_list<std::pair<std::string_view, std::string_view>>
        members) {
  JsonWriter w(JsonWriter::kCompact);
  w.begin_object();
  for (const auto& [key, value] : members) w.key(key).string(value);
  w.end_object();
  return w.take();
}

// Empty or all-whitespace text gives an empty string; " 1.2\n" gives "1.2".
std::string trim(std::string_view text) {
  constexpr std::string_view kSpace = " \t\r\n\f\v";
  size_t first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return "";
  size_t last = text.find_last_not_of(kSpace);
  return std::string(text.substr(first, last - first + 1));
}

// Only the numeric value of the code is turned into text; its category is not used.
Error os_error(const std::error_code& ec) {
  return Error(os_error_text(ec.value()));
}

}  // namespace

Result<void> run_ui(const std::string& action,
                    const std::optional<std::string>& arg,
                    const std::string& ty, uint16_t port) {
  std::string route;
  std::string body;
  // A missing argument becomes empty, so "net" without a name sends an empty "arg" and "toast"
  // sends an empty message.
  std::string text = arg.value_or("");
  if (action == "toast") {
    route = "/ui/toast";
    body = json_object({{"message", text}, {"type", ty}});
  } else if (action == "fit" || action == "clear") {
    route = "/ui/cmd";
    body = json_object({{"action", action}});
  } else if (action == "net") {
    route = "/ui/cmd";
    body = json_object({{"action", "net"}, {"arg", text}});
  } else {
    print_line("ERROR: unknown ui action '" + action + "'");
    print_line("Hint: use one of: toast <msg> | fit | net <name> | clear");
    // An unknown action is reported but still returns Ok, so the process exits with status 0.
    return Ok{};
  }

  std::string base = base_address(port);
  httplib::Client client = local_client(port);
  // A refused connection and an error status are reported the same way.
  if (!succeeded(client.Post(route, body, "application/json"))) {
    std::string line = "ERROR: could not reach the viewer server on port ";
    append_uint(line, port);
    print_line(line);
    print_line(start_hint(port));
    return Ok{};
  }
  print_line("OK: ui " + action + " sent to " + base);
  return Ok{};
}

Result<void> run_health(uint16_t port) {
  httplib::Client client = local_client(port);
  httplib::Result result = client.Get("/version");
  if (!succeeded(result)) {
    std::string line = "ERROR: no velk-layview server responding on port ";
    append_uint(line, port);
    print_line(line);
    print_line(start_hint(port));
    return Ok{};
  }
  std::string line = "OK: velk-layview healthy on port ";
  append_uint(line, port);
  line += " (";
  // The /version body is shown after lossy UTF-8 conversion and trimming, inside the parentheses.
  line += trim(utf8_lossy(result->body));
  line += ')';
  print_line(line);
  return Ok{};
}

Result<void> run_install() {
  namespace fs = std::filesystem;
  std::error_code ec;
  // On Linux this link names the executable that is running now; if it cannot be read, the OS
  // error is returned.
  fs::path source = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return os_error(ec);

  const char* home_env = std::getenv("HOME");
  // A HOME that is unset or not valid UTF-8 is treated as empty.
  std::string home = home_env && is_valid_utf8(home_env) ? home_env : "";
  std::string dir = home + "/.local/bin";
  std::string dest = dir + "/velk-layview";
  fs::create_directories(dir, ec);
  if (ec) return os_error(ec);

  if (!fs::is_regular_file(source, ec)) {
    // If the path is not a regular file but no error code was set (for example, it is a
    // directory), the EINVAL text is reported.
    return ec ? os_error(ec) : Error(os_error_text(EINVAL));
  }
  // Running the installed copy itself: it is already in place.
  if (fs::exists(dest) && fs::equivalent(source, dest, ec) && !ec) {
    print_line("OK: installed velk-layview to " + dest);
    print_line("Hint: ensure ~/.local/bin is on your PATH");
    return Ok{};
  }
  // Copy beside the destination, then rename over it: a copy that is running
  // (a live server started from ~/.local/bin) cannot be truncated, and a
  // failed copy never leaves a half-written program under the final name.
  std::string temp = dest + ".tmp-" + std::to_string(::getpid());
  // overwrite_existing lets a leftover temporary file with the same process id be replaced.
  fs::copy_file(source, temp, fs::copy_options::overwrite_existing, ec);
  // The rename runs only after the copy succeeded. On either failure the temporary file is removed
  // with its own error ignored, so the first error is the one returned.
  if (!ec) fs::rename(temp, dest, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(temp, ignored);
    return os_error(ec);
  }
  print_line("OK: installed velk-layview to " + dest);
  print_line("Hint: ensure ~/.local/bin is on your PATH");
  return Ok{};
}

}  // namespace velk
