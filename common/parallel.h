#pragma once

#include <cstddef>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace ravenlog {

// The threads a job over this many bytes is given: one per 8 MiB, at least one, and no more than
// the cores or 8. Small files stay on the caller's thread.
unsigned WorkerCount(std::size_t bytes);

namespace detail {
// Throws what std::thread throws when the system has no thread left (std::system_error), when a
// test has said that no more threads can start.
void CheckThreadCanStart();
}  // namespace detail

// Tests make starting a thread fail, as when the system has no threads left: while the object
// lives, at most `threads` more threads start.
class ScopedThreadLimitForTesting {
 public:
  explicit ScopedThreadLimitForTesting(int threads);
  ~ScopedThreadLimitForTesting();
  ScopedThreadLimitForTesting(const ScopedThreadLimitForTesting&) = delete;
  ScopedThreadLimitForTesting& operator=(const ScopedThreadLimitForTesting&) = delete;
};

// Runs work(i) for i in [0, count), on up to count threads, the caller's among them. A thread the
// system will not start leaves its share to the caller's thread: the work is done all the same,
// only later. work must not throw on another thread.
template <typename Work>
void ParallelFor(std::size_t count, Work work) {
  if (count == 0) return;
  std::vector<std::thread> threads;
  std::size_t started = 1;
  try {
    threads.reserve(count - 1);
    for (; started < count; ++started) {
      detail::CheckThreadCanStart();
      threads.emplace_back(work, started);
    }
  } catch (const std::system_error&) {
  } catch (const std::bad_alloc&) {
  }
  // Joined however the caller's share ends, so no running thread is ever destroyed.
  struct Join {
    std::vector<std::thread>& threads;
    ~Join() {
      for (std::thread& t : threads) t.join();
    }
  } join{threads};
  work(std::size_t{0});
  for (std::size_t i = started; i < count; ++i) work(i);
}

}  // namespace ravenlog
