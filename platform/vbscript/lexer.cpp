/*
 * Turns UTF-16 script source into a flat vector of tokens, ending with a Newline token and then an
 * End token. tokenize builds a Lexer, whose run loop dispatches on the current character: to
 * lexString, lexDate, lexNumber or lexRadix, or to inline handling of bracketed names, words,
 * colons and operators. The Lexer tracks its position, the start of the current line and the line
 * number. newline and continuation advance all three, so each token gets a 1-based line and a
 * 0-based column counted in code units. Every lexing error is thrown as a VbError through
 * syntaxError, carrying the line and column where it was found.
 */
#include "platform/vbscript/lexer.h"

#include "platform/vbscript/datetime.h"
#include "platform/vbscript/textutil.h"

#include <cmath>
#include <string>
#include <unordered_map>

namespace vbs {

// Always throws, so callers may end a switch case or a branch with it without a break or a return.
void syntaxError(ErrorNumber number, int line, int col) {
    VbError e;
    e.number = number;
    e.line = line;
    e.column = col;
    throw e;
}

namespace {

// Expects the already lowercased word. The table is a function-local static, built once on the
// first call. Any word not in it yields Kw::None.
Kw keyword(const std::u16string& l) {
    static const std::unordered_map<std::u16string, Kw> map = {
        {u"and", Kw::And},       {u"as", Kw::As},           {u"byref", Kw::ByRef},
        {u"byval", Kw::ByVal},   {u"call", Kw::Call},       {u"case", Kw::Case},
        {u"class", Kw::Class},   {u"const", Kw::Const},     {u"dim", Kw::Dim},
        {u"do", Kw::Do},         {u"each", Kw::Each},       {u"else", Kw::Else},
        {u"elseif", Kw::ElseIf}, {u"empty", Kw::Empty},     {u"end", Kw::End},
        {u"eqv", Kw::Eqv},       {u"erase", Kw::Erase},     {u"exit", Kw::Exit},
        {u"false", Kw::False},   {u"for", Kw::For},         {u"function", Kw::Function},
        {u"goto", Kw::GoTo},     {u"if", Kw::If},           {u"imp", Kw::Imp},
        {u"in", Kw::In},         {u"is", Kw::Is},           {u"loop", Kw::Loop},
        {u"me", Kw::Me},         {u"mod", Kw::Mod},         {u"new", Kw::New},
        {u"next", Kw::Next},     {u"not", Kw::Not},         {u"nothing", Kw::Nothing},
        {u"null", Kw::Null},     {u"on", Kw::On},           {u"option", Kw::Option},
        {u"or", Kw::Or},         {u"private", Kw::Private}, {u"property", Kw::Property},
        {u"public", Kw::Public}, {u"redim", Kw::ReDim},     {u"resume", Kw::Resume},
        {u"select", Kw::Select}, {u"set", Kw::Set},         {u"stop", Kw::Stop},
        {u"sub", Kw::Sub},       {u"then", Kw::Then},       {u"to", Kw::To},
        {u"true", Kw::True},     {u"until", Kw::Until},     {u"wend", Kw::Wend},
        {u"while", Kw::While},   {u"with", Kw::With},       {u"xor", Kw::Xor},
    };
    const auto it = map.find(l);
    return it == map.end() ? Kw::None : it->second;
}

bool isIdentStart(char16_t c) {
    // Code units 0x3000 and 0xFEFF are excluded here because isBlank treats them as blanks.
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= 0x80 && c != 0x3000 && c != 0xFEFF);
}

// Digits and underscores may follow the first character but cannot start a name.
bool isIdentChar(char16_t c) {
    return isIdentStart(c) || (c >= u'0' && c <= u'9') || c == u'_';
}

bool isBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == 0x3000 || c == 0xFEFF || c == 0xA0;
}

class Lexer {
public:
    explicit Lexer(const std::u16string& s)
        : m_s(s) {}

