#include "settings/colour_file.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <random>
#include <string_view>
#include <utility>

#include "common/file_errors.h"
#include "common/file_read.h"
#include "common/platform.h"

namespace ravenlog {
namespace {

// The user's message: what failed, the file in «», and the reason.
FileError MakeError(std::string_view what, const FileFailure& failure) {
  return FileError{std::string(what) + " «" + PathUtf8(failure.path) + "»: " + failure.reason};
}

constexpr bool IsBlank(char c) { return c == ' ' || c == '\t'; }
constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The lines that have a cell: eleven groups of four. The rest of a file is never read.
constexpr std::size_t kUsedLines = static_cast<std::size_t>(ChannelSettings::kRows) * 4;

// A line is kept as it stands up to this many bytes, so that a huge hand-edited file costs
// bounded memory. A longer line is no text the program writes, and the texts are only ever read
// through FlagShown and ComponentForDisplay (by the options window and the document; a save
// rewrites rows 0 to 7 from the window), so such a line is kept as a short text that both read
// the same way: nothing that shows is lost.
constexpr std::size_t kKeptLineBytes = 4096;

// A text of at most six bytes that FlagShown and ComponentForDisplay read as they read `text`,
// and still do with any further text put after both: the blanks before the number go, the zeros
// before its digits go, four or more digits left read as 1000 (above 255 either way), blanks after
// it as one, and anything that is no number as "x".
std::string SameReading(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  std::string same;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) same += text[i++];
  const std::size_t digitsStart = i;
  while (i < text.size() && IsDigit(text[i])) ++i;
  std::string_view digits = text.substr(digitsStart, i - digitsStart);
  while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
  same += digits.size() > 3 ? "1000" : digits;
  if (i < text.size() && IsBlank(text[i])) {
    same += ' ';
    while (i < text.size() && IsBlank(text[i])) ++i;
  }
  if (i < text.size()) return "x";
  return same;
}

// Splits "color.ini" into lines as its bytes come, in pieces of any size, and stores the lines
// that have a cell. The lines of a file edited anywhere: CR LF, a lone CR and a lone LF each end
// a line, and a last line without an end still counts.
class LineSplitter {
 public:
  explicit LineSplitter(ChannelSettings& settings) : settings_(settings) {}

  // False once every line with a cell is stored: the rest need not be read.
  bool add(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size() && stored_ < kUsedLines) {
      if (afterCr_) {
        afterCr_ = false;
        if (bytes[i] == '\n') {
          ++i;
          continue;
        }
      }
      const std::size_t end = bytes.find_first_of("\r\n", i);
      if (end == std::string_view::npos) {
        appendToLine(bytes.substr(i));
        break;
      }
      appendToLine(bytes.substr(i, end - i));
      afterCr_ = bytes[end] == '\r';
      endLine();
      i = end + 1;
    }
    return stored_ < kUsedLines;
  }

  void finish() {
    if (lineStarted_ && stored_ < kUsedLines) endLine();
  }

 private:
  void appendToLine(std::string_view piece) {
    if (!piece.empty()) lineStarted_ = true;
    while (!piece.empty()) {
      if (line_.size() == kKeptLineBytes) {
        line_ = SameReading(line_);
        overlong_ = true;
      }
      const std::size_t take = std::min(piece.size(), kKeptLineBytes - line_.size());
      line_.append(piece.data(), take);
      piece.remove_prefix(take);
    }
  }

  void endLine() {
    // Groups of four lines: red, green, blue, flag. An incomplete last group stores the lines it has.
    constexpr std::array<int, 4> kColumnOfLine{1, 2, 3, 0};
    if (overlong_) line_ = SameReading(line_);
    settings_.at(static_cast<int>(stored_ / 4), kColumnOfLine[stored_ % 4]).assign(line_);
    ++stored_;
    line_.clear();
    lineStarted_ = false;
    overlong_ = false;
  }

  ChannelSettings& settings_;
  std::string line_;
  bool lineStarted_ = false;  // a byte of the line has come, so it counts even without an end
  bool overlong_ = false;
  bool afterCr_ = false;  // an LF next is the end of the same CR LF
  std::size_t stored_ = 0;
};

// ".color.ini.<digits>.tmp": the name a save gives its new file until the rename.
bool IsTemporaryName(std::string_view name) {
  const std::string prefix = "." + std::string(kColourFileName) + ".";
  constexpr std::string_view kSuffix = ".tmp";
  if (name.size() <= prefix.size() + kSuffix.size() || name.substr(0, prefix.size()) != prefix ||
      name.substr(name.size() - kSuffix.size()) != kSuffix) {
    return false;
  }
  const std::string_view digits = name.substr(prefix.size(), name.size() - prefix.size() - kSuffix.size());
  return std::all_of(digits.begin(), digits.end(), IsDigit);
}

