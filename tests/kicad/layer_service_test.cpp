/*
 * Tests for the client that fetches one SVG per board layer from a layer-export service and turns
 * the replies into ServiceLayer entries. A StubService on loopback records each request and
 * answers through a per-test handler, ScopedEnv sets KICAD_SERVICE_API for the overloads that read
 * it, and CaptureStderr checks the per-layer failure lines. Stubs outlive their loop iterations,
 * so each case first counts the recorded requests and then looks only at the ones added by its own
 * call. The later tests cover time limits, large replies, assembling the layered document and the
 * render pipeline falling back when no layer is usable.
 */
#include "kicad/layer_service.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "kicad/layer_service_stub.h"
#include "kicad/render_pipeline.h"

namespace velk {
namespace {

using std::chrono::milliseconds;
using testing::StubService;
using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

// Passed as the limit for the fetch; long enough for a loopback stub that replies at once.
constexpr milliseconds kTestLimit{2000};

// Paint order for a board without inner copper: eleven requests, back layers first, then front,
// then both courtyards, with Edge.Cuts last.
const std::vector<std::string> kTwoLayerRequests = {
    "B.Fab",   "B.Mask", "B.Cu",    "B.SilkS", "F.Mask",   "F.Cu",
    "F.SilkS", "F.Fab",  "B.CrtYd", "F.CrtYd", "Edge.Cuts"};

// With In1.Cu and In2.Cu the inner copper comes right after B.Cu, which gives thirteen requests.
const std::vector<std::string> kFourLayerRequests = {
    "B.Fab", "B.Mask",  "B.Cu",  "In1.Cu",  "In2.Cu",  "B.SilkS",  "F.Mask",
    "F.Cu",  "F.SilkS", "F.Fab", "B.CrtYd", "F.CrtYd", "Edge.Cuts"};

// Sets or removes an environment variable for one scope.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // The getenv pointer is copied into a string because the setenv or unsetenv below may
    // invalidate it.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  // Puts back the value seen at construction, or removes the variable if there was none.
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  // Not owned: the caller's string must outlive this object. The tests pass literals.
  const char* name_;
  std::optional<std::string> old_;
};

// A loopback port nothing listens on (bound, then closed).
int closed_port() {
  // Binding with sin_port left at zero makes the kernel pick a free loopback port. getsockname
  // reads that port back, and closing the socket leaves it with no listener, so connecting to it
  // is refused.
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

// Wraps content in a whole document with an XML declaration and a viewBox. The client is expected
// to cut the reply back to exactly `content`.
std::string svg_reply(std::string_view content) {
  return "<?xml version=\"1.0\" standalone=\"no\"?>\n<svg "
         "xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 297 210\">" +
         std::string(content) + "</svg>\n";
}

void reply_svg(httplib::Response& res, std::string_view content) {
  res.set_content(svg_reply(content), "image/svg+xml");
}

// A path start tag with a fill and `commas` commas in its data.
std::string long_path(size_t commas, std::string_view style) {
  // For commas = 2 and style S this builds `<path style="S" d="M 1,2 1,2"/>`, so the comma count
  // in the tag equals `commas`. The style holds none in the cases used.
  std::string tag = "<path style=\"" + std::string(style) + "\" d=\"M";
  for (size_t i = 0; i < commas; ++i) tag += " 1,2";
  return tag + "\"/>";
}

std::vector<std::string> keys_of(const std::vector<ServiceLayer>& layers) {
  std::vector<std::string> keys;
  for (const ServiceLayer& l : layers) keys.push_back(l.key);
  return keys;
}

// ---------------------------------------------------------------------------
// Requests

TEST(LayerService, RequestsEveryLayerInPaintOrderWithTheBoardAsBody) {
  // Each reply is tagged with the layer it answers, so the content of the first result shows which
  // request it came from.
  StubService stub([](const std::string& layer, httplib::Response& res) {
    reply_svg(res, "<path d=\"M 0,0\" data-layer=\"" + layer + "\"/>");
  });
  // The trailing non-ASCII bytes check that the body is sent byte for byte.
  const std::string board =
      "(kicad_pcb (version 20211014)\n  (layers (0 \"F.Cu\" signal))) \xc3\xa9";
  struct Case {
    std::vector<std::string> inner;
    std::vector<std::string> want_layers;
    std::vector<std::string> want_keys;
    std::string want_sides;
  };
  const Case cases[] = {
      {{},
       kTwoLayerRequests,
       {"fabB", "maskB", "copperB", "silkB", "maskF", "copperF", "silkF",
        "fabF", "crtydB", "crtydF", "edge"},
       "BBBBFFFFBFX"},
      {{"In1.Cu", "In2.Cu"},
       kFourLayerRequests,
       {"fabB", "maskB", "copperB", "copperIn1", "copperIn2", "silkB", "maskF",
        "copperF", "silkF", "fabF", "crtydB", "crtydF", "edge"},
       "BBBIIBFFFFBFX"},
  };
  for (const Case& c : cases) {
    // The stub is shared by both cases, so only requests past `before` belong to this call.
    size_t before = stub.requests().size();
    CaptureStderr();
    std::vector<ServiceLayer> layers =
        fetch_service_layers(stub.base(), kTestLimit, board, c.inner);
    // When every layer succeeds, nothing is logged.
    EXPECT_EQ(GetCapturedStderr(), "");

    std::vector<StubService::Request> all = stub.requests();
    std::vector<StubService::Request> sent(all.begin() + before, all.end());
    ASSERT_EQ(sent.size(), c.want_layers.size());
    for (size_t i = 0; i < sent.size(); ++i) {
      EXPECT_EQ(sent[i].target,
                "/kicad/pcb/export/svg?layers=" + c.want_layers[i]);
      EXPECT_EQ(sent[i].content_type, "application/octet-stream");
      EXPECT_EQ(sent[i].body, board);
    }
    EXPECT_EQ(keys_of(layers), c.want_keys);
    std::string sides;
    for (const ServiceLayer& l : layers) sides += l.side;
    EXPECT_EQ(sides, c.want_sides);
    ASSERT_FALSE(layers.empty());
    EXPECT_EQ(layers.front().content,
              "<path d=\"M 0,0\" data-layer=\"B.Fab\"/>");
  }
}

// The address is trimmed of trailing slashes. An empty value stays empty rather than counting as
// unset, so "///" becomes "". A value that is not valid UTF-8 is treated like an unset variable.
TEST(LayerService, BaseAddressFromEnvironment) {
  struct Case {
    const char* value;  // nullptr: unset
    std::optional<std::string> want;
  };
  const Case cases[] = {
      {nullptr, std::nullopt},
      {"", ""},
      {"http://h:1", "http://h:1"},
      {"http://h:1///", "http://h:1"},
      {"https://h/api/", "https://h/api"},
      {"///", ""},
      {"http://h/\xff", std::nullopt},  // not valid UTF-8: as if unset
  };
  for (const Case& c : cases) {
    ScopedEnv env("KICAD_SERVICE_API", c.value);
    EXPECT_EQ(service_base_address(), c.want) << (c.value ? c.value : "unset");
  }
}

TEST(LayerService, TrailingSlashesOfTheBaseAddressAreTrimmed) {
  StubService stub([](const std::string&, httplib::Response& res) {
    reply_svg(res, "<circle r=\"1\"/>");
  });
  // The "/api" cases show that a path in the base address is kept in front of
  // "/kicad/pcb/export/svg".
  for (const std::string suffix : {"/", "///", "/api/", "/api//"}) {
    ScopedEnv env("KICAD_SERVICE_API", (stub.base() + suffix).c_str());
    size_t before = stub.requests().size();
    // This overload reads the address from the environment. With no inner layers it sends the
    // eleven requests of kTwoLayerRequests.
    std::vector<ServiceLayer> layers = fetch_service_layers("(kicad_pcb)", {});
    EXPECT_EQ(layers.size(), 11u);
    std::vector<StubService::Request> sent = stub.requests();
    ASSERT_EQ(sent.size(), before + 11);
    std::string prefix = suffix.starts_with("/api") ? "/api" : "";
    EXPECT_EQ(sent[before].target,
              prefix + "/kicad/pcb/export/svg?layers=B.Fab")
        << suffix;
  }
}

// An unset address gives an empty result with no log line. An empty address instead fails each
// layer with a logged error, as the pipeline test below shows.
TEST(LayerService, UnsetAddressMakesNoRequest) {
  ScopedEnv env("KICAD_SERVICE_API", nullptr);
  CaptureStderr();
  EXPECT_TRUE(fetch_service_layers("(kicad_pcb)", {"In1.Cu"}).empty());
  EXPECT_EQ(GetCapturedStderr(), "");
}

// ---------------------------------------------------------------------------
// Replies

TEST(LayerService, CutsTheDrawingOutOfTheRootElement) {
  struct Case {
    std::string body;
    std::string want;
  };
  // Expected content runs from the end of the first "<svg" start tag to the last "</svg>", or to
  // the end when there is none. It is empty when the start tag never closes, there is no start
  // tag, or the end tag comes first.
  const Case cases[] = {
      {"<svg viewBox=\"0 0 10 10\"><path d=\"M 1,1 L 2,2\"/></svg>",
       "<path d=\"M 1,1 L 2,2\"/>"},
      {"<?xml version=\"1.0\"?>\n<!DOCTYPE svg PUBLIC \"x\" \"svg11.dtd\">\n"
       "<svg a=\"1\">\n<g>X</g>\n</svg>\n<!-- tail -->",
       "\n<g>X</g>\n"},
      // First start tag, last end tag: nested documents stay whole.
      {"<svg><g><svg>in</svg></g></svg>", "<g><svg>in</svg></g>"},
      // No end tag: everything after the start tag.
      {"<svg a=\"1\"><path d=\"M 0,0\"/>", "<path d=\"M 0,0\"/>"},
      {"<svg></svg>", ""},
      {"<svg/>", ""},
      {"<svg", ""},
      {"<path d=\"M 0,0\"/></svg>", ""},
      // The last end tag lies before the drawing's start.
      {"</svg><svg a=\"1\"><path/>", ""},
      {"<svg</svg>", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cut_reply_content(c.body), c.want) << c.body;
  }
}

// Expected rule: a path start tag with more than 200 commas and a colour fill has each
// "fill-opacity:1.0000" in it turned into "0.28". Separately, the exact spellings "fill:#FFFFFF"
// and "fill:#ffffff" anywhere become "fill:#0b0e13".
TEST(LayerService, CopperRestyleMakesLongFilledPathsTranslucent) {
  const std::string fill = "fill:#C83434; fill-opacity:1.0000";
  const std::string translucent = "fill:#C83434; fill-opacity:0.28";
  struct Case {
    std::string content;
    std::string want;
  };
  // 200 commas is left alone and 201 is restyled, so the threshold is strictly greater than 200.
  const Case cases[] = {
      {long_path(200, fill), long_path(200, fill)},
      {long_path(201, fill), long_path(201, translucent)},
      {long_path(250, fill), long_path(250, translucent)},
      // Every opaque fill in a qualifying tag; other tags untouched.
      {long_path(201, fill + ";stroke-opacity:1.0000;fill-opacity:1.0000") +
           "<path style=\"" + fill + "\" d=\"M 1,1\"/>",
       long_path(201,
                 translucent + ";stroke-opacity:1.0000;fill-opacity:0.28") +
           "<path style=\"" + fill + "\" d=\"M 1,1\"/>"},
      // No fill colour in the tag.
      {long_path(300, "fill:none; fill-opacity:1.0000"),
       long_path(300, "fill:none; fill-opacity:1.0000")},
      // Commas outside the tag do not count.
      {long_path(150, fill) + std::string(100, ','),
       long_path(150, fill) + std::string(100, ',')},
      // Not a path start tag.
      {"<paths style=\"" + fill + "\" d=\"" + std::string(300, ',') + "\"/>",
       "<paths style=\"" + fill + "\" d=\"" + std::string(300, ',') + "\"/>"},
      {"<path\nstyle=\"" + fill + "\" d=\"" + std::string(300, ',') + "\"/>",
       "<path\nstyle=\"" + translucent + "\" d=\"" + std::string(300, ',') +
           "\"/>"},
      // White fills anywhere in the content, exact spellings only.
      {"<g style=\"fill:#FFFFFF\"><circle style=\"fill:#ffffff\"/></g>",
       "<g style=\"fill:#0b0e13\"><circle style=\"fill:#0b0e13\"/></g>"},
      {"fill:#fff fill:white fill:#FfFfFf fill:#FFFFF fill:#FFFFFFAA",
       "fill:#fff fill:white fill:#FfFfFf fill:#FFFFF fill:#0b0e13AA"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(restyle_copper(c.content), c.want) << c.content.substr(0, 80);
  }
}

// Runs one reply through every request of a board with In1.Cu; only layers named "*.Cu" may
// change.
TEST(LayerService, OnlyCopperLayersAreRestyled) {
  const std::string content =
      long_path(250, "fill:#C83434; fill-opacity:1.0000") +
      "<circle style=\"fill:#FFFFFF\" r=\"1\"/>";
  const std::string body = svg_reply(content);
  for (const LayerRequest& request : layer_request_list({"In1.Cu"})) {
    std::optional<ServiceLayer> layer = service_layer_from_reply(request, body);
    ASSERT_TRUE(layer) << request.layer;
    bool copper = request.layer.ends_with(".Cu");
    EXPECT_EQ(layer->content != content, copper) << request.layer;
    EXPECT_EQ(layer->content.find("fill:#0b0e13") != std::string::npos, copper);
    EXPECT_EQ(layer->content.find("fill-opacity:0.28") != std::string::npos,
              copper);
  }
}

// Shows which replies are kept. Only non-2xx statuses of 400 and up are logged. Empty drawings,
// invalid UTF-8, plain text and the F.Mask group are dropped silently.
TEST(LayerService, MixedRepliesKeepUsableLayersAndReportFailures) {
  StubService stub([](const std::string& layer, httplib::Response& res) {
    if (layer == "B.Fab") {
      res.set_content("<svg></svg>", "image/svg+xml");
    } else if (layer == "B.Mask") {
      res.set_content(svg_reply("<path d=\"M 0,0\"/>\xff\xfe"),
                      "image/svg+xml");
    } else if (layer == "B.Cu") {
      res.status = 500;
      res.set_content(svg_reply("<path/>"), "text/plain");
    } else if (layer == "B.SilkS") {
      res.set_content("cannot load board", "text/plain");
    } else if (layer == "F.Mask") {
      res.set_content(svg_reply("<g><rect/><text>x</text></g>"),
                      "image/svg+xml");
    } else if (layer == "F.Cu") {
      res.status = 404;
    } else if (layer == "F.SilkS") {
      res.set_content(
          "<svg viewBox=\"0 0 10 10\"><path d=\"M 1,1 L 2,2\"/></svg>",
          "image/svg+xml");
    } else if (layer == "F.Fab") {
      res.status = 302;  // below 400: the body is read like any other
      res.set_content(svg_reply("<circle r=\"2\"/>"), "image/svg+xml");
    } else if (layer == "B.CrtYd") {
      // The length form of the constructor is needed because a literal would stop at the first
      // NUL. The 14 bytes are NUL, "<svg>", NUL, "<path/>".
      res.set_content(std::string("\0<svg>\0<path/>", 14), "image/svg+xml");
    } else {
      reply_svg(res, "<path d=\"M 3,3\"/>");
    }
  });
  CaptureStderr();
  std::vector<ServiceLayer> layers =
      fetch_service_layers(stub.base(), kTestLimit, "(kicad_pcb)", {});
  EXPECT_EQ(GetCapturedStderr(),
            "[kicad] layer B.Cu: HTTP status 500\n"
            "[kicad] layer F.Cu: HTTP status 404\n");
  EXPECT_EQ(stub.layers(), kTwoLayerRequests);
  EXPECT_EQ(keys_of(layers), (std::vector<std::string>{
                                 "silkF", "fabF", "crtydB", "crtydF", "edge"}));
  ASSERT_FALSE(layers.empty());
  EXPECT_EQ(layers[0].content, "<path d=\"M 1,1 L 2,2\"/>");
  EXPECT_EQ(layers[0].side, 'F');
  // layers[2] is crtydB. With no end tag, its content is everything after "<svg>", leading NUL
  // included, which makes 8 bytes.
  EXPECT_EQ(layers[2].content, std::string("\0<path/>", 8));
}

// Each case must fail all twelve layers (eleven plus In1.Cu) with one log line each, and the whole
// call must finish within one limit.
TEST(LayerService, UnreachableOrInvalidAddressFailsEveryLayer) {
  struct Case {
    std::string base;
    std::string error_of_b_fab;
  };
  const std::string refused =
      "http://127.0.0.1:" + std::to_string(closed_port());
  // An https address to the refused port also reports a connection failure. Empty, schemeless,
  // non-http and out-of-range-port addresses are rejected before any connection, quoting the full
  // URL.
  const Case cases[] = {
      {refused, "connection failed"},
      {"https" + refused.substr(4), "connection failed"},
      {"", "invalid address \"/kicad/pcb/export/svg?layers=B.Fab\""},
      {"127.0.0.1:8080",
       "invalid address \"127.0.0.1:8080/kicad/pcb/export/svg?layers=B.Fab\""},
      {"ftp://127.0.0.1",
       "invalid address \"ftp://127.0.0.1/kicad/pcb/export/svg?layers=B.Fab\""},
      {"http://127.0.0.1:99999",
       "invalid address "
       "\"http://127.0.0.1:99999/kicad/pcb/export/"
       "svg?layers=B.Fab\""},
  };
  for (const Case& c : cases) {
    auto start = std::chrono::steady_clock::now();
    CaptureStderr();
    std::vector<ServiceLayer> layers =
        fetch_service_layers(c.base, kTestLimit, "(kicad_pcb)", {"In1.Cu"});
    std::string err = GetCapturedStderr();
    EXPECT_TRUE(layers.empty());
    EXPECT_LT(std::chrono::steady_clock::now() - start, kTestLimit);
    size_t lines = 0;
    for (char ch : err) lines += ch == '\n';
    EXPECT_EQ(lines, 12u) << err;
    EXPECT_EQ(err.substr(0, err.find('\n')),
              "[kicad] layer B.Fab: " + c.error_of_b_fab);
    EXPECT_NE(err.find("[kicad] layer In1.Cu: "), std::string::npos);
  }
}

// A silent server and one that trickles its reply forever both end at the
// limit: the limit covers the whole exchange, not each read.
TEST(LayerService, TimeLimitCoversTheWholeExchange) {
  const milliseconds limit{400};
  // The handler needs the stub it belongs to, which exists only after construction, so it is
  // reached through this pointer. No request can arrive before the fetch below.
  StubService* self = nullptr;
  StubService stub([&self](const std::string& layer, httplib::Response& res) {
    if (layer == "B.Mask") {
      // Blocks this reply until the stub is released. The destructor releases it, so the server
      // thread can stop without waiting the full ten seconds.
      self->wait_released(milliseconds(10000));
      reply_svg(res, "<path/>");
    } else if (layer == "F.Cu") {
      // A chunk every 50 ms, for at most 5 s.
      auto chunks = std::make_shared<int>(0);
      // The counter sits in a shared_ptr because the provider is kept and called again for each
      // chunk. More than 100 chunks at 50 ms each stops the stream at about 5 s.
      res.set_chunked_content_provider(
          "image/svg+xml", [&self, chunks](size_t, httplib::DataSink& sink) {
            // wait_released doubles as the 50 ms pause. It returns true once the stub is being
            // destroyed, and that ends the stream.
            if (++*chunks > 100 || self->wait_released(milliseconds(50))) {
              return false;
            }
            // 22 is the length of the literal. The stream never closes its root element, so no
            // reply is ever complete.
            return sink.write("<svg><path d=\"M 1,1\"/>", 22);
          });
    } else {
      reply_svg(res, "<path/>");
    }
  });
  self = &stub;
  auto start = std::chrono::steady_clock::now();
  CaptureStderr();
  std::vector<ServiceLayer> layers =
      fetch_service_layers(stub.base(), limit, "(kicad_pcb)", {});
  auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(GetCapturedStderr(),
            "[kicad] layer B.Mask: no complete reply within 400 ms\n"
            "[kicad] layer F.Cu: no complete reply within 400 ms\n");
  // Every layer except the two stalled ones succeeds.
  EXPECT_EQ(layers.size(), 9u);
  EXPECT_EQ(stub.layers(), kTwoLayerRequests);
  // The two stalled layers each use up the whole 400 ms limit, so the call takes at least 800 ms.
  EXPECT_GE(elapsed, 2 * limit);
  EXPECT_LT(elapsed, 2 * limit + milliseconds(1500));
}

// A listener whose accept queue is full drops new connection attempts, so
// connecting never completes: the limit covers connecting too.
TEST(LayerService, TimeLimitCoversConnecting) {
  int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr),
            0);
  // A backlog of 0 keeps the accept queue tiny, and nothing ever accepts from it.
  ASSERT_EQ(::listen(listener, 0), 0);
  socklen_t len = sizeof addr;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
  std::vector<int> fillers;
  for (int i = 0; i < 3; ++i) {
    // Non-blocking connects fill the queue without waiting. The 50 ms sleep lets their handshakes
    // settle before the real attempts.
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    fillers.push_back(fd);
  }
  std::this_thread::sleep_for(milliseconds(50));

  const milliseconds limit{200};
  const std::string base =
      "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port));
  auto start = std::chrono::steady_clock::now();
  CaptureStderr();
  std::vector<ServiceLayer> layers =
      fetch_service_layers(base, limit, "(kicad_pcb)", {});
  auto elapsed = std::chrono::steady_clock::now() - start;
  std::string err = GetCapturedStderr();
  for (int fd : fillers) ::close(fd);
  ::close(listener);

  EXPECT_TRUE(layers.empty());
  // rfind at position 0 tests that the log starts with the B.Fab line.
  EXPECT_EQ(err.rfind("[kicad] layer B.Fab: ", 0), 0u) << err;
  size_t lines = 0;
  for (char ch : err) lines += ch == '\n';
  EXPECT_EQ(lines, 11u) << err;
  // Eleven layers, each stopped at 200 ms plus 150 ms of slack: under 3.85 s in all.
  EXPECT_LT(elapsed, 11 * (limit + milliseconds(150)));
}

TEST(LayerService, LargeReplyIsRestyledWithinTheLimit) {
  // About 50 MB: one zone with a very long outline, many small pads.
  std::string zone = long_path(10000000, "fill:#C83434; fill-opacity:1.0000");
  std::string pads;
  for (int i = 0; i < 200000; ++i) {
    pads += "<path style=\"fill:#FFFFFF\" d=\"M 1,1 L 2,2\"/>";
  }
  const std::string body = svg_reply(zone + pads);
  ASSERT_GT(body.size(), 30u * 1000 * 1000);
  StubService stub([&body](const std::string& layer, httplib::Response& res) {
    // Only F.Cu (restyled as copper) and Edge.Cuts (not copper) succeed, so the same body is seen
    // both ways.
    if (layer == "F.Cu" || layer == "Edge.Cuts") {
      res.set_content(body, "image/svg+xml");
    } else {
      res.status = 500;
    }
  });
  auto start = std::chrono::steady_clock::now();
  CaptureStderr();
  std::vector<ServiceLayer> layers =
      fetch_service_layers(stub.base(), milliseconds(20000), "(kicad_pcb)", {});
  std::string err = GetCapturedStderr();
  EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(20000));
  EXPECT_EQ(err.find("F.Cu"), std::string::npos) << err;
  ASSERT_EQ(keys_of(layers), (std::vector<std::string>{"copperF", "edge"}));
  const std::string& copper = layers[0].content;
  // The zone's one "fill-opacity:1.0000" shrinks by 2 bytes to "0.28". "#FFFFFF" and "#0b0e13"
  // have the same length, so the pads add no change.
  EXPECT_EQ(copper.size(), zone.size() + pads.size() - 2);
  EXPECT_EQ(copper.find("fill-opacity:1.0000"), std::string::npos);
  EXPECT_EQ(copper.find("fill:#FFFFFF"), std::string::npos);
  // Edge.Cuts is not copper, so its content is the cut reply unchanged.
  EXPECT_EQ(layers[1].content, zone + pads);
}

