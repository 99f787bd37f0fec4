#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "rtf/document.h"

namespace ravenlog::rtf {

// The fonts of a document's \fonttbl as the reader meets them, and what a \f number stands for.
// Entries go into the model's font list as they end; tables after the first add to the same set.
class FontTable {
 public:
  // A font a \f number selects: its index in Document::fonts() and its \fcharset (-1: none given).
  struct Resolved {
    std::uint16_t index = 0;
    int charset = -1;
  };

  // \fonttbl: an entry still open is dropped, not added.
  void beginTable() { open_ = false; }

  // \fN in the table starts an entry; `depth` is the reader's group depth there, so that the
  // entry can end with its group. An entry still open must be ended first.
  void beginEntry(int number, std::size_t depth);
  bool entryOpen() const { return open_; }
  std::size_t entryDepth() const { return depth_; }
  // The \fcharset of the entry being read, or of the last one; -1 when none was given.
  int entryCharset() const { return charset_; }
  void setEntryCharset(int charset);
  // A character of the entry's name (none is open: ignored). A name stops growing once it holds
  // 256 bytes, never inside a character.
  void appendToName(char32_t cp);
  // ';' or the end of the entry's group: the font goes into the model, spaces around its name
  // trimmed. Nothing happens when no entry is open.
  void endEntry(DocumentBuilder& builder);

  // \deffN: the font of negative numbers and of numbers the table does not hold.
  void setDefault(int number) { defaultNumber_ = number; }
  // The font of a \f number (negative: the default font); index 0 when not even that is known.
  Resolved resolve(int number) const;

 private:
  int defaultNumber_ = 0;
  std::map<int, std::uint16_t> fontIndex_;  // \f number -> index in Document::fonts()
  std::vector<int> fontCharsets_;           // by font index; -1: none given
  bool open_ = false;
  int number_ = 0;
  int charset_ = -1;
  std::size_t depth_ = 0;
  std::string name_;
};

}  // namespace ravenlog::rtf
