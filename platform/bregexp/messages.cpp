/*
 * Turns PCRE2's error codes into Japanese messages. compileErrorMessage looks a compile error up
 * in a fixed table, falling back to a text that carries the code's number, and adds the fault's
 * place as a 1-based character position that counts a surrogate pair once. limitMessage names the
 * limit a search stopped at and can append a group found by nestedRepeat, which scans the pattern
 * for the first repeated group that itself holds a quantifier or alternatives. The functions share
 * no state, so they can be called in any order.
 */
#include "platform/bregexp/messages.h"

#include "platform/pcre2/regex.h"

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

namespace kaldro::bregexp {

namespace {

// The compile errors a pattern of a command can meet. The others concern
// options or builds of PCRE2 this library does not use, or PCRE2's own
// faults; they keep their number in a general text.
constexpr std::pair<int, std::u16string_view> compileTexts[] = {
    {PCRE2_ERROR_END_BACKSLASH, u"パターンの末尾に \\ があります"},
    {PCRE2_ERROR_END_BACKSLASH_C, u"パターンの末尾に \\c があります"},
    {PCRE2_ERROR_UNKNOWN_ESCAPE, u"\\ の後の文字を解釈できません"},
    {PCRE2_ERROR_QUANTIFIER_OUT_OF_ORDER, u"{ } の回数の大小が逆です"},
    {PCRE2_ERROR_QUANTIFIER_TOO_BIG, u"{ } の回数が大きすぎます"},
    {PCRE2_ERROR_MISSING_SQUARE_BRACKET, u"文字クラスの閉じ括弧 ] がありません"},
    {PCRE2_ERROR_ESCAPE_INVALID_IN_CLASS, u"文字クラスの中では使えないエスケープです"},
    {PCRE2_ERROR_CLASS_RANGE_ORDER, u"文字クラスの範囲の大小が逆です"},
    {PCRE2_ERROR_QUANTIFIER_INVALID, u"繰り返しの前に繰り返せるものがありません"},
    {PCRE2_ERROR_INVALID_AFTER_PARENS_QUERY, u"(? または (?- の後の文字を解釈できません"},
    {PCRE2_ERROR_POSIX_CLASS_NOT_IN_CLASS, u"POSIX 文字クラスは [ ] の中でだけ使えます"},
    {PCRE2_ERROR_POSIX_NO_SUPPORT_COLLATING, u"POSIX の照合要素は使えません"},
    {PCRE2_ERROR_MISSING_CLOSING_PARENTHESIS, u"閉じ括弧 ) がありません"},
    {PCRE2_ERROR_BAD_SUBPATTERN_REFERENCE, u"ないグループを参照しています"},
    {PCRE2_ERROR_MISSING_COMMENT_CLOSING, u"(?# コメントの閉じ括弧 ) がありません"},
    {PCRE2_ERROR_PARENTHESES_NEST_TOO_DEEP, u"括弧の入れ子が深すぎます"},
    {PCRE2_ERROR_PATTERN_TOO_LARGE, u"パターンが大きすぎます"},
    {PCRE2_ERROR_HEAP_FAILED, u"メモリーが足りません"},
    {PCRE2_ERROR_UNMATCHED_CLOSING_PARENTHESIS, u"開き括弧 ( のない閉じ括弧 ) があります"},
    {PCRE2_ERROR_MISSING_CONDITION_CLOSING, u"条件の閉じ括弧 ) がありません"},
    {PCRE2_ERROR_LOOKBEHIND_NOT_FIXED_LENGTH, u"後読みの長さが一定ではありません"},
    {PCRE2_ERROR_ZERO_RELATIVE_REFERENCE, u"相対参照に 0 は使えません"},
    {PCRE2_ERROR_TOO_MANY_CONDITION_BRANCHES, u"条件付きグループの選択肢が 3 つ以上あります"},
    {PCRE2_ERROR_CONDITION_ASSERTION_EXPECTED, u"(?( の後に条件がありません"},
    {PCRE2_ERROR_BAD_RELATIVE_REFERENCE, u"(?+ または (?- の後に数字がありません"},
    {PCRE2_ERROR_UNKNOWN_POSIX_CLASS, u"POSIX 文字クラスの名前が不明です"},
    {PCRE2_ERROR_PARENTHESES_STACK_CHECK, u"括弧の入れ子が深すぎます"},
    {PCRE2_ERROR_CODE_POINT_TOO_BIG, u"\\x{ } または \\o{ } の文字コードが大きすぎます"},
    {PCRE2_ERROR_LOOKBEHIND_TOO_COMPLICATED, u"後読みが複雑すぎます"},
    {PCRE2_ERROR_UNSUPPORTED_ESCAPE_SEQUENCE, u"\\F \\L \\l \\N{名前} \\U \\u はパターンでは使えません"},
    {PCRE2_ERROR_CALLOUT_NUMBER_TOO_BIG, u"(?C の後の番号が 255 を超えています"},
    {PCRE2_ERROR_MISSING_CALLOUT_CLOSING, u"(?C の閉じ括弧 ) がありません"},
    {PCRE2_ERROR_ESCAPE_INVALID_IN_VERB, u"(*VERB) の名前に使えないエスケープがあります"},
    {PCRE2_ERROR_UNRECOGNIZED_AFTER_QUERY_P, u"(?P の後の文字を解釈できません"},
    {PCRE2_ERROR_MISSING_NAME_TERMINATOR, u"グループ名の終わりの記号がありません"},
    {PCRE2_ERROR_DUPLICATE_SUBPATTERN_NAME, u"同じ名前のグループが二つあります"},
    {PCRE2_ERROR_INVALID_SUBPATTERN_NAME, u"グループ名は数字以外で始めてください"},
    {PCRE2_ERROR_MALFORMED_UNICODE_PROPERTY, u"\\p または \\P の書き方が誤っています"},
    {PCRE2_ERROR_UNKNOWN_UNICODE_PROPERTY, u"\\p または \\P のプロパティ名が不明です"},
    {PCRE2_ERROR_SUBPATTERN_NAME_TOO_LONG, u"グループ名が長すぎます（32 文字まで）"},
    {PCRE2_ERROR_TOO_MANY_NAMED_SUBPATTERNS, u"名前付きグループが多すぎます（10000 個まで）"},
    {PCRE2_ERROR_CLASS_INVALID_RANGE, u"文字クラスの範囲が不正です"},
    {PCRE2_ERROR_DEFINE_TOO_MANY_BRANCHES, u"DEFINE グループに選択肢が二つ以上あります"},
    {PCRE2_ERROR_BACKSLASH_O_MISSING_BRACE, u"\\o の後に { がありません"},
    {PCRE2_ERROR_BACKSLASH_G_SYNTAX, u"\\g の後に {名前} <名前> '名前' または番号がありません"},
    {PCRE2_ERROR_PARENS_QUERY_R_MISSING_CLOSING, u"(?R の後に閉じ括弧 ) がありません"},
    {PCRE2_ERROR_VERB_UNKNOWN, u"(*VERB) を解釈できません"},
    {PCRE2_ERROR_SUBPATTERN_NUMBER_TOO_BIG, u"グループの番号が大きすぎます"},
    {PCRE2_ERROR_SUBPATTERN_NAME_EXPECTED, u"グループ名がありません"},
    {PCRE2_ERROR_INVALID_OCTAL, u"\\o{ } に 8 進数でない文字があります"},
    {PCRE2_ERROR_SUBPATTERN_NAMES_MISMATCH, u"同じ番号のグループに別々の名前は付けられません"},
    {PCRE2_ERROR_MARK_MISSING_ARGUMENT, u"(*MARK) に名前がありません"},
    {PCRE2_ERROR_INVALID_HEXADECIMAL, u"\\x{ } に 16 進数でない文字があります"},
    {PCRE2_ERROR_BACKSLASH_C_SYNTAX, u"\\c の後には ASCII の表示できる文字が要ります"},
    {PCRE2_ERROR_BACKSLASH_K_SYNTAX, u"\\k の後に {名前} <名前> または '名前' がありません"},
    {PCRE2_ERROR_BACKSLASH_N_IN_CLASS, u"\\N は文字クラスの中では使えません"},
    {PCRE2_ERROR_CALLOUT_STRING_TOO_LONG, u"(?C の文字列が長すぎます"},
    {PCRE2_ERROR_UNICODE_DISALLOWED_CODE_POINT, u"サロゲートの文字コードは使えません"},
    {PCRE2_ERROR_VERB_NAME_TOO_LONG, u"(*MARK) などの名前が長すぎます"},
    {PCRE2_ERROR_BACKSLASH_U_CODE_POINT_TOO_BIG, u"\\u の文字コードが大きすぎます"},
    {PCRE2_ERROR_MISSING_OCTAL_OR_HEX_DIGITS, u"\\x{ } \\o{ } \\N{U+ } に数字がありません"},
    {PCRE2_ERROR_VERSION_CONDITION_SYNTAX, u"(?(VERSION の条件の書き方が誤っています"},
    {PCRE2_ERROR_CALLOUT_NO_STRING_DELIMITER, u"(?C の文字列の終わりの区切りがありません"},
    {PCRE2_ERROR_CALLOUT_BAD_STRING_DELIMITER, u"(?C の後の区切り文字を解釈できません"},
    {PCRE2_ERROR_BACKSLASH_C_CALLER_DISABLED, u"\\C は使えません"},
    {PCRE2_ERROR_QUERY_BARJX_NEST_TOO_DEEP, u"(?| (?J: (?x: の入れ子が深すぎます"},
    {PCRE2_ERROR_BACKSLASH_C_LIBRARY_DISABLED, u"\\C は使えません"},
    {PCRE2_ERROR_PATTERN_TOO_COMPLICATED, u"パターンが複雑すぎます"},
    {PCRE2_ERROR_LOOKBEHIND_TOO_LONG, u"後読みが長すぎます"},
    {PCRE2_ERROR_PATTERN_STRING_TOO_LONG, u"パターンが長すぎます"},
    {PCRE2_ERROR_INVALID_HYPHEN_IN_OPTIONS, u"オプション指定の - の位置が誤っています"},
    {PCRE2_ERROR_ALPHA_ASSERTION_UNKNOWN, u"(*alpha_assertion) を解釈できません"},
    {PCRE2_ERROR_TOO_MANY_CAPTURES, u"グループが多すぎます（65535 個まで）"},
    {PCRE2_ERROR_CONDITION_ATOMIC_ASSERTION_EXPECTED, u"(?( の後に条件がありません"},
    {PCRE2_ERROR_BACKSLASH_K_IN_LOOKAROUND, u"\\K は先読み・後読みの中では使えません"},
    {PCRE2_ERROR_NO_SURROGATES_IN_UTF16, u"サロゲートの文字コードは使えません"},
};

// Builds the decimal digits from the lowest one up, inserting each at the front: 305 gives "5",
// then "05", then "305". The do-while makes 0 give "0".
std::u16string number(std::size_t value) {
    std::u16string digits;
    do {
        digits.insert(digits.begin(), static_cast<char16_t>(u'0' + value % 10));
        value /= 10;
    } while (value != 0);
    return digits;
}

// Characters (a surrogate pair as one) in the first `offset` units of `text`.
std::size_t charactersBefore(std::u16string_view text, std::size_t offset) {
    // An offset past the text is clamped, so the count is then that of the whole text.
    offset = std::min(offset, text.size());
    std::size_t count = 0;
    for (std::size_t i = 0; i < offset; ++i) {
        // A low surrogate right after a high one is the second half of a pair and adds nothing,
        // while a lone surrogate of either kind counts as a character. For "a", U+1F600, "b"
        // (units a, D83D, DE00, b) and offset 3, the count is 2.
        const bool low = text[i] >= 0xDC00 && text[i] <= 0xDFFF;
        const bool afterHigh = i > 0 && text[i - 1] >= 0xD800 && text[i - 1] <= 0xDBFF;
        if (!(low && afterHigh))
            ++count;
    }
    return count;
}

} // namespace

std::u16string compileErrorMessage(int errorCode, std::u16string_view pattern, std::size_t offset) {
    // A linear search where the first entry with the code wins; several codes share one text.
    const auto known = std::find_if(std::begin(compileTexts), std::end(compileTexts),
                                    [errorCode](const auto& entry) { return entry.first == errorCode; });
    // Codes outside the table keep their number in the general text, so the message still
    // identifies them.
    std::u16string text =
        known != std::end(compileTexts)
            ? std::u16string(known->second)
            : u"パターンを解釈できません（エラー " + number(static_cast<std::size_t>(errorCode)) + u"）";
    // PCRE2's offset is that of the character where it found the fault, or the end.
    if (offset >= pattern.size())
        return text + u"（パターンの末尾）";
    // The position is 1-based: for "a", U+1F600, "(" and offset 3, charactersBefore gives 2 and
    // the message says 3 文字目.
    return text + u"（パターンの " + number(charactersBefore(pattern, offset) + 1) + u" 文字目）";
}

std::u16string limitMessage(int abortCode, std::u16string_view cause) {
    std::u16string text;
    // Three memory-related codes share one text, and a callout's abort is reported as the time
    // limit.
    switch (abortCode) {
    case PCRE2_ERROR_MATCHLIMIT:
        text = u"照合の手数が上限を超えたので中止しました";
        break;
    case PCRE2_ERROR_CALLOUT:
        text = u"照合の時間が上限を超えたので中止しました";
        break;
    case PCRE2_ERROR_DEPTHLIMIT:
        text = u"照合の後戻りが深すぎるので中止しました";
        break;
    case PCRE2_ERROR_HEAPLIMIT:
    case PCRE2_ERROR_JIT_STACKLIMIT:
    case PCRE2_ERROR_NOMEMORY:
        text = u"照合のメモリーが上限を超えたので中止しました";
        break;
    default:
        // PCRE2's match errors are negative, so the code is negated before printing and -N shows
        // as N.
        text = u"照合を中止しました（エラー " + number(static_cast<std::size_t>(-abortCode)) + u"）";
        break;
    }
    if (cause.empty())
        return text;
    // The message buffer holds 79 units: a long group is cut short.
    constexpr std::size_t longest = 24;
    // A cause longer than 24 units keeps its first 23 and gains "…", so a 30-unit group shows as
    // 24 units, while one of exactly 24 is shown whole.
    const std::u16string shown =
        cause.size() <= longest ? std::u16string(cause) : std::u16string(cause.substr(0, longest - 1)) + u"…";
    return text + u"（" + shown + u" のような入れ子の繰り返しが原因と思われます）";
}

// Scans once from left to right, keeping a stack of open groups. It returns at the first ")" whose
// group is marked inner and is followed by a quantifier.
std::u16string nestedRepeat(std::u16string_view pattern) {
    struct Group {
        std::size_t start;
        bool inner; // holds a quantifier or alternatives
    };
    std::vector<Group> open;
    const std::size_t size = pattern.size();
    // "+" and "*" count as quantifiers, and "{" does only before a digit, so a literal "{" is
    // passed over. "?" is not taken as one, so "(a?)+" is not reported.
    const auto quantifierAt = [&](std::size_t pos) {
        return pos < size && (pattern[pos] == u'+' || pattern[pos] == u'*' ||
                              (pattern[pos] == u'{' && pos + 1 < size && pattern[pos + 1] >= u'0' &&
                               pattern[pos + 1] <= u'9'));
    };
    std::size_t pos = 0;
    while (pos < size) {
        const char16_t c = pattern[pos];
        if (c == u'\\') {
            // \Q...\E is literal and skipped whole; an unclosed \Q runs to the end of the pattern.
            if (pos + 1 < size && pattern[pos + 1] == u'Q') {
                const std::size_t end = pattern.find(u"\\E", pos + 2);
                pos = end == std::u16string_view::npos ? size : end + 2;
            } else {
                // Any other escape skips the backslash and one unit, so "\(" or "\+" never counts.
                pos += 2;
            }
            continue;
        }
        if (c == u'[') {
            // A class, where "]" right at its start (or after "^") is a member.
            std::size_t end = pos + 1;
            if (end < size && pattern[end] == u'^')
                ++end;
            if (end < size && pattern[end] == u']')
                ++end;
            // An escape inside the class skips two units, so "\]" does not end it. For "[]a]", end
            // reaches 2 past the leading "]", stops at 3, and pos becomes 4.
            while (end < size && pattern[end] != u']')
                end += pattern[end] == u'\\' ? 2 : 1;
            pos = end + 1;
            continue;
        }
        if (c == u'(') {
            // Each group starts unmarked, and its start is the "(" itself, so a reported group
            // begins with it.
            open.push_back({pos, false});
            ++pos;
            // "?" behind "(" opens a kind of group, no quantifier.
            if (pos < size && pattern[pos] == u'?')
                ++pos;
            continue;
        }
        // A ")" with no open group falls through to the end of the loop and is passed over like
        // any other character.
        if (c == u')' && !open.empty()) {
            const Group group = open.back();
            open.pop_back();
            ++pos;
            // Example "(a|aa)*": "|" marked the group, the ")" at 4 is followed by "*" at 6, end
            // is 7, and the result is the whole "(a|aa)*".
            if (quantifierAt(pos) && group.inner) {
                std::size_t end = pos + 1;
                if (pattern[pos] == u'{') {
                    // A braced quantifier runs through its "}", or to the pattern's end when none
                    // follows.
                    const std::size_t close = pattern.find(u'}', pos);
                    end = close == std::u16string_view::npos ? size : close + 1;
                }
                return std::u16string(pattern.substr(group.start, end - group.start));
            }
            // An inner group that is not repeated marks its enclosing group, so "((a+))+" is still
            // reported, whole from the outer "(".
            if (group.inner && !open.empty())
                open.back().inner = true;
            continue;
        }
        // "|" or a quantifier marks only the innermost open group, and outside any group they are
        // ignored.
        if (!open.empty() && (c == u'|' || quantifierAt(pos)))
            open.back().inner = true;
        ++pos;
    }
    // Also reached when groups are still open at the end, since only a closed group can be
    // reported.
    return {};
}

} // namespace kaldro::bregexp
