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
      if (i == 0) first = std::this_thread::get_id();
    });
    for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(runs[i].load(), 1) << "index " << i << " of " << count;
    if (count > 0) {
      EXPECT_EQ(first, std::this_thread::get_id());
    }
  }
}

TEST(WorkerCount, OneThreadPerEightMebibytesWithinTheCoresAndEight) {
  const unsigned cap = std::min(std::max(1u, std::thread::hardware_concurrency()), 8u);
  constexpr std::size_t kMiB = 1u << 20;
  const std::pair<std::size_t, unsigned> cases[] = {
      {0, 1}, {8 * kMiB - 1, 1}, {16 * kMiB - 1, 1}, {16 * kMiB, 2}, {24 * kMiB, 3}, {std::size_t{1} << 40, 8},
  };
  for (const auto& [bytes, threads] : cases) EXPECT_EQ(WorkerCount(bytes), std::min(threads, cap)) << bytes;
}

}  // namespace
}  // namespace ravenlog
