#include "platform/unicode/unicode.h"

#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/unorm2.h>
#include <unicode/utf16.h>

#include <array>
#include <bitset>
#include <memory>

namespace {

struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

// The NFC normalizer is a process-wide ICU singleton: fetched once, owned by ICU.
const UNormalizer2* nfcNormalizer() {
    static const UNormalizer2* const normalizer = [] {
        UErrorCode status = U_ZERO_ERROR;
        const UNormalizer2* instance = unorm2_getNFCInstance(&status);
        return U_SUCCESS(status) ? instance : nullptr;
    }();
    return normalizer;
}

// Converts one unit to CP932 and back; true when the same unit comes back.
// Both directions stop at the first unmappable character instead of
// substituting, so only exact mappings count.
bool roundTripsThroughCp932(UConverter* converter, char16_t unit) {
    UErrorCode status = U_ZERO_ERROR;
    ucnv_reset(converter);
    const UChar source[1] = {unit};
    std::array<char, 8> bytes{};
    const int32_t byteCount = ucnv_fromUChars(converter, bytes.data(), bytes.size(), source, 1, &status);
    if (U_FAILURE(status) || byteCount <= 0) {
        return false;
    }
    status = U_ZERO_ERROR;
    ucnv_reset(converter);
    std::array<UChar, 4> back{};
    const int32_t unitCount =
        ucnv_toUChars(converter, back.data(), back.size(), bytes.data(), byteCount, &status);
    return U_SUCCESS(status) && unitCount == 1 && back[0] == unit;
}

// One bit per UTF-16 unit, computed once with a single converter. A lone
// surrogate never converts, so surrogate units are never displayable.
const std::bitset<0x10000>& sjisDisplayableTable() {
    static const std::bitset<0x10000> table = [] {
        std::bitset<0x10000> bits;
        UErrorCode status = U_ZERO_ERROR;
        ConverterPtr converter(ucnv_open("windows-31j", &status));
        if (U_FAILURE(status) || !converter) {
            return bits;
        }
        status = U_ZERO_ERROR;
        ucnv_setFromUCallBack(converter.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
        status = U_ZERO_ERROR;
        ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
        for (std::size_t unit = 0; unit < bits.size(); ++unit) {
            if (!U16_IS_SURROGATE(unit)) {
                bits[unit] = roundTripsThroughCp932(converter.get(), static_cast<char16_t>(unit));
            }
        }
        return bits;
    }();
    return table;
}

} // namespace

std::u16string DivuNormalize(std::u16string_view text) {
    const UNormalizer2* normalizer = nfcNormalizer();
    if (!normalizer || text.empty()) {
        return std::u16string(text);
    }
    const auto length = static_cast<int32_t>(text.size());
    UErrorCode status = U_ZERO_ERROR;
    // Already-normal text (the common case for file names) is returned as is.
    if (unorm2_isNormalized(normalizer, text.data(), length, &status) && U_SUCCESS(status)) {
        return std::u16string(text);
    }
    // NFC seldom grows a text; start with its length and retry at the reported size.
    std::u16string result(text.size(), u'\0');
    status = U_ZERO_ERROR;
    int32_t needed = unorm2_normalize(normalizer, text.data(), length, result.data(),
                                      static_cast<int32_t>(result.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        result.assign(static_cast<std::size_t>(needed), u'\0');
        status = U_ZERO_ERROR;
        needed = unorm2_normalize(normalizer, text.data(), length, result.data(),
                                  static_cast<int32_t>(result.size()), &status);
    }
    if (U_FAILURE(status)) {
        return std::u16string(text);
    }
    result.resize(static_cast<std::size_t>(needed));
    return result;
}

bool DivuIsFullWidth(std::u16string_view text, std::size_t index, bool wide) {
    if (index >= text.size()) {
        return false;
    }
    UChar32 codePoint = text[index];
    if (U16_IS_LEAD(codePoint) && index + 1 < text.size() && U16_IS_TRAIL(text[index + 1])) {
        codePoint = U16_GET_SUPPLEMENTARY(codePoint, text[index + 1]);
    }
    switch (u_getIntPropertyValue(codePoint, UCHAR_EAST_ASIAN_WIDTH)) {
    case U_EA_FULLWIDTH:
    case U_EA_WIDE:
        return true;
    case U_EA_AMBIGUOUS:
        return wide;
    default:
        return false;
    }
}

bool IsSjisDisplayable(char16_t unit) {
    return sjisDisplayableTable()[unit];
}

bool IsCharUpperW(char16_t unit) {
    return unit >= u'A' && unit <= u'Z';
}

bool IsCharLowerW(char16_t unit) {
    return unit >= u'a' && unit <= u'z';
}
