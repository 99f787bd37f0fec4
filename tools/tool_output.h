#pragma once

#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>

namespace ravenlog::tools {

// Text for standard output, gathered in a buffer and written each time about a megabyte has
// come: the text of a whole log never stands in memory a second time.
class Output {
 public:
  Output() { buffer_.reserve(kFlushAt); }

  Output& operator+=(std::string_view text) {
    if (buffer_.size() + text.size() > kFlushAt) flush();
    if (text.size() >= kFlushAt) {
      write(text);
    } else {
      buffer_ += text;
    }
    return *this;
  }
  Output& operator+=(char c) { return *this += std::string_view(&c, 1); }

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

  void flush() {
    write(buffer_);
    buffer_.clear();
  }
  void write(std::string_view text) {
    if (error_ != 0 || text.empty()) return;
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) error_ = errno != 0 ? errno : EIO;
  }

  std::string buffer_;
  int error_ = 0;
};

}  // namespace ravenlog::tools
