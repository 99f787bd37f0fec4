#pragma once

#include <QString>
#include <filesystem>

namespace ravenlog {

// The file a Qt path names. On Windows through UTF-16, since the ANSI code page cannot hold every
// name (a Cyrillic folder on a Western system, a name outside Windows-1251); elsewhere the bytes
// the file system holds (QFile::encodeName).
std::filesystem::path PathFromQString(const QString& path);

// And back, for Qt's dialogs and labels.
QString QStringFromPath(const std::filesystem::path& path);

}  // namespace ravenlog
