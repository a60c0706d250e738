#include "platform/vbscript/textutil.h"

#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace vbs {

namespace {

// Characters of the scripts without case: from the CJK symbols through Yi, Lisu and Vai,
// and the Hangul syllables. Japanese, Chinese and Korean names pass them by.
bool caseless(char16_t c) {
    return (c >= 0x3000 && c < 0xA640) || (c >= 0xAC00 && c < 0xD800);
}

// Maps every character with f, a case mapping. A mapping that changes the number of code
// units of a character is not used: the text keeps its length and is written in place of a
// copy.
template <class F> std::u16string mapCodePoints(std::u16string_view s, F f) {
    std::u16string out(s);
    char16_t* p = out.data();
    const std::size_t n = out.size();
    for (std::size_t i = 0; i < n;) {
        const char16_t c = p[i];
        if (c < 0x80) {
            p[i] = static_cast<char16_t>(f(c));
            ++i;
            continue;
        }
        if (caseless(c)) {
            ++i;
            continue;
        }
        if (U16_IS_LEAD(c) && i + 1 < n && U16_IS_TRAIL(p[i + 1])) {
            const UChar32 m = f(U16_GET_SUPPLEMENTARY(c, p[i + 1]));
            if (m > 0xFFFF) {
                p[i] = U16_LEAD(m);
                p[i + 1] = U16_TRAIL(m);
            }
            i += 2;
            continue;
        }
        const UChar32 m = f(c);
        if (m <= 0xFFFF)
            p[i] = static_cast<char16_t>(m);
        ++i;
    }
    return out;
}

// First i >= 0 with at(i + k) == pat(k) for every k < m, among i + m <= n; npos when none.
template <class Hay, class Pat> std::size_t kmpSearch(std::size_t n, Hay at, std::size_t m, Pat pat) {
    std::vector<std::size_t> border(m, 0);
    for (std::size_t i = 1, k = 0; i < m; ++i) {
        while (k > 0 && pat(i) != pat(k))
            k = border[k - 1];
        if (pat(i) == pat(k))
            ++k;
        border[i] = k;
    }
    for (std::size_t i = 0, k = 0; i < n; ++i) {
        while (k > 0 && at(i) != pat(k))
            k = border[k - 1];
        if (at(i) == pat(k))
            ++k;
        if (k == m)
            return i + 1 - m;
    }
    return std::u16string_view::npos;
}

struct ConverterDeleter {
    void operator()(UConverter* c) const { ucnv_close(c); }
};

UConverter* shiftJis() {
    thread_local std::unique_ptr<UConverter, ConverterDeleter> conv = [] {
        UErrorCode status = U_ZERO_ERROR;
        UConverter* c = ucnv_open("windows-31j", &status);
        if (U_FAILURE(status))
            c = nullptr;
        return std::unique_ptr<UConverter, ConverterDeleter>(c);
    }();
    return conv.get();
}

} // namespace

std::size_t findLongText(std::u16string_view hay, std::u16string_view needle, std::size_t from) {
    if (from > hay.size() || hay.size() - from < needle.size())
        return std::u16string_view::npos;
    const std::u16string_view rest = hay.substr(from);
    const std::size_t at = kmpSearch(
        rest.size(), [rest](std::size_t i) { return rest[i]; }, needle.size(),
        [needle](std::size_t i) { return needle[i]; });
    return at == std::u16string_view::npos ? at : from + at;
}

std::size_t findLastLongText(std::u16string_view hay, std::u16string_view needle, std::size_t last) {
    if (needle.size() > hay.size())
        return std::u16string_view::npos;
    // Searched from the end: both texts read backwards.
    const std::size_t end = std::min(last, hay.size() - needle.size()) + needle.size();
    const std::size_t m = needle.size();
    const std::size_t at = kmpSearch(
        end, [hay, end](std::size_t i) { return hay[end - 1 - i]; }, m,
        [needle, m](std::size_t i) { return needle[m - 1 - i]; });
    return at == std::u16string_view::npos ? at : end - at - m;
}

std::u16string toUpper(std::u16string_view s) {
    return mapCodePoints(s, [](UChar32 c) -> UChar32 {
        if (c < 0x80)
            return c >= u'a' && c <= u'z' ? c - 32 : c;
        return u_toupper(c);
    });
}

