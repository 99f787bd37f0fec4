/*
 * Chooses thread counts by job size and keeps the shared count that lets tests make thread starts
 * fail.
 */
#include "common/parallel.h"

#include <algorithm>
#include <atomic>

namespace ravenlog {

namespace {
constexpr std::size_t kBytesPerThread = 8u << 20;
// Threads that may still start; negative: no limit.
std::atomic<int> gThreadsLeft{-1};
}  // namespace

unsigned WorkerCount(std::size_t bytes) {
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  // With four cores, 20 MiB gives two threads; 1 MiB divides to zero and is raised to one.
  return static_cast<unsigned>(std::clamp<std::size_t>(bytes / kBytesPerThread, 1, std::min(cores, 8u)));
}

namespace detail {
void CheckThreadCanStart() {
  int left = gThreadsLeft.load();
  while (left != 0) {
    // A failed exchange reloads left, so the loop tests for zero again.
    if (left < 0 || gThreadsLeft.compare_exchange_weak(left, left - 1)) return;
  }
  throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
}
}  // namespace detail

ScopedThreadLimitForTesting::ScopedThreadLimitForTesting(int threads) { gThreadsLeft = std::max(0, threads); }
ScopedThreadLimitForTesting::~ScopedThreadLimitForTesting() { gThreadsLeft = -1; }

}  // namespace ravenlog
