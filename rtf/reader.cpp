#include "rtf/reader.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "rtf/code_tables.h"
#include "rtf/colour_table.h"
#include "rtf/control_words.h"
#include "rtf/font_table.h"

namespace ravenlog::rtf {
namespace {

// FieldInst: a field's instruction, kept for SYMBOL fields without a result.
enum class Dest : std::uint8_t { Text, Skip, FontTable, ColourTable, FieldInst };

struct State {
  CharStyle style;
  int fontNumber = -1;          // the \f number; -1 until one is chosen: the default font
  std::uint32_t fontsSeen = 0;  // Reader::fontsChanges_ when style.font and bytes were looked up
  const TextByteTable* bytes = nullptr;
  CodePage page = CodePage::Cp1252;  // of bytes, for the lead bytes of a two-byte page
  std::uint32_t uc = 1;
  Dest dest = Dest::Text;
  bool upr = false;  // skipping the ANSI half of \upr: its \ud half is shown
};

constexpr std::size_t kMaxDepth = 1024;         // deeper groups keep only their destination
constexpr std::int64_t kMaxParam = 2147483647;  // numeric parameters saturate here
constexpr int kMinFontSize = 2;
constexpr int kMaxFontSize = 3276;
constexpr int kDefaultFontSize = 24;

// One comparison: setting bit 5 makes capitals small and leaves no other byte a letter.
bool IsLetter(unsigned char c) { return static_cast<unsigned char>((c | 0x20) - 'a') < 26; }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
int HexValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The bytes that end a stretch of plain text stored as it is: the RTF specials, the controls
// (CR, LF, NUL, ...; TAB is text but a candidate too), and the bytes above ASCII that the stretch
// cannot hold (all of them in a font of another code page, else those the document's code page
// leaves undefined).
struct StopSet {
  std::array<bool, 256> stop{};
  bool allHigh = false;  // every byte >= 0x80 is a candidate, else only the highCount in high
  int highCount = 0;
#if defined(__SSE2__)
  __m128i high[4] = {};  // each a byte broadcast, padded with repeats
#endif
};

// For a font of the document's code page (page set) or any other font (page empty: only ASCII
// is stored as it is).
StopSet MakeStops(std::optional<CodePage> page) {
  StopSet s;
  std::vector<unsigned char> high;
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<unsigned char>(b);
    const bool copy = b < 0x80 ? b != '\\' && b != '{' && b != '}' && !IsHiddenControl(static_cast<char32_t>(b))
                               : page && !IsLeadByte(*page, byte) && DecodeByte(*page, byte) != 0xFFFD;
    s.stop[b] = !copy;
    if (b >= 0x80 && !copy) high.push_back(byte);
  }
  s.allHigh = high.size() > 4;
  s.highCount = s.allHigh ? 0 : static_cast<int>(high.size());
#if defined(__SSE2__)
  for (std::size_t i = 0; i < high.size() && i < 4; ++i) s.high[i] = _mm_set1_epi8(static_cast<char>(high[i]));
  for (int i = s.highCount; i < 4 && s.highCount > 0; ++i) s.high[i] = s.high[s.highCount - 1];
#endif
  return s;
}

const StopSet& StopsFor(std::optional<CodePage> page) {
  static const auto all = [] {
    std::array<StopSet, kCodePageCount + 1> sets{};
    for (std::size_t i = 0; i < kCodePageCount; ++i) sets[i] = MakeStops(static_cast<CodePage>(i));
    sets[kCodePageCount] = MakeStops(std::nullopt);
    return sets;
  }();
  return all[page ? static_cast<std::size_t>(*page) : kCodePageCount];
}

#if defined(__SSE2__)
// The candidates among 16 bytes: kHigh of the set's high bytes are compared (Windows-1251 has
// one undefined byte, 0x98), or every byte above ASCII is one.
template <int kHigh, bool kAllHigh>
inline unsigned Candidates(__m128i v, const StopSet& s) {
  const __m128i control = _mm_set1_epi8(0x1F);
  __m128i hit =
      _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\\')), _mm_cmpeq_epi8(v, _mm_set1_epi8('{'))),
                   _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('}')), _mm_cmpeq_epi8(v, _mm_set1_epi8(0x7F))));
  hit = _mm_or_si128(hit, _mm_cmpeq_epi8(_mm_max_epu8(v, control), control));  // v <= 0x1F
  for (int i = 0; i < kHigh; ++i) hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, s.high[i]));
  if constexpr (kAllHigh) hit = _mm_or_si128(hit, v);  // the top bit is what the mask takes
  return static_cast<unsigned>(_mm_movemask_epi8(hit));
}

