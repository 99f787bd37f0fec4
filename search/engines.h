#pragma once

// The engines of the matcher: plain text and RE2 expressions, each offering a paragraph's
// candidate matches in order, with what a worker thread keeps between paragraphs.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <re2/re2.h>
#include <string>
#include <string_view>
#include <vector>

#include "common/codepage.h"
#include "rtf/document.h"
#include "search/byte_finders.h"
#include "search/matcher.h"

namespace ravenlog::search::detail {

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

// How a search reads the single-byte paragraphs of one document: the finder of its pattern, or
// of a regular expression's required text (which only rules paragraphs out), in that document's
// code page.
struct SingleBytePlan {
  const PageTables* tables;
  SingleByteFinder finder;
  bool prefilterOnly;
};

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

// An engine that matches nothing, for an empty pattern.
std::shared_ptr<const Engine> NothingEngineFor(std::string pattern, const FindOptions& options);

}  // namespace ravenlog::search::detail
