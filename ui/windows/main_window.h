#pragma once

#include <QPointer>
#include <QWidget>

#include "ui/windows/dialogs.h"
#include "ui/windows/main_window_layout.h"

class QAction;
class QProgressBar;
class QPushButton;
class QSplitter;

namespace ravenlog {

class AboutWindow;
class FindBar;
class MatchListView;
class OptionsWindow;
class RichTextView;

// The main window: the log view, the progress bar and the four buttons.
class MainWindow : public QWidget {
  Q_OBJECT

 public:
  // The window deletes itself when closed.
  explicit MainWindow(ProgramContext context, QWidget* parent = nullptr);
  ~MainWindow() override;

  // "Чпок": asks for a log, converts it with the bar following, shows the document.
  void convertLog();
  // "Опции" and "О программе...": create the window when it is not open, else bring it to the front.
  void showOptions();
  void showAbout();
  // "Офф": closes every window of the program and leaves the event loop.
  void endProgram();
  // "Найти..." (Ctrl+F, and in the view's menu): opens the find bar under the view.
  void openFindBar();

  // The window's title: the program's name and version. The splash window shows it as well.
  static QString caption();

  // The dialog's title and its filters, "*.doc" first.
  static QString openDialogTitle();
  static QStringList openDialogFilters();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  MainWindowGeometry controlGeometry() const;
  void layOut();
  void place(const MainWindowGeometry& geometry);
  void layOutIfFrameChanged();
  void makeFindBar();
  void showMatchPane(bool shown);
  // The view, or while the pane of matching lines shows, the splitter that holds both.
  QWidget* viewArea() const;

  ProgramContext context_;
  RichTextView* view_ = nullptr;
  QProgressBar* progressBar_ = nullptr;
  QPushButton* openButton_ = nullptr;     // "Чпок"
  QPushButton* optionsButton_ = nullptr;  // "Опции"
  QPushButton* aboutButton_ = nullptr;    // "О программе..."
  QPushButton* quitButton_ = nullptr;     // "Офф"
  QAction* findAction_ = nullptr;
  FindBar* findBar_ = nullptr;          // made when first opened
  MatchListView* matchList_ = nullptr;  // likewise
  QSplitter* splitter_ = nullptr;       // made when the pane first shows
  QPointer<OptionsWindow> options_;
  QPointer<AboutWindow> about_;
  QSize laidOutFor_;  // the outer size of the last layout
};

}  // namespace ravenlog
