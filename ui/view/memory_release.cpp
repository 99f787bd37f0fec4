/*
 * Makes glibc give free heap pages back to the system.
 */
#include "ui/view/memory_release.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace ravenlog::view {

void ReturnFreedMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace ravenlog::view