// ---------------------------------------------------------------------------
// Document and pipeline

TEST(LayerService, DocumentStacksLayersThenOverlayInsideTheFlipGroup) {
  std::vector<ServiceLayer> layers = {
      {"copperB", "<path d=\"M 0,0\"/>", 'B'},
      {"copperIn1", "<circle r=\"1\"/>", 'I'},
      {"edge", "<path d=\"M 1,1\"/>", 'X'},
  };
  Board board;
  // Expected layout: numbers printed with three decimals, a substrate rect over the viewBox, then
  // a flip group holding the layers in the given order and an empty overlay last. data-cx is x +
  // w/2, for example -1 + 102/2 = 50.
  EXPECT_EQ(
      service_layer_document(ViewBox{-1, -1, 102, 82}, layers, board),
      "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"-1.000 -1.000 "
      "102.000 82.000\" preserveAspectRatio=\"xMidYMid meet\">"
      "<rect class=\"velk-board-sub\" x=\"-1.000\" y=\"-1.000\" "
      "width=\"102.000\" height=\"82.000\" rx=\"0.3\" fill=\"#0d1117\"/>"
      "<g class=\"velk-flip\" data-cx=\"50.000\">"
      "<g class=\"velk-layer-copperB\" data-side=\"B\"><path d=\"M 0,0\"/></g>"
      "<g class=\"velk-layer-copperIn1\" data-side=\"I\"><circle r=\"1\"/></g>"
      "<g class=\"velk-layer-edge\" data-side=\"X\"><path d=\"M 1,1\"/></g>"
      "<g class=\"velk-overlay\"></g></g></svg>");
  // With no layers the centre is still computed: 0.5 + 10.25/2 = 5.625.
  EXPECT_NE(service_layer_document(ViewBox{0.5, 2, 10.25, 3}, {}, board)
                .find("data-cx=\"5.625\""),
            std::string::npos);
}

