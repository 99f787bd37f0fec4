/*
 * Keeps a few values in an INI file through QSettings, each under a fixed key. Getters read the
 * stored value afresh and setters store it at once, so the class has no copies to keep in step.
 */
#include "ui/app/remembered_state.h"

#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace ravenlog {
namespace {

// The part before the slash becomes the section in the INI file. Renaming a key loses the value
// users have saved under it.
const QString kLastFolder = QStringLiteral("files/lastFolder");
const QString kRecent = QStringLiteral("files/recent");
const QString kGeometry = QStringLiteral("mainWindow/geometry");
const QString kFollow = QStringLiteral("view/followFile");

}  // namespace

RememberedState::RememberedState(const QString& iniPath)
    : settings_(std::make_unique<QSettings>(iniPath, QSettings::IniFormat)) {}

// Defined here because the header only declares QSettings, and deleting it needs the full type.
RememberedState::~RememberedState() = default;

QString RememberedState::DefaultPath() {
  return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/ravenlog.ini");
}

void RememberedState::noteOpened(const QString& path) {
  const QFileInfo info(path);
  const QString absolute = info.absoluteFilePath();
  settings_->setValue(kLastFolder, info.absolutePath());
  QStringList recent = recentFiles();
  // A log opened again moves to the front instead of appearing twice. Paths are compared as text,
  // so a link and its target remain two entries.
  recent.removeAll(absolute);
  recent.prepend(absolute);
  while (recent.size() > kRecentLimit) recent.removeLast();
  settings_->setValue(kRecent, recent);
}

QString RememberedState::lastFolder() const { return settings_->value(kLastFolder).toString(); }

QStringList RememberedState::recentFiles() const {
  QStringList recent = settings_->value(kRecent).toStringList();
  // A hand-edited file may hold more, or blanks.
  recent.removeAll(QString());
  while (recent.size() > kRecentLimit) recent.removeLast();
  return recent;
}

QByteArray RememberedState::windowGeometry() const { return settings_->value(kGeometry).toByteArray(); }

void RememberedState::setWindowGeometry(const QByteArray& geometry) { settings_->setValue(kGeometry, geometry); }

bool RememberedState::followFile() const { return settings_->value(kFollow, false).toBool(); }

void RememberedState::setFollowFile(bool follow) { settings_->setValue(kFollow, follow); }

void RememberedState::sync() { settings_->sync(); }

}  // namespace ravenlog
