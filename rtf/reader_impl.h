#pragma once

// The RTF reader's state machine: its state, its main loop and its text output here, inline
// since they run for every character; control words and symbols in reader.cpp, groups, binary
// data and fonts in reader_groups.cpp.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "rtf/code_tables.h"
#include "rtf/colour_table.h"
#include "rtf/control_words.h"
#include "rtf/document.h"
#include "rtf/font_table.h"
#include "rtf/text_scan.h"

namespace ravenlog::rtf::detail {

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
        StorePackedUtf8(out, e);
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

  void pushGroup();

  void popGroup();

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

  void control();

  // \'hh takes the next two characters; a malformed one ("\'3?") is dropped with them, as
  // other readers do, unless it is a brace or backslash that shapes the document.
  void hexByte();

  void controlWord();

  // The words of every line of a converted log go straight to their entries.
  const WordDef* lookUp(std::string_view name) const;

  void skipBinary(int count);

  void execute(const WordDef& def, bool hasParam, int param);

  void unicode(int param);

  // The code page single-byte text is stored in, and the stops of its plain stretches.
  void setStoredPage();

  // ---- fonts -------------------------------------------------------------------------------

  // A font table left open by its writer: the body has begun inside it.
  void leaveFontTable();

  void resolveFont(State& s) const;

  // The font table or the code page changed: every state's font is looked up again when it is
  // next used (a walk over the whole stack here could be made quadratic).
  void resolveFonts();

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

}  // namespace ravenlog::rtf::detail
