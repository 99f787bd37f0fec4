#include "search/engines.h"

#include <re2/filtered_re2.h>
#include <utility>

#include "common/utf8.h"
#include "search/regex_pattern.h"
#include "search/unicode_text.h"

namespace ravenlog::search {
namespace detail {
namespace {

class NothingEngine final : public Engine {
 public:
  using Engine::Engine;
  bool matchesNothing() const override { return true; }
  void scan(std::string_view, Scratch&, JudgeRef) const override {}
};

// Plain text: the pattern's bytes, or with case ignored the text's characters that fold to the
// pattern's folding.
class PlainEngine final : public Engine {
 public:
  PlainEngine(std::string pattern, FindOptions options, const std::string& needle)
      : Engine(std::move(pattern), options), finder_(needle), chars_(CharsOf(needle)) {
    if (!options.matchCase) folding_ = foldFinder_.make(needle);
  }

  std::unique_ptr<SingleBytePlan> singleBytePlan(CodePage page) const override {
    const PageTables& tables = TablesOf(page);
    return std::make_unique<SingleBytePlan>(SingleBytePlan{
        &tables, SingleByteFinder(chars_, options().matchCase ? *tables.decoded : tables.folded), false});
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

class RegexEngine final : public Engine {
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

}  // namespace

std::shared_ptr<const Engine> NothingEngineFor(std::string pattern, const FindOptions& options) {
  return std::make_shared<NothingEngine>(std::move(pattern), options);
}

}  // namespace detail

using detail::NothingEngine;
using detail::PlainEngine;
using detail::RegexEngine;
using detail::RegexOptions;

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

std::string QuoteAsExpression(std::string_view text) {
  return RE2::QuoteMeta(re2::StringPiece(text.data(), text.size()));
}

}  // namespace ravenlog::search