template <int kHigh, bool kAllHigh>
const unsigned char* CopyToStopWith(const unsigned char* p, const unsigned char* end, const StopSet& s,
                                    char* out) {
  // Thirty-two bytes a round: a line's text is a few rounds, and each round ends in one branch.
  while (end - p >= 32) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), a);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), b);
    std::uint32_t mask = Candidates<kHigh, kAllHigh>(a, s) | Candidates<kHigh, kAllHigh>(b, s) << 16;
    // A candidate may still be text (TAB, or a defined byte when kAllHigh): the table decides.
    for (; mask != 0; mask &= mask - 1) {
      const unsigned char* q = p + std::countr_zero(mask);
      if (s.stop[*q]) return q;
    }
    p += 32;
    out += 32;
  }
  while (p < end && !s.stop[*p]) *out++ = static_cast<char>(*p++);
  return p;
}
#endif

// Copies [p, end) to out up to the first byte the stop set names, and returns where it stopped.
// out has room for end - p + 32 bytes: thirty-two go at a time, stop or not.
inline const unsigned char* CopyToStop(const unsigned char* p, const unsigned char* end, const StopSet& s,
                                       char* out) {
#if defined(__SSE2__)
  if (s.allHigh) return CopyToStopWith<0, true>(p, end, s, out);
  switch (s.highCount) {
    case 0: return CopyToStopWith<0, false>(p, end, s, out);
    case 1: return CopyToStopWith<1, false>(p, end, s, out);
    case 2: return CopyToStopWith<2, false>(p, end, s, out);
    default: return CopyToStopWith<4, false>(p, end, s, out);
  }
#else
  while (p < end && !s.stop[*p]) *out++ = static_cast<char>(*p++);
  return p;
#endif
}

class Reader {
 public:
  explicit Reader(std::string_view rtf)
      : p_(reinterpret_cast<const unsigned char*>(rtf.data())), end_(p_ + rtf.size()) {
    stack_.reserve(kMaxDepth + 1);
    stack_.emplace_back();
    st_ = &stack_.back();
    st_->bytes = &TextBytes(docPage_);
    // Text stored in the document's code page takes at most a byte per byte of RTF; what is not
    // used goes back in finish() without a copy, and UTF-8 paragraphs grow it if they must.
    const std::size_t estimate = std::min<std::size_t>(rtf.size(), std::size_t{1} << 31) + 64;
    try {
      builder_.reserveText(estimate);
    } catch (const std::bad_alloc&) {
      // A smaller address space: grow as the text comes instead.
    }
  }

  Document run() {
    while (p_ < end_) {
      switch (*p_) {
        case '\\':
          ++p_;
          control();
          break;
        case '{':
          ++p_;
          pushGroup();
          break;
        case '}':
          ++p_;
          popGroup();
          break;
        case '\r':
        case '\n':
          ++p_;  // line breaks of the file are not text
          break;
        default:
          if (st_->dest == Dest::Text && pendingSkip_ == 0 && pendingHigh_ == 0 && pendingLead_ == 0) {
            fastText();
          } else {
            slowText();
          }
      }
    }
    flushLead();
    fonts_.endEntry(builder_);
    flushHighSurrogate();
    return builder_.finish();
  }

 private:
  // ---- text output -------------------------------------------------------------------------

