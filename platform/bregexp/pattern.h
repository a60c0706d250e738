// Perl's spellings of Unicode properties and class ranges in a pattern, written in forms PCRE2 knows.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kaldro::bregexp {

// A pattern as PCRE2 is given it. Perl's properties that PCRE2 does not know
// or takes otherwise are written as PCRE2's own property or as the code-point
// ranges of the property (from ICU): blocks (\p{InHiragana}, \p{Block=...},
// \p{Blk: ...}), "Is" in front of any name (\p{IsHan}), long names of
// general categories (\p{Uppercase_Letter}, \p{gc=Nd}), scripts and script
// extensions (\p{sc=Hira}, \p{Script_Extensions=Kana}; \p{Common} and
// \p{Inherited} as perl's script extensions), L& and L_, perl's own classes
// (\p{Word}, \p{XPosixPunct}, \p{PosixAlpha} ...), binary properties and
// other properties with a value (\p{Alpha=Y}, \p{ea=W}, \p{Age=3.0}); names
// are compared loosely as perl compares them, negated as \P{...} or \p{^...}.
// Under the i option the properties of one case stand for all cased
// letters, as in perl. Ranges match case-sensitively, as in perl, except
// inside a bracketed class under the i option, where PCRE2 adds the other
// cases of the class's letters. A "-" in a class next to a class escape
// (\w-. or a-\d) is written \-: perl takes it as a character where PCRE2
// would refuse the range. Everything else stands as written. `extended`:
// the pattern has the x option (comments from "#" to the line end);
// `caseless`: the i option.
class PatternText {
public:
    PatternText(std::u16string_view pattern, bool extended, bool caseless);

    const std::u16string& text() const { return text_; }

    // The offset in the pattern as written of `offset` in text(); for an
    // offset inside a rewritten property, the start of that property.
    std::size_t originalOffset(std::size_t offset) const;

private:
    enum class ClassItem { None, Character, Escape };

    // Whether a class item at `pos` is one that stands for many characters
    // (\w, \d, \p{...}, [:alpha:] ...).
    bool classEscape(std::size_t pos) const;
    // The end of the class item at `pos`, rewriting it where it needs it.
    std::size_t classItemEnd(std::size_t pos);
    // The end of the escape at `pos`, rewriting a property that PCRE2 does
    // not know as perl does.
    std::size_t escapeEnd(std::size_t pos, bool inClass);
    // Writes `written` in place of `length` units of the pattern at `pos`.
    void replace(std::size_t pos, std::size_t length, std::u16string_view written);

    struct Edit {
        std::size_t original;
        std::size_t originalLength;
        std::size_t written;
        std::size_t writtenLength;
    };
    std::u16string_view pattern_;
    bool caseless_;
    std::u16string text_;
    std::size_t copied_ = 0; // units of the pattern in text_
    std::vector<Edit> edits_;
};

} // namespace kaldro::bregexp
