#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "conversion/channels.h"

namespace ravenlog {

// The header up to and including "\fs24": font table, colour table from rows 0 to 7 of the settings.
std::string BuildRtfHeader(const ChannelSettings& settings);

// The bold info line "Файл: <path> Строк: <n>" ending in "\par". pathUtf8 is encoded to
// Windows-1251; backslashes and braces are escaped, characters the code page lacks become \uN?.
std::string BuildInfoLine(std::string_view pathUtf8, std::size_t lineCount);

inline constexpr std::string_view kRtfTrailer = "\\par }";

// Header + info line + body + trailer.
std::string BuildRtfDocument(std::string_view pathUtf8, std::size_t lineCount, std::string_view body,
                             const ChannelSettings& settings);

// Appends text with "\", "{" and "}" escaped, so that outside text cannot change the document.
void AppendEscapedRtf(std::string& out, std::string_view text);

// The number of characters AppendEscapedRtf adds for text.
std::size_t EscapedRtfSize(std::string_view text);

// The two-line body shown when a log line does not begin with "{".
std::string FormatFailureBody();

// The two-line body shown when the log cannot be read; reasonUtf8 is escaped and encoded.
std::string ReadFailureBody(std::string_view reasonUtf8);

// The initial document of the main window's view: one blank.
inline constexpr std::string_view kInitialViewDocument =
    "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fnil\\fcharset204 Calibri;}}\r\n"
    "\\viewkind4\\uc1\\pard\\lang1049\\f0\\fs17  \r\n"
    "\\par }\r\n";

}  // namespace ravenlog