    std::vector<Token> run() {
        std::vector<Token> out;
        while (m_i < m_s.size()) {
            const char16_t c = m_s[m_i];
            if (isBlank(c)) {
                ++m_i;
                continue;
            }
            // Only line breaks produce Newline tokens. A comment and a continuation skip text
            // without emitting one.
            if (c == u'\r' || c == u'\n') {
                newline(out);
                continue;
            }
            if (c == u'\'') {
                skipComment();
                continue;
            }
            Token t;
            t.line = m_line;
            t.col = static_cast<int>(m_i - m_lineStart);
            // An underscore that is not followed only by blanks up to the line end is not a
            // continuation. Since it is not an identifier start either, it falls to the operator
            // switch and raises errInvalidCharacter.
            if (c == u'_' && continuation()) {
                continue;
            }
            if (c == u'"') {
                lexString(t);
            } else if (c == u'#') {
                lexDate(t);
            } else if ((c >= u'0' && c <= u'9') ||
                       (c == u'.' && m_i + 1 < m_s.size() && m_s[m_i + 1] >= u'0' && m_s[m_i + 1] <= u'9' &&
                        !afterOperand(out))) {
                // A dot followed by a digit starts a number only when the previous token is not an
                // identifier or a ")". So "x = .5" lexes 0.5, while "a.5" lexes as the name a, a
                // dot, and the number 5.
                lexNumber(t);
            } else if (c == u'&' && m_i + 1 < m_s.size() &&
                       (m_s[m_i + 1] == u'h' || m_s[m_i + 1] == u'H' || m_s[m_i + 1] == u'o' ||
                        m_s[m_i + 1] == u'O' || (m_s[m_i + 1] >= u'0' && m_s[m_i + 1] <= u'7'))) {
                // The radix form needs an h, an o or an octal digit after "&". Otherwise "&" stays
                // the concatenation operator, so "&8" lexes as an operator followed by the number
                // 8.
                lexRadix(t);
            } else if (c == u'[') {
                // A bracketed name must close on its own line. The brackets are dropped and no
                // keyword check is done, so [end] becomes an identifier.
                const std::size_t end = m_s.find(u']', m_i);
                if (end == std::u16string::npos || m_s.find_first_of(u"\r\n", m_i) < end)
                    syntaxError(errExpectedCloseBracket, t.line, t.col);
                t.type = Tok::Ident;
                t.text = m_s.substr(m_i + 1, end - m_i - 1);
                t.ltext = lowerAscii(t.text);
                m_i = end + 1;
            } else if (isIdentStart(c)) {
                const std::size_t start = m_i;
                while (m_i < m_s.size() && isIdentChar(m_s[m_i]))
                    ++m_i;
                t.text = m_s.substr(start, m_i - start);
                t.ltext = lowerAscii(t.text);
                // A word right after a dot is a member name. Keywords and rem are not recognised
                // there, so obj.End is an identifier and obj.Rem does not start a comment.
                const bool afterDot = !out.empty() && out.back().type == Tok::Op && out.back().op == u'.';
                if (t.ltext == u"rem" && !afterDot) {
                    skipComment();
                    continue;
                }
                t.kw = afterDot ? Kw::None : keyword(t.ltext);
                t.type = t.kw == Kw::None ? Tok::Ident : Tok::Keyword;
                // The length limit applies to the text as written, counted in UTF-16 code units.
                if (t.text.size() > 255)
                    syntaxError(errIdentifierTooLong, t.line, t.col);
            } else if (c == u':') {
                t.type = Tok::Colon;
                ++m_i;
            } else {
                t.type = Tok::Op;
                // At the end of input n is 0, which matches no two-character operator.
                const char16_t n = m_i + 1 < m_s.size() ? m_s[m_i + 1] : 0;
                switch (c) {
                case u'<':
                    if (n == u'>') {
                        t.op = opNe;
                        ++m_i;
                    } else if (n == u'=') {
                        t.op = opLe;
                        ++m_i;
                    } else {
                        t.op = u'<';
                    }
                    break;
                case u'>':
                    if (n == u'=') {
                        t.op = opGe;
                        ++m_i;
                    } else {
                        t.op = u'>';
                    }
                    break;
                case u'=':
                    // "=<" and "=>" are accepted as the same operators as "<=" and ">=".
                    if (n == u'<') {
                        t.op = opLe;
                        ++m_i;
                    } else if (n == u'>') {
                        t.op = opGe;
                        ++m_i;
                    } else {
                        t.op = u'=';
                    }
                    break;
                case u'+':
                case u'-':
                case u'*':
                case u'/':
                case u'\\':
                case u'^':
                case u'&':
                case u'(':
                case u')':
                case u',':
                case u'.':
                    t.op = c;
                    break;
                default:
                    syntaxError(errInvalidCharacter, t.line, t.col);
                }
                // Steps past the operator's last character. Two-character operators have already
                // advanced past their first one.
                ++m_i;
            }
            out.push_back(std::move(t));
        }
        // The trailing Newline closes the last statement even when the source has no final line
        // break. End then marks the end of the input.
        Token nl;
        nl.type = Tok::Newline;
        nl.line = m_line;
        nl.col = static_cast<int>(m_i - m_lineStart);
        out.push_back(nl);
        Token end;
        end.type = Tok::End;
        end.line = m_line;
        end.col = nl.col;
        out.push_back(end);
        return out;
    }

private:
    static bool afterOperand(const std::vector<Token>& out) {
        if (out.empty())
            return false;
        const Token& t = out.back();
        // Identifiers and a closing parenthesis can be followed by member access, which is why a
        // dot after them is not read as a decimal point.
        return t.type == Tok::Ident || (t.type == Tok::Op && t.op == u')');
    }

