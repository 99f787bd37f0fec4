// The matcher on the document the conversion makes from a million-line log (about 100 MB of
// text): counting the paragraphs that match and finding every match, plain text and regular
// expressions, on all cores and on one. bench/measure_search.sh sets grep beside it.
// RAVENLOG_BENCH_RTF=FILE reads that document instead of generating one.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "rtf/reader.h"
#include "search/matcher.h"

namespace {

ravenlog::rtf::Document MakeDocument() {
  ravenlog::ChannelSettings settings;
  settings.setDefaults();
  return ravenlog::rtf::ReadRtf(ravenlog::bench::TestDocumentRtf(settings));
}

const ravenlog::rtf::Document& Doc() {
  static const ravenlog::rtf::Document doc = MakeDocument();
  return doc;
}

ravenlog::search::Matcher Compile(const char* pattern, ravenlog::search::FindOptions options) {
  auto compiled = ravenlog::search::CompileMatcher(pattern, options);
  if (!compiled.matcher) {
    std::fprintf(stderr, "%s: %s\n", pattern, compiled.error.c_str());
    std::exit(1);
  }
  return *compiled.matcher;
}

// args: pattern index, options index, threads (1 = one thread, 0 = as many as the search takes)
const char* const kPatterns[] = {"золото", "gold", "[Зз]олот\\w*", "дракон\\w* (за|на)"};
const ravenlog::search::FindOptions kOptions[] = {
    {}, {.matchCase = true}, {.wholeWord = true}, {.regex = true}, {.matchCase = true, .regex = true}};

void SetCounters(benchmark::State& state, std::size_t found) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Doc().textBytes()));
  state.counters["found"] = static_cast<double>(found);
}

void BM_CountParagraphs(benchmark::State& state) {
  const auto matcher = Compile(kPatterns[state.range(0)], kOptions[state.range(1)]);
  const ravenlog::search::SearchScope scope{.parallel = state.range(2) == 0};
  std::size_t found = 0;
  for (auto _ : state) found = matcher.countParagraphs(Doc(), scope).paragraphs;
  SetCounters(state, found);
}

void BM_FindAll(benchmark::State& state) {
  const auto matcher = Compile(kPatterns[state.range(0)], kOptions[state.range(1)]);
  const ravenlog::search::SearchScope scope{.parallel = state.range(2) == 0};
  std::size_t found = 0;
  for (auto _ : state) {
    std::vector<ravenlog::search::Match> matches;
    matcher.findAll(Doc(), matches, scope);
    found = matches.size();
    benchmark::DoNotOptimize(matches.data());
  }
  SetCounters(state, found);
}

// What each keystroke in the find bar costs before the search starts.
void BM_Compile(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(Compile(kPatterns[state.range(0)], kOptions[state.range(1)]));
}
BENCHMARK(BM_Compile)->Args({0, 0})->Args({2, 3})->Args({3, 3})->Unit(benchmark::kMicrosecond);

void Arguments(benchmark::internal::Benchmark* b) {
  b->ArgNames({"pattern", "options", "one_thread"});
  for (const int threads : {0, 1}) {
    b->Args({0, 0, threads});  // "золото", case ignored
    b->Args({0, 1, threads});  // "золото", case matched
    b->Args({0, 2, threads});  // "золото", whole words
    b->Args({1, 0, threads});  // "gold"
    b->Args({2, 3, threads});  // [Зз]олот\w*
    b->Args({3, 3, threads});  // дракон\w* (за|на)
  }
}

BENCHMARK(BM_CountParagraphs)->Apply(Arguments)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FindAll)->Apply(Arguments)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  Doc();  // read once, before any timing
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
