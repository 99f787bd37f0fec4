/*
 * Checks that the parallel loop runs each index exactly once, with or without helper threads, and
 * how many workers a given amount of data gets. The runs are counted in atomics, as several
 * threads may write to them.
 */
#include "common/parallel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace ravenlog {
namespace {

TEST(ParallelFor, RunsEveryIndexOnceAndTheFirstOnTheCallersThread) {
  for (const std::size_t count : {0u, 1u, 2u, 7u}) {
    std::vector<std::atomic<int>> runs(count);
    std::thread::id first;
    ParallelFor(count, [&](std::size_t i) {
      runs[i].fetch_add(1);
      // A plain variable is enough: only index 0 writes it, and it is read after ParallelFor has
      // returned.
      if (i == 0) first = std::this_thread::get_id();
    });
    for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(runs[i].load(), 1) << "index " << i << " of " << count;
    if (count > 0) {
      EXPECT_EQ(first, std::this_thread::get_id());
    }
  }
}

// A thread the system will not start leaves its share to the caller's thread; nothing is lost and
// nothing aborts.
TEST(ParallelFor, DoesAllTheWorkWhenThreadsCannotStart) {
  for (const int threads : {0, 1, 3}) {
    const ScopedThreadLimitForTesting limit(threads);
    std::vector<std::atomic<int>> runs(6);
    std::atomic<int> others{0};
    const std::thread::id caller = std::this_thread::get_id();
    ParallelFor(runs.size(), [&](std::size_t i) {
      runs[i].fetch_add(1);
      if (std::this_thread::get_id() != caller) others.fetch_add(1);
    });
    for (std::size_t i = 0; i < runs.size(); ++i)
      EXPECT_EQ(runs[i].load(), 1) << threads << " threads, index " << i;
    // With three threads allowed, at most three of the six indices may run elsewhere; the caller
    // does the rest.
    EXPECT_LE(others.load(), threads);
  }
}

TEST(WorkerCount, OneThreadPerEightMebibytesWithinTheCoresAndEight) {
  // hardware_concurrency() may return 0, hence the lower bound of 1. On two cores the 24 MiB case
  // then expects 2 threads, not 3.
  const unsigned cap = std::min(std::max(1u, std::thread::hardware_concurrency()), 8u);
  constexpr std::size_t kMiB = 1u << 20;
  const std::pair<std::size_t, unsigned> cases[] = {
      {0, 1}, {8 * kMiB - 1, 1}, {16 * kMiB - 1, 1}, {16 * kMiB, 2}, {24 * kMiB, 3}, {std::size_t{1} << 40, 8},
  };
  for (const auto& [bytes, threads] : cases) EXPECT_EQ(WorkerCount(bytes), std::min(threads, cap)) << bytes;
}

}  // namespace
}  // namespace ravenlog
