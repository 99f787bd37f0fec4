/*
 * Converts file names between Qt's strings and std::filesystem paths in the form the platform's
 * own paths use: wide strings on Windows, encoded bytes elsewhere.
 */
#include "ui/widgets/file_paths.h"

#include <QFile>

namespace ravenlog {

std::filesystem::path PathFromQString(const QString& path) {
#if defined(_WIN32)
  return std::filesystem::path(path.toStdWString());
#else
  return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

QString QStringFromPath(const std::filesystem::path& path) {
#if defined(_WIN32)
  return QString::fromStdWString(path.wstring());
#else
  return QFile::decodeName(QByteArray::fromStdString(path.native()));
#endif
}

}  // namespace ravenlog
