// ravenlog-find [--case] [--word] [--regex] [--count] [--settings FILE] PATTERN FILE
// Prints the paragraphs of a document that match PATTERN, as the find bar finds them: "N: text",
// N counting the document's paragraphs from 1, the text as ravenlog-rtfdump prints it. FILE is an
// RTF document, or a log, converted first as ravenlog-convert converts it. With --count, only
// the number of matching paragraphs. Exit status as grep's: 0 a match, 1 none, 2 trouble.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <new>
#include <string>
#include <string_view>

#include "common/file_errors.h"
#include "common/file_read.h"
#include "common/platform.h"
#include "conversion/conversion_run.h"
#include "rtf/reader.h"
#include "search/matcher.h"
#include "tools/tool_main.h"
#include "tools/tool_output.h"
#include "tools/tool_settings.h"

namespace {

constexpr std::string_view kUsage =
    "usage: ravenlog-find [--case] [--word] [--regex] [--count] [--settings FILE] PATTERN FILE\n";
constexpr std::string_view kRtfStart = "{\\rtf";
constexpr int kMatched = 0, kNoMatch = 1, kTrouble = 2;

// True when the file begins as an RTF document does; a failure to open it is left to the read.
bool LooksLikeRtf(const std::filesystem::path& file) {
  ravenlog::InputFile input;
  if (input.open(file)) return false;
  char start[kRtfStart.size()];
  std::size_t got = 0;
  if (input.readAt(0, start, sizeof start, got)) return false;
  return std::string_view(start, got) == kRtfStart;
}

int Fail(const std::string& message) {
  std::cerr << "ravenlog-find: " << message << '\n';
  return kTrouble;
}

int FindMain(int argc, char** argv) {
  ravenlog::search::FindOptions options;
  bool count = false;
  std::filesystem::path settingsFile;
  const char* positional[2] = {nullptr, nullptr};
  int positionals = 0;
  bool optionsEnd = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (!optionsEnd && arg == "--") {
      optionsEnd = true;
    } else if (!optionsEnd && arg == "--case") {
      options.matchCase = true;
    } else if (!optionsEnd && arg == "--word") {
      options.wholeWord = true;
    } else if (!optionsEnd && arg == "--regex") {
      options.regex = true;
    } else if (!optionsEnd && arg == "--count") {
      count = true;
    } else if (!optionsEnd && arg == "--settings" && i + 1 < argc) {
      settingsFile = ravenlog::PathFromUtf8(argv[++i]);
    } else if ((optionsEnd || arg.empty() || arg.front() != '-') && positionals < 2) {
      // An empty pattern is allowed: it matches nothing.
      positional[positionals++] = argv[i];
    } else {
      std::cerr << kUsage;
      return kTrouble;
    }
  }
  if (positionals != 2 || *positional[1] == '\0') {
    std::cerr << kUsage;
    return kTrouble;
  }
  const std::string_view pattern = positional[0];
  const std::filesystem::path file = ravenlog::PathFromUtf8(positional[1]);

  ravenlog::search::CompileResult compiled = ravenlog::search::CompileMatcher(pattern, options);
  if (!compiled.matcher) return Fail("invalid regular expression: " + compiled.error);
  const ravenlog::search::Matcher& matcher = *compiled.matcher;

  ravenlog::tools::Output out;
  bool matched = false;
  try {
    ravenlog::ByteBuffer rtf;
    if (LooksLikeRtf(file)) {
      if (const auto failure = ravenlog::ReadWholeFile(file, rtf)) {
        return Fail("cannot read '" + ravenlog::PathUtf8(failure->path) +
                    "': " + ravenlog::PortableCode(failure->code).message());
      }
    } else {
      ravenlog::ChannelSettings settings;
      if (auto error = ravenlog::tools::LoadToolSettings(settings, settingsFile, argv[0]))
        return Fail(error->message);
      ravenlog::NullProgress silent;
      ravenlog::LogDocument converted =
          ravenlog::ConvertLogFile(file, ravenlog::tools::InfoLinePath(file), settings, silent);
      if (converted.readFailure) {
        return Fail("cannot read '" + ravenlog::PathUtf8(converted.readFailure->path) +
                    "': " + ravenlog::PortableCode(converted.readFailure->code).message());
      }
      rtf = std::move(converted.rtf);
    }
    const ravenlog::rtf::Document doc = ravenlog::rtf::ReadRtf(rtf);
    rtf.release();

    if (count) {
      const std::size_t paragraphs = matcher.countParagraphs(doc).paragraphs;
      matched = paragraphs > 0;
      out += std::to_string(paragraphs);
      out += '\n';
    } else {
      matcher.forEachParagraph(doc, [&](std::span<const ravenlog::search::Match> matches) {
        const std::size_t p = matches.front().paragraph;
        matched = true;
        out += std::to_string(p + 1);
        out += ": ";
        out.paragraph(doc, p, 0, SIZE_MAX);
        out += '\n';
        return out.error() == 0;  // a reader that went away ends the search
      });
    }
  } catch (const std::bad_alloc&) {
    return Fail("out of memory reading '" + ravenlog::PathUtf8(file) + "'");
  }
  if (!out.finish()) {
    return Fail(std::string("cannot write the matches to standard output: ") + std::strerror(out.error()));
  }
  return matched ? kMatched : kNoMatch;
}

}  // namespace

RAVENLOG_TOOL_MAIN(FindMain)
