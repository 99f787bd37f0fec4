#include "settings/colour_file.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <random>
#include <string_view>
#include <vector>

#include "common/byte_buffer.h"
#include "common/file_errors.h"
#include "common/file_read.h"

#if __has_include(<unistd.h>)
#include <unistd.h>
#define RAVENLOG_HAVE_FSYNC 1
#endif

namespace ravenlog {
namespace {

// The user's message: what failed, the file in «», and the reason.
FileError MakeError(std::string_view what, const FileFailure& failure) {
  return FileError{std::string(what) + " «" + failure.path.string() + "»: " + failure.reason};
}

// The lines of a file edited anywhere: CR LF, a lone CR and a lone LF each end a line, and a
// last line without an end still counts.
std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.push_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

}  // namespace

std::filesystem::path ColourFilePath(const std::filesystem::path& programDir) {
  return programDir / kColourFileName;
}

void ParseChannelSettings(ChannelSettings& settings, std::string_view text) {
  settings.setDefaults();
  // Groups of four lines: red, green, blue, flag. At most eleven groups have a row; an
  // incomplete last group stores the lines it has.
  constexpr std::array<int, 4> kColumnOfLine{1, 2, 3, 0};
  const std::vector<std::string_view> lines = SplitLines(text);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::size_t row = i / 4;
    if (row >= static_cast<std::size_t>(ChannelSettings::kRows)) break;
    settings.at(static_cast<int>(row), kColumnOfLine[i % 4]) = std::string(lines[i]);
  }
}

std::optional<FileError> ReadChannelSettingsFile(ChannelSettings& settings, const std::filesystem::path& file) {
  settings.setDefaults();
  ByteBuffer text;
  if (auto failure = ReadWholeFile(file, text)) return MakeError("Не удалось прочитать", *failure);
  ParseChannelSettings(settings, text.view());
  return std::nullopt;
}

std::optional<FileError> LoadChannelSettings(ChannelSettings& settings, const std::filesystem::path& programDir) {
  settings.setDefaults();
  const std::filesystem::path path = ColourFilePath(programDir);
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) {
    // "ab" creates the file when it is missing and never truncates one that appeared meanwhile.
    errno = 0;
    File created(std::fopen(path.c_str(), "ab"), &std::fclose);
    if (!created) return MakeError("Не удалось создать", FileFailure(path, LastFileError()));
    return std::nullopt;
  }
  return ReadChannelSettingsFile(settings, path);
}

std::optional<FileError> SaveChannelSettings(ChannelSettings& settings, const std::filesystem::path& programDir,
                                             const std::array<RowState, kChannelCount>& rows) {
  std::string text;
  for (int r = 0; r < kChannelCount; ++r) {
    settings.at(r, 1) = ColorRed(rows[r].colour);
    settings.at(r, 2) = ColorGreen(rows[r].colour);
    settings.at(r, 3) = ColorBlue(rows[r].colour);
    settings.at(r, 0) = rows[r].checked ? "1" : "0";
    for (int column : {1, 2, 3, 0}) {
      text += settings.at(r, column);
      text += "\r\n";
    }
  }

  // Write a new file beside the old one and rename it over, so that a crash or a full disk never
  // leaves a truncated "color.ini".
  const std::filesystem::path path = ColourFilePath(programDir);
  std::filesystem::path temp;
  File out(nullptr, &std::fclose);
  std::random_device random;
  for (int attempt = 0; attempt < 16 && !out; ++attempt) {
    temp = programDir / ("." + std::string(kColourFileName) + "." + std::to_string(random() % 1000000) + ".tmp");
    errno = 0;
    out.reset(std::fopen(temp.c_str(), "wbx"));
    if (!out && errno != EEXIST) break;
  }
  if (!out) return MakeError("Не удалось сохранить", FileFailure(path, LastFileError()));

  auto fail = [&](std::error_code code) {
    out.reset();
    std::error_code ignored;
    std::filesystem::remove(temp, ignored);
    return MakeError("Не удалось сохранить", FileFailure(path, code));
  };
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), out.get()) != text.size() || std::fflush(out.get()) != 0) {
    return fail(LastFileError());
  }
#ifdef RAVENLOG_HAVE_FSYNC
  if (::fsync(::fileno(out.get())) != 0) return fail(LastFileError());
#endif
  if (std::fclose(out.release()) != 0) return fail(LastFileError());
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  if (ec) return fail(ec);
  return std::nullopt;
}

std::string ColorRed(Colour colour) { return std::to_string(colour.red); }
std::string ColorGreen(Colour colour) { return std::to_string(colour.green); }
std::string ColorBlue(Colour colour) { return std::to_string(colour.blue); }

}  // namespace ravenlog
