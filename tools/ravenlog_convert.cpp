// ravenlog-convert [--settings FILE] [--progress] LOGFILE
// Writes the RTF document that the main window shows for LOGFILE to standard output.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>

#include "common/platform.h"
#include "conversion/conversion_run.h"
#include "tools/tool_main.h"
#include "tools/tool_settings.h"

namespace {

constexpr std::string_view kUsage = "usage: ravenlog-convert [--settings FILE] [--progress] LOGFILE\n";

// Every change of the bar, one per line, in order.
class PrintingProgress final : public ravenlog::ProgressSink {
 public:
  void setMaximum(float maximum) override {
    maximum_ = maximum;
    // Progress goes to standard error because standard output carries the document.
    std::fprintf(stderr, "max %.0f\n", static_cast<double>(maximum));
  }
  float maximum() const override { return maximum_; }
  void setValue(float value) override { std::fprintf(stderr, "value %.0f\n", static_cast<double>(value)); }

 private:
  float maximum_ = 0;
};

// Returns 2 for a wrong command line, 1 when the settings, the log or the output fails, and 0 once
// the whole document is written.
int ConvertMain(int argc, char** argv) {
  std::filesystem::path settingsFile;
  bool progress = false;
  std::filesystem::path log;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // As the last argument, --settings has no value to take and ends in the usage message.
    if (arg == "--settings" && i + 1 < argc) {
      settingsFile = ravenlog::PathFromUtf8(argv[++i]);
    } else if (arg == "--progress") {
      progress = true;
    } else if (!arg.empty() && arg.front() != '-' && log.empty()) {
      // Only one log is accepted: a second name, an empty argument or a lone "-" falls through to
      // the usage message.
      log = ravenlog::PathFromUtf8(arg);
    } else {
      std::cerr << kUsage;
      return 2;
    }
  }
  if (log.empty()) {
    std::cerr << kUsage;
    return 2;
  }

  ravenlog::ChannelSettings settings;
  if (auto error = ravenlog::tools::LoadToolSettings(settings, settingsFile, argv[0])) {
    std::cerr << "ravenlog-convert: " << error->message << '\n';
    return 1;
  }
  const std::string pathUtf8 = ravenlog::tools::InfoLinePath(log);

  PrintingProgress printing;
  ravenlog::NullProgress silent;
  // The cast gives both branches the common base type, so sink refers to one of the two objects
  // above without a copy.
  ravenlog::ProgressSink& sink = progress ? static_cast<ravenlog::ProgressSink&>(printing) : silent;
  const ravenlog::LogDocument document = ravenlog::ConvertLogFile(log, pathUtf8, settings, sink);
  // Checked before any output, so a log that cannot be read leaves standard output empty.
  if (document.readFailure) {
    const ravenlog::FileFailure& failure = *document.readFailure;
    std::cerr << "ravenlog-convert: cannot read '" << ravenlog::PathUtf8(failure.path)
              << "': " << ravenlog::PortableCode(failure.code).message() << '\n';
    return 1;
  }
  // fwrite may only fill the stream's buffer, so a full disk can first show at fflush; both must
  // succeed before 0 is returned.
  if (std::fwrite(document.rtf.data(), 1, document.rtf.size(), stdout) != document.rtf.size() ||
      std::fflush(stdout) != 0) {
    std::cerr << "ravenlog-convert: cannot write the document to standard output\n";
    return 1;
  }
  return 0;
}

}  // namespace

RAVENLOG_TOOL_MAIN(ConvertMain)
