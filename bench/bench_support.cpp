/*
 * Supplies the benchmarks with input and with figures to print. A file or the generator's pipe is
 * drained by the same read loop, and the test document either comes ready-made from the
 * environment's file or is generated, converted and wrapped as RTF in one pass. The helpers share
 * no state and can be called in any order.
 */
#include "bench/bench_support.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>

#include "conversion/conversion_run.h"
#include "conversion/rtf_document.h"

namespace ravenlog::bench {

// A failed popen in GenerateLog arrives here as a null stream and gives an empty string.
std::string ReadAll(FILE* stream) {
  std::string bytes;
  char buffer[1 << 16];
  std::size_t got = 0;
  while (stream != nullptr && (got = std::fread(buffer, 1, sizeof buffer, stream)) > 0) bytes.append(buffer, got);
  return bytes;
}

std::string ReadFileOrExit(const char* path) {
  const std::unique_ptr<FILE, int (*)(FILE*)> in(std::fopen(path, "rb"), &std::fclose);
  if (!in) {
    std::fprintf(stderr, "cannot open %s\n", path);
    std::exit(1);
  }
  return ReadAll(in.get());
}

std::string GenerateLog(long long lines) {
  const std::string command = std::string(RAVENLOG_GENLOG) + " " + std::to_string(lines);
  const std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), &pclose);
  return ReadAll(pipe.get());
}

std::string TestDocumentRtf(const ChannelSettings& settings) {
  if (const char* file = std::getenv("RAVENLOG_BENCH_RTF")) return ReadFileOrExit(file);
  const std::string log = GenerateLog(1000000);
  NullProgress progress;
  const ConversionResult result = ConvertLogBytes(log, settings, progress);
  return BuildRtfDocument("C:\\Игры\\Ravenmoor\\logs\\chat.log", result.lineCount, result.body, settings);
}

double StatusMb(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // Matches only at the line's start; atof skips the blanks and stops at the unit, so 2048 kB
    // gives 2.
    if (line.rfind(key, 0) == 0) return std::atof(line.c_str() + std::strlen(key)) / 1024.0;
  }
  return 0;
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  // With an even count this is the upper middle value: of four, the third smallest.
  return values[values.size() / 2];
}

}  // namespace ravenlog::bench
