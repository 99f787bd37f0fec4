#include "search/matcher.h"

#include <algorithm>
#include <cstring>
#include <re2/re2.h>
#include <utility>

#include "common/parallel.h"
#include "common/utf8.h"
#include "search/regex_pattern.h"
#include "search/unicode_text.h"

namespace ravenlog::search {

namespace {

// What a search does with a candidate match.
enum class Verdict {
  take,    // keep it and look on after it
  reject,  // look on from the next character after its start
  stop,    // the paragraph is done
};

// A light reference to a callable, so that the per-candidate call stays cheap.
class JudgeRef {
 public:
  template <typename F>
  JudgeRef(F& f)
      : object_(&f), call_([](void* o, std::size_t b, std::size_t e) { return (*static_cast<F*>(o))(b, e); }) {}
  Verdict operator()(std::size_t begin, std::size_t end) const { return call_(object_, begin, end); }

 private:
  void* object_;
  Verdict (*call_)(void*, std::size_t, std::size_t);
};

// One worker's memory, reused from paragraph to paragraph.
struct Scratch {
  FoldedText folded;
  std::unique_ptr<re2::RE2> regex;  // a worker's own copy: RE2 serialises its cache between threads
};

std::size_t NextCharStart(std::string_view text, std::size_t at) {
  if (at >= text.size()) return at + 1;
  NextUtf8(text, at);
  return at;
}

// Finds a byte string: memchr for its rarest byte, then a comparison.
class BytesFinder {
 public:
  explicit BytesFinder(std::string needle) : needle_(std::move(needle)) {
    // A guess at how common each byte is in a log's UTF-8: Cyrillic lead bytes and spaces most,
    // ASCII letters and the commonest Cyrillic second bytes next.
    auto rank = [](unsigned char b) {
      if (b == 0xD0 || b == 0xD1 || b == ' ') return 9;
      if (b == 0xB0 || b == 0xB5 || b == 0xB8 || b == 0xBE || b == 0xBD || b == 0x82 || b == 0x81 || b == 0x80)
        return 6;
      if (b >= 'a' && b <= 'z') return 5;
      if (b < 0x80) return 3;
      if (b < 0xC0) return 4;
      return 2;
    };
    for (std::size_t i = 1; i < needle_.size(); ++i) {
      if (rank(static_cast<unsigned char>(needle_[i])) < rank(static_cast<unsigned char>(needle_[rare_])))
        rare_ = i;
    }
  }

  std::size_t size() const { return needle_.size(); }

  // The first place at or after from where the needle starts, or npos.
  std::size_t find(std::string_view hay, std::size_t from) const {
    const std::size_t n = needle_.size();
    if (hay.size() < n || from > hay.size() - n) return std::string_view::npos;
    const char* const base = hay.data();
    const char* p = base + from + rare_;
    const char* const last = base + (hay.size() - n) + rare_;  // the rare byte's last place
    const char rare = needle_[rare_];
    while (p <= last) {
      const void* hit = std::memchr(p, rare, static_cast<std::size_t>(last - p) + 1);
      if (hit == nullptr) return std::string_view::npos;
      const char* start = static_cast<const char*>(hit) - rare_;
      if (std::memcmp(start, needle_.data(), n) == 0) return static_cast<std::size_t>(start - base);
      p = static_cast<const char*>(hit) + 1;
    }
    return std::string_view::npos;
  }

 private:
  std::string needle_;
  std::size_t rare_ = 0;
};

}  // namespace

namespace detail {

class Engine {
 public:
  Engine(std::string pattern, FindOptions options) : pattern_(std::move(pattern)), options_(options) {}
  virtual ~Engine() = default;
  const std::string& pattern() const { return pattern_; }
  const FindOptions& options() const { return options_; }
  virtual bool matchesNothing() const { return false; }
  // Offers each candidate of text to judge, in order.
  virtual void scan(std::string_view text, Scratch& scratch, JudgeRef judge) const = 0;
  // False only when text surely holds no match; a quick test before scan().
  virtual bool mayMatch(std::string_view, Scratch&) const { return true; }
  // Prepares a worker's scratch for searching on a thread of its own.
  virtual void prepareWorker(Scratch&) const {}

 private:
  std::string pattern_;
  FindOptions options_;
};

}  // namespace detail

namespace {

class NothingEngine final : public detail::Engine {
 public:
  using Engine::Engine;
  bool matchesNothing() const override { return true; }
  void scan(std::string_view, Scratch&, JudgeRef) const override {}
};

// Plain text: the pattern's bytes in the text, or its folding in the folded text.
class PlainEngine final : public detail::Engine {
 public:
  PlainEngine(std::string pattern, FindOptions options, std::string needle)
      : Engine(std::move(pattern), options), finder_(std::move(needle)) {}

  void scan(std::string_view text, Scratch& scratch, JudgeRef judge) const override {
    if (options().matchCase) {
      scanBytes(text, nullptr, judge);
    } else {
      FoldText(text, scratch.folded);
      scanBytes(scratch.folded.text, &scratch.folded, judge);
    }
  }

 private:
  void scanBytes(std::string_view hay, const FoldedText* folded, JudgeRef judge) const {
    const std::size_t n = finder_.size();
    for (std::size_t pos = 0;;) {
      const std::size_t at = finder_.find(hay, pos);
      if (at == std::string_view::npos) return;
      const std::size_t begin = folded ? folded->originalOffset(at) : at;
      const std::size_t end = folded ? folded->originalOffset(at + n) : at + n;
      switch (judge(begin, end)) {
        case Verdict::take: pos = at + n; break;
        case Verdict::reject:
          pos = at + 1;  // the needle starts a character: no match begins inside one
          break;
        case Verdict::stop: return;
      }
    }
  }

