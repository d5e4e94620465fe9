// Renders real KiCad boards through the built program with KiCad itself as
// the layer-export service (the test service in the shared tools directory,
// which plots with KiCad's pcbnew module), and checks that the plotted layers
// land in the document in paint order, under the identity overlay, in the
// overlay's coordinates.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "support/run_binary.h"

extern char** environ;

namespace velk {
namespace {

using testing::RunResult;
using testing::TempDir;

constexpr const char* kPython = "/usr/bin/python3";

std::string service_script() {
  return std::string(VELK_SHARED_DIR) + "/tools/layer-export-service.py";
}

// The test service as a child process on a free loopback port; stopped with
// SIGTERM (SIGKILL after a grace period) when destroyed.
class KiCadService {
 public:
  explicit KiCadService(const std::string& log_path) {
    int out[2];
    if (::pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    posix_spawn_file_actions_addopen(&actions, 2, log_path.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::string script = service_script();
    std::vector<std::string> args = {kPython, "-B", script, "--port", "0"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (::posix_spawn(&pid_, kPython, &actions, nullptr, argv.data(),
                      environ) != 0) {
      pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    if (pid_ > 0) read_port(out[0]);
    ::close(out[0]);
  }

  ~KiCadService() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    for (int i = 0; i < 100; ++i) {
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }

  KiCadService(const KiCadService&) = delete;
  KiCadService& operator=(const KiCadService&) = delete;

  // The port from the "listening on PORT" line; -1 when none came.
  int port() const { return port_; }

 private:
  // Reads the service's first line, allowing 60 s for KiCad to load.
  void read_port(int fd) {
    std::string line;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (line.find('\n') == std::string::npos) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return;
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return;
      char buf[256];
      ssize_t n = ::read(fd, buf, sizeof buf);
      if (n <= 0) return;
      line.append(buf, static_cast<size_t>(n));
    }
    constexpr std::string_view kPrefix = "listening on ";
    if (line.rfind(kPrefix, 0) == 0) {
      port_ = std::atoi(line.c_str() + kPrefix.size());
    }
  }

  pid_t pid_ = -1;
  int port_ = -1;
};

// The value of attribute `name` in the start tag beginning at `pos`.
std::optional<std::string_view> attribute(std::string_view text, size_t pos,
                                          std::string_view name) {
  size_t end = text.find('>', pos);
  std::string_view tag = text.substr(pos, end - pos);
  // KiCad puts line breaks between attributes.
  std::string key = std::string(name) + "=\"";
  size_t at = tag.find(key);
  while (at != std::string_view::npos && at > 0 && tag[at - 1] != ' ' &&
         tag[at - 1] != '\n') {
    at = tag.find(key, at + 1);
  }
  if (at == std::string_view::npos) return std::nullopt;
  at += key.size();
  return tag.substr(at, tag.find('"', at) - at);
}

double number(std::optional<std::string_view> text) {
  return text ? std::strtod(std::string(*text).c_str(), nullptr) : NAN;
}

struct Point {
  double x, y;
};

struct LayerGroup {
  std::string key;
  char side;
  std::string_view content;
};

// The "velk-layer-*" groups in document order, with their markup up to the
// next group (or the overlay).
std::vector<LayerGroup> layer_groups(std::string_view svg) {
  constexpr std::string_view kOpen = "<g class=\"velk-layer-";
  std::vector<LayerGroup> groups;
  size_t overlay = svg.find("<g class=\"velk-overlay\">");
  for (size_t pos = svg.find(kOpen); pos != std::string_view::npos;) {
    size_t key_start = pos + kOpen.size();
    size_t key_end = svg.find('"', key_start);
    size_t next = svg.find(kOpen, key_end);
    size_t end = next == std::string_view::npos ? overlay : next;
    LayerGroup g;
    g.key = std::string(svg.substr(key_start, key_end - key_start));
    std::optional<std::string_view> side = attribute(svg, pos, "data-side");
    g.side = side && side->size() == 1 ? side->front() : '?';
    g.content = svg.substr(key_end, end - key_end);
    groups.push_back(std::move(g));
    pos = next;
  }
  return groups;
}

// Centres of the shapes KiCad plotted: circles, and the box centres of
// straight-line paths (rectangles, polygons, oval strokes).
std::vector<Point> plotted_centres(std::string_view content) {
  std::vector<Point> centres;
  for (size_t p = content.find("<circle"); p != std::string_view::npos;
       p = content.find("<circle", p + 1)) {
    centres.push_back(Point{number(attribute(content, p, "cx")),
                            number(attribute(content, p, "cy"))});
  }
  for (size_t p = content.find("<path"); p != std::string_view::npos;
       p = content.find("<path", p + 1)) {
    std::optional<std::string_view> d = attribute(content, p, "d");
    if (!d || d->find_first_of("AaCcQqSsHhVv") != std::string_view::npos) {
      continue;
    }
    std::string data(*d);
    for (char& c : data) {
      if (c == 'M' || c == 'L' || c == 'Z' || c == ',' || c == 'm' ||
          c == 'l' || c == 'z') {
        c = ' ';
      }
    }
    std::vector<double> values;
    const char* s = data.c_str();
    for (char* end = nullptr;; s = end) {
      double v = std::strtod(s, &end);
      if (end == s) break;
      values.push_back(v);
    }
    if (values.size() < 2 || values.size() % 2 != 0) continue;
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (size_t i = 0; i + 1 < values.size(); i += 2) {
      x0 = std::min(x0, values[i]);
      x1 = std::max(x1, values[i]);
      y0 = std::min(y0, values[i + 1]);
      y1 = std::max(y1, values[i + 1]);
    }
    centres.push_back(Point{(x0 + x1) / 2, (y0 + y1) / 2});
  }
  return centres;
}

struct OverlayPad {
  std::string ref, name;
  char side;
  Point centre;
};

// The overlay's pads with the centres of their bodies (a rotation turns a
// body about its centre, so the centre is the unrotated one).
std::vector<OverlayPad> overlay_pads(std::string_view svg) {
  std::vector<OverlayPad> pads;
  size_t overlay = svg.find("<g class=\"velk-overlay\">");
  if (overlay == std::string_view::npos) return pads;
  constexpr std::string_view kPad = "<g class=\"velk-pad\"";
  for (size_t p = svg.find(kPad, overlay); p != std::string_view::npos;
       p = svg.find(kPad, p + 1)) {
    OverlayPad pad;
    pad.ref = std::string(attribute(svg, p, "data-ref").value_or(""));
    pad.name = std::string(attribute(svg, p, "data-pad").value_or(""));
    std::string_view side = attribute(svg, p, "data-side").value_or("?");
    pad.side = side.empty() ? '?' : side.front();
    size_t body = svg.find("class=\"pad-body\"", p);
    size_t tag = svg.rfind('<', body);
    if (svg.substr(tag, 7) == "<circle") {
      pad.centre = Point{number(attribute(svg, tag, "cx")),
                         number(attribute(svg, tag, "cy"))};
    } else {
      pad.centre = Point{number(attribute(svg, tag, "x")) +
                             number(attribute(svg, tag, "width")) / 2,
                         number(attribute(svg, tag, "y")) +
                             number(attribute(svg, tag, "height")) / 2};
    }
    pads.push_back(std::move(pad));
  }
  return pads;
}

TEST(LayerServiceIntegration, KiCadPlotsLineUpUnderTheOverlay) {
  if (!std::filesystem::exists(service_script())) {
    GTEST_SKIP() << "no layer-export test service at " << service_script();
  }
  RunResult probe = testing::run_program(kPython, {"-c", "import pcbnew"});
  ASSERT_EQ(probe.status, 0)
      << "KiCad's pcbnew module is missing for " << kPython
      << "; install it with: apt-get install -y --no-install-recommends kicad\n"
      << probe.err;
  const std::string demos = testing::kicad_demos_dir();
  if (!std::filesystem::is_directory(demos)) {
    GTEST_SKIP() << "no KiCad demo boards at " << demos
                 << " (apt-get install kicad-demos)";
  }

  TempDir dir;
  KiCadService service(dir.file("service.log"));
  ASSERT_GT(service.port(), 0) << "the service did not start:\n"
                               << testing::slurp(dir.file("service.log"));
  const std::string api =
      "KICAD_SERVICE_API=http://127.0.0.1:" + std::to_string(service.port());

  struct Case {
    std::string board;
    std::vector<std::string> keys;
    std::string sides;
  };
  const Case cases[] = {
      // A small two-layer board with drawings on every fixed layer.
      {"sonde xilinx/sonde xilinx.kicad_pcb",
       {"fabB", "maskB", "copperB", "silkB", "maskF", "copperF", "silkF",
        "fabF", "crtydB", "crtydF", "edge"},
       "BBBBFFFFBFX"},
      // The smallest four-layer demo.
      {"kit-dev-coldfire-xilinx_5213/kit-dev-coldfire-xilinx_5213.kicad_pcb",
       {"fabB", "maskB", "copperB", "copperIn1", "copperIn2", "silkB", "maskF",
        "copperF", "silkF", "fabF", "crtydB", "crtydF", "edge"},
       "BBBIIBFFFFBFX"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.board);
    const std::string out = dir.file("board.svg");
    RunResult r = testing::run_velk(
        {"render", "--file", demos + "/" + c.board, "--out", out}, {api});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.err, "");
    const std::string svg = testing::slurp(out);

    std::vector<LayerGroup> groups = layer_groups(svg);
    std::vector<std::string> keys;
    std::string sides;
    for (const LayerGroup& g : groups) {
      keys.push_back(g.key);
      sides += g.side;
    }
    EXPECT_EQ(keys, c.keys);
    EXPECT_EQ(sides, c.sides);

    // The overlay follows the last layer and closes the flip group.
    size_t overlay = svg.find("<g class=\"velk-overlay\">");
    ASSERT_NE(overlay, std::string::npos);
    EXPECT_GT(overlay, svg.rfind("<g class=\"velk-layer-"));
    EXPECT_TRUE(svg.ends_with("</g></g></svg>"));

    // Sampled overlay pads sit on shapes of the outer copper plots. (A
    // pad's side is its footprint's; an edge connector on the front may
    // have its pad on B.Cu, so both plots count.)
    std::vector<OverlayPad> pads = overlay_pads(svg);
    ASSERT_GE(pads.size(), 20u);
    std::vector<Point> plot;
    for (const LayerGroup& g : groups) {
      if (g.key == "copperF" || g.key == "copperB") {
        std::vector<Point> centres = plotted_centres(g.content);
        plot.insert(plot.end(), centres.begin(), centres.end());
      }
    }
    size_t step = pads.size() / 20;
    for (size_t i = 0; i < pads.size(); i += step) {
      const OverlayPad& pad = pads[i];
      bool found = false;
      for (const Point& q : plot) {
        if (std::abs(q.x - pad.centre.x) < 0.002 &&
            std::abs(q.y - pad.centre.y) < 0.002) {
          found = true;
          break;
        }
      }
      EXPECT_TRUE(found) << "pad " << pad.ref << "." << pad.name << " side "
                         << pad.side << " at " << pad.centre.x << ","
                         << pad.centre.y << " has no plotted shape there";
    }
  }
}

}  // namespace
}  // namespace velk