  // Bytes of input copied per request for room in the text.
  static constexpr std::size_t kChunk = 1 << 16;

  void ensureStyle() {
    refreshFont();
    if (!styleDirty_) return;
    styleDirty_ = false;
    style_ = builder_.intern(st_->style);
  }

  void writeText(char32_t cp) {
    ensureStyle();
    builder_.appendChar(cp, style_);
  }

  // A high surrogate waits for its low half; anything else in between makes it U+FFFD.
  void flushHighSurrogate() {
    if (pendingHigh_ == 0) return;
    pendingHigh_ = 0;
    put(0xFFFD);
  }

  // A character for the current destination.
  void put(char32_t cp) {
    switch (st_->dest) {
      case Dest::Text:
        if (cp != 0) writeText(cp);
        break;
      case Dest::FontTable: fonts_.appendToName(cp); break;
      case Dest::FieldInst:
        if (cp < 0x80 && fieldInst_.size() < kMaxFieldInst) fieldInst_ += static_cast<char>(cp);
        break;
      default: break;
    }
  }

  // A lead byte of a two-byte page that met no trail byte: U+FFFD.
  void flushLead() {
    if (pendingLead_ != 0) [[unlikely]]
      putLoneLead();
  }
  [[gnu::noinline]] void putLoneLead() {
    pendingLead_ = 0;
    put(0xFFFD);
  }

  void putChar(char32_t cp) {
    flushLead();
    flushHighSurrogate();
    put(cp);
  }

  // A byte of text, raw, from \'hh or escaped (\\, \{, \}), in the code page of the current font.
  void putByte(unsigned char b) {
    if (pendingLead_ != 0) {
      const unsigned char lead = pendingLead_;
      pendingLead_ = 0;
      if (const char32_t cp = DecodePair(leadPage_, lead, b); cp != 0) {
        put(cp);
        return;
      }
      put(0xFFFD);  // and the byte is read afresh
    }
    flushHighSurrogate();
    if (b < 0x80) {
      if (!IsHiddenControl(b)) put(b);
      return;
    }
    refreshFont();
    const TextByteTable* table = st_->bytes;
    CodePage page = st_->page;
    if (st_->dest == Dest::FontTable) {
      page = CodePageOfCharset(fonts_.entryCharset(), docPage_);
      table = &TextBytes(page);
    }
    if (table != &SymbolTextBytes(docPage_) && IsLeadByte(page, b)) {
      pendingLead_ = b;
      leadPage_ = page;
      return;
    }
    const std::uint32_t e = (*table)[b];
    // Decode the table's UTF-8 back to a code point: this path is for rare bytes only.
    const unsigned n = e >> 24;
    const unsigned b0 = e & 0xFF, b1 = (e >> 8) & 0xFF, b2 = (e >> 16) & 0xFF;
    char32_t cp =
        n == 2 ? ((b0 & 0x1F) << 6) | (b1 & 0x3F) : ((b0 & 0x0F) << 12) | ((b1 & 0x3F) << 6) | (b2 & 0x3F);
    put(cp);
  }

  void endParagraph() {
    flushLead();
    flushHighSurrogate();
    builder_.endParagraph();
  }

  // The hot loop: plain text of the document body, copied through the code page's table until
  // the next '\', '{', '}' or control byte.
  void fastText() {
    groupStart_ = false;
    starred_ = false;
    ensureStyle();
    if (builder_.singleByte()) {
      storedText();
      return;
    }
    const TextByteTable& table = *st_->bytes;
    const unsigned char* p = p_;
    while (p < end_) {
      const std::size_t chunk = std::min<std::size_t>(kChunk, static_cast<std::size_t>(end_ - p));
      // Three bytes at most per input byte, and one more for the four-byte store.
      char* const start = builder_.textRoom(chunk * 3 + 1);
      char* out = start;
      const unsigned char* const stop = p + chunk;
      while (p < stop) {
        const std::uint32_t e = table[*p];
        const std::uint32_t n = e >> 24;
        if (n == 0) break;
        StoreTextBytes(out, e);
        out += n;
        ++p;
      }
      builder_.appendWritten(static_cast<std::size_t>(out - start), style_);
      if (p < stop) break;
    }
    p_ = p;
    if (p_ >= end_ || *p_ == '\\' || *p_ == '{' || *p_ == '}') return;
    // The lead byte of a two-byte character waits for its trail; a raw control byte (CR, LF,
    // NUL, DEL, ...) shows nothing.
    const unsigned char c = *p_++;
    if (c >= 0x80) putByte(c);
  }

