#include "search/matcher.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <memory>
#include <re2/filtered_re2.h>
#include <re2/re2.h>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/codepage.h"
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

// What a single-byte code page's bytes are to a search: the character, its folding and whether it
// is a word character. Built once for every page, a few thousand lookups.
struct PageTables {
  std::array<char32_t, 256> decoded{};
  std::array<char32_t, 256> folded{};
  std::array<bool, 256> word{};
};

const PageTables& TablesOf(CodePage page) {
  static const std::array<PageTables, kCodePageCount> all = [] {
    std::array<PageTables, kCodePageCount> tables{};
    for (std::size_t i = 0; i < kCodePageCount; ++i) {
      for (int b = 0; b < 256; ++b) {
        const char32_t c = DecodeByte(static_cast<CodePage>(i), static_cast<unsigned char>(b));
        tables[i].decoded[b] = c;
        tables[i].folded[b] = SearchFold(c);
        tables[i].word[b] = IsWordChar(c);
      }
    }
    return tables;
  }();
  return all[static_cast<std::size_t>(page)];
}

// How common a character is in a log, roughly: spaces most, the commonest letters next. A
// single-byte search looks for its pattern's least common byte.
int CharRank(char32_t c) {
  if (c == ' ') return 9;
  if (std::u32string_view(U"оеаинтсрвлк").find(c) != std::u32string_view::npos) return 6;
  if (c < 0x80 && std::string_view("etaoinsrhl").find(static_cast<char>(c)) != std::string_view::npos) return 5;
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return 4;
  if (c < 0x80) return 3;
  return 2;
}

const unsigned char* FindAnyOf(const unsigned char* p, const unsigned char* end, const unsigned char (&bytes)[4]);

// Finds characters in the stored bytes of a single-byte paragraph: the bytes whose entry in a
// page's table (folded or decoded) is the pattern's character, position by position. Looks for
// one position's bytes (at most four), then compares the rest through the table.
class SingleByteFinder {
 public:
  SingleByteFinder(std::vector<char32_t> chars, const std::array<char32_t, 256>& table)
      : table_(&table), chars_(std::move(chars)) {
    int bestCost = std::numeric_limits<int>::max();
    for (std::size_t i = 0; i < chars_.size(); ++i) {
      std::vector<unsigned char> forms;
      int cost = 0;
      for (int b = 0; b < 256; ++b) {
        if (table[b] != chars_[i]) continue;
        forms.push_back(static_cast<unsigned char>(b));
        cost += CharRank(table[b]);
      }
      // A character the page lacks: no single-byte paragraph of that page holds a match.
      if (forms.empty()) {
        possible_ = false;
        return;
      }
      if (forms.size() <= 4 && cost < bestCost) {
        bestCost = cost;
        anchorAt_ = i;
        anchorCount_ = forms.size();
        for (std::size_t k = 0; k < 4; ++k) bytes_[k] = forms[k % forms.size()];
      }
    }
    if (anchorCount_ == 0) {  // every character has more than four forms: look at the first
      anchorAt_ = 0;
      for (int b = 0; b < 256; ++b) anyAnchor_[b] = table[b] == chars_[0];
    }
  }

  bool possible() const { return possible_ && !chars_.empty(); }
  std::size_t size() const { return chars_.size(); }

  // The first place at or after from where the characters start, or npos.
  std::size_t find(std::string_view text, std::size_t from) const {
    const std::size_t n = chars_.size();
    if (text.size() < n || from > text.size() - n) return std::string_view::npos;
    const auto* const base = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* p = base + from + anchorAt_;
    const unsigned char* const stop = base + (text.size() - n) + anchorAt_ + 1;  // past the anchor's last place
    for (;; ++p) {
      if (anchorCount_ == 1) {
        p = static_cast<const unsigned char*>(std::memchr(p, bytes_[0], static_cast<std::size_t>(stop - p)));
        if (p == nullptr) return std::string_view::npos;
      } else if (anchorCount_ > 1) {
        p = FindAnyOf(p, stop, bytes_);
      } else {
        while (p < stop && !anyAnchor_[*p]) ++p;
      }
      if (p >= stop) return std::string_view::npos;
      const unsigned char* const start = p - anchorAt_;
      std::size_t k = 0;
      while (k < n && (*table_)[start[k]] == chars_[k]) ++k;
      if (k == n) return static_cast<std::size_t>(start - base);
    }
  }

