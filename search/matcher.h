#pragma once

// Finding text in a read document: the find bar's matches and the pane of all matches. Plain text
// or a regular expression (RE2), with or without case, whole words or not. No Qt.
//
// The rules:
// - Without matchCase, letters match whatever their case, for every script (Unicode simple case
//   folding), and "ё"/"Ё" match "е"/"Е" both ways. With matchCase, every character matches only
//   itself: "ё" and "е" differ, as do "Е" and "е". Regular expressions follow the same rules.
// - With wholeWord, a match has no word character directly before or after it: a letter, a
//   combining mark, a decimal digit or "_" (of any script).
// - Matches lie in one paragraph (never across a paragraph mark), may cross style runs, do not
//   overlap, and are never empty: the empty pattern, and an expression's empty matches, match
//   nothing.
// - In a regular expression "\w" means a word character as above, not only ASCII ones, and
//   "\W" outside a class its opposite; "\b" stays RE2's (ASCII) one. With wholeWord an
//   expression takes the longest match at a place ("зол|золото" finds the word "золото").
//   Matching takes time linear in the text, whatever the pattern.
//
// A Matcher is cheap to copy and immutable: any number of threads may search with one Matcher,
// on one const Document, at the same time.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rtf/document.h"

namespace ravenlog::search {

struct FindOptions {
  bool matchCase = false;  // "Учитывать регистр"
  bool wholeWord = false;  // "Слово целиком"
  bool regex = false;      // "Регулярное выражение"
  bool operator==(const FindOptions&) const = default;
};

// A match: offsets [begin, end) in the paragraph's stored text, as rtf::TextPos counts them (for a
// paragraph kept in the document's single-byte code page, one per character). findInText, which
// is given UTF-8, counts that text's bytes instead.
struct Match {
  std::uint32_t paragraph = 0;
  std::uint32_t begin = 0;
  std::uint32_t end = 0;
  bool operator==(const Match&) const = default;
};
// The pane keeps one per match of a whole evening's log.
static_assert(sizeof(Match) == 12);

// The text of paragraph p as the matcher searches it, UTF-8: the stored bytes themselves, or the
// paragraph decoded into scratch when it is kept in a single-byte code page.
inline std::string_view SearchedText(const rtf::Document& document, std::size_t p, std::string& scratch) {
  if (document.paragraphEncoding(p) == rtf::TextEncoding::Utf8) return document.paragraphBytes(p);
  scratch.clear();
  rtf::AppendParagraphUtf8(document, p, 0, SIZE_MAX, scratch);
  return scratch;
}

// Turns matches found in SearchedText's UTF-8 into stored offsets: for a single-byte paragraph a
// UTF-8 offset becomes the number of characters before it. matches are in order, of paragraph p.
void ToStoredOffsets(const rtf::Document& document, std::size_t p, std::string_view searched,
                     std::span<Match> matches);

// Which paragraphs a search looks at, and when it stops early.
struct SearchScope {
  std::size_t firstParagraph = 0;
  std::size_t endParagraph = SIZE_MAX;        // one past the last; clamped to the document
  const std::atomic<bool>* cancel = nullptr;  // the search ends soon after this turns true
  std::size_t maxMatches = SIZE_MAX;          // findAll keeps no more than this many
  bool parallel = true;                       // a large range may be shared out among threads
};

enum class SearchEnd {
  complete,      // every paragraph of the scope was searched
  cancelled,     // the cancel flag turned true; what was found so far is kept
  limitReached,  // maxMatches were found
};

struct CountResult {
  std::size_t paragraphs = 0;  // paragraphs with at least one match
  SearchEnd end = SearchEnd::complete;
};

namespace detail {
class Engine;
}
struct CompileResult;

class Matcher {
 public:
  // A matcher that matches nothing, as the empty pattern does.
  Matcher();

  const std::string& pattern() const;
  const FindOptions& options() const;
  // True for the empty pattern: every search ends at once without a match.
  bool matchesNothing() const;

  // The matches of one paragraph's text, in order, appended to out with the given paragraph.
  void findInText(std::string_view text, std::uint32_t paragraph, std::vector<Match>& out) const;
  // True when the text holds a match.
  bool matchesText(std::string_view text) const;

  // Every match of the scope's paragraphs, in document order, appended to out.
  SearchEnd findAll(const rtf::Document& document, std::vector<Match>& out, const SearchScope& scope = {}) const;
  // The matches paragraph by paragraph, in document order: onParagraph gets the matches of each
  // paragraph that has some (all with that paragraph's number) and returns false to stop, which
  // ends the search as cancelled. Called on the caller's thread.
  using ParagraphMatches = std::function<bool(std::span<const Match>)>;
  SearchEnd forEachParagraph(const rtf::Document& document, const ParagraphMatches& onParagraph,
                             const SearchScope& scope = {}) const;
  // The number of paragraphs with a match (maxMatches is not used).
  CountResult countParagraphs(const rtf::Document& document, const SearchScope& scope = {}) const;

 private:
  friend CompileResult CompileMatcher(std::string_view pattern, const FindOptions& options);
  explicit Matcher(std::shared_ptr<const detail::Engine> engine);
  std::shared_ptr<const detail::Engine> engine_;
};

struct CompileResult {
  std::optional<Matcher> matcher;  // empty when the pattern is not a valid regular expression
  std::string error;               // then the engine's reason, UTF-8
};

// Compiles a pattern (UTF-8) for the options. Plain text always compiles; a regular expression
// gives RE2's reason when it is invalid or too large.
CompileResult CompileMatcher(std::string_view pattern, const FindOptions& options);

// Text as an expression that matches exactly that text (every character that means something to
// RE2 escaped), for filling the field in while "Регулярное выражение" is on.
std::string QuoteAsExpression(std::string_view text);

}  // namespace ravenlog::search
