// The replacement part of a substitution, parsed once per command.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kaldro::bregexp {

class Replacement {
public:
    // Offset pair value of a group that took no part in the match.
    static constexpr std::size_t unset = ~std::size_t{0};

    // Parses the replacement text: \1..\9 (and \0 for the whole match), $n
    // and ${n} with any number of digits, $& (the whole match), $` and $'
    // (the text before and after it); the character escapes \n \t \r \f \e
    // \a \xHH \x{H...}; the case escapes of Perl: \U and \L turn what
    // follows to upper or lower case until \E or another \U or \L, \u and \l
    // turn the next character to title or lower case (before \U or \L and
    // the first of them when both come); a backslash before any other
    // character (\\, \$) stands for that character. A "$" that starts none of
    // these is kept.
    bool parse(std::u16string_view text, std::string& error);

    // Appends the text for one match of `subject`: `offsets` holds the start
    // and end offsets of the whole match and of groups 1 to `groupCount`. A
    // group beyond the count or without a match gives the empty text.
    void expand(std::u16string& out, std::u16string_view subject, const std::size_t* offsets,
                int groupCount) const;

private:
    enum class PieceKind { Text, Group, Before, After, Upper, Lower, EndCase, TitleNext, LowerNext };
    struct Piece {
        PieceKind kind;
        std::u16string text;
        int group = 0;
    };

    // The case escape whose letter is at `pos` (behind a backslash), or Text.
    static PieceKind caseEscape(std::u16string_view text, std::size_t pos);
    void addPiece(PieceKind kind, int group, std::u16string& pending);
    // Appends the text for one match through `writer`, which applies the
    // case escapes.
    template <typename Writer>
    void write(Writer& writer, std::u16string_view subject, const std::size_t* offsets, int groupCount) const;

    std::vector<Piece> pieces_;
    bool caseEscapes_ = false;
};

} // namespace kaldro::bregexp