 private:
  const std::array<char32_t, 256>* table_;
  std::vector<char32_t> chars_;
  bool possible_ = true;
  std::size_t anchorAt_ = 0;
  std::size_t anchorCount_ = 0;  // 0: anyAnchor_ says which bytes
  unsigned char bytes_[4] = {};
  std::array<bool, 256> anyAnchor_{};
};

// How a search reads the single-byte paragraphs of one document: the finder of its pattern, or
// of a regular expression's required text (which only rules paragraphs out), in that document's
// code page.
struct SingleBytePlan {
  const PageTables* tables;
  SingleByteFinder finder;
  bool prefilterOnly;
};

std::vector<char32_t> CharsOf(std::string_view utf8) {
  std::vector<char32_t> chars;
  for (std::size_t i = 0; i < utf8.size();) chars.push_back(NextUtf8(utf8, i));
  return chars;
}

// One worker's memory, reused from paragraph to paragraph.
struct Scratch {
  const SingleBytePlan* plan = nullptr;  // the search's, for its document's code page
  std::unique_ptr<re2::RE2> regex;       // a worker's own copy: RE2 serialises its cache between threads
  std::unique_ptr<re2::RE2> batchRegex;
  std::string batch;                       // paragraphs joined by "\n"
  std::vector<std::uint32_t> batchStarts;  // where each begins in batch
  std::vector<std::uint32_t> candidates;   // paragraphs that may hold a match
  std::string decoded;                     // a single-byte paragraph as UTF-8
};

std::size_t NextCharStart(std::string_view text, std::size_t at) {
  if (at >= text.size()) return at + 1;
  NextUtf8(text, at);
  return at;
}

// How common a byte is in a log's UTF-8, roughly: Cyrillic lead bytes and spaces most, the
// commonest letters next. A search looks for its pattern's least common byte.
int ByteRank(unsigned char b) {
  if (b == 0xD0 || b == 0xD1 || b == ' ') return 9;
  if (b == 0xB0 || b == 0xB5 || b == 0xB8 || b == 0xBE || b == 0xBD || b == 0x82 || b == 0x81 || b == 0x80 ||
      b == 0xBB || b == 0xB2 || b == 0xBA)
    return 6;
  if (b >= 'a' && b <= 'z') return 5;
  if (b < 0x80) return 3;
  if (b < 0xC0) return 4;
  return 2;
}

// Finds a byte string: memchr for its rarest byte, then a comparison.
class BytesFinder {
 public:
  explicit BytesFinder(std::string needle) : needle_(std::move(needle)) {
    for (std::size_t i = 1; i < needle_.size(); ++i) {
      if (ByteRank(static_cast<unsigned char>(needle_[i])) <
          ByteRank(static_cast<unsigned char>(needle_[rare_]))) {
        rare_ = i;
      }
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

// The first byte in [p, end) equal to one of bytes[0..3], or end.
const unsigned char* FindAnyOf(const unsigned char* p, const unsigned char* end, const unsigned char (&bytes)[4]) {
#if defined(__SSE2__)
  const __m128i b0 = _mm_set1_epi8(static_cast<char>(bytes[0]));
  const __m128i b1 = _mm_set1_epi8(static_cast<char>(bytes[1]));
  const __m128i b2 = _mm_set1_epi8(static_cast<char>(bytes[2]));
  const __m128i b3 = _mm_set1_epi8(static_cast<char>(bytes[3]));
  for (; end - p >= 16; p += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, b0), _mm_cmpeq_epi8(x, b1)),
                                     _mm_or_si128(_mm_cmpeq_epi8(x, b2), _mm_cmpeq_epi8(x, b3)));
    if (const int mask = _mm_movemask_epi8(hit)) return p + __builtin_ctz(static_cast<unsigned>(mask));
  }
#endif
  for (; p < end; ++p) {
    if (*p == bytes[0] || *p == bytes[1] || *p == bytes[2] || *p == bytes[3]) return p;
  }
  return end;
}

