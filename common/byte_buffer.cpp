/*
 * Manages the memory behind a growable byte buffer: growth goes through reserve(), which alone
 * enforces the process-wide limit, while shrinkToFit() and take() give memory back.
 */
#include "common/byte_buffer.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "common/platform.h"

namespace ravenlog {

namespace {
std::atomic<std::size_t> gCapacityLimit{SIZE_MAX};
}  // namespace

ScopedByteBufferLimitForTesting::ScopedByteBufferLimitForTesting(std::size_t bytes) { gCapacityLimit = bytes; }
ScopedByteBufferLimitForTesting::~ScopedByteBufferLimitForTesting() { gCapacityLimit = SIZE_MAX; }

ByteBuffer::ByteBuffer(const ByteBuffer& other) {
  reserve(other.size_);
  append(other.view());
}

ByteBuffer::~ByteBuffer() { std::free(data_); }

void ByteBuffer::reserve(std::size_t capacity) {
  if (capacity <= capacity_) return;
  if (capacity > gCapacityLimit.load(std::memory_order_relaxed)) throw std::bad_alloc();
  // If realloc fails, the old block stays valid and is still in data_, so the exception leaves the
  // content intact.
  void* grown = std::realloc(data_, capacity);
  if (grown == nullptr) throw std::bad_alloc();
  data_ = static_cast<char*>(grown);
  capacity_ = capacity;
  // A million-line log or document fills a few hundred MB; on 4 KiB pages the page faults of
  // filling it cost more than the work.
  AdviseHugePages(data_, capacity_);
}

// A full buffer of 100 bytes asked for 101 grows to 150; asked for 400 it grows to 400.
void ByteBuffer::grow(std::size_t needed) { reserve(std::max(needed, capacity_ + capacity_ / 2)); }

void ByteBuffer::shrinkToFit() {
  if (size_ == capacity_) return;
  // Kept apart because realloc to size 0 may free the block and return null.
  if (size_ == 0) {
    release();
    return;
  }
  if (void* shrunk = std::realloc(data_, size_)) {
    data_ = static_cast<char*>(shrunk);
    capacity_ = size_;
  }
}

std::string ByteBuffer::take() {
  std::string out;
  if (size_ != 0) {
    out.reserve(size_);
    AdviseHugePages(out.data(), out.capacity());
    out.append(data_, size_);
  }
  release();
  return out;
}

}  // namespace ravenlog
