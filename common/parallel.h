#pragma once

#include <cstddef>
#include <thread>
#include <vector>

namespace ravenlog {

// The threads a job over this many bytes is given: one per 8 MiB, at least one, and no more than
// the cores or 8. Small files stay on the caller's thread.
unsigned WorkerCount(std::size_t bytes);

// Runs work(i) for i in [0, count), on count threads (the caller's among them).
template <typename Work>
void ParallelFor(std::size_t count, Work work) {
  std::vector<std::thread> threads;
  threads.reserve(count > 0 ? count - 1 : 0);
  for (std::size_t i = 1; i < count; ++i) threads.emplace_back(work, i);
  if (count > 0) work(std::size_t{0});
  for (std::thread& t : threads) t.join();
}

}  // namespace ravenlog