    void newline(std::vector<Token>& out) {
        Token t;
        t.type = Tok::Newline;
        t.line = m_line;
        t.col = static_cast<int>(m_i - m_lineStart);
        // CR LF counts as one line break. A lone CR or a lone LF each count as one too.
        if (m_s[m_i] == u'\r' && m_i + 1 < m_s.size() && m_s[m_i + 1] == u'\n')
            ++m_i;
        ++m_i;
        ++m_line;
        m_lineStart = m_i;
        out.push_back(t);
    }

    void skipComment() {
        // Stops before the line break, so the run loop still emits the Newline token for it.
        while (m_i < m_s.size() && m_s[m_i] != u'\r' && m_s[m_i] != u'\n')
            ++m_i;
    }

    // "_" followed by blanks up to the end of the line joins the next line.
    bool continuation() {
        std::size_t j = m_i + 1;
        while (j < m_s.size() && isBlank(m_s[j]))
            ++j;
        // Any non-blank character after the underscore cancels the continuation. Reaching the end
        // of input counts as a line end.
        if (j < m_s.size() && m_s[j] != u'\r' && m_s[j] != u'\n')
            return false;
        if (j < m_s.size() && m_s[j] == u'\r' && j + 1 < m_s.size() && m_s[j + 1] == u'\n')
            ++j;
        // Skips past the line break without emitting a token, so the next line's tokens continue
        // the current statement.
        m_i = j + 1;
        ++m_line;
        m_lineStart = m_i;
        return true;
    }

    // Inside a string a doubled quote stands for one quote. A string that reaches a line break or
    // the end of input is an error.
    void lexString(Token& t) {
        t.type = Tok::String;
        ++m_i;
        for (;;) {
            if (m_i >= m_s.size() || m_s[m_i] == u'\r' || m_s[m_i] == u'\n')
                syntaxError(errUnterminatedString, t.line, t.col);
            if (m_s[m_i] == u'"') {
                if (m_i + 1 < m_s.size() && m_s[m_i + 1] == u'"') {
                    t.text += u'"';
                    m_i += 2;
                    continue;
                }
                ++m_i;
                break;
            }
            t.text += m_s[m_i++];
        }
        // The token's value holds the unescaped text, not the source spelling.
        t.value = Value::str(t.text);
    }

    void lexDate(Token& t) {
        const std::size_t end = m_s.find(u'#', m_i + 1);
        const std::size_t eol = m_s.find_first_of(u"\r\n", m_i);
        // The closing # must lie on the same line. When no line break follows, eol is npos and the
        // comparison always passes.
        if (end == std::u16string::npos || end > eol)
            syntaxError(errSyntax, t.line, t.col);
        double d;
        if (!parseDateText(std::u16string_view(m_s).substr(m_i + 1, end - m_i - 1), d, true, 2000))
            syntaxError(errSyntax, t.line, t.col);
        t.type = Tok::Date;
        t.value = Value::date(d);
        m_i = end + 1;
    }

