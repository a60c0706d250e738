#pragma once

#include <cstddef>

// Anonymous read-write memory of `bytes` starting on a multiple of
// `alignment` (a power of two; `bytes` a multiple of the page size), mapped
// from the system on its own and given back with munmap(area, bytes).
// Throws std::bad_alloc when the system has no memory for it.
void* MapAligned(std::size_t bytes, std::size_t alignment);
