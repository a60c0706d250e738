#pragma once

// Memory for the names of one history level: a block of UTF-16 units,
// left uninitialised, mapped from the system on its own. A block of at
// least a huge page is aligned to huge pages, the kernel is asked to back
// it with them and its pages are made at once, so that filling a level of
// a million names costs a few calls instead of a page fault per 4 KiB.
// Freeing a block gives its memory straight back.

#include <cstddef>

class NameBlock {
public:
    static constexpr std::size_t HugePage = std::size_t(2) << 20;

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
