#pragma once

// Memory for the names of one history level: a block of UTF-16 units,
// left uninitialised, mapped from the system on its own. A large block has
// its pages made at once, so that filling a level of a million names costs
// a few calls instead of a page fault per 4 KiB. Huge pages are not asked
// for: on a busy machine the kernel may stop to compact memory for them,
// which stalled a step for up to a second. Freeing a block gives its
// memory straight back.

#include <cstddef>

class NameBlock {
public:
    // Blocks of at least this size have their pages made at once.
    static constexpr std::size_t LargeBlock = std::size_t(2) << 20;

    // A block of at least `units` units; throws std::bad_alloc when the
    // system has no memory for it.
    explicit NameBlock(std::size_t units);
    ~NameBlock();
    NameBlock(NameBlock&& other) noexcept;
    NameBlock& operator=(NameBlock&& other) noexcept;
    NameBlock(const NameBlock&) = delete;
    NameBlock& operator=(const NameBlock&) = delete;

    char16_t* data() const { return data_; }

private:
    char16_t* data_ = nullptr;
    std::size_t bytes_ = 0;
};