  // Plain text into a paragraph stored in the document's code page: the stretch up to the next
  // stop is copied as it is.
  void storedText() {
    const StopSet& stops = st_->bytes == storedBytes_ ? *storedStops_ : *asciiStops_;
    while (p_ < end_) {
      const std::size_t chunk = std::min<std::size_t>(kChunk, static_cast<std::size_t>(end_ - p_));
      const unsigned char* const stop = CopyToStop(p_, p_ + chunk, stops, builder_.textRoom(chunk + 32));
      builder_.appendWritten(static_cast<std::size_t>(stop - p_), style_);
      const bool stopped = stop < p_ + chunk;
      p_ = stop;
      if (stopped) break;
    }
    if (p_ >= end_ || *p_ == '\\' || *p_ == '{' || *p_ == '}') return;
    // TAB is text; a byte above ASCII goes through its font's code page; a raw control byte
    // (CR, LF, NUL, DEL, ...) shows nothing.
    const unsigned char c = *p_++;
    if (c == '\t') {
      builder_.appendChar(c, style_);
    } else if (c >= 0x80) {
      putByte(c);
    }
  }

  // One byte of text outside the hot loop: other destinations, or characters skipped after \u.
  void slowText() {
    if (st_->dest == Dest::Skip) {
      while (p_ < end_ && *p_ != '\\' && *p_ != '{' && *p_ != '}') ++p_;
      return;
    }
    const unsigned char c = *p_++;
    if (IsHiddenControl(c)) return;
    groupStart_ = false;
    starred_ = false;
    if (pendingSkip_ > 0) {
      --pendingSkip_;
      return;
    }
    switch (st_->dest) {
      case Dest::FontTable:
        if (c == ';') {
          fonts_.endEntry(builder_);
        } else {
          putByte(c);
        }
        break;
      case Dest::ColourTable:
        if (c == ';') colours_.endEntry();
        break;
      default: putByte(c);
    }
  }

  // ---- groups ------------------------------------------------------------------------------

  void pushGroup() {
    flushLead();
    pendingSkip_ = 0;
    groupStart_ = true;
    starred_ = false;
    if (stack_.size() >= kMaxDepth) {
      // Too deep to stack whole: each group keeps only its destination, which comes back when
      // it closes, and the rest of the state comes back when the outermost of them closes, so
      // nothing inside can change what follows.
      if (overflow_.empty()) overflowSaved_ = *st_;
      if (overflow_.empty() || overflow_.back().dest != st_->dest || overflow_.back().upr != st_->upr) {
        overflow_.push_back(OverflowEntry{st_->dest, st_->upr, 0});
      }
      ++overflow_.back().groups;
      return;
    }
    stack_.push_back(*st_);
    st_ = &stack_.back();
  }

  void popGroup() {
    flushLead();
    pendingSkip_ = 0;
    groupStart_ = false;
    starred_ = false;
    if (!overflow_.empty()) {
      st_->dest = overflow_.back().dest;
      st_->upr = overflow_.back().upr;
      if (--overflow_.back().groups == 0) overflow_.pop_back();
      if (overflow_.empty()) *st_ = overflowSaved_;
      styleDirty_ = true;
      return;
    }
    if (stack_.size() <= 1) return;  // a '}' without its '{'
    const Dest was = st_->dest;
    stack_.pop_back();
    st_ = &stack_.back();
    refreshFont();
    if (fonts_.entryOpen() && stack_.size() < fonts_.entryDepth()) fonts_.endEntry(builder_);
    if (was == Dest::FontTable && st_->dest != Dest::FontTable) {
      fonts_.endEntry(builder_);
      resolveFonts();
    }
    styleDirty_ = true;
    if (fieldDepth_ > stack_.size()) endField();
  }