// Finds a folded pattern in text that is not folded: looks for the last byte of one of the
// pattern's characters in all its forms ("з" and "З": 0xB7 and 0x97), then compares character
// by character, folding the text as it goes. Returns false from make() when no character of the
// pattern suits: no character has more than four forms (Unicode 14), so that is never.
class FoldFinder {
 public:
  bool make(const std::string& foldedPattern) {
    for (std::size_t i = 0; i < foldedPattern.size();) chars_.push_back(NextUtf8(foldedPattern, i));
    std::size_t prefix = 0;  // bytes of the characters before i, the same in every form
    int bestCost = std::numeric_limits<int>::max();
    for (std::size_t i = 0; i < chars_.size(); ++i) {
      std::vector<Anchor> anchors;
      int cost = 0;
      bool uniform = true;
      int length = -1;
      for (const char32_t form : FoldOrbit(chars_[i])) {
        char bytes[4];
        const int n = EncodeUtf8(form, bytes);
        uniform = uniform && (length < 0 || length == n);
        length = n;
        const Anchor anchor{static_cast<unsigned char>(bytes[n - 1]), prefix + static_cast<std::size_t>(n) - 1};
        if (std::find(anchors.begin(), anchors.end(), anchor) != anchors.end()) continue;
        anchors.push_back(anchor);
        cost += ByteRank(anchor.byte);
      }
      if (anchors.size() <= 4 && cost < bestCost) {
        bestCost = cost;
        anchors_ = anchors;
      }
      if (!uniform) break;  // the characters after it start at different places
      prefix += static_cast<std::size_t>(length);
    }
    if (anchors_.empty()) return false;
    minBack_ = SIZE_MAX;
    for (std::size_t k = 0; k < 4; ++k) bytes_[k] = anchors_[k % anchors_.size()].byte;
    for (const Anchor& a : anchors_) minBack_ = std::min(minBack_, a.back);
    return true;
  }

  // The first match [begin, end) that begins at or after from, if any.
  bool find(std::string_view text, std::size_t from, std::size_t& begin, std::size_t& end) const {
    const auto* const base = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* const stop = base + text.size();
    const unsigned char* p = base + std::min(text.size(), from + minBack_);
    // Hits come in order, and so do the matches they give: in valid UTF-8 the anchor character
    // of a match that begins earlier ends earlier.
    for (; (p = FindAnyOf(p, stop, bytes_)) != stop; ++p) {
      if (candidate(text, static_cast<std::size_t>(p - base), from, begin, end)) return true;
    }
    return false;
  }

 private:
  struct Anchor {
    unsigned char byte;
    std::size_t back;  // from the start of the match to this byte
    bool operator==(const Anchor&) const = default;
  };

  // The earliest match that the anchor byte at `at` can end up in, begun at or after from.
  bool candidate(std::string_view text, std::size_t at, std::size_t from, std::size_t& begin,
                 std::size_t& end) const {
    const auto byte = static_cast<unsigned char>(text[at]);
    bool found = false;
    for (const Anchor& a : anchors_) {
      if (a.byte != byte || at < a.back) continue;
      const std::size_t start = at - a.back;
      std::size_t stop = 0;
      if (start >= from && (!found || start < begin) && matchesAt(text, start, stop)) {
        found = true;
        begin = start;
        end = stop;
      }
    }
    return found;
  }

  bool matchesAt(std::string_view text, std::size_t at, std::size_t& end) const {
    for (const char32_t c : chars_) {
      if (at >= text.size()) return false;
      const std::size_t before = at;
      const char32_t t = NextUtf8(text, at);
      if (at - before == 1 && t == kReplacementChar) return false;  // no UTF-8
      if (SearchFold(t) != c) return false;
    }
    end = at;
    return true;
  }

  std::vector<char32_t> chars_;
  std::vector<Anchor> anchors_;
  unsigned char bytes_[4] = {};
  std::size_t minBack_ = 0;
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
  // For an engine that rules out many paragraphs in one go: writes to out the paragraphs from
  // first on that may hold a match, and returns where it stopped (at most end, after about a
  // batch's bytes). Without that, returns first.
  virtual std::size_t batchCandidates(const rtf::Document&, std::size_t first, std::size_t, Scratch&,
                                      std::vector<std::uint32_t>&) const {
    return first;
  }
  // How to search the single-byte paragraphs of a document in the given code page in their stored
  // bytes; null to search them decoded.
  virtual std::unique_ptr<SingleBytePlan> singleBytePlan(CodePage) const { return nullptr; }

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

// Plain text: the pattern's bytes, or with case ignored the text's characters that fold to the
// pattern's folding.
class PlainEngine final : public detail::Engine {
 public:
  PlainEngine(std::string pattern, FindOptions options, const std::string& needle)
      : Engine(std::move(pattern), options), finder_(needle), chars_(CharsOf(needle)) {
    if (!options.matchCase) folding_ = foldFinder_.make(needle);
  }

