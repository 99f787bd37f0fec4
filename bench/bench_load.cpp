// Loading a log in parts, without a window: the time to the first screen and to the whole
// document, and the process's memory at the end and at its peak.
//
//   ravenlog-bench-load LOG [RUNS] [PART_KB]

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "bench/bench_support.h"
#include "load/log_load.h"

namespace {

double Ms(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s LOG [RUNS]\n", argv[0]);
    return 2;
  }
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  ravenlog::ChannelSettings settings;
  settings.setDefaults();
  for (int run = 0; run < runs; ++run) {
    // The maximum is set once the lines are counted.
    struct CountedAt final : ravenlog::ProgressSink {
      std::chrono::steady_clock::time_point start;
      double counted = 0;
      float max = 0;
      void setMaximum(float maximum) override {
        max = maximum;
        counted = Ms(start);
      }
      float maximum() const override { return max; }
      void setValue(float) override {}
    } progress;
    ravenlog::LoadOptions options;
    if (argc > 3) options.partBytes = static_cast<std::size_t>(std::atoi(argv[3])) << 10;
    double first = 0;
    const auto start = std::chrono::steady_clock::now();
    progress.start = start;
    options.firstScreen = [&](const ravenlog::rtf::Document&) { first = Ms(start); };
    const ravenlog::LoadedLog loaded = ravenlog::LoadLog(argv[1], argv[1], settings, progress, options);
    const double whole = Ms(start);
    std::printf(
        "run %d: %zu lines, %zu paragraphs, model %.1f MB; counted %.1f ms, first screen %.1f ms, whole %.1f ms; "
        "RSS %.1f MB, peak %.1f MB\n",
        run + 1, loaded.lineCount, loaded.document.paragraphCount(),
        static_cast<double>(loaded.document.memoryBytes()) / 1e6, progress.counted, first, whole,
        ravenlog::bench::StatusMb("VmRSS:"), ravenlog::bench::StatusMb("VmHWM:"));
  }
  return 0;
}
