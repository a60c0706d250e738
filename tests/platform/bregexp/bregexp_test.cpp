/*
 * Checks the wide-character regular-expression entry points BMatchW, BSubstW and BTransW against
 * tables of Perl-style commands, inputs, expected counts and expected text. run() looks up the
 * entry with entryOf, calls it once with a fresh Record and a zero-filled message buffer, and
 * packs the count, the matched or output text and the message into an Outcome for the table loops
 * to compare. The second table is also handed, command and text in pairs, to one spawned perl
 * program, and its printed results must equal what the table expects. Further tests reuse one
 * record across commands and texts, scan a text by restarting at each match end, and cover error
 * messages, runaway limits, null and empty arguments, the message buffer's bounds and a C-linkage
 * entry.
 */
#include "platform/bregexp/bregexp.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// C linkage gives the name no C++ mangling, so a definition written in C can satisfy it. It takes
// only a command and a half-open text range, with no record or message buffer; CallableFromC
// expects 1 for a match and a negative value for a malformed command.
extern "C" int bregexpMatchFromC(const char16_t* command, const char16_t* text, const char16_t* end);

namespace {

// Converts UTF-16 to UTF-8 for the gtest trace labels, for failure output and for the arguments
// handed to perl. A high surrogate followed by a low one becomes one code point; any other
// surrogate becomes U+FFFD, so the result is valid UTF-8 even for the lone-surrogate rows.
std::string utf8(std::u16string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Widened to char32_t so a combined code point above 0xFFFF fits. Example: U+1F600 arrives
        // as D83D DE00, giving 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF)
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        else if (c >= 0xD800 && c <= 0xDFFF)
            c = 0xFFFD;
        // The code point's range picks the byte count: 1 below 0x80, 2 below 0x800, 3 below
        // 0x10000, 4 otherwise. Example: U+3042 gives 0xE3, 0x80 | 0x01 = 0x81 and 0x80 | 0x02 =
        // 0x82.
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Owns a record the way every caller must: released after the last use.
struct Record {
    // Starts null; each entry point receives its address and fills it in. Later calls may receive
    // the same address, and the record test shows the pointer kept across different commands.
    BREGEXPW* record = nullptr;
    Record() = default;
    // Copying is deleted so that only one owner ever passes the pointer to BRegfreeW.
    Record(const Record&) = delete;
    Record& operator=(const Record&) = delete;
    // Runs even when no call filled the record; EmptyAndMissingArguments shows BRegfreeW accepts a
    // null pointer.
    ~Record() { BRegfreeW(record); }
};

// Chooses which of the three entry points a table row calls.
enum class Call { Match, Subst, Trans };

using Entry = int (*)(const char16_t*, const char16_t*, const char16_t*, BREGEXPW**, char16_t*);

// Maps a Call to its entry. All three entries share the Entry signature: command, text begin, text
// end, record address and message buffer.
Entry entryOf(Call call) {
    switch (call) {
    case Call::Match:
        return BMatchW;
    case Call::Subst:
        return BSubstW;
    case Call::Trans:
        return BTransW;
    }
    // Reached only for a value outside the three enumerators.
    return nullptr;
}

struct Outcome {
    // The entry's return value: a positive count, 0 for no match or change, or a negative error
    // code.
    int result = 0;
    std::u16string text; // the whole match (BMatchW) or the output (BSubstW, BTransW)
    // Copied from the caller's buffer up to its first NUL. It stays empty when the call leaves the
    // zero-filled buffer as it was or writes an empty string.
    std::u16string message;
};

// Each call gets its own Record, which is freed when run returns, so no state passes from one
// table row to the next.
Outcome run(Call call, const std::u16string& command, std::u16string_view input) {
    Record record;
    // Zero-filled, so a call that writes no message reads back as an empty string; the table tests
    // require exactly that on success.
    char16_t message[BREGEXP_MESSAGE_SIZE] = {};
    Outcome outcome;
    // The text is passed as a half-open range [data, data + size), so it need not be
    // null-terminated and may hold NUL or lone surrogates.
    outcome.result =
        entryOf(call)(command.c_str(), input.data(), input.data() + input.size(), &record.record, message);
    outcome.message = message;
    // A match reports group 0 as pointers into the caller's input, so the matched text is copied
    // from there. Results of 0 or below leave text empty, which is why rows with no match or an
    // error expect an empty string.
    if (outcome.result > 0 && call == Call::Match)
        outcome.text.assign(record.record->matchStart[0], record.record->matchEnd[0]);
    else if (outcome.result > 0) {
        // The output of a substitution or transliteration must be null-terminated at outputEnd.
        // The record test relies on this when it builds a string from output alone.
        EXPECT_EQ(*record.record->outputEnd, u'\0');
        outcome.text.assign(record.record->output, record.record->outputEnd);
    }
    return outcome;
}

// One table row: which entry to call, the command, the input, and the result and text expected
// back.
struct Case {
    Call call;
    std::u16string command;
    std::u16string input;
    int result; // the value returned: a count, 0, BREGEXP_ERROR_COMMAND or BREGEXP_ERROR_LIMIT
    // Matched text for Match rows and the output for Subst and Trans rows. It is empty whenever
    // the result is not positive, even for a substitution that changed nothing.
    std::u16string text;
};

// Nested quantifiers over this text take far more steps than the match limit.
const std::u16string runawayText = std::u16string(40, u'a') + u"!";

const std::vector<Case> cases = {
    // Matching: the forms of the command and the options.
    {Call::Match, u"/abc/k", u"xabcx", 1, u"abc"},
    {Call::Match, u"m/abc/", u"xabcx", 1, u"abc"},
    {Call::Match, u"m!b+!", u"abbbc", 1, u"bbb"},
    {Call::Match, u"/abc/k", u"xabx", 0, u""},
    {Call::Match, u"/abc/ki", u"xABCx", 1, u"ABC"},
    {Call::Match, u"/abc/k", u"xABCx", 0, u""},
    {Call::Match, u"/^b/m", u"a\nb", 1, u"b"},
    {Call::Match, u"/^b/", u"a\nb", 0, u""},
    {Call::Match, u"/a.b/s", u"a\nb", 1, u"a\nb"},
    {Call::Match, u"/a.b/", u"a\nb", 0, u""},
    {Call::Match, u"/a b c/x", u"abc", 1, u"abc"},
    {Call::Match, u"/a(.*?)b/k", u"aXbYb", 1, u"aXb"},
    {Call::Match, u"/(?<=a)b/", u"bab", 1, u"b"},
    {Call::Match, u"/\\p{Han}+/", u"ab漢字c", 1, u"漢字"},
    {Call::Match, u"/[\\s　]+/", u"a　 b", 1, u"　 "},
    // Escaped delimiters, other delimiters and bracket pairs.
    {Call::Match, u"/a\\/b/", u"xa/b", 1, u"a/b"},
    {Call::Match, u"m#a\\#b#", u"a#b", 1, u"a#b"},
    {Call::Match, u"m{a{2}}", u"aaa", 1, u"aa"},
    {Call::Match, u"m(\\d+)", u"ab12", 1, u"12"},
    // Commands built by the replace converter from literal search text.
    {Call::Match, u"/a(.*?)b/ki", u"AxyB", 1, u"AxyB"},
    {Call::Match, u"/a(.*?)$/k", u"xabc", 1, u"abc"},
    {Call::Match, u"/^a/k", u"bab", 0, u""},
    {Call::Match, u"/a\\.b\\(1\\)\\[\\]\\{\\}\\+\\^\\$\\//k", u"xa.b(1)[]{}+^$/", 1, u"a.b(1)[]{}+^$/"},
    {Call::Match, u"/x(.?)y/k", u"xzy", 1, u"xzy"},
    {Call::Match, u"/a\\*\\?b/k", u"a*?b", 1, u"a*?b"},
    {Call::Match, u"/a\\|b/k", u"xa|b", 1, u"a|b"},
    {Call::Match, u"/a|b/k", u"xb", 1, u"b"},
    // Shape test of the regular-expression page.
    {Call::Match, u"m#^(s|tr)/[^/]+/[^/]*/[^/]*$#", u"s/a/b/g", 1, u"s/a/b/g"},
    {Call::Match, u"m#^(s|tr)/[^/]+/[^/]*/[^/]*$#", u"s/a/b", 0, u""},
    {Call::Match, u"m#^(s|tr)/[^/]+/[^/]*/[^/]*$#", u"tr//b/", 0, u""},
    // Function test of the script page.
    {Call::Match, u"/^.*Function[ ]+[^ ]+[ ]*\\([ ]*[^ ,]+[ ]*\\).* .*End[ ]+Function/",
     u"Function F(s)   F = UCase(s) End Function", 1, u"Function F(s)   F = UCase(s) End Function"},
    {Call::Match, u"/^.*Function[ ]+[^ ]+[ ]*\\([ ]*[^ ,]+[ ]*,[ ]*[^ ,]+[ ]*\\).* .*End[ ]+Function/",
     u"Function F(s)   F = UCase(s) End Function", 0, u""},
    // Unicode: surrogate pairs are one character, full-width letters fold.
    {Call::Match, u"/^.$/", u"😀", 1, u"😀"},
    {Call::Match, u"/a.c/", u"a😀c", 1, u"a😀c"},
    {Call::Match, u"/[😀😁]+/", u"x😁😀y", 1, u"😁😀"},
    {Call::Match, u"/ａｂｃ/i", u"ＡＢＣ", 1, u"ＡＢＣ"},
    {Call::Match, u"/ＡＢＣ/i", u"xａｂｃ", 1, u"ａｂｃ"},
    {Call::Match, u"/é/i", u"É", 1, u"É"},
    // Ignoring case folds one character to one: "ß" meets "ẞ" but not "SS" as in perl.
    {Call::Match, u"/ß/i", u"ẞ", 1, u"ẞ"},
    {Call::Match, u"/ß/i", u"SS", 0, u""},
    // A lone surrogate (from a name that was not valid UTF-8) blocks only itself.
    {Call::Match, u"/b/",
     u"a\xD800"
     u"b",
     1, u"b"},
    {Call::Match, u"/a.b/",
     u"a\xD800"
     u"b",
     0, u""},
    // A runaway pattern is an error where nothing else settles the search: a
    // match exists, or a back reference keeps the DFA matcher out.
    {Call::Match, u"/(a|aa)+$|!/", runawayText, BREGEXP_ERROR_LIMIT, u""},
    {Call::Match, u"/^(a+)+\\1$/", runawayText, BREGEXP_ERROR_LIMIT, u""},
    // ... and so are atomic groups and possessive quantifiers, which the DFA
    // matcher does not take as the search does.
    {Call::Match, u"/^(?>x?)(a|aa)+$/", runawayText, BREGEXP_ERROR_LIMIT, u""},
    {Call::Match, u"/^x?+(a|aa)+$/", runawayText, BREGEXP_ERROR_LIMIT, u""},
    // Where the DFA matcher shows that nothing matches, there is no match.
    {Call::Match, u"/^(a+)+$/", runawayText, 0, u""},
    {Call::Match, u"/^(\\w+\\s?)*$/", runawayText, 0, u""},
    {Call::Match, u"/(?<=a)(a|aa)+(?=b)/", runawayText, 0, u""},

    // Substitution.
    {Call::Subst, u"s/a/b/", u"aaa", 1, u"baa"},
    {Call::Subst, u"s/a/b/g", u"aaa", 3, u"bbb"},
    {Call::Subst, u"s/a//g", u"aa", 2, u""},
    {Call::Subst, u"s/x/y/g", u"aaa", 0, u""},
    {Call::Subst, u"s/abc/x/i", u"ABC", 1, u"x"},
    {Call::Subst, u"s/ａ/x/gi", u"Ａａ", 2, u"xx"},
    {Call::Subst, u"s/(a)(b)/\\2\\1/", u"xaby", 1, u"xbay"},
    {Call::Subst, u"s/(a)(b)/$2$1/", u"xaby", 1, u"xbay"},
    {Call::Subst, u"s/b/[$&]/", u"abc", 1, u"a[b]c"},
    {Call::Subst, u"s/b/[$`|$']/", u"abc", 1, u"a[a|c]c"},
    {Call::Subst, u"s/b/[\\0]/", u"abc", 1, u"a[b]c"},
    {Call::Subst, u"s/(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)/${10}$1|$10|\\10/", u"abcdefghij", 1, u"ja|j|a0"},
    {Call::Subst, u"s/(a)|(b)/[\\2$3]/", u"a", 1, u"[]"},
    {Call::Subst, u"s/a/\\n\\t\\\\\\$\\x41\\x{3042}/", u"a", 1, u"\n\t\\$Aあ"},
    {Call::Subst, u"s/a/$/", u"a", 1, u"$"},
    {Call::Subst, u"s/a/$x${y}/", u"a", 1, u"$x${y}"},
    {Call::Subst, u"s/ /\\t/g", u"a b c", 2, u"a\tb\tc"},
    // \1 after a lazy group, as the replace converter writes "*".
    {Call::Subst, u"s/a(.*?)b/\\1/", u"aXbYb", 1, u"XYb"},
    {Call::Subst, u"s/a(.*?)b/b\\1a/k", u"aXYb", 1, u"bXYa"},
    {Call::Subst, u"s/a(.*?)$/z/k", u"abc", 1, u"z"},
    // Escaped delimiters and other delimiters in both parts.
    {Call::Subst, u"s/\\//\\\\/g", u"a/b/c", 2, u"a\\b\\c"},
    {Call::Subst, u"s#a\\#b#\\##", u"a#b", 1, u"#"},
    {Call::Subst, u"s|a|b|g", u"aa", 2, u"bb"},
    {Call::Subst, u"s{a}{b}", u"xa", 1, u"xb"},
    {Call::Subst, u"s{a} <{b}>g", u"aa", 2, u"{b}{b}"},
    {Call::Subst, u"s(a)/b/", u"a", 1, u"b"},
    // Empty matches advance as in Perl.
    {Call::Subst, u"s/x*/-/g", u"abc", 4, u"-a-b-c-"},
    {Call::Subst, u"s/a*/-/g", u"baaac", 4, u"-b--c-"},
    {Call::Subst, u"s/\\b/|/g", u"ab cd", 4, u"|ab| |cd|"},
    {Call::Subst, u"s/x*/-/g", u"a😀", 3, u"-a-😀-"},
    // The blank filters of the basic filter plug-in.
    {Call::Subst, u"s/^[\\s　]+//k", u"　 \tabc ", 1, u"abc "},
    {Call::Subst, u"s/^[\\s　]+//k", u"abc ", 0, u""},
    {Call::Subst, u"s/[\\s　]+$//k", u"abc \t　", 1, u"abc"},
    {Call::Subst, u"s/[\\s　]+$//k", u"abc", 0, u""},
    {Call::Subst, u"s/\\s+/ /kg", u"a   b\t\tc", 2, u"a b c"},
    // The function-name search of the script converter.
    {Call::Subst, u"s/^.*?Function[ ]+([^ ]+)[ ]*\\(.+$/\\1/",
     u"Option Explicit  Function Rename (name)   Rename = name End Function", 1, u"Rename"},
    {Call::Subst, u"s/^.*?Function[ ]+([^ ]+)[ ]*\\(.+$/\\1/", u"function rename(name) end function", 0, u""},
    // Surrogates and lone surrogates.
    {Call::Subst, u"s/./x/g", u"a😀b", 3, u"xxx"},
    {Call::Subst, u"s/😀/[$&]/", u"a😀b", 1, u"a[😀]b"},
    {Call::Subst, u"s/./x/g",
     u"a\xD800"
     u"b",
     2,
     u"x\xD800"
     u"x"},
    // A runaway pattern is an error, and gives no text.
    {Call::Subst, u"s/(a|aa)+$|!/x/", runawayText, BREGEXP_ERROR_LIMIT, u""},
    // ... also when it runs away after a first replacement.
    {Call::Subst, u"s/b|(a|aa)+$|!/x/g", u"b" + runawayText, BREGEXP_ERROR_LIMIT, u""},
    // ... and when the DFA matcher runs out of the call's time too.
    {Call::Subst, u"s/(a+)+$/x/", std::u16string(20'000, u'a') + u"!", BREGEXP_ERROR_LIMIT, u""},
    // Replacements before a search that is shown to find nothing stand.
    {Call::Subst, u"s/b|(a|aa)+$/x/g", u"b" + runawayText, 1, u"x" + runawayText},

    // Transliteration.
    {Call::Trans, u"tr/a-z/A-Z/", u"abc1", 3, u"ABC1"},
    {Call::Trans, u"tr/a-cx/A-CX/k", u"xabcd", 4, u"XABCd"},
    {Call::Trans, u"tr/abc/x/", u"abcd", 3, u"xxxd"},
    {Call::Trans, u"tr/abc/xy/d", u"abc", 3, u"xy"},
    {Call::Trans, u"tr/a-c//d", u"aabbccdd", 6, u"dd"},
    {Call::Trans, u"tr/ab/x/s", u"aabbxaab", 7, u"xxx"},
    {Call::Trans, u"tr/ab/x/ds", u"aba", 3, u"x"},
    {Call::Trans, u"tr/a-z//", u"ab1", 2, u"ab1"},
    {Call::Trans, u"tr/a\\-z/123/", u"a-bz", 3, u"12b3"},
    {Call::Trans, u"tr/-a/xy/", u"-a", 2, u"xy"},
    {Call::Trans, u"tr/a-/xy/", u"a-", 2, u"xy"},
    {Call::Trans, u"tr/a-c-e/12345/", u"ce-", 3, u"354"},
    {Call::Trans, u"tr/\\t\\n/ _/", u"a\tb\n", 2, u"a b_"},
    {Call::Trans, u"tr/\\x{3000}/ /", u"a　b", 1, u"a b"},
    {Call::Trans, u"tr/ａ-ｚ/a-z/", u"ｆｉｌｅ.txt", 4, u"file.txt"},
    {Call::Trans, u"tr/\\//_/", u"a/b", 1, u"a_b"},
    {Call::Trans, u"tr#a#\\##", u"a", 1, u"#"},
    {Call::Trans, u"y/a/b/", u"a", 1, u"b"},
    {Call::Trans, u"tr/x/y/", u"abc", 0, u""},
    {Call::Trans, u"tr/😀/x/", u"a😀", 1, u"ax"},
    {Call::Trans, u"tr/a/😀/", u"ab", 1, u"😀b"},
    {Call::Trans, u"tr/\\x{1F600}-\\x{1F64F}/x/", u"😀🙏🚀", 2, u"xx🚀"},
    // The blank filter: ideographic spaces become blanks (then runs become one).
    {Call::Trans, u"tr/　/ /k", u"a　 　b", 2, u"a   b"},

    // Rejected commands.
    {Call::Match, u"", u"a", BREGEXP_ERROR_COMMAND, u""},
    {Call::Match, u"abc", u"a", BREGEXP_ERROR_COMMAND, u""},
    {Call::Match, u"/abc", u"a", BREGEXP_ERROR_COMMAND, u""},
    {Call::Match, u"m{a{2}", u"a", BREGEXP_ERROR_COMMAND, u""},
    {Call::Match, u"ma/", u"a", BREGEXP_ERROR_COMMAND, u""},
    {Call::Match, u"m a ", u"a", BREGEXP_ERROR_COMMAND, u""},
    {Call::Match, u"/a(/", u"a", BREGEXP_ERROR_COMMAND, u""},
    {Call::Match, u"/a[/", u"a", BREGEXP_ERROR_COMMAND, u""},
    {Call::Match, u"/a/q", u"a", BREGEXP_ERROR_COMMAND, u""},
    {Call::Match, u"s/a/b/", u"a", BREGEXP_ERROR_COMMAND, u""},
    {Call::Match, u"/a\\/", u"a", BREGEXP_ERROR_COMMAND, u""},
    {Call::Subst, u"", u"a", BREGEXP_ERROR_COMMAND, u""},
    {Call::Subst, u"/a/", u"a", BREGEXP_ERROR_COMMAND, u""},
    {Call::Subst, u"s/a/b", u"a", BREGEXP_ERROR_COMMAND, u""},
    {Call::Subst, u"s/a/b/e", u"a", BREGEXP_ERROR_COMMAND, u""},
    {Call::Subst, u"s/(/b/", u"a", BREGEXP_ERROR_COMMAND, u""},
    {Call::Subst, u"s/a/\\x{zz}/", u"a", BREGEXP_ERROR_COMMAND, u""},
    {Call::Subst, u"s/a/\\x{D800}/", u"a", BREGEXP_ERROR_COMMAND, u""},
    {Call::Subst, u"s{a}b", u"a", BREGEXP_ERROR_COMMAND, u""},
    {Call::Subst, u"tr/a/b/", u"a", BREGEXP_ERROR_COMMAND, u""},
    {Call::Trans, u"", u"a", BREGEXP_ERROR_COMMAND, u""},
    {Call::Trans, u"s/a/b/", u"a", BREGEXP_ERROR_COMMAND, u""},
    {Call::Trans, u"tr/a/b", u"a", BREGEXP_ERROR_COMMAND, u""},
    {Call::Trans, u"tr/z-a/x/", u"a", BREGEXP_ERROR_COMMAND, u""},
    {Call::Trans, u"tr/a/b/i", u"a", BREGEXP_ERROR_COMMAND, u""},
    {Call::Trans, u"tr/a/b/g", u"a", BREGEXP_ERROR_COMMAND, u""},
};

// The trace labels each failing row with its command and input in UTF-8, since gtest cannot print
// the UTF-16 strings directly.
TEST(BRegexp, CommandTable) {
    for (const Case& c : cases) {
        SCOPED_TRACE(utf8(c.command) + " on \"" + utf8(c.input) + "\"");
        const Outcome outcome = run(c.call, c.command, c.input);
        EXPECT_EQ(outcome.result, c.result);
        // For errors only the presence of a message is checked. The returned text is not compared,
        // because run never fills it for negative results.
        if (c.result < 0) {
            EXPECT_FALSE(outcome.message.empty());
            continue;
        }
        // A successful call must produce the expected text and leave the message buffer reading as
        // empty.
        EXPECT_EQ(outcome.text, c.text) << utf8(outcome.text);
        EXPECT_TRUE(outcome.message.empty());
    }
}

// Named groups, $+, \Q, block properties, case escapes in replacements and
// the complement of transliteration, with what perl 5.36 gives for the same
// command on the same text (with `use feature "unicode_strings"`; a count of
// 0 leaves the text unchanged).
const std::vector<Case> perlCases = {
    // $+{name} in each way of naming a group; the first group of a name that took part.
    {Call::Subst, u"s/(?<y>\\d{4})-(?<m>\\d\\d)/$+{m}.$+{y}/", u"2024-05.jpg", 1, u"05.2024.jpg"},
    {Call::Subst, u"s/(?'y'\\d+)x/[$+{y}]/", u"12x", 1, u"[12]"},
    {Call::Subst, u"s/(?P<y>\\d+)x/[$+{y}]/", u"12x", 1, u"[12]"},
    {Call::Subst, u"s/(?<a>x)|(?<b>y)/[$+{a}|$+{b}]/g", u"xy", 2, u"[x|][|y]"},
    {Call::Subst, u"s/(?<n>a)|(?<n>b)/[$+{n}]/g", u"ab", 2, u"[a][b]"},
    {Call::Subst, u"s/(?<n>a)(?<n>b)?/[$+{n}]/", u"ab", 1, u"[a]"},
    {Call::Subst, u"s/(?<n>a)/[$+{none}]/", u"a", 1, u"[]"},
    {Call::Subst, u"s/(?<n>a)\\k<n>/[\\U$+{n}]/", u"aa", 1, u"[A]"},
    // $+: the highest-numbered group that took part.
    {Call::Subst, u"s/(a)|(b)/[$+]/g", u"ab", 2, u"[a][b]"},
    {Call::Subst, u"s/(a)(x)?(c)?/[$+]/", u"abc", 1, u"[a]bc"},
    {Call::Subst, u"s/(\\w+) (\\w+)/$+ $1/", u"hello world", 1, u"world hello"},
    {Call::Subst, u"s/a/[$+]/", u"a", 1, u"[]"},
    // \Q: quotemeta of what follows, up to \E.
    {Call::Subst, u"s/(.+)/\\Q$1\\E!/", u"a.b", 1, u"a\\.b!"},
    {Call::Subst, u"s/(.+)/\\Q$1/", u"a+b (1)_x.txt", 1, u"a\\+b\\ \\(1\\)_x\\.txt"},
    {Call::Subst, u"s/(.+)/\\Q$1/", u"日本　語–é「」\u00A0x\u200Bz😀", 1,
     u"日本\\　語\\–é\\「\\」\\\u00A0x\\\u200Bz😀"},
    {Call::Subst, u"s/(.)(.)/\\Q$1\\E$2/", u"..", 1, u"\\.."},
    {Call::Subst, u"s/x/\\Qa.\\Ub.\\Ec.\\Ed./", u"x", 1, u"a\\.B\\.c\\.d."},
    {Call::Subst, u"s/x/\\Qa.\\ub.\\Ec.\\Ed./", u"x", 1, u"a\\.B\\.c.d."},
    {Call::Subst, u"s/x/\\Ua.\\Qb.\\Ec.\\Ed./", u"x", 1, u"A.B\\.C.d."},
    {Call::Subst, u"s/x/\\Qa.\\Ub.\\Lc.\\Ed./", u"x", 1, u"a\\.B\\.c\\.d\\."},
    {Call::Subst, u"s/x/\\Qa.\\Qb.\\Ec.\\Ed./", u"x", 1, u"a\\.b\\\\\\.c\\.d."},
    {Call::Subst, u"s/x/\\Qa.\\Lb.\\Qc.\\Ud.\\Ee.\\Ef.\\Eg./", u"x", 1, u"a\\.b\\.c\\\\\\.D\\.e\\.f.g."},
    {Call::Subst, u"s/x/\\Ua.\\Qb.\\Lc.\\Ed./", u"x", 1, u"A.B\\.c.d."},
    {Call::Subst, u"s/(\\w+)/\\u\\Q$1-\\E!/", u"ab", 1, u"Ab\\-!"},
    {Call::Subst, u"s/(.+)/\\Q\\\\$1/", u"a$", 1, u"\\\\a\\$"},
    // Perl's block properties, which are not its scripts: U+30FC belongs to the
    // Katakana block but not to the Katakana script.
    {Call::Subst, u"s/\\p{InHiragana}+/H/g", u"ひらがなカタカナ漢字", 1, u"Hカタカナ漢字"},
    {Call::Subst, u"s/\\p{InKatakana}/K/g", u"ー・ア", 3, u"KKK"},
    {Call::Subst, u"s/\\p{Block=Katakana}+/K/", u"aカナ", 1, u"aK"},
    {Call::Subst, u"s/\\p{Blk: Katakana}+/K/", u"aカナ", 1, u"aK"},
    {Call::Subst, u"s/\\p{ In_CJK_Unified_Ideographs }+/K/", u"a漢字", 1, u"aK"},
    {Call::Subst, u"s/\\p{in latin-1 supplement}/_/g", u"aéÿĀ", 2, u"a__Ā"},
    {Call::Subst, u"s/\\P{InHiragana}+/_/g", u"aあbいc", 3, u"_あ_い_"},
    {Call::Subst, u"s/\\p{^InHiragana}/_/g", u"aあ😀", 2, u"_あ_"},
    {Call::Subst, u"s/\\P{^InHiragana}/_/g", u"aあ", 1, u"a_"},
    {Call::Subst, u"s/[\\p{InHiragana}\\p{InKatakana}]+/_/g", u"abあアc", 1, u"ab_c"},
    {Call::Subst, u"s/[^\\p{InHiragana}ー]/_/g", u"あーa漢", 2, u"あー__"},
    {Call::Subst, u"s/[\\P{InBasicLatin}]/_/g", u"aé😀", 2, u"a__"},
    {Call::Subst, u"s/\\p{InBasicLatin}/_/gi", u"kK\u212A", 2, u"__\u212A"},
    {Call::Subst, u"s/\\p{InEmoticons}/:)/g", u"a😀b", 1, u"a:)b"},
    {Call::Subst, u"s/[]\\p{InHiragana}]/_/g", u"]あa", 2, u"__a"},
    {Call::Subst, u"s/\\Q\\p{InHiragana}\\E/_/g", u"\\p{InHiragana}あ", 1, u"_あ"},
    {Call::Subst, u"s/[[:alpha:]\\p{InHiragana}]+/_/g", u"aあ1", 1, u"_1"},
    {Call::Subst, u"s/a # [ comment\n \\p{InHiragana}/_/gx", u"aあ", 1, u"_"},
    // Perl's other spellings of properties: "Is" in front, long and loose
    // names, name=value forms, L& and L_, perl's own classes; \p{Punct} is
    // the category P, unlike \p{XPosixPunct}.
    {Call::Subst, u"s/\\p{IsHan}+/K/g", u"写真あいう", 1, u"Kあいう"},
    {Call::Subst, u"s/\\p{IsHiragana}+/H/g", u"写真あいうカ", 1, u"写真Hカ"},
    {Call::Subst, u"s/\\p{ is_katakana }/K/g", u"カナー", 3, u"KKK"},
    {Call::Subst, u"s/\\p{Letter}+/L/g", u"ab1漢字!", 2, u"L1L!"},
    {Call::Subst, u"s/\\p{Uppercase_Letter}/_/g", u"aBcÉ", 2, u"a_c_"},
    {Call::Subst, u"s/\\p{Lu}/_/gi", u"aB1ǅ", 3, u"__1_"},
    {Call::Subst, u"s/\\P{Upper}/_/gi", u"aB1", 1, u"aB_"},
    {Call::Subst, u"s/\\p{Punct}/_/g", u"a!$+「」、〜", 5, u"a_$+____"},
    {Call::Subst, u"s/\\p{Punctuation}/_/g", u"a!$", 1, u"a_$"},
    {Call::Subst, u"s/\\p{XPosixPunct}/_/g", u"a!$+「", 4, u"a____"},
    {Call::Subst, u"s/\\p{gc=Nd}+/#/g", u"a12３４", 1, u"a#"},
    {Call::Subst, u"s/\\p{General_Category: Decimal Number}/#/g", u"a1", 1, u"a#"},
    {Call::Subst, u"s/\\p{sc=Hira}/H/g", u"あー「", 1, u"Hー「"},
    {Call::Subst, u"s/\\p{scx=Hira}/H/g", u"あー「a", 3, u"HHHa"},
    {Call::Subst, u"s/\\p{Script_Extensions=Katakana}/K/g", u"アーa", 2, u"KKa"},
    {Call::Subst, u"s/\\p{L&}/_/g", u"aBあ", 2, u"__あ"},
    {Call::Subst, u"s/\\p{L_}/_/g", u"aBあ", 2, u"__あ"},
    {Call::Subst, u"s/\\p{^Letter}/_/g", u"a1あ", 1, u"a_あ"},
    {Call::Subst, u"s/\\P{Is_L}/_/g", u"a1", 1, u"a_"},
    {Call::Subst, u"s/[\\p{IsHiragana}\\p{IsKatakana}]+/_/g", u"abあアc", 1, u"ab_c"},
    {Call::Subst, u"s/[^\\p{Letter}\\d]/_/g", u"a1 é!", 2, u"a1_é_"},
    {Call::Subst, u"s/\\p{Word}+/w/g", u"a_1 b", 2, u"w w"},
    {Call::Subst, u"s/\\p{XDigit}+/x/g", u"fg09", 2, u"xgx"},
    {Call::Subst, u"s/\\p{Blank}/_/g", u"a b\tc　d\n", 3, u"a_b_c_d\n"},
    {Call::Subst, u"s/\\p{PosixAlpha}/_/g", u"aé", 1, u"_é"},
    {Call::Subst, u"s/\\p{ea=W}+/W/g", u"aあ漢b", 1, u"aWb"},
    {Call::Subst, u"s/\\p{East_Asian_Width=Fullwidth}/F/g", u"Ａa", 1, u"Fa"},
    {Call::Subst, u"s/\\p{Alpha=Y}/_/g", u"a1", 1, u"_1"},
    {Call::Subst, u"s/\\p{Alpha: No}/_/g", u"a1", 1, u"a_"},
    {Call::Subst, u"s/\\p{Is_Script=Han}/_/g", u"a漢", 1, u"a_"},
    {Call::Subst, u"s/\\p{Age=3.0}/_/g", u"a\u3400\u4E00", 1, u"a_\u4E00"},
    // Common and Inherited are perl's script extensions: what Unicode lists
    // with particular scripts (「」、ー, the voicing marks) is no longer Common.
    {Call::Subst, u"s/\\p{Common}/_/g", u"「あ」、ー1・゛\u3099!", 2, u"「あ」、ー_・゛\u3099_"},
    {Call::Subst, u"s/\\p{Zyyy}/_/g", u"「a1", 1, u"「a_"},
    {Call::Subst, u"s/\\p{Script=Common}/_/g", u"「a1", 2, u"_a_"},
    {Call::Subst, u"s/\\p{Inherited}/_/g", u"a\u0301\u3099", 1, u"a_\u3099"},
    {Call::Subst, u"s/\\p{sc=Zinh}/_/g", u"a\u0301\u3099", 2, u"a__"},
    {Call::Subst, u"s/[^\\p{Common}a]/_/g", u"「a1", 1, u"_a1"},
    // A dash next to a class escape is a character.
    {Call::Subst, u"s/[^\\w-.]/_/g", u"my file(1)-x.txt", 3, u"my_file_1_-x.txt"},
    {Call::Subst, u"s/[\\w-.]+/_/g", u"a-b.c d", 2, u"_ _"},
    {Call::Subst, u"s/[\\d-z]/_/g", u"a-z5", 3, u"a___"},
    {Call::Subst, u"s/[a-\\d]/_/g", u"a-b5", 3, u"__b_"},
    {Call::Subst, u"s/[a-\\p{Lu}]/_/g", u"a-bB", 3, u"__b_"},
    {Call::Subst, u"s/[[:alpha:]-5]/_/g", u"a-b5.", 4, u"____."},
    {Call::Subst, u"s/[a-c-\\d]/_/g", u"ad-1", 3, u"_d__"},
    {Call::Subst, u"s/[\\p{InHiragana}-z]/_/g", u"あ-yz", 3, u"__y_"},
    // Nested quantifiers that perl's cache answers at once: PCRE2's search runs
    // into its limits, and the DFA matcher shows that nothing matches.
    {Call::Subst, u"s/^(\\w+\\s?)+\\.jpg$/X/", u"my holiday photos from the beach.png", 0, u""},
    {Call::Subst, u"s/^(\\w+\\s?)+\\.jpg$/X/", u"my holiday photos from the beach.jpg", 1, u"X"},
    {Call::Subst, u"s/^(\\w+\\s?)+\\.jpg$/X/", u"my_holiday_photos_from_the_beach.png", 0, u""},
    {Call::Subst, u"s/(\\w+\\s?)+\\.jpg$/X/g", u"summer vacation photos beginning.png", 0, u""},
    {Call::Subst, u"s/^(a+)+$/x/", u"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa!", 0, u""},
    {Call::Subst, u"s/(a|aa)+$/x/", u"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa!", 0, u""},
    {Call::Subst, u"s/(x+x+)+y/z/", u"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", 0, u""},
    {Call::Subst, u"s/(\\w+)/\\U$1/g", u"hello world", 2, u"HELLO WORLD"},
    {Call::Subst, u"s/(\\w+)/\\u\\L$1/g", u"hELLO wORLD", 2, u"Hello World"},
    {Call::Subst, u"s/(\\w+)/\\L\\u$1/g", u"hELLO wORLD", 2, u"Hello World"},
    {Call::Subst, u"s/(\\w+)/\\U\\l$1/g", u"hello world", 2, u"hELLO wORLD"},
    {Call::Subst, u"s/(\\w)(\\w*)/\\u$1\\L$2/g", u"hELLO wORLD ßIG", 3, u"Hello World Ssig"},
    {Call::Subst, u"s/(h)(e)(llo)/\\U$1\\E$2\\u$3/", u"hello", 1, u"HeLlo"},
    {Call::Subst, u"s/(b?)a/\\u$1x/", u"a", 1, u"X"},
    {Call::Subst, u"s/(b?)a/\\u$1\\Ex/", u"a", 1, u"x"},
    {Call::Subst, u"s/(a)(b)(c)/\\Ux\\Ly\\Ez$1/", u"abc", 1, u"Xyza"},
    {Call::Subst, u"s/(a)(b)(c)/\\Ux\\Uy\\Ez$1/", u"abc", 1, u"XYza"},
    {Call::Subst, u"s/(a)(b)(c)/\\u\\l$1/", u"abc", 1, u"A"},
    {Call::Subst, u"s/(a)(b)(c)/\\l\\u$1/", u"abc", 1, u"a"},
    {Call::Subst, u"s/(\\w+)/\\Ua\\Lb\\Uc/", u"x", 1, u"AbC"},
    {Call::Subst, u"s/b/[\\U$`\\E|$']/", u"abc", 1, u"a[A|c]c"},
    {Call::Subst, u"s/b/\\u/", u"abc", 1, u"ac"},
    {Call::Subst, u"s/(.+)/\\U$1/", u"straße", 1, u"STRASSE"},
    {Call::Subst, u"s/(.+)/\\u$1/", u"ßx", 1, u"Ssx"},
    {Call::Subst, u"s/(.+)/\\u$1/", u"ǆx", 1, u"ǅx"},
    {Call::Subst, u"s/(.+)/\\U$1/", u"ǆx", 1, u"ǄX"},
    {Call::Subst, u"s/(.+)/\\L$1/", u"İx", 1, u"i̇x"},
    {Call::Subst, u"s/(.+)/\\L$1/", u"ΣΑΣ", 1, u"σασ"},
    {Call::Subst, u"s/(.+)/\\u$1/", u"ﬁx", 1, u"Fix"},
    {Call::Subst, u"s/(.)/\\U$1/g", u"a😀𐐨", 3, u"A😀𐐀"},
    {Call::Subst, u"s/(.+)/\\L$1/", u"𐐀Ａ", 1, u"𐐨ａ"},
    {Call::Subst, u"s/x/\\U\\x{e9}t\\E!/", u"x", 1, u"ÉT!"},
    {Call::Subst, u"s/a/\\U\\\\n/", u"a", 1, u"\\N"},
    {Call::Subst, u"s/hello/\\L$&/i", u"HeLLo", 1, u"hello"},
    {Call::Subst, u"s/(\\d+)/\\U$1/", u"a1", 1, u"a1"},
    {Call::Subst, u"s/(\\w+)\\.(\\w+)$/\\L$1\\E.\\U$2/", u"My Photo.jpeg", 1, u"My photo.JPEG"},
    {Call::Subst, u"s/q/\\U$&/", u"abc", 0, u""},
    {Call::Trans, u"tr/a-z/_/c", u"abc!", 1, u"abc_"},
    {Call::Trans, u"tr/a-z/_/c", u"abc!?", 2, u"abc__"},
    {Call::Trans, u"tr/a-z//cd", u"ab!?c", 2, u"abc"},
    {Call::Trans, u"tr/a-z/_/cd", u"ab!?c", 2, u"abc"},
    {Call::Trans, u"tr/a-z/AB/cd", u"a!b", 1, u"ab"},
    {Call::Trans, u"tr/a-z/ /cs", u"a!!??b  c", 6, u"a b c"},
    {Call::Trans, u"tr/a-z//cs", u"a!!??b  c", 6, u"a!?b c"},
    {Call::Trans, u"tr/a-z//c", u"a!!??b  c", 6, u"a!!??b  c"},
    {Call::Trans, u"tr/a-z/A-Z/c",
     u"\x01\x02\x03"
     u"a",
     3, u"BCDa"},
    {Call::Trans, u"tr/a-z/_/c", u"日本a", 2, u"__a"},
    {Call::Trans, u"tr/a-z/_/c", u"😀a", 1, u"_a"},
    {Call::Trans, u"tr/\\x{1F600}//c", u"😀a", 1, u"😀a"},
    {Call::Trans, u"tr/\\x{1F600}/x/cd", u"😀a😀", 1, u"😀😀"},
    {Call::Trans, u"tr/\\x{1}-\\x{10FFFF}/_/c", u"abc", 0, u""},
    {Call::Trans, u"tr/a-zA-Z0-9/_/cs", u"my file (1).txt", 5, u"my_file_1_txt"},
    {Call::Trans, u"tr/a-cx-z//cd", u"abcdxyz", 1, u"abcxyz"},
    {Call::Trans, u"tr/b-da-c/X/c", u"abcde", 1, u"abcdX"},
    {Call::Trans, u"tr/\\x{3000}a-z/_/c", u"a　!b", 1, u"a　_b"},
    {Call::Trans, u"tr/a-z/_/c", u"abc", 0, u""},
    {Call::Trans, u"tr/a-z/xy/cds", u"a!!b??c--", 6, u"abc"},
};

// Every row of this table has a result of zero or more, so text and an empty message are checked
// on all of them, with no error branch.
TEST(BRegexp, AgreesWithPerl) {
    for (const Case& c : perlCases) {
        SCOPED_TRACE(utf8(c.command) + " on \"" + utf8(c.input) + "\"");
        const Outcome outcome = run(c.call, c.command, c.input);
        EXPECT_EQ(outcome.result, c.result);
        EXPECT_EQ(outcome.text, c.text) << utf8(outcome.text);
        EXPECT_TRUE(outcome.message.empty());
    }
}

// Runs perl with `arguments` after the program text and returns what it
// prints; nothing when there is no perl to run or it fails.
std::optional<std::string> runPerl(const std::string& program, const std::vector<std::string>& arguments) {
    // pipeEnds[0] is the read end and pipeEnds[1] the write end; the child's standard output will
    // be the write end.
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return std::nullopt;
    // In the child, the write end is duplicated onto stdout and both original descriptors are
    // closed. Afterwards only the child's stdout and the parent's copy hold the write side open.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
    // -CSA makes perl treat its standard streams and @ARGV as UTF-8, so the UTF-8 arguments built
    // by utf8() arrive as characters, and the output is UTF-8 that can be compared byte for byte.
    std::vector<std::string> words = {"perl", "-CSA", "-e", program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    // argv points into the strings held by words, so words must stay alive and unchanged until
    // posix_spawnp has returned.
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawnp looks up perl on PATH. A missing executable makes it return nonzero, which
    // leads to nullopt and not to a test failure.
    const int spawned = posix_spawnp(&pid, "perl", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must close its own copy of the write end. Otherwise read never sees end of file
    // and the loop below blocks after the child exits.
    close(pipeEnds[1]);
    std::string out;
    char buffer[4096];
    ssize_t got = 0;
    // Reads until end of file or an error. The loop is skipped when the spawn failed, since
    // nothing would ever write to the pipe.
    while (spawned == 0 && (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0)
        out.append(buffer, static_cast<std::size_t>(got));
    close(pipeEnds[0]);
    int status = 0;
    // Any failure yields nullopt: a failed spawn, an abnormal exit or a nonzero exit status,
    // including the program's die when an eval fails.
    if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return out;
}

// The table above still says what the perl at hand says.
TEST(BRegexp, PerlTableMatchesPerl) {
    // The perl program takes arguments two at a time, sets $_ to the text and evals the command so
    // that s/// and tr/// act on $_. It prints the numeric count, a tab and the resulting $_ for
    // each pair, with the records joined by NUL. Adding 0 turns a failed s///, which returns an
    // empty string, into 0.
    const std::string program =
        "use feature 'unicode_strings'; my @out;"
        "while (@ARGV) { my ($command, $text) = splice(@ARGV, 0, 2); local $_ = $text;"
        " my $count = eval $command; die $@ if $@; push @out, (0 + $count) . \"\\t\" . $_ }"
        "print join(\"\\0\", @out);";
    std::vector<std::string> arguments;
    std::string expected;
    for (const Case& c : perlCases) {
        arguments.push_back(utf8(c.command));
        arguments.push_back(utf8(c.input));
        // A NUL goes before each record except the first, matching perl's join.
        if (&c != &perlCases.front())
            expected += '\0';
        // For a count of 0 perl prints the unchanged input, while the table row holds an empty
        // text, so the input is used instead. Example: "s/q/\\U$&/" on "abc" is expected as "0", a
        // tab and "abc".
        expected += std::to_string(c.result) + "\t" + utf8(c.result > 0 ? c.text : c.input);
    }
    const std::optional<std::string> printed = runPerl(program, arguments);
    // Without a working perl the comparison is skipped, not failed. AgreesWithPerl still checks
    // the same table against the library.
    if (!printed)
        GTEST_SKIP() << "no perl to compare with";
    EXPECT_EQ(*printed, expected);
}

// The scan of the replace converter: the same record, the target starting
// at the end of the previous match.
std::vector<std::pair<std::size_t, std::size_t>> scan(const std::u16string& command,
                                                      const std::u16string& text) {
    // One record serves the whole scan, as the comment above describes.
    Record record;
    char16_t message[BREGEXP_MESSAGE_SIZE];
    std::vector<std::pair<std::size_t, std::size_t>> found;
    // Only the start moves; the end of the text stays fixed, so later searches still see the whole
    // tail.
    const char16_t* position = text.data();
    const char16_t* const end = text.data() + text.size();
    // The expected results in RepeatedMatchContinuesInTheSameText show that these later calls are
    // not fresh searches. "^" does not match at a later start, and look-behind sees the characters
    // before it.
    while (BMatchW(command.c_str(), position, end, &record.record, message) > 0) {
        found.emplace_back(record.record->matchStart[0] - text.data(),
                           record.record->matchEnd[0] - text.data());
        // After an empty match the start does not move. The expected results show the library then
        // does not report the same empty match again, and the scan still ends.
        position = record.record->matchEnd[0];
        // At most one empty match fits at each of the size + 1 positions, and non-empty matches
        // use up characters, so more than size + 1 results means a match is being repeated.
        // Breaking out turns that into a failed comparison instead of an endless loop.
        if (found.size() > text.size() + 1)
            break;
    }
    return found;
}

TEST(BRegexp, RepeatedMatchContinuesInTheSameText) {
    using Found = std::vector<std::pair<std::size_t, std::size_t>>;
    // Offsets count UTF-16 units from the start of the text; the three runs of "a" are reported as
    // half-open ranges.
    EXPECT_EQ(scan(u"/a+/k", u"aXaaYa"), (Found{{0, 1}, {2, 4}, {5, 6}}));
    // "^" does not match again at a later start, and look-behind sees the text before it.
    EXPECT_EQ(scan(u"/^a/k", u"aaa"), (Found{{0, 1}}));
    EXPECT_EQ(scan(u"/(?<=a)b/k", u"abab"), (Found{{1, 2}, {3, 4}}));
    // Empty matches are not found twice at one place, so the scan ends.
    EXPECT_EQ(scan(u"/\\b/k", u"ab cd"), (Found{{0, 0}, {2, 2}, {3, 3}, {5, 5}}));
    EXPECT_EQ(scan(u"/x*/k", u"ab"), (Found{{0, 0}, {1, 1}, {2, 2}}));
    // The emoji is a surrogate pair, so "." takes two units and the second match spans 1 to 3.
    EXPECT_EQ(scan(u"/./k", u"a😀"), (Found{{0, 1}, {1, 3}}));
}

TEST(BRegexp, RecordHoldsGroupsAndIsReusedAcrossCommands) {
    Record record;
    char16_t message[BREGEXP_MESSAGE_SIZE];
    const std::u16string text = u"xaby";
    const char16_t* const begin = text.data();
    const char16_t* const end = begin + text.size();

    // The command has three groups, and the optional second one does not take part in matching
    // "xaby".
    ASSERT_EQ(BMatchW(u"/(a)(z)?(b)/k", begin, end, &record.record, message), 1);
    BREGEXPW* const first = record.record;
    // groupCount counts the capturing groups and leaves out group 0, the whole match.
    ASSERT_EQ(first->groupCount, 3);
    EXPECT_EQ(first->matchStart[0], begin + 1);
    EXPECT_EQ(first->matchEnd[0], begin + 3);
    EXPECT_EQ(first->matchStart[1], begin + 1);
    EXPECT_EQ(first->matchEnd[1], begin + 2);
    // A group that did not take part has null start and end pointers, not an empty range.
    EXPECT_EQ(first->matchStart[2], nullptr);
    EXPECT_EQ(first->matchEnd[2], nullptr);
    EXPECT_EQ(first->matchStart[3], begin + 2);
    // A plain match produces no output buffer.
    EXPECT_EQ(first->output, nullptr);

    // The same command again on a new text, then another command: the record stays.
    const std::u16string other = u"ab";
    // The same command on a different text moves the match pointers into the new text.
    ASSERT_EQ(BMatchW(u"/(a)(z)?(b)/k", other.data(), other.data() + other.size(), &record.record, message),
              1);
    EXPECT_EQ(record.record->matchStart[0], other.data());
    ASSERT_EQ(BSubstW(u"s/(.)$/<$1>/", begin, end, &record.record, message), 1);
    // A different kind of call with a different command still keeps the record at the same
    // address, while its group count follows the new command.
    EXPECT_EQ(record.record, first);
    EXPECT_EQ(record.record->groupCount, 1);
    // Built from output alone, which relies on the null terminator that run checks at outputEnd.
    EXPECT_EQ(std::u16string(record.record->output), u"xab<y>");

    // A rejected command and a failing match leave a record that still works.
    EXPECT_LT(BSubstW(u"s/(/x/", begin, end, &record.record, message), 0);
    EXPECT_EQ(record.record->output, nullptr);
    // A substitution that finds nothing also leaves output null.
    EXPECT_EQ(BSubstW(u"s/q/x/", begin, end, &record.record, message), 0);
    EXPECT_EQ(record.record->output, nullptr);
    EXPECT_EQ(BMatchW(u"/(a|aa)+$|!/", runawayText.data(), runawayText.data() + runawayText.size(),
                      &record.record, message),
              BREGEXP_ERROR_LIMIT);
    // x, a, b and y all lie in a-y and each moves up one letter, so the count is 4 and "xaby"
    // becomes "ybcz".
    EXPECT_EQ(BTransW(u"tr/a-y/b-z/", begin, end, &record.record, message), 4);
    EXPECT_EQ(std::u16string(record.record->output), u"ybcz");
}

TEST(BRegexp, RunawayOverALongTextIsAnError) {
    // Each start position stays below the step limit, but together they would take many
    // seconds: one call ends within its budget of about a second.
    std::u16string text;
    // Each block is 20 "a" plus one "b", 21 units in all, so 1000 blocks bring the text to exactly
    // 21,000 units.
    while (text.size() < 21'000)
        text += std::u16string(20, u'a') + u"b";
    // The appended "!" lets the "|!" alternative match at the end. The search therefore cannot
    // finish by proving that nothing matches; only the time budget stops it.
    EXPECT_EQ(run(Call::Match, u"/(a+)+$|!/", text + u"!").result, BREGEXP_ERROR_LIMIT);
    // The searches of one substitution share one budget.
    const Outcome outcome = run(Call::Subst, u"s/b|(a+)+$/x/g", text);
    EXPECT_EQ(outcome.result, BREGEXP_ERROR_LIMIT);
    // Only the prefix and the suffix are checked, so the middle of the message is free to vary.
    EXPECT_TRUE(outcome.message.starts_with(u"照合の")) << utf8(outcome.message);
    EXPECT_TRUE(outcome.message.ends_with(u"（(a+)+ のような入れ子の繰り返しが原因と思われます）"))
        << utf8(outcome.message);
}

// What the caller's buffer says, in Japanese; a fault in a pattern with its
// place as a character count in the pattern as typed.
TEST(BRegexp, Messages) {
    // Places are counted in characters, not UTF-16 units. In "😀)b" the parenthesis is the 2nd
    // character though it is the 3rd unit. In "\p{InHiragana}a)" the escape takes 14 characters,
    // so ")" is the 16th.
    const std::vector<std::pair<Case, std::u16string>> messages = {
        {{Call::Subst, u"s/a(b/x/", u"a", BREGEXP_ERROR_COMMAND, u""},
         u"閉じ括弧 ) がありません（パターンの末尾）"},
        {{Call::Subst, u"s/😀)b/x/", u"a", BREGEXP_ERROR_COMMAND, u""},
         u"開き括弧 ( のない閉じ括弧 ) があります（パターンの 2 文字目）"},
        {{Call::Subst, u"s/\\p{InHiragana}a)/x/", u"a", BREGEXP_ERROR_COMMAND, u""},
         u"開き括弧 ( のない閉じ括弧 ) があります（パターンの 16 文字目）"},
        {{Call::Subst, u"s/[\\w-.]\\p{IsHan})/x/", u"a", BREGEXP_ERROR_COMMAND, u""},
         u"開き括弧 ( のない閉じ括弧 ) があります（パターンの 16 文字目）"},
        {{Call::Subst, u"s/\\p{IsNoSuchScript}/x/", u"a", BREGEXP_ERROR_COMMAND, u""},
         u"\\p または \\P のプロパティ名が不明です（パターンの末尾）"},
        {{Call::Subst, u"s/\\p{InNoSuchBlock}/x/", u"a", BREGEXP_ERROR_COMMAND, u""},
         u"\\p または \\P のプロパティ名が不明です（パターンの末尾）"},
        {{Call::Match, u"/a{2,1}/", u"a", BREGEXP_ERROR_COMMAND, u""},
         u"{ } の回数の大小が逆です（パターンの 6 文字目）"},
        {{Call::Match, u"/a/q", u"a", BREGEXP_ERROR_COMMAND, u""}, u"使えないオプション文字があります"},
        {{Call::Subst, u"s/a/b", u"a", BREGEXP_ERROR_COMMAND, u""}, u"終わりの区切り文字がありません"},
        {{Call::Trans, u"tr/z-a/x/", u"a", BREGEXP_ERROR_COMMAND, u""}, u"文字リストの範囲が逆順です"},
        // The limit, and the nested quantifier that is its likely cause, cut short when long.
        {{Call::Subst, u"s/(a|aa)+$|!/x/", runawayText, BREGEXP_ERROR_LIMIT, u""},
         u"照合の手数が上限を超えたので中止しました（(a|aa)+ のような入れ子の繰り返しが原因と思われます）"},
        {{Call::Subst, u"s/(a|[)]|a{1}){2,}$|!/x/", runawayText, BREGEXP_ERROR_LIMIT, u""},
         u"照合の手数が上限を超えたので中止しました（(a|[)]|a{1}){2,} "
         u"のような入れ子の繰り返しが原因と思われます）"},
        {{Call::Subst, u"s/(?:a|aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa|a)+$|!/x/", runawayText,
          BREGEXP_ERROR_LIMIT, u""},
         u"照合の手数が上限を超えたので中止しました（(?:a|aaaaaaaaaaaaaaaaaa… "
         u"のような入れ子の繰り返しが原因と思われます）"},
        {{Call::Subst, u"s/^(a+)+\\1$/x/", runawayText, BREGEXP_ERROR_LIMIT, u""},
         u"照合の手数が上限を超えたので中止しました（(a+)+ のような入れ子の繰り返しが原因と思われます）"},
    };
    // Only the result and the message are compared here; the returned text is not checked.
    for (const auto& [c, expected] : messages) {
        SCOPED_TRACE(utf8(c.command));
        const Outcome outcome = run(c.call, c.command, c.input);
        EXPECT_EQ(outcome.result, c.result);
        EXPECT_EQ(outcome.message, expected) << utf8(outcome.message);
    }
}

TEST(BRegexp, EmptyAndMissingArguments) {
    char16_t message[BREGEXP_MESSAGE_SIZE];
    {
        Record record;
        // Null begin and end are taken as an empty text, on which "^$" matches once.
        EXPECT_EQ(BMatchW(u"/^$/", nullptr, nullptr, &record.record, message), 1);
        const std::u16string empty;
        // An empty string's data() is a valid pointer, and begin equal to end also counts as an
        // empty text.
        EXPECT_EQ(BSubstW(u"s/^$/x/", empty.data(), empty.data(), &record.record, message), 1);
        EXPECT_EQ(std::u16string(record.record->output), u"x");
    }
    const std::u16string text = u"a";
    // A null record address is rejected with a negative result, since there is nowhere to store
    // the record.
    EXPECT_LT(BMatchW(u"/a/", text.data(), text.data() + 1, nullptr, message), 0);
    Record record;
    // A null command is rejected.
    EXPECT_LT(BMatchW(nullptr, text.data(), text.data() + 1, &record.record, message), 0);
    // An end before the begin is rejected, not read backwards.
    EXPECT_LT(BMatchW(u"/a/", text.data() + 1, text.data(), &record.record, message), 0);
    // A null message buffer is allowed.
    EXPECT_LT(BMatchW(u"/a(/", text.data(), text.data() + 1, &record.record, nullptr), 0);
    // BRegfreeW must accept null; the Record destructor relies on this when no call filled the
    // record.
    BRegfreeW(nullptr);
}

TEST(BRegexp, MessageStaysWithinItsBuffer) {
    Record record;
    // Twenty extra units after the official size hold "#" sentinels, so any write past
    // BREGEXP_MESSAGE_SIZE would show up.
    char16_t buffer[BREGEXP_MESSAGE_SIZE + 20];
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    const std::u16string text = u"a";
    // "\g" with nothing after it fails to compile and produces a message to write.
    ASSERT_LT(BMatchW(u"/a\\g/", text.data(), text.data() + 1, &record.record, buffer), 0);
    // The message's terminating NUL lies within the first BREGEXP_MESSAGE_SIZE units.
    EXPECT_LT(std::u16string_view(buffer).size(), std::size_t{BREGEXP_MESSAGE_SIZE});
    // Every sentinel past the official size must still be "#".
    for (std::size_t i = BREGEXP_MESSAGE_SIZE; i < std::size(buffer); ++i)
        EXPECT_EQ(buffer[i], u'#');
}

TEST(BRegexp, CallableFromC) {
    const std::u16string text = u"abc";
    // The C-linkage entry returns 1 when "b" is found in "abc".
    EXPECT_EQ(bregexpMatchFromC(u"/b/", text.data(), text.data() + text.size()), 1);
    // A command missing its closing delimiter gives a negative result through the C-linkage entry
    // as well.
    EXPECT_LT(bregexpMatchFromC(u"/b", text.data(), text.data() + text.size()), 0);
}

} // namespace
