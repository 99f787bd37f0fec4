#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QTranslator>

#include "conversion/channels.h"
#include "settings/settings_folder.h"
#include "ui/app/dialogs.h"
#include "ui/app/remembered_state.h"
#include "ui/widgets/file_paths.h"
#include "ui/windows/splash_window.h"

namespace {}  // namespace

// `ravenlog [FILE]`: the program starts with the splash window, which loads the settings and hands
// over to the main window, showing FILE when one is given.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // They name the user's configuration folder.
  QApplication::setOrganizationName(QStringLiteral("ravenlog"));
  QApplication::setApplicationName(QStringLiteral("ravenlog"));
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/ravenlog/ravenlog.png")));
  QApplication::setQuitOnLastWindowClosed(true);
  // Every text of the program is Russian, so Qt's own dialogs speak Russian too, whatever the
  // system's language. Without the translations they stay in English.
  QTranslator qtTranslations;
  if (qtTranslations.load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"),
                          QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QApplication::installTranslator(&qtTranslations);
  }

  const ravenlog::SettingsFolder settingsFolder = ravenlog::ChooseSettingsFolder(
      ravenlog::PathFromQString(QCoreApplication::applicationDirPath()),
      ravenlog::PathFromQString(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)));
  if (settingsFolder.warning) qWarning("%s", settingsFolder.warning->message.c_str());
  ravenlog::RememberedState remembered(ravenlog::RememberedState::DefaultPath());

  ravenlog::ProgramContext context;
  context.settings = &ravenlog::ProcessChannelSettings();
  context.programDir = settingsFolder.folder;
  context.dialogs = ravenlog::QtDialogs();
  context.remembered = &remembered;

  auto* splash = new ravenlog::SplashWindow(context);
  const QStringList arguments = QCoreApplication::arguments();
  if (arguments.size() > 1) splash->openAtStart(QFileInfo(arguments.at(1)).absoluteFilePath());
  splash->show();
  return QApplication::exec();
}
