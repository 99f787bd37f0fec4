#pragma once

namespace ravenlog::view {

// Hands the pages the allocator keeps after large frees back to the system, where the C library
// allows it (glibc); elsewhere it does nothing. For after a whole log's worth of memory is freed.
void ReturnFreedMemory();

}  // namespace ravenlog::view
