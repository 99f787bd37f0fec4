#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace ravenlog::rtf {

// What a control word does. Words that only matter inside one destination (\red in the colour
// table, \fcharset in the font table) are ignored elsewhere.
enum class Op : std::uint8_t {
  Par,   // paragraph break (also \line, \cell, \page, \sect: the view shows a new line)
  Char,  // a character given in the table (\emdash, \bullet, ...)
  Tab,
  Bold,
  Italic,
  Underline,
  UnderlineOff,
  Plain,
  Colour,
  Font,
  FontSize,
  Uc,
  Unicode,
  Bin,
  AnsiCpg,
  Ansi,  // \ansi, \mac, \pc, \pca: the code page in the table
  DefaultFont,
  FontTable,
  ColourTable,
  Skip,  // a destination that shows no text
  Red,
  Green,
  Blue,
  Charset,
  FootnoteMark,  // \chftn: the number of the footnote
  Pard,          // paragraph defaults: nothing to do, but never part of a font table
  Known,         // understood and of no effect here; not skipped when starred
  Upr,           // \upr{ANSI text}{\*\ud{Unicode text}}: the ANSI half is skipped
  Ud,            // the Unicode half of \upr, shown
  Field,         // \field: a SYMBOL field without a result shows its character
  FieldInst,     // the field's instruction: not shown
};

struct WordDef {
  std::string_view name;
  Op op;
  char32_t value = 0;
};

// Control words of up to eight letters are packed into a number exactly; longer ones are hashed
// (top bit set) and checked by name.
constexpr std::uint64_t WordKey(std::string_view w) {
  if (w.size() <= 8) {
    std::uint64_t k = 0;
    for (char c : w) k = (k << 8) | static_cast<unsigned char>(c);
    return k;
  }
  std::uint64_t h = 1469598103934665603ull;
  for (char c : w) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  return h | (1ull << 63);
}

// An open-addressing table over the control words: one multiply and usually one probe per
// control word.
class WordTable {
 public:
  static constexpr int kBits = 10;
  struct Slot {
    std::uint64_t key = 0;  // 0: empty (no word packs to 0)
    const WordDef* def = nullptr;
  };

  constexpr explicit WordTable(std::span<const WordDef> words) {
    for (const WordDef& def : words) {
      std::uint64_t key = WordKey(def.name);
      std::size_t i = Index(key);
      while (slots_[i].key != 0) i = (i + 1) & (slots_.size() - 1);
      slots_[i] = Slot{key, &def};
    }
  }

  const WordDef* find(std::string_view word) const {
    const std::uint64_t key = WordKey(word);
    for (std::size_t i = Index(key);; i = (i + 1) & (slots_.size() - 1)) {
      const Slot& s = slots_[i];
      if (s.key == 0) return nullptr;
      if (s.key == key && (word.size() <= 8 || s.def->name == word)) return s.def;
    }
  }

 private:
  static constexpr std::size_t Index(std::uint64_t key) {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - kBits));
  }
  std::array<Slot, std::size_t{1} << kBits> slots_{};
};

namespace detail {
extern const WordTable kControlWordTable;  // built at compile time
}  // namespace detail

// The control word of that name (letters only, without its parameter), or nullptr for one the
// reader does not know. Inline: the reader looks up every control word it meets.
inline const WordDef* FindControlWord(std::string_view name) { return detail::kControlWordTable.find(name); }

}  // namespace ravenlog::rtf
