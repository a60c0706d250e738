#include "engine/worklist/nameblock.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <new>
#include <utility>

namespace {

std::size_t roundUp(std::size_t bytes, std::size_t unit) {
    return (bytes + unit - 1) / unit * unit;
}

void* mapAnonymous(std::size_t bytes) {
    void* area = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED)
        throw std::bad_alloc();
    return area;
}

} // namespace

NameBlock::NameBlock(std::size_t units) {
    const std::size_t wanted = (units == 0 ? 1 : units) * sizeof(char16_t);
    if (wanted < HugePage) {
        bytes_ = roundUp(wanted, static_cast<std::size_t>(sysconf(_SC_PAGESIZE)));
        data_ = static_cast<char16_t*>(mapAnonymous(bytes_));
        return;
    }
    // One huge page more than needed, then the unaligned ends go back.
    bytes_ = roundUp(wanted, HugePage);
    const auto area = reinterpret_cast<std::uintptr_t>(mapAnonymous(bytes_ + HugePage));
    const std::uintptr_t start = roundUp(area, HugePage);
    const std::uintptr_t end = area + bytes_ + HugePage;
    if (start > area)
        munmap(reinterpret_cast<void*>(area), start - area);
    if (end > start + bytes_)
        munmap(reinterpret_cast<void*>(start + bytes_), end - start - bytes_);
    data_ = reinterpret_cast<char16_t*>(start);
    // Both only advice: where the kernel gives no huge pages or does not fill
    // the block at once, it works as well. A block this large is filled: its
    // pages are made in one call instead of one fault each.
    madvise(data_, bytes_, MADV_HUGEPAGE);
    madvise(data_, bytes_, MADV_POPULATE_WRITE);
}

NameBlock::~NameBlock() {
    if (data_)
        munmap(data_, bytes_);
}

NameBlock::NameBlock(NameBlock&& other) noexcept
    : data_(std::exchange(other.data_, nullptr))
    , bytes_(std::exchange(other.bytes_, 0)) {}

NameBlock& NameBlock::operator=(NameBlock&& other) noexcept {
    if (this != &other) {
        if (data_)
            munmap(data_, bytes_);
        data_ = std::exchange(other.data_, nullptr);
        bytes_ = std::exchange(other.bytes_, 0);
    }
    return *this;
}