  std::unique_ptr<SingleBytePlan> singleBytePlan(CodePage page) const override {
    const PageTables& tables = TablesOf(page);
    return std::make_unique<SingleBytePlan>(SingleBytePlan{
        &tables, SingleByteFinder(chars_, options().matchCase ? tables.decoded : tables.folded), false});
  }

  void scan(std::string_view text, Scratch&, JudgeRef judge) const override {
    if (folding_) {
      scanFolding(text, judge);
    } else {
      scanBytes(text, judge);
    }
  }

 private:
  void scanFolding(std::string_view text, JudgeRef judge) const {
    std::size_t begin = 0, end = 0;
    for (std::size_t pos = 0; foldFinder_.find(text, pos, begin, end);) {
      switch (judge(begin, end)) {
        case Verdict::take: pos = end; break;
        case Verdict::reject: pos = NextCharStart(text, begin); break;
        case Verdict::stop: return;
      }
    }
  }

  void scanBytes(std::string_view hay, JudgeRef judge) const {
    const std::size_t n = finder_.size();
    for (std::size_t pos = 0;;) {
      const std::size_t at = finder_.find(hay, pos);
      if (at == std::string_view::npos) return;
      switch (judge(at, at + n)) {
        case Verdict::take: pos = at + n; break;
        case Verdict::reject:
          pos = at + 1;  // the needle starts a character: no match begins inside one
          break;
        case Verdict::stop: return;
      }
    }
  }

  BytesFinder finder_;
  FoldFinder foldFinder_;
  bool folding_ = false;
  std::vector<char32_t> chars_;  // the needle's characters
};

RE2::Options RegexOptions(const FindOptions& options) {
  RE2::Options o;
  o.set_encoding(RE2::Options::EncodingUTF8);
  o.set_case_sensitive(options.matchCase);
  o.set_log_errors(false);
  // Bounds the memory of the compiled program and of the DFA's cache; past it RE2 goes on in
  // linear time with less memory, or refuses a pattern too large with a reason.
  o.set_max_mem(32 << 20);
  // A paragraph holds no line break; and the paragraphs of a batch are joined by one.
  o.set_never_nl(true);
  // Whole words: of the matches that start at one place the longest, so that "зол|золото"
  // finds the word "золото".
  o.set_longest_match(options.wholeWord);
  return o;
}

// True when the expression, told that "^" and "$" match at line ends, matches the paragraphs of
// a batch joined by "\n" wherever it matches them one by one: no \A, \z or \C, and no flag
// group that could turn the multi-line mode off. Anything that looks like one counts.
bool BatchSafe(std::string_view pattern) {
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '\\' && i + 1 < pattern.size()) {
      const char c = pattern[++i];
      if (c == 'A' || c == 'z' || c == 'C') return false;
    } else if (pattern[i] == '(' && i + 1 < pattern.size() && pattern[i + 1] == '?') {
      for (std::size_t j = i + 2; j < pattern.size() && pattern[j] != ')' && pattern[j] != ':'; ++j) {
        if (pattern[j] == 'm') return false;
      }
    }
  }
  return true;
}

// A text that every match of the expression holds, folded as SearchFold folds, if RE2's
// prefilter finds one: a paragraph without it is passed over without running the expression.
// The prefilter gives the literal pieces of the expression, lower-cased, and how they combine;
// a piece is required when without it (and the pieces that fold the same) nothing can match.
std::string RequiredText(const std::string& expression, const RE2::Options& options) {
  re2::FilteredRE2 filter(3);
  int id = 0;
  if (filter.Add(expression, options, &id) != RE2::NoError) return {};
  std::vector<std::string> atoms;
  filter.Compile(&atoms);
  std::string best;
  for (const std::string& atom : atoms) {
    const std::string folded = FoldPattern(atom);
    if (folded.size() <= best.size()) continue;
    std::vector<int> others;
    for (std::size_t i = 0; i < atoms.size(); ++i) {
      if (FoldPattern(atoms[i]) != folded) others.push_back(static_cast<int>(i));
    }
    std::vector<int> potential;
    filter.AllPotentials(others, &potential);
    if (potential.empty()) best = folded;
  }
  return best;
}

// Bytes of paragraphs a worker joins into one batch: large enough that RE2's cost per call
// disappears, small enough to stay in the cache.
constexpr std::size_t kBatchBytes = 256 << 10;