std::u16string toLower(std::u16string_view s) {
    return mapCodePoints(s, [](UChar32 c) -> UChar32 {
        if (c < 0x80)
            return c >= u'A' && c <= u'Z' ? c + 32 : c;
        return u_tolower(c);
    });
}

char16_t foldCase(char16_t c) {
    if (c < 0x80)
        return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
    if (U16_IS_SURROGATE(c))
        return c;
    const UChar32 f = u_foldCase(c, U_FOLD_CASE_DEFAULT);
    return f <= 0xFFFF ? static_cast<char16_t>(f) : c;
}

std::u16string foldCase(std::u16string_view s) {
    std::u16string out(s);
    for (char16_t& c : out)
        c = foldCase(c);
    return out;
}

std::u16string lowerAscii(std::u16string_view s) {
    std::u16string out(s);
    for (char16_t& c : out) {
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c + 32);
    }
    return out;
}

bool ansiCode(char16_t c, int& code) {
    if (c < 0x80) {
        code = c;
        return true;
    }
    UConverter* conv = shiftJis();
    if (!conv)
        return false;
    char bytes[8];
    UErrorCode status = U_ZERO_ERROR;
    ucnv_reset(conv);
    ucnv_setFromUCallBack(conv, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    const int32_t n = ucnv_fromUChars(conv, bytes, sizeof bytes, &c, 1, &status);
    if (U_FAILURE(status) || n < 1 || n > 2)
        return false;
    const auto b0 = static_cast<unsigned char>(bytes[0]);
    if (n == 1) {
        code = b0;
        return true;
    }
    const auto b1 = static_cast<unsigned char>(bytes[1]);
    code = static_cast<std::int16_t>((b0 << 8) | b1);
    return true;
}

bool ansiChar(int code, char16_t& c) {
    if (code >= 0 && code < 0x80) {
        c = static_cast<char16_t>(code);
        return true;
    }
    UConverter* conv = shiftJis();
    if (!conv)
        return false;
    const unsigned u = static_cast<unsigned>(code) & 0xFFFF;
    char bytes[2];
    int32_t n;
    if (u <= 0xFF) {
        bytes[0] = static_cast<char>(u);
        n = 1;
    } else {
        bytes[0] = static_cast<char>(u >> 8);
        bytes[1] = static_cast<char>(u & 0xFF);
        n = 2;
    }
    UChar out[4];
    UErrorCode status = U_ZERO_ERROR;
    ucnv_reset(conv);
    ucnv_setToUCallBack(conv, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    const int32_t m = ucnv_toUChars(conv, out, 4, bytes, n, &status);
    if (U_FAILURE(status) || m != 1)
        return false;
    c = out[0];
    return true;
}

std::string toUtf8(std::u16string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t cp = s[i];
        if (U16_IS_LEAD(cp) && i + 1 < s.size() && U16_IS_TRAIL(s[i + 1])) {
            cp = U16_GET_SUPPLEMENTARY(cp, s[i + 1]);
            ++i;
        }
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

std::u16string fromUtf8(std::string_view s) {
    std::u16string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        char32_t cp = 0xFFFD;
        std::size_t len = 1;
        const auto cont = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]) & 0x3F; };
        if (c < 0x80) {
            cp = c;
        } else if ((c & 0xE0) == 0xC0 && i + 1 < s.size()) {
            cp = ((c & 0x1F) << 6) | cont(1);
            len = 2;
        } else if ((c & 0xF0) == 0xE0 && i + 2 < s.size()) {
            cp = ((c & 0x0F) << 12) | (cont(1) << 6) | cont(2);
            len = 3;
        } else if ((c & 0xF8) == 0xF0 && i + 3 < s.size()) {
            cp = ((c & 0x07) << 18) | (cont(1) << 12) | (cont(2) << 6) | cont(3);
            len = 4;
        }
        i += len;
        if (cp >= 0x10000) {
            out += static_cast<char16_t>(U16_LEAD(cp));
            out += static_cast<char16_t>(U16_TRAIL(cp));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

} // namespace vbs
