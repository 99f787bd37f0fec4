#pragma once

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

#include "rtf/document.h"

namespace ravenlog::tools {

// Text for standard output, gathered in one buffer and written each time about a megabyte has
// come: the text of a whole log never stands in memory a second time. Paragraphs are decoded
// straight into it.
class Output {
 public:
  Output() : buffer_(new char[kCapacity]) {}

  Output& operator+=(std::string_view text) {
    if (used_ + text.size() > kFlushAt) flush();
    if (text.size() >= kFlushAt) {
      write(text);
    } else if (!text.empty()) {
      std::memcpy(buffer_.get() + used_, text.data(), text.size());
      used_ += text.size();
    }
    return *this;
  }
  Output& operator+=(char c) { return *this += std::string_view(&c, 1); }

  // The stored bytes [from, to) of paragraph p as UTF-8, a piece at a time.
  void paragraph(const rtf::Document& doc, std::size_t p, std::size_t from, std::size_t to) {
    to = std::min(to, doc.paragraphSize(p));
    while (from < to) {
      // Any cut will do: a UTF-8 paragraph is copied byte for byte, a single-byte one has no
      // characters to split.
      const std::size_t next = std::min(to, from + kPiece);
      if (used_ + rtf::Utf8Bound(doc, p, from, next) > kCapacity) flush();
      char* const end = rtf::WriteParagraphUtf8(doc, p, from, next, buffer_.get() + used_);
      used_ = static_cast<std::size_t>(end - buffer_.get());
      from = next;
    }
  }

  // Writes the rest and flushes the stream; false when a write failed (error() says why).
  bool finish() {
    flush();
    errno = 0;
    if (error_ == 0 && std::fflush(stdout) != 0) error_ = errno != 0 ? errno : EIO;
    return error_ == 0;
  }
  int error() const { return error_; }

 private:
  static constexpr std::size_t kFlushAt = 1 << 20;
  static constexpr std::size_t kPiece = 1 << 16;
  // A piece decodes to three bytes a character at most, and one more.
  static constexpr std::size_t kCapacity = kFlushAt + 3 * kPiece + 1;

  void flush() {
    write(std::string_view(buffer_.get(), used_));
    used_ = 0;
  }
  void write(std::string_view text) {
    if (error_ != 0 || text.empty()) return;
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) error_ = errno != 0 ? errno : EIO;
  }

  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
  int error_ = 0;
};

}  // namespace ravenlog::tools