class RegexEngine final : public detail::Engine {
 public:
  RegexEngine(std::string pattern, FindOptions options, std::string rewritten, std::unique_ptr<re2::RE2> regex)
      : Engine(std::move(pattern), options), rewritten_(std::move(rewritten)), regex_(std::move(regex)) {
    // Case is ignored in looking for the required text: a superset of the paragraphs either way.
    const std::string required = RequiredText(rewritten_, regex_->options());
    if (!required.empty() && required.find_first_of("\r\n") == std::string::npos) {
      hasRequired_ = required_.make(required);
      if (hasRequired_) requiredChars_ = CharsOf(required);
    }
    if (!hasRequired_ && BatchSafe(this->pattern())) {
      batch_ = std::make_unique<re2::RE2>("(?m)" + rewritten_, regex_->options());
      if (!batch_->ok()) batch_.reset();
    }
  }

  // The required text is looked for in the stored bytes; a paragraph that has it is decoded.
  std::unique_ptr<SingleBytePlan> singleBytePlan(CodePage page) const override {
    if (!hasRequired_) return nullptr;
    const PageTables& tables = TablesOf(page);
    return std::make_unique<SingleBytePlan>(
        SingleBytePlan{&tables, SingleByteFinder(requiredChars_, tables.folded), true});
  }

  void prepareWorker(Scratch& scratch) const override {
    scratch.regex = std::make_unique<re2::RE2>(rewritten_, regex_->options());
    if (!scratch.regex->ok()) scratch.regex.reset();
    if (batch_) {
      scratch.batchRegex = std::make_unique<re2::RE2>(batch_->pattern(), batch_->options());
      if (!scratch.batchRegex->ok()) scratch.batchRegex.reset();
    }
  }

  std::size_t batchCandidates(const rtf::Document& document, std::size_t first, std::size_t end, Scratch& scratch,
                              std::vector<std::uint32_t>& out) const override {
    if (!batch_) return first;
    const re2::RE2& re = scratch.batchRegex ? *scratch.batchRegex : *batch_;
    std::string& batch = scratch.batch;
    std::vector<std::uint32_t>& starts = scratch.batchStarts;
    batch.clear();
    starts.clear();
    std::size_t p = first;
    for (; p < end && batch.size() < kBatchBytes; ++p) {
      if (document.paragraphSize(p) > kBatchBytes) {
        if (p == first) out.push_back(static_cast<std::uint32_t>(p++));  // searched alone
        break;
      }
      starts.push_back(static_cast<std::uint32_t>(batch.size()));
      if (document.paragraphEncoding(p) == rtf::TextEncoding::Utf8) {
        batch += document.paragraphBytes(p);
      } else {
        rtf::AppendParagraphUtf8(document, p, 0, SIZE_MAX, batch);
      }
      batch += '\n';
    }
    const re2::StringPiece input(batch.data(), batch.size());
    for (std::size_t pos = 0, i = 0; pos < batch.size();) {
      re2::StringPiece found;
      if (!re.Match(input, pos, batch.size(), RE2::UNANCHORED, &found, 1)) break;
      const auto at = static_cast<std::uint32_t>(found.data() - batch.data());
      // The paragraph it lies in: matches never cross the "\n" after a paragraph.
      while (i + 1 < starts.size() && starts[i + 1] <= at) ++i;
      out.push_back(static_cast<std::uint32_t>(first + i));
      if (++i >= starts.size()) break;
      pos = starts[i];
    }
    return p;
  }

  bool mayMatch(std::string_view text, Scratch& scratch) const override {
    if (hasRequired_) {
      std::size_t begin = 0, end = 0;
      return required_.find(text, 0, begin, end);
    }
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
  std::unique_ptr<re2::RE2> batch_;  // null when the expression is not BatchSafe
  FoldFinder required_;
  std::vector<char32_t> requiredChars_;
  bool hasRequired_ = false;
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

// Scans a single-byte paragraph's stored bytes for a plan that is no prefilter, as ScanParagraph
// does the UTF-8 text; sink(begin, end) gets stored offsets.
template <typename Sink>
void ScanSingleByte(const SingleBytePlan& plan, bool wholeWord, std::string_view bytes, Sink&& sink) {
  const std::array<bool, 256>& word = plan.tables->word;
  const auto isWord = [&](std::size_t at) { return word[static_cast<unsigned char>(bytes[at])]; };
  const std::size_t n = plan.finder.size();
  for (std::size_t pos = 0;;) {
    const std::size_t at = plan.finder.find(bytes, pos);
    if (at == std::string_view::npos) return;
    if (wholeWord && ((at > 0 && isWord(at - 1)) || (at + n < bytes.size() && isWord(at + n)))) {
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
