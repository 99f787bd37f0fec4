#include "common/parallel.h"

#include <algorithm>

namespace ravenlog {

namespace {
constexpr std::size_t kBytesPerThread = 8u << 20;
}  // namespace

unsigned WorkerCount(std::size_t bytes) {
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  return static_cast<unsigned>(std::clamp<std::size_t>(bytes / kBytesPerThread, 1, std::min(cores, 8u)));
}

}  // namespace ravenlog
