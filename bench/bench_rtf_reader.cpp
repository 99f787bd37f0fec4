// The RTF reader and writer on the document the conversion makes from a million-line log
// (about 110 MB): reading speed, the model's memory against the RTF's size, and writing it back.
// RAVENLOG_BENCH_RTF=FILE reads that document instead of generating one.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench/bench_support.h"
#include "rtf/reader.h"
#include "rtf/writer.h"

namespace {

std::string MakeDocument() {
  ravenlog::ChannelSettings settings;
  settings.setDefaults();
  // Distinct channel colours, as a user's settings have them.
  for (int row = 0; row < ravenlog::kChannelCount; ++row) {
    settings.at(row, 1) = std::to_string((row * 37) % 256);
    settings.at(row, 2) = std::to_string((row * 91) % 256);
    settings.at(row, 3) = std::to_string((row * 53) % 256);
  }
  return ravenlog::bench::TestDocumentRtf(settings);
}

const std::string& Document() {
  static const std::string doc = MakeDocument();
  return doc;
}

void BM_ReadRtf(benchmark::State& state) {
  const std::string& rtf = Document();
  std::size_t memory = 0, paragraphs = 0, text = 0;
  for (auto _ : state) {
    ravenlog::rtf::Document doc = ravenlog::rtf::ReadRtf(rtf);
    memory = doc.memoryBytes();
    paragraphs = doc.paragraphCount();
    text = doc.textBytes();
    benchmark::DoNotOptimize(doc);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * rtf.size()));
  state.counters["rtf_MB"] = static_cast<double>(rtf.size()) / 1e6;
  state.counters["paragraphs"] = static_cast<double>(paragraphs);
  state.counters["text_MB"] = static_cast<double>(text) / 1e6;
  state.counters["model_MB"] = static_cast<double>(memory) / 1e6;
  state.counters["model_per_rtf"] = static_cast<double>(memory) / static_cast<double>(rtf.size());
}
BENCHMARK(BM_ReadRtf)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WriteRtf(benchmark::State& state) {
  const ravenlog::rtf::Document doc = ravenlog::rtf::ReadRtf(Document());
  std::size_t written = 0;
  for (auto _ : state) {
    ravenlog::ByteBuffer rtf = ravenlog::rtf::WriteRtf(doc);
    written = rtf.size();
    benchmark::DoNotOptimize(rtf);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * written));
  state.counters["written_MB"] = static_cast<double>(written) / 1e6;
}
BENCHMARK(BM_WriteRtf)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