// A save that crashed before its rename leaves its new file behind. Those are removed once they are
// old: a younger one may belong to a second copy of the program saving at this very moment.
void RemoveStaleTemporaries(const std::filesystem::path& programDir) {
  constexpr auto kStaleAfter = std::chrono::minutes(5);
  namespace fs = std::filesystem;
  const auto now = fs::file_time_type::clock::now();
  std::error_code ec;
  for (fs::directory_iterator it(programDir, ec), end; !ec && it != end; it.increment(ec)) {
    if (!IsTemporaryName(PathUtf8(it->path().filename()))) continue;
    std::error_code ignored;
    if (!fs::is_regular_file(it->symlink_status(ignored))) continue;
    const auto written = fs::last_write_time(it->path(), ignored);
    if (ignored || now - written < kStaleAfter) continue;
    fs::remove(it->path(), ignored);
  }
}

}  // namespace

std::filesystem::path ColourFilePath(const std::filesystem::path& programDir) {
  return programDir / kColourFileName;
}

void ParseChannelSettings(ChannelSettings& settings, std::string_view text) {
  settings.setDefaults();
  LineSplitter lines(settings);
  lines.add(text);
  lines.finish();
}

std::optional<FileError> ReadChannelSettingsFile(ChannelSettings& settings, const std::filesystem::path& file) {
  settings.setDefaults();
  InputFile input;
  if (auto failure = input.open(file)) return MakeError("Не удалось прочитать", *failure);
  // Read in pieces and only as far as the lines that have a cell: a huge file costs no memory.
  // Into a copy, so that a failure part of the way leaves the table as a failure to open does.
  ChannelSettings read = settings;
  LineSplitter lines(read);
  std::array<char, std::size_t{16} * 1024> piece;
  std::uint64_t offset = 0;
  for (;;) {
    std::size_t got = 0;
    if (auto failure = input.readAt(offset, piece.data(), piece.size(), got)) {
      return MakeError("Не удалось прочитать", *failure);
    }
    offset += got;
    if (!lines.add(std::string_view(piece.data(), got))) break;
    if (got < piece.size()) {
      lines.finish();
      break;
    }
  }
  settings = std::move(read);
  return std::nullopt;
}

std::optional<FileError> LoadChannelSettings(ChannelSettings& settings, const std::filesystem::path& programDir) {
  settings.setDefaults();
  const std::filesystem::path path = ColourFilePath(programDir);
  std::error_code ec;
  // Anything at the path counts, a dangling link too: the file is created only where there is
  // nothing, and never through a link (O_EXCL does not follow one).
  if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec))) {
    NativeFile created = kNoFile;
    const std::error_code code = CreateNewFile(path, created);
    if (!code) {
      CloseFile(created);
      return std::nullopt;
    }
    if (code != std::errc::file_exists) return MakeError("Не удалось создать", FileFailure(path, code));
    // It appeared meanwhile: read it like any other.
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
  RemoveStaleTemporaries(programDir);
  std::filesystem::path temp;
  NativeFile out = kNoFile;
  std::error_code code;
  std::random_device random;
  for (int attempt = 0; attempt < 16 && out == kNoFile; ++attempt) {
    temp = programDir / ("." + std::string(kColourFileName) + "." + std::to_string(random() % 1000000) + ".tmp");
    code = CreateNewFile(temp, out);
    if (code && code != std::errc::file_exists) break;
  }
  if (out == kNoFile) return MakeError("Не удалось сохранить", FileFailure(path, code));

  auto fail = [&](std::error_code failed) {
    CloseFile(std::exchange(out, kNoFile));
    std::error_code ignored;
    std::filesystem::remove(temp, ignored);
    return MakeError("Не удалось сохранить", FileFailure(path, failed));
  };
  // The permission bits of the file it replaces, so that a "color.ini" kept private stays private.
  if (auto failed = CopyPermissions(path, out)) return fail(failed);
  if (auto failed = WriteAll(out, text)) return fail(failed);
  if (auto failed = FlushToDisk(out)) return fail(failed);
  CloseFile(std::exchange(out, kNoFile));
  if (auto failed = RenameOver(temp, path)) return fail(failed);
  return std::nullopt;
}

std::string ColorRed(Colour colour) { return std::to_string(colour.red); }
std::string ColorGreen(Colour colour) { return std::to_string(colour.green); }
std::string ColorBlue(Colour colour) { return std::to_string(colour.blue); }

}  // namespace ravenlog
