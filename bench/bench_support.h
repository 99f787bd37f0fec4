#pragma once

// What the benchmarks share: reading files and the generator's output, the test document, and
// the process's memory. Standard library only.

#include <cstdio>
#include <string>
#include <vector>

#include "conversion/channels.h"

namespace ravenlog::bench {

// All of a stream's bytes (nothing for a null stream).
std::string ReadAll(FILE* stream);
// All of a file's bytes; exits with a message when it cannot be read.
std::string ReadFileOrExit(const char* path);

// A log of `lines` lines from ravenlog-genlog.
std::string GenerateLog(long long lines);

// The RTF document the conversion makes of a million-line generated log with these settings, or
// the file named by RAVENLOG_BENCH_RTF when it is set.
std::string TestDocumentRtf(const ChannelSettings& settings);

// VmRSS: or VmHWM: of this process in MB, from /proc (0 where there is none).
double StatusMb(const char* key);

double Median(std::vector<double> values);

}  // namespace ravenlog::bench
