#include "common/byte_buffer.h"

#include <algorithm>
#include <cstring>

#include "common/memory_hint.h"

namespace ravenlog {

void ByteBuffer::reserve(std::size_t capacity) {
  if (capacity <= capacity_) return;
  std::unique_ptr<char[]> bigger(new char[capacity]);  // default-initialised: not zeroed
  AdviseHugePages(bigger.get(), capacity);
  if (size_ != 0) std::memcpy(bigger.get(), data_.get(), size_);
  data_ = std::move(bigger);
  capacity_ = capacity;
}

void ByteBuffer::resizeUninitialized(std::size_t size) {
  if (size > capacity_) reserve(std::max(size, capacity_ + capacity_ / 2));
  size_ = size;
}

void ByteBuffer::append(std::string_view bytes) {
  const std::size_t old = size_;
  resizeUninitialized(old + bytes.size());
  if (!bytes.empty()) std::memcpy(data_.get() + old, bytes.data(), bytes.size());
}

}  // namespace ravenlog
