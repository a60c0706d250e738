#include "platform/files/alignedmap.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <new>

namespace {

void* mapAnonymous(std::size_t bytes) {
    void* area = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED)
        throw std::bad_alloc();
    return area;
}

} // namespace

void* MapAligned(std::size_t bytes, std::size_t alignment) {
    if (alignment <= static_cast<std::size_t>(sysconf(_SC_PAGESIZE)))
        return mapAnonymous(bytes);
    // One alignment more than needed, then the unaligned ends go back.
    const auto area = reinterpret_cast<std::uintptr_t>(mapAnonymous(bytes + alignment));
    const std::uintptr_t start = (area + alignment - 1) & ~(std::uintptr_t(alignment) - 1);
    const std::uintptr_t end = area + bytes + alignment;
    if (start > area)
        munmap(reinterpret_cast<void*>(area), start - area);
    if (end > start + bytes)
        munmap(reinterpret_cast<void*>(start + bytes), end - start - bytes);
    return reinterpret_cast<void*>(start);
}
