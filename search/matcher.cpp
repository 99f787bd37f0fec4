#include "search/matcher.h"

#include <algorithm>
#include <array>
#include <memory>
#include <utility>

#include "common/parallel.h"
#include "common/utf8.h"
#include "search/engines.h"
#include "search/unicode_text.h"

namespace ravenlog::search {

namespace {

using detail::JudgeRef;
using detail::Scratch;
using detail::SingleBytePlan;
using detail::Verdict;

// Scans one paragraph: whole-word test, then the sink. sink(begin, end) returns false when it
// wants no more of this paragraph.
template <typename Sink>
void ScanParagraph(const detail::Engine& engine, std::string_view text, Scratch& scratch, Sink&& sink) {
  const bool wholeWord = engine.options().wholeWord;
  auto judge = [&](std::size_t begin, std::size_t end) {
    if (wholeWord && !AtWordEdges(text, begin, end)) return Verdict::reject;
    return sink(begin, end) ? Verdict::take : Verdict::stop;
  };
  engine.scan(text, scratch, JudgeRef(judge));
}

// Scans a single-byte paragraph's stored bytes for a plan that is no prefilter, as ScanParagraph
// does the UTF-8 text; sink(begin, end) gets stored offsets.
template <typename Sink>
void ScanSingleByte(const SingleBytePlan& plan, bool wholeWord, std::string_view bytes, Sink&& sink) {
  const std::array<bool, 256>& word = plan.tables->word;
  const auto wordBefore = [&](std::size_t at) { return word[static_cast<unsigned char>(bytes[at - 1])]; };
  const auto wordAt = [&](std::size_t at) { return word[static_cast<unsigned char>(bytes[at])]; };
  const std::size_t n = plan.finder.size();
  for (std::size_t pos = 0;;) {
    const std::size_t at = plan.finder.find(bytes, pos);
    if (at == std::string_view::npos) return;
    if (wholeWord && !WholeWordAt(at, at + n, bytes.size(), wordBefore, wordAt)) {
      pos = at + 1;
      continue;
    }
    if (!sink(at, at + n)) return;
    pos = at + n;
  }
}

// Paragraphs between cancel checks: a few microseconds of work.
constexpr std::size_t kCancelCheckEvery = 64;

bool Cancelled(const std::atomic<bool>* cancel) {
  return cancel != nullptr && cancel->load(std::memory_order_relaxed);
}

struct Range {
  std::size_t first;
  std::size_t end;
};

Range Clamp(const rtf::Document& document, const SearchScope& scope) {
  const std::size_t count = document.paragraphCount();
  const std::size_t end = std::min(scope.endParagraph, count);
  return {std::min(scope.firstParagraph, end), end};
}

// The first paragraph of the range that begins at or after byte offset target of the text.
std::size_t ParagraphAtOrAfter(const rtf::Document& document, Range range, std::size_t target) {
  std::size_t low = range.first, high = range.end;
  while (low < high) {
    const std::size_t mid = low + (high - low) / 2;
    if (document.paragraphBegin(mid) < target) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  return low;
}

std::size_t RangeBytes(const rtf::Document& document, Range range) {
  return document.paragraphBegin(range.end) - document.paragraphBegin(range.first);
}

// The range cut into `count` pieces of about equal bytes (some may be empty).
std::vector<Range> Cut(const rtf::Document& document, Range range, std::size_t count) {
  std::vector<Range> pieces;
  const std::size_t base = document.paragraphBegin(range.first);
  const std::size_t bytes = RangeBytes(document, range);
  std::size_t first = range.first;
  for (std::size_t i = 1; i < count; ++i) {
    const std::size_t end = std::max(first, ParagraphAtOrAfter(document, range, base + bytes * i / count));
    pieces.push_back({first, end});
    first = end;
  }
  pieces.push_back({first, range.end});
  return pieces;
}

// What one worker found in its piece.
struct PieceResult {
  std::vector<Match> matches;
  std::size_t paragraphs = 0;  // with a match
  bool cancelled = false;
  bool full = false;  // reached the limit
};

void SearchPiece(const detail::Engine& engine, const rtf::Document& document, Range range, bool countOnly,
                 std::size_t limit, const std::atomic<bool>* cancel, Scratch& scratch, PieceResult& out) {
  const SingleBytePlan* const plan = scratch.plan;
  // A single-byte paragraph searched in its stored bytes, which are its offsets too.
  auto searchStored = [&](std::size_t p, std::string_view bytes) {
    const auto paragraph = static_cast<std::uint32_t>(p);
    bool found = false;
    ScanSingleByte(*plan, engine.options().wholeWord, bytes, [&](std::size_t begin, std::size_t end) {
      found = true;
      if (countOnly) return false;
      out.matches.push_back(Match{paragraph, static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(end)});
      return out.matches.size() < limit;
    });
    out.paragraphs += found ? 1 : 0;
    out.full = out.matches.size() >= limit;
    return !out.full;
  };
  // One paragraph; false when the limit is reached.
  auto search = [&](std::size_t p) {
    bool checkRequired = true;
    if (plan != nullptr && document.paragraphEncoding(p) == rtf::TextEncoding::SingleByte) {
      const std::string_view bytes = document.paragraphBytes(p);
      if (!plan->finder.possible()) return true;
      if (!plan->prefilterOnly) return searchStored(p, bytes);
      if (plan->finder.find(bytes, 0) == std::string_view::npos) return true;
      checkRequired = false;  // it holds the required text: decoded for the expression
    }
    const std::string_view text = SearchedText(document, p, scratch.decoded);
    if (text.empty() || (checkRequired && !engine.mayMatch(text, scratch))) return true;
    if (countOnly) {
      bool found = false;
      ScanParagraph(engine, text, scratch, [&](std::size_t, std::size_t) {
        found = true;
        return false;
      });
      out.paragraphs += found ? 1 : 0;
      return true;
    }
    const std::size_t before = out.matches.size();
    const auto paragraph = static_cast<std::uint32_t>(p);
    ScanParagraph(engine, text, scratch, [&](std::size_t begin, std::size_t end) {
      out.matches.push_back(Match{paragraph, static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(end)});
      return out.matches.size() < limit;
    });
    if (out.matches.size() > before) {
      ++out.paragraphs;
      ToStoredOffsets(document, p, text, std::span<Match>(out.matches).subspan(before));
    }
    out.full = out.matches.size() >= limit;
    return !out.full;
  };
  for (std::size_t p = range.first; p < range.end;) {
    if (Cancelled(cancel)) {
      out.cancelled = true;
      return;
    }
    scratch.candidates.clear();
    const std::size_t batchEnd = engine.batchCandidates(document, p, range.end, scratch, scratch.candidates);
    if (batchEnd > p) {
      for (const std::uint32_t candidate : scratch.candidates) {
        if (!search(candidate)) return;
      }
      p = batchEnd;
      continue;
    }
    for (const std::size_t stop = std::min(range.end, p + kCancelCheckEvery); p < stop; ++p) {
      if (!search(p)) return;
    }
  }
}

// Searches the range, on several threads when it is large and the scope allows; the results
// piece by piece, in document order. A lack of memory on any thread is thrown on the caller's.
std::vector<PieceResult> SearchRange(const detail::Engine& engine, const rtf::Document& document, Range range,
                                     const SearchScope& scope, bool countOnly, std::size_t limit) {
  const std::size_t workers =
      scope.parallel ? std::min<std::size_t>(WorkerCount(RangeBytes(document, range)), range.end - range.first)
                     : 1;
  const std::vector<Range> pieces = Cut(document, range, std::max<std::size_t>(workers, 1));
  std::vector<PieceResult> results(pieces.size());
  const std::unique_ptr<const SingleBytePlan> plan = engine.singleBytePlan(document.codePage());
  std::atomic<bool> outOfMemory{false};
  ParallelFor(pieces.size(), [&](std::size_t i) {
    try {
      Scratch scratch;
      scratch.plan = plan.get();
      if (i > 0) engine.prepareWorker(scratch);
      SearchPiece(engine, document, pieces[i], countOnly, limit, scope.cancel, scratch, results[i]);
    } catch (const std::bad_alloc&) {
      results[i].cancelled = true;
      outOfMemory = true;
    }
  });
  if (outOfMemory) throw std::bad_alloc();
  return results;
}

}  // namespace

// -- Matcher -----------------------------------------------------------------------------------

Matcher::Matcher() : engine_(detail::NothingEngineFor(std::string(), FindOptions{})) {}

Matcher::Matcher(std::shared_ptr<const detail::Engine> engine) : engine_(std::move(engine)) {}

const std::string& Matcher::pattern() const { return engine_->pattern(); }
const FindOptions& Matcher::options() const { return engine_->options(); }
bool Matcher::matchesNothing() const { return engine_->matchesNothing(); }

void Matcher::findInText(std::string_view text, std::uint32_t paragraph, std::vector<Match>& out) const {
  Scratch scratch;
  ScanParagraph(*engine_, text, scratch, [&](std::size_t begin, std::size_t end) {
    out.push_back(Match{paragraph, static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(end)});
    return true;
  });
}

SearchEnd Matcher::findAll(const rtf::Document& document, std::vector<Match>& out,
                           const SearchScope& scope) const {
  const Range range = Clamp(document, scope);
  if (engine_->matchesNothing() || range.first == range.end) return SearchEnd::complete;
  if (scope.maxMatches == 0) return SearchEnd::limitReached;
  std::vector<PieceResult> results = SearchRange(*engine_, document, range, scope, false, scope.maxMatches);
  std::size_t total = 0;
  for (const PieceResult& piece : results) total += piece.matches.size();
  // Exactly what is found, no spare room: the pane keeps them. A vector that already holds
  // matches grows as vectors do, so that adding range after range stays linear.
  if (out.empty()) out.reserve(std::min(total, scope.maxMatches));
  std::size_t room = scope.maxMatches;
  for (PieceResult& piece : results) {
    const std::size_t taken = std::min(room, piece.matches.size());
    out.insert(out.end(), piece.matches.begin(), piece.matches.begin() + static_cast<std::ptrdiff_t>(taken));
    room -= taken;
    if (piece.cancelled) return SearchEnd::cancelled;
    if (room == 0 || piece.full) return SearchEnd::limitReached;
    piece.matches = std::vector<Match>();  // freed as it goes
  }
  return SearchEnd::complete;
}

SearchEnd Matcher::forEachParagraph(const rtf::Document& document, const ParagraphMatches& onParagraph,
                                    const SearchScope& scope) const {
  const Range range = Clamp(document, scope);
  if (engine_->matchesNothing()) return SearchEnd::complete;
  // A window at a time, so that the matches of a whole document never stand in memory at once.
  constexpr std::size_t kWindowBytes = 64 << 20;
  for (std::size_t first = range.first; first < range.end;) {
    std::size_t end =
        ParagraphAtOrAfter(document, {first, range.end}, document.paragraphBegin(first) + kWindowBytes);
    end = std::max(end, first + 1);
    const std::vector<PieceResult> results = SearchRange(*engine_, document, {first, end}, scope, false, SIZE_MAX);
    for (const PieceResult& piece : results) {
      const std::span<const Match> all(piece.matches);
      for (std::size_t i = 0; i < all.size();) {
        std::size_t j = i + 1;
        while (j < all.size() && all[j].paragraph == all[i].paragraph) ++j;
        if (!onParagraph(all.subspan(i, j - i))) return SearchEnd::cancelled;
        i = j;
      }
      if (piece.cancelled) return SearchEnd::cancelled;
    }
    first = end;
  }
  return SearchEnd::complete;
}

CountResult Matcher::countParagraphs(const rtf::Document& document, const SearchScope& scope) const {
  CountResult result;
  const Range range = Clamp(document, scope);
  if (engine_->matchesNothing() || range.first == range.end) return result;
  for (const PieceResult& piece : SearchRange(*engine_, document, range, scope, true, SIZE_MAX)) {
    result.paragraphs += piece.paragraphs;
    if (piece.cancelled) result.end = SearchEnd::cancelled;
  }
  return result;
}

bool Matcher::matchesText(std::string_view text) const {
  Scratch scratch;
  bool found = false;
  ScanParagraph(*engine_, text, scratch, [&](std::size_t, std::size_t) {
    found = true;
    return false;
  });
  return found;
}

void ToStoredOffsets(const rtf::Document& document, std::size_t p, std::string_view searched,
                     std::span<Match> matches) {
  if (document.paragraphEncoding(p) == rtf::TextEncoding::Utf8) return;
  // One pass over the text for all of the paragraph's matches: count the characters, which are
  // the bytes that do not continue a UTF-8 sequence.
  std::size_t utf8 = 0;
  std::uint32_t stored = 0;
  const auto advance = [&](std::uint32_t to) {
    for (; utf8 < to && utf8 < searched.size(); ++utf8) {
      if ((static_cast<unsigned char>(searched[utf8]) & 0xC0) != 0x80) ++stored;
    }
    return stored;
  };
  for (Match& m : matches) {
    m.begin = advance(m.begin);
    m.end = advance(m.end);
  }
}

}  // namespace ravenlog::search
