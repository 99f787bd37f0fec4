// The conversion of an in-memory log: its speed, and whether ten times the lines costs ten times
// the time. Logs come from the same generator as ravenlog-genlog.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "bench/bench_support.h"
#include "conversion/conversion_run.h"

namespace {

const std::string& Log(long long lines) {
  static std::string small = ravenlog::bench::GenerateLog(100000);
  static std::string large = ravenlog::bench::GenerateLog(1000000);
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
