// Splits the text given to AddCode into tokens: words, numbers, strings, dates, operators
// and the ends of statements. Errors in the text throw VbError with VBScript's compilation
// error numbers and their position.
#pragma once

#include "platform/vbscript/value.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vbs {

enum class Kw : std::uint8_t {
    None,
    And,
    As,
    ByRef,
    ByVal,
    Call,
    Case,
    Class,
    Const,
    Dim,
    Do,
    Each,
    Else,
    ElseIf,
    Empty,
    End,
    Eqv,
    Erase,
    Exit,
    False,
    For,
    Function,
    GoTo,
    If,
    Imp,
    In,
    Is,
    Loop,
    Me,
    Mod,
    New,
    Next,
    Not,
    Nothing,
    Null,
    On,
    Option,
    Or,
    Private,
    Property,
    Public,
    ReDim,
    Resume,
    Select,
    Set,
    Stop,
    Sub,
    Then,
    To,
    True,
    Until,
    Wend,
    While,
    With,
    Xor,
};

enum class Tok : std::uint8_t { End, Newline, Colon, Ident, Keyword, Number, String, Date, Op };

// Operator codes for two-character operators.
constexpr char16_t opNe = u'N';
constexpr char16_t opLe = u'L';
constexpr char16_t opGe = u'G';

struct Token {
    Tok type = Tok::End;
    Kw kw = Kw::None;
    char16_t op = 0;
    std::u16string text;  // identifier as written, string contents
    std::u16string ltext; // identifier in lower case
    Value value;          // numbers and dates
    int line = 0;
    int col = 0;
};

// Throws the compilation error `number` at a position (1-based line, 0-based column).
[[noreturn]] void syntaxError(ErrorNumber number, int line, int col);

// The tokens of a text; the last two are a Newline and End.
std::vector<Token> tokenize(const std::u16string& source);

} // namespace vbs
