// A search session on its worker thread, without a window: what it reports and what it never does.
#include "ui/app/find_session.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "rtf/document.h"

namespace ravenlog {
namespace {

// Runs FindSession against small documents held in memory. Each test connects a Reports to the
// session before start(), so no signal can be missed. It then either turns the event loop until
// the search ends, or spins without the loop so that finished reports stay queued while the search
// is replaced or cancelled. The session reads the caller's document from its worker, so the
// document must live until the search has ended or stop() has returned.
rtf::Document Paragraphs(const std::vector<std::string>& texts) {
  rtf::DocumentBuilder builder;
  for (const std::string& text : texts) {
    builder.append(text, 0);
    builder.endParagraph();
  }
  return builder.finish();
}

// What a session reported, in order.
struct Reports {
  // The lambdas capture this, so a Reports must stay where it was built. The connections name no
  // receiver, so each lambda runs in the thread that emits; the vectors have no lock and rely on
  // that being the test's thread.
  explicit Reports(FindSession& session) {
    QObject::connect(&session, &FindSession::firstFound, [this](search::Match m) { first.push_back(m); });
    QObject::connect(&session, &FindSession::allFound,
                     [this](std::shared_ptr<const view::FoundMatches> m) { all.push_back(std::move(m)); });
    QObject::connect(&session, &FindSession::failed, [this](const QString& reason, bool inExpression) {
      failures.emplace_back(reason, inExpression);
    });
  }
  // A first match alone does not end a search: only the full list or a failure does.
  bool ended() const { return !all.empty() || !failures.empty(); }
  std::vector<search::Match> first;
  std::vector<std::shared_ptr<const view::FoundMatches>> all;
  std::vector<std::pair<QString, bool>> failures;
};

const search::FindOptions kPlain{};

TEST(FindSession, ReportsTheFirstMatchFromThePlaceThenEveryMatch) {
  const rtf::Document doc = Paragraphs({"gold", "none", "gold and gold", "none", "gold"});
  struct Case {
    rtf::TextPos from;
    search::Match first;
  };
  // A match is paragraph, start and end, the end exclusive: in "gold and gold" the second word is
  // {2, 9, 13}. A match starting exactly at the place counts, so {0, 0} finds {0, 0, 4} but {0, 1}
  // moves on to paragraph 2.
  const Case cases[] = {
      {{0, 0}, {0, 0, 4}},   // at the very start
      {{0, 1}, {2, 0, 4}},   // just after a match's start: the next one
      {{2, 1}, {2, 9, 13}},  // inside a paragraph
      {{4, 0}, {4, 0, 4}},   // the last paragraph
      {{4, 1}, {0, 0, 4}},   // past the last match: wraps to the first
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.from.paragraph << ":" << c.from.offset);
    FindSession session;
    Reports reports(session);
    session.start(doc, c.from, "gold", kPlain);
    // Holds however fast the worker is, since nothing has turned the event loop yet to deliver its
    // reports.
    EXPECT_TRUE(session.running());
    ASSERT_TRUE(QTest::qWaitFor([&] { return reports.ended(); }, 10000));
    EXPECT_FALSE(session.running());
    ASSERT_EQ(reports.first.size(), 1u);
    EXPECT_EQ(reports.first[0], c.first);
    ASSERT_EQ(reports.all.size(), 1u);
    // The place only picks the first match; the list covers the whole document: 1 + 2 + 1 = 4.
    EXPECT_EQ(reports.all[0]->size(), 4u);
    EXPECT_TRUE(reports.failures.empty());
  }
}

TEST(FindSession, NothingFoundIsAnEmptyListWithoutAFirstMatch) {
  const rtf::Document doc = Paragraphs({"a", "b"});
  FindSession session;
  Reports reports(session);
  session.start(doc, {0, 0}, "zzz", kPlain);
  ASSERT_TRUE(QTest::qWaitFor([&] { return reports.ended(); }, 10000));
  EXPECT_TRUE(reports.first.empty());
  ASSERT_EQ(reports.all.size(), 1u);
  EXPECT_TRUE(reports.all[0]->empty());
}

TEST(FindSession, AnInvalidExpressionFailsWithTheEnginesReason) {
  const rtf::Document doc = Paragraphs({"a"});
  FindSession session;
  Reports reports(session);
  // The unclosed group is an error only as an expression, hence the regex option.
  session.start(doc, {0, 0}, "(a", search::FindOptions{.regex = true});
  ASSERT_TRUE(QTest::qWaitFor([&] { return reports.ended(); }, 10000));
  ASSERT_EQ(reports.failures.size(), 1u);
  EXPECT_FALSE(reports.failures[0].first.isEmpty());
  EXPECT_TRUE(reports.failures[0].second);
  EXPECT_TRUE(reports.all.empty());
  EXPECT_FALSE(session.running());
}

// A superseded or cancelled search reports nothing, also when its worker is done and its reports
// wait in the queue.
TEST(FindSession, OnlyTheLatestSearchIsReported) {
  // The two words give different results, so a stale report would show: "gold" has one match at
  // {0, 0, 4}, "silver" two, the first at {0, 5, 11}.
  const rtf::Document doc = Paragraphs({"gold silver", "silver"});
  // Yields instead of processing events: qWaitFor here would deliver the very reports that must
  // still be waiting when the search is superseded.
  const auto finishWorker = [](const FindSession& session) {
    while (session.workerBusy()) std::this_thread::yield();
  };
  {
    FindSession session;
    Reports reports(session);
    session.start(doc, {0, 0}, "gold", kPlain);
    finishWorker(session);
    session.start(doc, {0, 0}, "silver", kPlain);
    ASSERT_TRUE(QTest::qWaitFor([&] { return reports.ended(); }, 10000));
    // One more turn of the loop, so that a late report of the first search would be counted too.
    QCoreApplication::processEvents();
    ASSERT_EQ(reports.all.size(), 1u);
    EXPECT_EQ(reports.all[0]->size(), 2u);
    ASSERT_EQ(reports.first.size(), 1u);
    EXPECT_EQ(reports.first[0], (search::Match{0, 5, 11}));
  }
  {
    FindSession session;
    Reports reports(session);
    session.start(doc, {0, 0}, "gold", kPlain);
    finishWorker(session);
    session.cancel();
    EXPECT_FALSE(session.running());
    QCoreApplication::processEvents();
    EXPECT_TRUE(reports.first.empty());
    EXPECT_TRUE(reports.all.empty());
    // The same session starts again after cancel(), this time to show that stop() holds back a
    // queued failure.
    session.start(doc, {0, 0}, "(x", search::FindOptions{.regex = true});
    finishWorker(session);
    session.stop();
    QCoreApplication::processEvents();
    EXPECT_TRUE(reports.failures.empty());
  }
}

// After stop() the document may go: the worker reads it no more (AddressSanitizer would see it).
TEST(FindSession, StopLetsTheDocumentGo) {
  // Large enough, at two matches in each of 20000 paragraphs, that the worker is likely still
  // reading when stop() is called.
  std::vector<std::string> texts(20000, "gold and silver and gold again");
  auto doc = std::make_unique<rtf::Document>(Paragraphs(texts));
  FindSession session;
  Reports reports(session);
  session.start(*doc, {0, 0}, "gold", kPlain);
  // Must come before doc.reset(), which frees the text the worker reads.
  session.stop();
  doc.reset();
  QCoreApplication::processEvents();
  EXPECT_TRUE(reports.all.empty());
}

}  // namespace
}  // namespace ravenlog