TEST(LayerService, PipelineUsesServiceLayersOrFallsBack) {
  const std::string board =
      "(kicad_pcb (version 20211014) (layers (0 \"F.Cu\" signal) "
      "(1 \"In1.Cu\" signal) (31 \"B.Cu\" signal)))";
  // Only F.Cu gets a drawing. The other requests get an empty 200 reply, which is dropped without
  // a log line, yet the service result is still used.
  StubService good([](const std::string& layer, httplib::Response& res) {
    if (layer == "F.Cu") reply_svg(res, "<path d=\"M 5,5\"/>");
  });
  {
    ScopedEnv env("KICAD_SERVICE_API", (good.base() + "/").c_str());
    CaptureStderr();
    RenderedBoard r = render_board_text(board);
    EXPECT_EQ(GetCapturedStderr(), "");
    // Twelve requests, because the board's In1.Cu adds an inner layer.
    EXPECT_EQ(good.layers().size(), 12u);
    EXPECT_NE(r.svg.find("<g class=\"velk-flip\" data-cx="), std::string::npos);
    EXPECT_NE(r.svg.find("<g class=\"velk-layer-copperF\" data-side=\"F\">"
                         "<path d=\"M 5,5\"/></g><g class=\"velk-overlay\">"),
              std::string::npos);
    EXPECT_EQ(r.meta.inner_layers, std::vector<std::string>{"In1.Cu"});
  }
  {
    // An empty address makes every request fail, so the pipeline logs each layer and then falls
    // back to self-rendering.
    ScopedEnv env("KICAD_SERVICE_API", "");
    CaptureStderr();
    RenderedBoard r = render_board_text(board);
    std::string err = GetCapturedStderr();
    const std::string last =
        "[velk-layview] service-kicad unavailable (service-kicad returned no "
        "usable layers); self-rendering\n";
    ASSERT_GE(err.size(), last.size());
    EXPECT_EQ(err.substr(err.size() - last.size()), last);
    std::vector<std::string> reported;
    for (size_t p = 0; (p = err.find("[kicad] layer ", p)) != std::string::npos;
         ++p) {
      // 14 is the length of "[kicad] layer ", so `name` points at the layer name, which ends at
      // the next colon.
      size_t name = p + 14;
      reported.push_back(err.substr(name, err.find(':', name) - name));
    }
    std::vector<std::string> want = kTwoLayerRequests;
    // In1.Cu is logged at index 3, right after B.Cu, as in the paint order.
    want.insert(want.begin() + 3, "In1.Cu");
    EXPECT_EQ(reported, want);
    EXPECT_EQ(r.svg.find("velk-layer-copperF\" data-side"), std::string::npos);
    EXPECT_EQ(r.meta.inner_layers, std::vector<std::string>{"In1.Cu"});
  }
}

}  // namespace
}  // namespace velk
