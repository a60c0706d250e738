#pragma once

// Splits a fuzzer's bytes into the values a target needs: integers, bytes
// and UTF-16 texts taken from the front, the rest as one text. Reading past
// the end gives zeros and empty texts, so every input is a valid one.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size)
        : data_(data)
        , size_(size) {}

    bool empty() const { return pos_ >= size_; }

    uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }

    int32_t int32() {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value |= static_cast<uint32_t>(byte()) << (8 * i);
        return static_cast<int32_t>(value);
    }

    // A text of up to `maxUnits` UTF-16 units: a length byte, then two bytes
    // a unit (any unit, lone surrogates included).
    std::u16string text(size_t maxUnits = 255) {
        size_t length = byte();
        if (length > maxUnits)
            length = maxUnits;
        std::u16string result;
        for (size_t i = 0; i < length && !empty(); ++i) {
            const uint8_t low = byte();
            result.push_back(static_cast<char16_t>(low | (byte() << 8)));
        }
        return result;
    }

    // Everything that is left, read as UTF-8 bytes (invalid bytes included).
    std::string rest() {
        std::string result(reinterpret_cast<const char*>(data_ + pos_), size_ - pos_);
        pos_ = size_;
        return result;
    }

    // The remaining bytes as UTF-16 units (an odd last byte is dropped).
    std::u16string restUtf16() {
        std::u16string result((size_ - pos_) / 2, u'\0');
        std::memcpy(result.data(), data_ + pos_, result.size() * 2);
        pos_ = size_;
        return result;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};
