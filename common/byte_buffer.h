#pragma once

#include <cstddef>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

namespace ravenlog {

// A growable byte buffer whose new storage is not zeroed first. Logs and documents of a few
// hundred MB are written once, and zeroing them beforehand would cost as much as writing them.
class ByteBuffer {
 public:
  ByteBuffer() = default;
  ByteBuffer(ByteBuffer&& other) noexcept { swap(other); }
  ByteBuffer& operator=(ByteBuffer&& other) noexcept {
    ByteBuffer(std::move(other)).swap(*this);
    return *this;
  }

  // Makes room for at least capacity bytes in all, keeping the content.
  void reserve(std::size_t capacity);
  // Sets the size; bytes beyond the old size are left as they are (unset).
  void resizeUninitialized(std::size_t size);
  void append(std::string_view bytes);
  void clear() { size_ = 0; }
  // Gives the memory back.
  void release() { ByteBuffer().swap(*this); }

  char* data() { return data_.get(); }
  const char* data() const { return data_.get(); }
  std::size_t size() const { return size_; }
  std::size_t capacity() const { return capacity_; }
  bool empty() const { return size_ == 0; }
  std::string_view view() const { return {data_.get(), size_}; }
  operator std::string_view() const { return view(); }  // NOLINT: used where text is expected
  std::string str() const { return std::string(view()); }

  void swap(ByteBuffer& other) noexcept {
    data_.swap(other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
  }

  friend bool operator==(const ByteBuffer& a, std::string_view b) { return a.view() == b; }
  friend std::ostream& operator<<(std::ostream& out, const ByteBuffer& b) { return out << b.view(); }

 private:
  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace ravenlog
