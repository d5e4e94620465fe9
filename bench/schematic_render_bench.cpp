// In-process timing of the schematic renderer (reading, SVG, both metadata
// texts) on the files given, without process start-up and file writing.
// Prints the median wall and CPU milliseconds of RUNS renders per file; the
// CPU figure stays meaningful on a busy machine. Built and run by
// bench/schematic_bench.sh.
//
//   schematic_render_bench RUNS FILE...

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sch_render/schematic_render.h"

namespace {

double seconds(clockid_t clock) {
  timespec ts;
  clock_gettime(clock, &ts);
  return static_cast<double>(ts.tv_sec) +
         static_cast<double>(ts.tv_nsec) * 1e-9;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s RUNS FILE...\n", argv[0]);
    return 2;
  }
  int runs = std::max(1, std::atoi(argv[1]));
  for (int f = 2; f < argc; ++f) {
    std::ifstream in(argv[f], std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    std::string text = buffer.str();
    std::vector<double> wall, cpu;
    size_t svg_bytes = 0;
    for (int i = 0; i < runs; ++i) {
      double w0 = seconds(CLOCK_MONOTONIC);
      double c0 = seconds(CLOCK_PROCESS_CPUTIME_ID);
      velk::SchematicRender r = velk::render_schematic_document(text);
      cpu.push_back((seconds(CLOCK_PROCESS_CPUTIME_ID) - c0) * 1e3);
      wall.push_back((seconds(CLOCK_MONOTONIC) - w0) * 1e3);
      svg_bytes = r.svg.size();
    }
    std::printf(
        "%s (%zu bytes in, %zu bytes svg): median %.2f ms wall, "
        "%.2f ms cpu\n",
        argv[f], text.size(), svg_bytes, median(wall), median(cpu));
  }
  return 0;
}
