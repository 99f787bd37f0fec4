// The conversion of an in-memory log: its speed, and whether ten times the lines costs ten times
// the time. Logs come from the same generator as ravenlog-genlog.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "conversion/conversion_run.h"

namespace {

std::string GenerateLog(long long lines) {
  const std::string command = std::string(RAVENLOG_GENLOG) + " " + std::to_string(lines);
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), &pclose);
  std::string log;
  char buffer[1 << 16];
  std::size_t got = 0;
  while (pipe && (got = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0) log.append(buffer, got);
  return log;
}

const std::string& Log(long long lines) {
  static std::string small = GenerateLog(100000);
  static std::string large = GenerateLog(1000000);
  return lines == 100000 ? small : large;
}

void BM_ConvertLogBytes(benchmark::State& state) {
  const std::string& log = Log(state.range(0));
  ravenlog::ChannelSettings settings;
  settings.setDefaults();
  ravenlog::NullProgress progress;
  for (auto _ : state) {
    auto result = ravenlog::ConvertLogBytes(log, settings, progress);
    benchmark::DoNotOptimize(result.body.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(log.size()));
  state.counters["lines"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_ConvertLogBytes)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