  // A SYMBOL field whose result shows nothing shows the character its number names (in the
  // font's byte range, or as a code point).
  [[gnu::noinline]] void endField() {
    fieldDepth_ = 0;
    if (builder_.textSize() != fieldTextStart_) return;
    const std::string_view inst(fieldInst_);
    std::size_t i = inst.find_first_not_of(' ');
    if (i == std::string_view::npos || inst.substr(i, 7) != "SYMBOL ") return;
    i = inst.find_first_not_of(' ', i + 7);
    std::uint32_t n = 0;
    for (; i < inst.size() && IsDigit(static_cast<unsigned char>(inst[i])) && n <= 0xFFFF; ++i) {
      n = n * 10 + static_cast<std::uint32_t>(inst[i] - '0');
    }
    if (n == 0 || n > 0xFFFF) return;
    if (n >= 0xF000 && n <= 0xF0FF) n -= 0xF000;  // a symbol font's private-use alias of a byte
    const char32_t cp =
        n < 0x100 ? DecodeByte(IsTwoByte(docPage_) ? CodePage::Cp1252 : docPage_, static_cast<unsigned char>(n))
                  : static_cast<char32_t>(n);
    if (IsHiddenControl(cp) || (cp >= 0xD800 && cp <= 0xDFFF)) return;
    putChar(cp);
  }

  // ---- control words and symbols -----------------------------------------------------------

