// The two character lists of a transliteration, parsed once per command.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kaldro::bregexp {

class Transliteration {
public:
    // Parses the search and replacement lists (ranges such as "a-z", the
    // character escapes of readEscape, "\-" for a literal dash) and the
    // options: d deletes found characters that have no counterpart, s
    // squeezes a run of characters translated to the same character into one.
    bool parse(std::u16string_view search, std::u16string_view replacement, std::u16string_view options,
               std::string& error);

    // Writes the transliterated text to `out` and returns the number of
    // characters found in the search list. Surrogate pairs count as one
    // character; a lone surrogate is a character of its own.
    int apply(std::u16string_view text, std::u16string& out) const;

private:
    struct Range {
        char32_t first;
        char32_t last;
    };
    using List = std::vector<Range>;

    static bool parseList(std::u16string_view text, List& list, std::string& error);
    static std::size_t length(const List& list);
    static char32_t at(const List& list, std::size_t index);

    List search_;
    List replacement_;
    std::size_t replacementLength_ = 0;
    bool delete_ = false;
    bool squeeze_ = false;
};

} // namespace kaldro::bregexp
