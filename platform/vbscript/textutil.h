// Letter case and Shift-JIS code helpers for the string functions.
#pragma once

#include <string>
#include <string_view>

namespace vbs {

std::u16string toUpper(std::u16string_view s);
std::u16string toLower(std::u16string_view s);
// Case folding for text comparison (vbTextCompare); keeps the length.
char16_t foldCase(char16_t c);
std::u16string foldCase(std::u16string_view s);
std::u16string lowerAscii(std::u16string_view s);

// Code of the first character in the Japanese ANSI code page (Shift-JIS), as Asc gives it,
// and the character of such a code, as Chr takes it; false when there is none.
bool ansiCode(char16_t c, int& code);
bool ansiChar(int code, char16_t& c);

// Position of the first `needle` in `hay` starting at or after `from`, and of the last one
// starting at or before `last`; npos when there is none. Both take time in proportion to the
// lengths of the texts, however the texts repeat themselves: needles up to shortNeedle long
// are searched the plain way (its worst case stays linear with a small factor), longer ones
// with Knuth-Morris-Pratt.
constexpr std::size_t shortNeedle = 16;
std::size_t findLongText(std::u16string_view hay, std::u16string_view needle, std::size_t from);
inline std::size_t findText(std::u16string_view hay, std::u16string_view needle, std::size_t from = 0) {
    return needle.size() <= shortNeedle ? hay.find(needle, from) : findLongText(hay, needle, from);
}
std::size_t findLastLongText(std::u16string_view hay, std::u16string_view needle, std::size_t last);
inline std::size_t findLastText(std::u16string_view hay, std::u16string_view needle, std::size_t last) {
    return needle.size() <= shortNeedle ? hay.rfind(needle, last) : findLastLongText(hay, needle, last);
}

std::string toUtf8(std::u16string_view s);
std::u16string fromUtf8(std::string_view s);

} // namespace vbs