  void control() {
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
        if (st_->dest == Dest::Text) endParagraph();
        break;
      case '\t': putChar('\t'); break;
      case '-': putChar(0x00AD); break;  // optional hyphen: a soft hyphen
      default:                           // \:, \| and unknown symbols show nothing
        break;
    }
  }

  // \'hh takes the next two characters; a malformed one ("\'3?") is dropped with them, as
  // other readers do, unless it is a brace or backslash that shapes the document.
  void hexByte() {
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

  void controlWord() {
    // "\\cfN" and "\\par" of every line of a converted log, told by their first bytes, in plain
    // body text; anything else, and these anywhere else, take the general way below.
    if (end_ - p_ >= 4 && !starred_ && pendingSkip_ == 0 && st_->dest == Dest::Text) {
      if (p_[0] == 'c' && p_[1] == 'f' && IsDigit(p_[2])) {
        const unsigned char* q = p_ + 2;
        std::int64_t value = 0;
        for (; q < end_ && IsDigit(*q); ++q) {
          if (value < kMaxParam) value = std::min(kMaxParam, value * 10 + (*q - '0'));
        }
        if (q < end_ && *q == ' ') ++q;
        p_ = q;
        st_->style.colour = colours_.at(static_cast<int>(value));
        styleDirty_ = true;
        return;
      }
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
      if (def == nullptr || def->op == Op::Skip) {
        st_->dest = Dest::Skip;
        return;
      }
    }
    if (def == nullptr) {
      if (pendingSkip_ > 0) --pendingSkip_;
      return;
    }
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

  // The words of every line of a converted log go straight to their entries.
  const WordDef* lookUp(std::string_view name) const {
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

  void skipBinary(int count) {
    if (pendingSkip_ > 0) --pendingSkip_;
    if (count <= 0) return;
    const auto left = static_cast<std::size_t>(end_ - p_);
    p_ += std::min(left, static_cast<std::size_t>(count));
  }

  void execute(const WordDef& def, bool hasParam, int param) {
    CharStyle& style = st_->style;
    const bool on = !hasParam || param != 0;
    switch (def.op) {
      case Op::Par:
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
          fonts_.endEntry(builder_);
          fonts_.beginEntry(hasParam ? param : 0, stack_.size());
        } else {
          st_->fontNumber = hasParam ? param : -1;
          resolveFont(*st_);
          styleDirty_ = true;
        }
        break;
      case Op::FontSize:
        style.sizeHalfPoints = static_cast<std::uint16_t>(hasParam ? std::clamp(param, kMinFontSize, kMaxFontSize)
                                                                   : kDefaultFontSize);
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

  void unicode(int param) {
    flushLead();
    const int v = param < 0 ? param + 65536 : param;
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

  // The code page single-byte text is stored in, and the stops of its plain stretches.
  void setStoredPage() {
    builder_.setCodePage(docPage_);
    storedBytes_ = &TextBytes(builder_.codePage());
    storedStops_ = &StopsFor(builder_.codePage());
  }

  // ---- fonts -------------------------------------------------------------------------------

  // A font table left open by its writer: the body has begun inside it.
  void leaveFontTable() {
    fonts_.endEntry(builder_);
    st_->dest = Dest::Text;
    resolveFonts();
  }

  void resolveFont(State& s) const {
    s.fontsSeen = fontsChanges_;
    const auto [index, charset] = fonts_.resolve(s.fontNumber);
    s.style.font = index;
    s.page = CodePageOfCharset(charset, docPage_);
    s.bytes = charset == kSymbolCharset ? &SymbolTextBytes(docPage_) : &TextBytes(s.page);
  }

  // The font table or the code page changed: every state's font is looked up again when it is
  // next used (a walk over the whole stack here could be made quadratic).
  void resolveFonts() {
    ++fontsChanges_;
    refreshFont();
  }

  void refreshFont() {
    if (st_->fontsSeen == fontsChanges_) return;
    resolveFont(*st_);
    styleDirty_ = true;
  }

  const unsigned char* p_;
  const unsigned char* end_;
  DocumentBuilder builder_;
  const WordDef* const bold_ = FindControlWord("b");
  const WordDef* const colour_ = FindControlWord("cf");
  const WordDef* const par_ = FindControlWord("par");
  const TextByteTable* storedBytes_ = &TextBytes(builder_.codePage());
  const StopSet* storedStops_ = &StopsFor(builder_.codePage());
  const StopSet* const asciiStops_ = &StopsFor(std::nullopt);

  std::vector<State> stack_;
  State* st_ = nullptr;
  CodePage docPage_ = CodePage::Cp1252;
  std::uint32_t pendingSkip_ = 0;  // characters still to skip after \u
  bool groupStart_ = false;        // nothing but CR/LF since the last '{'
  bool starred_ = false;           // \* at a group's start, waiting for its control word
  char32_t pendingHigh_ = 0;
  unsigned char pendingLead_ = 0;  // a lead byte waiting for its trail byte
  CodePage leadPage_ = CodePage::Cp1252;

  int footnotes_ = 0;
  FontTable fonts_;
  std::uint32_t fontsChanges_ = 0;
  ColourTable colours_;

  StyleId style_ = 0;  // the interned style of st_->style while !styleDirty_
  bool styleDirty_ = true;

  // The groups deeper than kMaxDepth, outermost first: the destination each opened in, one entry
  // for a run of groups that opened in the same one.
  struct OverflowEntry {
    Dest dest;
    bool upr;
    std::size_t groups;
  };
  std::vector<OverflowEntry> overflow_;
  State overflowSaved_;  // the state where the first of them opened

  static constexpr std::size_t kMaxFieldInst = 64;  // enough for "SYMBOL 12345"
  std::size_t fieldDepth_ = 0;                      // the group depth of the field being read; 0: none
  std::size_t fieldTextStart_ = 0;                  // the size of the text when it began
  std::string fieldInst_;                           // the start of its instruction
};

}  // namespace

Document ReadRtf(std::string_view rtf) { return Reader(rtf).run(); }

}  // namespace ravenlog::rtf
