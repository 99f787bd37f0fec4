#include "ui/app/remembered_state.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace ravenlog {
namespace {

// The recent list: the latest first, each log once, at most ten; it and the last folder are
// read back by the next run from the same file.
TEST(RememberedState, RecentLogsAndTheLastFolderLastToTheNextRun) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString file = dir.filePath(QStringLiteral("state.ini"));
  QStringList opened;
  {
    RememberedState state(file);
    EXPECT_TRUE(state.recentFiles().isEmpty());
    EXPECT_TRUE(state.lastFolder().isEmpty());
    EXPECT_TRUE(state.windowGeometry().isEmpty());
    for (int i = 0; i < 12; ++i) {
      opened.append(dir.filePath(QStringLiteral("logs %1/вечер.doc").arg(i)));
      state.noteOpened(opened.back());
    }
    state.noteOpened(opened[4]);
    state.setWindowGeometry(QByteArray("\x01\x02\x00\xff", 4));
    state.setFollowFile(true);
  }
  RememberedState next(file);
  const QStringList expected = {opened[4], opened[11], opened[10], opened[9], opened[8],
                                opened[7], opened[6],  opened[5],  opened[3], opened[2]};
  EXPECT_EQ(next.recentFiles(), expected);
  EXPECT_EQ(next.lastFolder(), dir.filePath(QStringLiteral("logs 4")));
  EXPECT_EQ(next.windowGeometry(), QByteArray("\x01\x02\x00\xff", 4));
  EXPECT_TRUE(next.followFile());
}

// A relative path is remembered as an absolute one.
TEST(RememberedState, RemembersAbsolutePaths) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  RememberedState state(dir.filePath(QStringLiteral("state.ini")));
  state.noteOpened(QStringLiteral("tonight.doc"));
  EXPECT_EQ(state.recentFiles(), QStringList{QDir::current().absoluteFilePath(QStringLiteral("tonight.doc"))});
  EXPECT_EQ(state.lastFolder(), QDir::current().absolutePath());
}

}  // namespace
}  // namespace ravenlog
