#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "conversion/channels.h"
#include "ui/widgets/file_paths.h"
#include "ui/windows/dialogs.h"
#include "ui/windows/splash_window.h"

// The program has no command line and no options: it starts with the splash window, which loads
// the settings and hands over to the main window.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/ravenlog/ravenlog.png")));
  QApplication::setQuitOnLastWindowClosed(true);
  // Every text of the program is Russian, so Qt's own dialogs speak Russian too, whatever the
  // system's language. Without the translations they stay in English.
  QTranslator qtTranslations;
  if (qtTranslations.load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"),
                          QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QApplication::installTranslator(&qtTranslations);
  }

  ravenlog::ProgramContext context;
  context.settings = &ravenlog::ProcessChannelSettings();
  context.programDir = ravenlog::PathFromQString(QCoreApplication::applicationDirPath());
  context.dialogs = ravenlog::QtDialogs();

  auto* splash = new ravenlog::SplashWindow(context);
  splash->show();
  return QApplication::exec();
}
