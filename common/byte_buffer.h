#pragma once

#include <cstddef>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

namespace ravenlog {

// A growable byte buffer in one malloc block, for logs, documents and document text of a few
// hundred MB that are written once:
// - new storage is not zeroed first; zeroing would cost as much as the writing;
// - a writer can ask for room, write straight into it and commit what it wrote;
// - unused capacity goes back without a copy (realloc shrinks a large block in place), so a
//   reader can reserve for the worst case and keep only what it wrote;
// - large blocks are backed by huge pages where the system offers them.
class ByteBuffer {
 public:
  ByteBuffer() = default;
  ByteBuffer(const ByteBuffer& other);  // the content, without the spare capacity
  ByteBuffer(ByteBuffer&& other) noexcept { swap(other); }
  ByteBuffer& operator=(ByteBuffer other) noexcept {
    swap(other);
    return *this;
  }
  ~ByteBuffer();

  // Makes room for at least capacity bytes in all, keeping the content. Throws std::bad_alloc
  // when the system has no memory.
  void reserve(std::size_t capacity);
  // Sets the size; bytes beyond the old size are left as they are (unset).
  void resizeUninitialized(std::size_t size) {
    if (size > capacity_) grow(size);
    size_ = size;
  }
  // Room for `bytes` more bytes after the end, valid until the buffer next grows; commit() then
  // adds what was written there.
  char* room(std::size_t bytes) {
    if (capacity_ - size_ < bytes) grow(size_ + bytes);
    return data_ + size_;
  }
  void commit(std::size_t bytes) { size_ += bytes; }
  void append(std::string_view bytes) {
    if (bytes.empty()) return;
    std::memcpy(room(bytes.size()), bytes.data(), bytes.size());
    size_ += bytes.size();
  }
  void clear() { size_ = 0; }
  // Gives all the memory back.
  void release() { ByteBuffer().swap(*this); }
  // Gives the spare capacity back.
  void shrinkToFit();

  char* data() { return data_; }
  const char* data() const { return data_; }
  std::size_t size() const { return size_; }
  std::size_t capacity() const { return capacity_; }
  bool empty() const { return size_ == 0; }
  std::string_view view() const { return {data_ != nullptr ? data_ : "", size_}; }
  operator std::string_view() const { return view(); }  // NOLINT: used where text is expected
  std::string str() const { return std::string(view()); }
  // The content as a std::string (one copy), giving the memory back.
  std::string take();

  void swap(ByteBuffer& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
  }

  friend bool operator==(const ByteBuffer& a, std::string_view b) { return a.view() == b; }
  friend std::ostream& operator<<(std::ostream& out, const ByteBuffer& b) { return out << b.view(); }

 private:
  // Grows to at least `needed` bytes, by half the capacity at a time, so that appending stays
  // linear.
  void grow(std::size_t needed);

  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// Tests make large allocations fail, to see that callers report a lack of memory: while the
// object lives, no buffer grows beyond `bytes` (std::bad_alloc, as when the system has none).
class ScopedByteBufferLimitForTesting {
 public:
  explicit ScopedByteBufferLimitForTesting(std::size_t bytes);
  ~ScopedByteBufferLimitForTesting();
  ScopedByteBufferLimitForTesting(const ScopedByteBufferLimitForTesting&) = delete;
  ScopedByteBufferLimitForTesting& operator=(const ScopedByteBufferLimitForTesting&) = delete;
};

}  // namespace ravenlog
