/*
 * Interprets what follows a backslash in RTF: the main loop steps over the backslash and calls
 * control(), which handles a symbol itself, reads \'hh through hexByte() or hands a word to
 * controlWord(). A word is parsed with its number, looked up, filtered by the skipping rules and
 * then passed to execute(). All of them work on the state of the innermost group, st_, so closing
 * the group undoes what a word changed there. Style changes just set styleDirty_, and the style is
 * interned when text next arrives. Characters leave through putChar(), putByte() or put(), which
 * choose the target by destination.
 */
#include "rtf/reader.h"

#include <bit>

#include "rtf/reader_impl.h"

namespace ravenlog::rtf {
namespace detail {

// Control words and symbols, beside the main loop that meets them on nearly every line. Defined
// inline, used here only: the compiler may inline them into the loop as it sees fit.

inline void Reader::control() {
  if (p_ >= end_) return;
  const unsigned char c = *p_;
  if (IsLetter(c)) {
    controlWord();
    groupStart_ = false;
    return;
  }
  ++p_;
  if (c != '*') {
    groupStart_ = false;
    starred_ = false;
  }
  if (c == '\'') {
    hexByte();
    return;
  }
  if (st_->dest == Dest::Skip) return;
  if (pendingSkip_ > 0) {
    --pendingSkip_;
    return;
  }
  switch (c) {
    // These go through putByte() because they can be the trail byte of a two-byte character;
    // putChar() would turn the waiting lead byte into U+FFFD.
    case '\\':
    case '{':
    case '}': putByte(c); break;
    case '~': putChar(0x00A0); break;
    case '_': putChar(0x2011); break;
    case '*':
      // Only a group's first token marks a destination; a stray \* elsewhere changes nothing.
      if (groupStart_) starred_ = true;
      break;
    case '\r':
    case '\n':
      // For a backslash before CR LF, the CR ends the paragraph and the main loop passes over the
      // LF, so one paragraph ends, not two.
      if (st_->dest == Dest::Text) endParagraph();
      break;
    case '\t': putChar('\t'); break;
    case '-': putChar(0x00AD); break;  // optional hyphen: a soft hyphen
    default:                           // \:, \| and unknown symbols show nothing
      break;
  }
}

inline void Reader::hexByte() {
  int value = 0, digits = 0;
  for (int taken = 0; taken < 2 && p_ < end_; ++taken) {
    const unsigned char c = *p_;
    if (c == '\\' || c == '{' || c == '}') break;
    ++p_;
    const int h = HexValue(c);
    if (h < 0) continue;
    value = value * 16 + h;
    ++digits;
  }
  if (digits == 0 || st_->dest == Dest::Skip) return;
  if (pendingSkip_ > 0) {
    --pendingSkip_;
    return;
  }
  if (st_->dest == Dest::ColourTable) return;
  putByte(static_cast<unsigned char>(value));
}

inline void Reader::controlWord() {
  // "\\cfN" and "\\par" of every line of a converted log, told by their first bytes, in plain
  // body text; anything else, and these anywhere else, take the general way below.
  if (end_ - p_ >= 4 && !starred_ && pendingSkip_ == 0 && st_->dest == Dest::Text) {
    if (p_[0] == 'c' && p_[1] == 'f' && IsDigit(p_[2])) {
      const unsigned char* q = p_ + 2;
      std::int64_t value = 0;
      for (; q < end_ && IsDigit(*q); ++q) {
        // Stops growing at the cap while the loop still consumes digits: 9999999999 becomes
        // 2147483647, and value * 10 cannot overflow 64 bits.
        if (value < kMaxParam) value = std::min(kMaxParam, value * 10 + (*q - '0'));
      }
      if (q < end_ && *q == ' ') ++q;
      p_ = q;
      st_->style.colour = colours_.at(static_cast<int>(value));
      styleDirty_ = true;
      return;
    }
    // The fourth byte proves the word is complete, so \pard and \par0 are left to the general way.
    // A space there is the word's delimiter and is eaten with it.
    if (p_[0] == 'p' && p_[1] == 'a' && p_[2] == 'r' && !IsLetter(p_[3]) && !IsDigit(p_[3]) && p_[3] != '-') {
      p_ += p_[3] == ' ' ? 4 : 3;
      endParagraph();
      return;
    }
  }
  const unsigned char* word = p_;
  while (p_ < end_ && IsLetter(*p_)) ++p_;
  const std::string_view name(reinterpret_cast<const char*>(word), static_cast<std::size_t>(p_ - word));
  bool negative = false, hasParam = false;
  std::int64_t value = 0;
  if (p_ + 1 < end_ && *p_ == '-' && IsDigit(p_[1])) {
    negative = true;
    ++p_;
  }
  while (p_ < end_ && IsDigit(*p_)) {
    hasParam = true;
    if (value < kMaxParam) value = std::min(kMaxParam, value * 10 + (*p_ - '0'));
    ++p_;
  }
  if (p_ < end_ && *p_ == ' ') ++p_;
  const int param = static_cast<int>(negative ? -value : value);

  const WordDef* def = lookUp(name);
  if (starred_) {
    // \*\word: skip the group unless the word is one this reader knows as harmless.
    starred_ = false;
    // Skip lasts until this group closes, when popGroup() brings back the outer destination. A
    // known word goes on below as if it had no star.
    if (def == nullptr || def->op == Op::Skip) {
      st_->dest = Dest::Skip;
      return;
    }
  }
  if (def == nullptr) {
    if (pendingSkip_ > 0) --pendingSkip_;
    return;
  }
  // Must precede the skip tests: the raw bytes may hold braces and backslashes, which would upset
  // the group nesting if read as RTF, even inside a skipped group.
  if (def->op == Op::Bin) {
    skipBinary(hasParam ? param : 0);
    return;
  }
  if (st_->dest == Dest::Skip || st_->dest == Dest::FieldInst) {
    if (def->op == Op::Ud && st_->upr) {
      st_->dest = Dest::Text;
      st_->upr = false;
    }
    return;
  }
  if (pendingSkip_ > 0) {
    --pendingSkip_;
    return;
  }
  // The two words of every line, without the general switch.
  if (def == colour_) {
    st_->style.colour = colours_.at(hasParam ? param : 0);
    styleDirty_ = true;
    return;
  }
  if (def == par_ && st_->dest == Dest::Text) {
    endParagraph();
    return;
  }
  execute(*def, hasParam, param);
}

inline const WordDef* Reader::lookUp(std::string_view name) const {
  switch (name.size()) {
    case 1:
      if (name[0] == 'b') return bold_;
      break;
    case 2:
      if (name[0] == 'c' && name[1] == 'f') return colour_;
      break;
    case 3:
      if (name[0] == 'p' && name[1] == 'a' && name[2] == 'r') return par_;
      break;
    default: break;
  }
  return FindControlWord(name);
}

inline void Reader::execute(const WordDef& def, bool hasParam, int param) {
  CharStyle& style = st_->style;
  const bool on = !hasParam || param != 0;
  switch (def.op) {
    case Op::Par:
      // leaveFontTable() sets the destination to Text, so the next test then holds and the same
      // \par also ends a paragraph.
      if (st_->dest == Dest::FontTable) leaveFontTable();
      if (st_->dest == Dest::Text) endParagraph();
      break;
    case Op::Pard:
      if (st_->dest == Dest::FontTable) leaveFontTable();
      break;
    case Op::Known:
    case Op::Ud: break;
    case Op::Upr:
      if (st_->dest == Dest::Text) {
        st_->dest = Dest::Skip;
        st_->upr = true;
      }
      break;
    case Op::Char: putChar(def.value); break;
    case Op::Tab: putChar('\t'); break;
    case Op::Bold:
      style.bold = on;
      styleDirty_ = true;
      break;
    case Op::Italic:
      style.italic = on;
      styleDirty_ = true;
      break;
    case Op::Underline:
      style.underline = on;
      styleDirty_ = true;
      break;
    case Op::UnderlineOff:
      style.underline = false;
      styleDirty_ = true;
      break;
    case Op::Plain:
      // The fresh style has font index 0, which need not be the default font; number -1 makes
      // resolveFont() look that one up.
      style = CharStyle{};
      st_->fontNumber = -1;
      resolveFont(*st_);
      styleDirty_ = true;
      break;
    case Op::Colour:
      style.colour = colours_.at(hasParam ? param : 0);
      styleDirty_ = true;
      break;
    case Op::Font:
      if (st_->dest == Dest::FontTable) {
        // beginEntry() needs the previous entry closed. The depth lets popGroup() end an entry
        // that has no ';' when its group closes.
        fonts_.endEntry(builder_);
        fonts_.beginEntry(hasParam ? param : 0, stack_.size());
      } else {
        st_->fontNumber = hasParam ? param : -1;
        resolveFont(*st_);
        styleDirty_ = true;
      }
      break;
    case Op::FontSize:
      style.sizeHalfPoints =
          static_cast<std::uint16_t>(hasParam ? std::clamp(param, kMinFontSize, kMaxFontSize) : kDefaultFontSize);
      styleDirty_ = true;
      break;
    case Op::Uc: st_->uc = static_cast<std::uint32_t>(std::clamp(hasParam ? param : 1, 0, 65535)); break;
    case Op::Unicode:
      if (hasParam) unicode(param);
      break;
    case Op::Bin: break;  // handled before
    case Op::AnsiCpg:
      // A code page this reader does not know (0, 65001, ...) reads as Windows-1252.
      docPage_ = CodePageOfNumber(hasParam ? param : 0).value_or(CodePage::Cp1252);
      setStoredPage();
      resolveFonts();
      break;
    case Op::Ansi:
      docPage_ = CodePageOfNumber(static_cast<int>(def.value)).value_or(CodePage::Cp1252);
      setStoredPage();
      resolveFonts();
      break;
    case Op::DefaultFont:
      fonts_.setDefault(hasParam ? param : 0);
      resolveFonts();
      break;
    case Op::FontTable:
      st_->dest = Dest::FontTable;
      fonts_.beginTable();
      break;
    case Op::ColourTable:
      st_->dest = Dest::ColourTable;
      colours_.clear();
      break;
    case Op::Skip: st_->dest = Dest::Skip; break;
    case Op::Field:
      // Not while overflowing: the field's group could not be told from the one it closes.
      if (st_->dest == Dest::Text && overflow_.empty()) {
        // popGroup() calls endField() once the stack is shallower than this; an unchanged text
        // size then means that the field showed no result.
        fieldDepth_ = stack_.size();
        fieldTextStart_ = builder_.textSize();
        fieldInst_.clear();
      }
      break;
    case Op::FieldInst:
      if (st_->dest == Dest::Text && fieldDepth_ != 0) {
        st_->dest = Dest::FieldInst;
        fieldInst_.clear();
      } else {
        st_->dest = Dest::Skip;
      }
      break;
    case Op::Red:
      if (st_->dest == Dest::ColourTable) colours_.setRed(hasParam ? param : 0);
      break;
    case Op::Green:
      if (st_->dest == Dest::ColourTable) colours_.setGreen(hasParam ? param : 0);
      break;
    case Op::Blue:
      if (st_->dest == Dest::ColourTable) colours_.setBlue(hasParam ? param : 0);
      break;
    case Op::Charset:
      if (st_->dest == Dest::FontTable) fonts_.setEntryCharset(hasParam ? param : 0);
      break;
    case Op::FootnoteMark:
      if (st_->dest == Dest::Text) {
        for (char c : std::to_string(++footnotes_)) putChar(static_cast<unsigned char>(c));
      }
      break;
  }
}

inline void Reader::unicode(int param) {
  flushLead();
  const int v = param < 0 ? param + 65536 : param;
  // Set before the returns below, because the fallback follows in the input whatever becomes of
  // this character.
  pendingSkip_ = st_->uc;
  if (st_->dest == Dest::Skip || st_->dest == Dest::ColourTable) return;
  if (v < 0 || v > 0xFFFF) {
    putChar(0xFFFD);
  } else if (IsHiddenControl(static_cast<char32_t>(v))) {
    flushHighSurrogate();  // shows nothing, as the same byte in \'hh; its fallback is still skipped
  } else if (v >= 0xD800 && v <= 0xDBFF) {
    flushHighSurrogate();
    pendingHigh_ = static_cast<char32_t>(v);
  } else if (v >= 0xDC00 && v <= 0xDFFF) {
    if (pendingHigh_ != 0) {
      const char32_t cp = 0x10000 + ((pendingHigh_ - 0xD800) << 10) + (static_cast<char32_t>(v) - 0xDC00);
      pendingHigh_ = 0;
      put(cp);
    } else {
      put(0xFFFD);
    }
  } else {
    putChar(static_cast<char32_t>(v));
  }
}

}  // namespace detail

Document ReadRtf(std::string_view rtf) { return detail::Reader(rtf).run(); }

}  // namespace ravenlog::rtf