    // Reads digits, an optional fraction, then an exponent, which is consumed only when a digit
    // follows its optional sign. For example, "1e5" gives the double 100000, while in "1e" the e
    // is left unread and rejected below.
    void lexNumber(Token& t) {
        t.type = Tok::Number;
        const std::size_t start = m_i;
        bool isFloat = false;
        while (m_i < m_s.size() && m_s[m_i] >= u'0' && m_s[m_i] <= u'9')
            ++m_i;
        if (m_i < m_s.size() && m_s[m_i] == u'.') {
            isFloat = true;
            ++m_i;
            while (m_i < m_s.size() && m_s[m_i] >= u'0' && m_s[m_i] <= u'9')
                ++m_i;
        }
        if (m_i < m_s.size() && (m_s[m_i] == u'e' || m_s[m_i] == u'E')) {
            std::size_t j = m_i + 1;
            if (j < m_s.size() && (m_s[j] == u'+' || m_s[j] == u'-'))
                ++j;
            if (j < m_s.size() && m_s[j] >= u'0' && m_s[j] <= u'9') {
                isFloat = true;
                m_i = j;
                while (m_i < m_s.size() && m_s[m_i] >= u'0' && m_s[m_i] <= u'9')
                    ++m_i;
            }
        }
        // A letter directly after a number, as in "12abc" or "1e", is a missing statement
        // separator.
        if (m_i < m_s.size() && isIdentStart(m_s[m_i]))
            syntaxError(errExpectedEndOfStatement, m_line, static_cast<int>(m_i - m_lineStart));
        // Narrowing each code unit to char is exact here, because only ASCII digits, ".", "e"/"E"
        // and a sign were consumed.
        std::string ascii;
        for (std::size_t k = start; k < m_i; ++k)
            ascii += static_cast<char>(m_s[k]);
        const double d = std::strtod(ascii.c_str(), nullptr);
        // Literals too large for a double, such as "1e400", overflow to infinity and are rejected.
        if (std::isinf(d))
            syntaxError(errInvalidNumber, t.line, t.col);
        // Literals with a fraction or an exponent become doubles. Plain digit strings go through
        // Value::number.
        t.value = isFloat ? Value::dbl(d) : Value::number(d);
    }

    void lexRadix(Token& t) {
        t.type = Tok::Number;
        ++m_i;
        int radix = 8;
        // A bare "&" followed by a digit keeps the default radix 8, just like "&O".
        if (m_s[m_i] == u'h' || m_s[m_i] == u'H') {
            radix = 16;
            ++m_i;
        } else if (m_s[m_i] == u'o' || m_s[m_i] == u'O') {
            ++m_i;
        }
        std::uint64_t n = 0;
        int digits = 0;
        for (; m_i < m_s.size(); ++m_i) {
            const char16_t c = m_s[m_i];
            int d;
            if (c >= u'0' && c <= u'9')
                d = c - u'0';
            else if (radix == 16 && c >= u'a' && c <= u'f')
                d = c - u'a' + 10;
            else if (radix == 16 && c >= u'A' && c <= u'F')
                d = c - u'A' + 10;
            else
                break;
            // Decimal digits are accepted first and then checked against the radix, so "&O8" or
            // "&19" raises errInvalidNumber rather than ending the literal.
            if (d >= radix)
                syntaxError(errInvalidNumber, t.line, t.col);
            n = n * radix + d;
            ++digits;
            // Checked after every digit, so n never exceeds 36 bits and the uint64 cannot
            // overflow.
            if (n > 0xFFFFFFFFull)
                syntaxError(errInvalidNumber, t.line, t.col);
        }
        if (digits == 0)
            syntaxError(errInvalidNumber, t.line, t.col);
        bool forceLong = false;
        // A trailing "&" forces the Long type even for small values.
        if (m_i < m_s.size() && m_s[m_i] == u'&') {
            forceLong = true;
            ++m_i;
        }
        // Values up to 0xFFFF wrap into a 16-bit Integer: &HFFFF is -1 and &H8000 is -32768.
        // Larger or forced values wrap from 32 bits into a Long, so &H10000 is 65536 and
        // &HFFFFFFFF is -1.
        if (!forceLong && n <= 0xFFFF)
            t.value = Value::integer(static_cast<std::int16_t>(n));
        else
            t.value = Value::lng(static_cast<std::int32_t>(static_cast<std::uint32_t>(n)));
    }

    // Holds a reference to the source, so a Lexer must not outlive the string it was built on.
    // tokenize keeps it a temporary for that reason.
    const std::u16string& m_s;
    std::size_t m_i = 0;
    std::size_t m_lineStart = 0;
    int m_line = 1;
};

} // namespace

std::vector<Token> tokenize(const std::u16string& source) {
    return Lexer(source).run();
}

} // namespace vbs
