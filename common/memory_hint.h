#pragma once

#include <cstddef>

namespace ravenlog {

// Asks the system to back a large, not yet touched buffer with huge pages. A million-line log
// fills a few hundred MB, and on a 4 KiB page the page faults cost more than the conversion.
// Does nothing for small buffers or where the system offers no such hint.
void AdviseHugePages(void* data, std::size_t bytes);

}  // namespace ravenlog
