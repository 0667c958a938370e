// The lock of the workspace pool: the pool's entries and cursor, and the
// use-count cells of its entries as pooled matrices take and give them back,
// so that threads draw temporaries from the one pool without taking the same
// entry. Recursive: a pooled construction holds it across MatrixPool's own
// locked operations.
#pragma once

#include <mutex>

namespace dorv {
std::recursive_mutex& poolLock();
}  // namespace dorv
