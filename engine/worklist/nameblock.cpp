#include "engine/worklist/nameblock.h"

#include "platform/files/alignedmap.h"

#include <sys/mman.h>
#include <unistd.h>

#include <utility>

namespace {

std::size_t roundUp(std::size_t bytes, std::size_t unit) {
    return (bytes + unit - 1) / unit * unit;
}

} // namespace

NameBlock::NameBlock(std::size_t units) {
    const std::size_t wanted = (units == 0 ? 1 : units) * sizeof(char16_t);
    const bool large = wanted >= HugePage;
    const std::size_t unit = large ? HugePage : static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    bytes_ = roundUp(wanted, unit);
    data_ = static_cast<char16_t*>(MapAligned(bytes_, unit));
    if (!large)
        return;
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