  BytesFinder finder_;
};

RE2::Options RegexOptions(const FindOptions& options) {
  RE2::Options o;
  o.set_encoding(RE2::Options::EncodingUTF8);
  o.set_case_sensitive(options.matchCase);
  o.set_log_errors(false);
  // Bounds the memory of the compiled program and of the DFA's cache; past it RE2 goes on in
  // linear time with less memory, or refuses a pattern too large with a reason.
  o.set_max_mem(32 << 20);
  // Whole words: of the matches that start at one place the longest, so that "зол|золото"
  // finds the word "золото".
  o.set_longest_match(options.wholeWord);
  return o;
}

class RegexEngine final : public detail::Engine {
 public:
  RegexEngine(std::string pattern, FindOptions options, std::string rewritten, std::unique_ptr<re2::RE2> regex)
      : Engine(std::move(pattern), options), rewritten_(std::move(rewritten)), regex_(std::move(regex)) {}

  void prepareWorker(Scratch& scratch) const override {
    scratch.regex = std::make_unique<re2::RE2>(rewritten_, regex_->options());
    if (!scratch.regex->ok()) scratch.regex.reset();
  }

  bool mayMatch(std::string_view text, Scratch& scratch) const override {
    const re2::RE2& re = scratch.regex ? *scratch.regex : *regex_;
    return re.Match(re2::StringPiece(text.data(), text.size()), 0, text.size(), RE2::UNANCHORED, nullptr, 0);
  }

  void scan(std::string_view text, Scratch& scratch, JudgeRef judge) const override {
    const re2::RE2& re = scratch.regex ? *scratch.regex : *regex_;
    const re2::StringPiece input(text.data(), text.size());
    for (std::size_t pos = 0; pos <= text.size();) {
      re2::StringPiece found;
      if (!re.Match(input, pos, text.size(), RE2::UNANCHORED, &found, 1)) return;
      const auto begin = static_cast<std::size_t>(found.data() - text.data());
      const std::size_t end = begin + found.size();
      if (begin == end) {  // empty matches are no matches
        pos = NextCharStart(text, begin);
        continue;
      }
      switch (judge(begin, end)) {
        case Verdict::take: pos = end; break;
        case Verdict::reject: pos = NextCharStart(text, begin); break;
        case Verdict::stop: return;
      }
    }
  }

 private:
  std::string rewritten_;
  std::unique_ptr<re2::RE2> regex_;
};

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
  for (std::size_t p = range.first; p < range.end; ++p) {
    if ((p - range.first) % kCancelCheckEvery == 0 && Cancelled(cancel)) {
      out.cancelled = true;
      return;
    }
    const std::string_view text = SearchedText(document, p);
    if (text.empty() || !engine.mayMatch(text, scratch)) continue;
    if (countOnly) {
      bool found = false;
      ScanParagraph(engine, text, scratch, [&](std::size_t, std::size_t) {
        found = true;
        return false;
      });
      out.paragraphs += found ? 1 : 0;
      continue;
    }
    const std::size_t before = out.matches.size();
    const auto paragraph = static_cast<std::uint32_t>(p);
    ScanParagraph(engine, text, scratch, [&](std::size_t begin, std::size_t end) {
      out.matches.push_back(Match{paragraph, static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(end)});
      return out.matches.size() < limit;
    });
    if (out.matches.size() > before) ++out.paragraphs;
    if (out.matches.size() >= limit) {
      out.full = true;
      return;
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
  std::atomic<bool> outOfMemory{false};
  ParallelFor(pieces.size(), [&](std::size_t i) {
    try {
      Scratch scratch;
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

Matcher::Matcher() : engine_(std::make_shared<NothingEngine>(std::string(), FindOptions{})) {}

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

CompileResult CompileMatcher(std::string_view pattern, const FindOptions& options) {
  CompileResult result;
  std::string own(pattern);
  if (pattern.empty()) {
    result.matcher = Matcher(std::make_shared<NothingEngine>(std::move(own), options));
    return result;
  }
  if (!options.regex) {
    std::string needle;
    if (options.matchCase) {
      for (std::size_t i = 0; i < pattern.size();) AppendUtf8(needle, NextUtf8(pattern, i));
    } else {
      needle = FoldPattern(pattern);
    }
    // A paragraph's text never holds a line break: such a pattern matches nothing.
    if (needle.find_first_of("\r\n") != std::string::npos) {
      result.matcher = Matcher(std::make_shared<NothingEngine>(std::move(own), options));
    } else {
      result.matcher = Matcher(std::make_shared<PlainEngine>(std::move(own), options, std::move(needle)));
    }
    return result;
  }
  const RE2::Options regexOptions = RegexOptions(options);
  {
    // The user's own pattern first, so that a reason quotes what was typed.
    const re2::RE2 asTyped(re2::StringPiece(pattern.data(), pattern.size()), regexOptions);
    if (!asTyped.ok()) {
      result.error = asTyped.error();
      return result;
    }
  }
  std::string rewritten = RewriteRegex(pattern, options.matchCase);
  auto regex = std::make_unique<re2::RE2>(rewritten, regexOptions);
  if (!regex->ok()) {
    result.error = regex->error();
    return result;
  }
  result.matcher =
      Matcher(std::make_shared<RegexEngine>(std::move(own), options, std::move(rewritten), std::move(regex)));
  return result;
}

}  // namespace ravenlog::search
