#include "search/regex_pattern.h"

#include "common/utf8.h"

namespace ravenlog::search {

namespace {

// Letters, combining marks, decimal digits and "_", as IsWordChar has them. It ends in a class
// escape as "\w" does, so that a "-" after it means in a class what it meant after "\w".
constexpr std::string_view kWordItems = "_\\p{L}\\p{M}\\p{Nd}";
constexpr std::string_view kAllE = "ЕЁеё";

bool IsE(char32_t c) { return c == 0x0415 || c == 0x0401 || c == 0x0435 || c == 0x0451; }

// True when the range [low, high] holds one of the four.
bool RangeHasE(char32_t low, char32_t high) {
  for (const char32_t e : {char32_t{0x0401}, char32_t{0x0415}, char32_t{0x0435}, char32_t{0x0451}}) {
    if (low <= e && e <= high) return true;
  }
  return false;
}

class Rewriter {
 public:
  Rewriter(std::string_view pattern, bool matchCase) : in_(pattern), foldE_(!matchCase) {}

  std::string run() {
    while (i_ < in_.size()) {
      const char c = in_[i_];
      if (c == '\\') {
        escape();
      } else if (!inClass_ && c == '[') {
        openClass();
      } else if (inClass_ && c == '[' && i_ + 1 < in_.size() && in_[i_ + 1] == ':') {
        // [:alpha:] inside a class
        const std::size_t close = in_.find(":]", i_ + 2);
        const std::size_t end = close == std::string_view::npos ? in_.size() : close + 2;
        out_ += in_.substr(i_, end - i_);
        i_ = end;
      } else if (inClass_ && c == ']') {
        if (foldE_ && classHasE_) out_ += kAllE;
        out_ += ']';
        inClass_ = false;
        ++i_;
      } else {
        const std::size_t start = i_;
        const char32_t cp = NextUtf8(in_, i_);
        literal(cp, in_.substr(start, i_ - start));
      }
    }
    return std::move(out_);
  }

 private:
  void openClass() {
    inClass_ = true;
    classHasE_ = false;
    out_ += '[';
    ++i_;
    if (i_ < in_.size() && in_[i_] == '^') out_ += in_[i_++];
    if (i_ < in_.size() && in_[i_] == ']') out_ += in_[i_++];  // a "]" first is a member
  }

  // A character written as itself: its code point and its bytes in the pattern.
  void literal(char32_t cp, std::string_view text) {
    if (inClass_) {
      // A range low-high, both written as plain characters.
      if (i_ + 1 < in_.size() && in_[i_] == '-' && in_[i_ + 1] != ']' && in_[i_ + 1] != '\\' &&
          in_[i_ + 1] != '[') {
        std::size_t after = i_ + 1;
        const char32_t high = NextUtf8(in_, after);
        if (RangeHasE(cp, high)) classHasE_ = true;
        out_ += text;
        out_ += in_.substr(i_, after - i_);
        i_ = after;
        return;
      }
      if (IsE(cp)) classHasE_ = true;
      out_ += text;
      return;
    }
    if (foldE_ && IsE(cp)) {
      out_ += '[';
      out_ += kAllE;
      out_ += ']';
      return;
    }
    out_ += text;
  }

  void escape() {
    if (i_ + 1 >= in_.size()) {
      out_ += in_[i_++];
      return;
    }
    const char d = in_[i_ + 1];
    if (d == 'Q') {
      // \Q...\E: each character a literal of its own, so that "е" can become a class
      const std::size_t close = in_.find("\\E", i_ + 2);
      const std::string_view quoted =
          in_.substr(i_ + 2, close == std::string_view::npos ? std::string_view::npos : close - i_ - 2);
      i_ = close == std::string_view::npos ? in_.size() : close + 2;
      for (std::size_t q = 0; q < quoted.size();) {
        const std::size_t start = q;
        const char32_t cp = NextUtf8(quoted, q);
        if (IsE(cp) && inClass_) classHasE_ = true;
        if (IsE(cp) && foldE_ && !inClass_) {
          out_ += '[';
          out_ += kAllE;
          out_ += ']';
          continue;
        }
        if (cp < 0x80 && !IsAsciiAlnum(static_cast<char>(cp))) out_ += '\\';
        out_ += quoted.substr(start, q - start);
      }
      return;
    }
    if (d == 'w') {
      if (inClass_) {
        out_ += kWordItems;
      } else {
        out_ += '[';
        out_ += kWordItems;
        out_ += ']';
      }
      i_ += 2;
      return;
    }
    if (d == 'W' && !inClass_) {
      out_ += "[^";
      out_ += kWordItems;
      out_ += ']';
      i_ += 2;
      return;
    }
    // Any other escape is copied whole: the backslash and one character.
    std::size_t next = i_ + 1;
    NextUtf8(in_, next);
    out_ += in_.substr(i_, next - i_);
    i_ = next;
  }

  static bool IsAsciiAlnum(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
  }

  std::string_view in_;
  bool foldE_;
  std::string out_;
  std::size_t i_ = 0;
  bool inClass_ = false;
  bool classHasE_ = false;
};

}  // namespace

std::string RewriteRegex(std::string_view pattern, bool matchCase) { return Rewriter(pattern, matchCase).run(); }

}  // namespace ravenlog::search
