// The replace converter: compiled commands and converted names.

#include "engine/convert/converter.h"
#include "engine/convert/replaceconverter.h"
#include "support.h"

#include <gtest/gtest.h>

namespace {

constexpr NamePart Whole = NamePart::Whole;
constexpr NamePart NameOnly = NamePart::Base;
constexpr NamePart ExtOnly = NamePart::Extension;

struct ReplaceCase {
    const char* title;
    const char* search;
    const char* replacement;
    const char* name;
    const char* expected;
    NamePart target = Whole;
    bool caseSensitive = false;
    bool orCondition = false;
    ReplacePosition position = ReplaceFromLeft;
    int skip = 0;
    int count = 0;
};

void PrintTo(const ReplaceCase& c, std::ostream* os) {
    *os << c.title;
}

class ReplaceCases : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(ReplaceCases, convertsTheName) {
    const ReplaceCase& c = GetParam();
    WorkListState work;
    addFiles(work, {QString::fromUtf8(c.name)});
    ReplaceConverter replace(work);
    replace.ReplaceSet(QString::fromUtf8(c.search), QString::fromUtf8(c.replacement),
                       ReplaceOptions{.target = c.target,
                                      .caseSensitive = c.caseSensitive,
                                      .orCondition = c.orCondition,
                                      .position = c.position,
                                      .skip = c.skip,
                                      .count = c.count});
    EXPECT_EQ(replace.ReplaceConvert(ConvertResetRun, QString(), false), QString());
    EXPECT_EQ(replace.ReplaceConvert(0, QStringLiteral("/data"), false), QString::fromUtf8(c.expected));
}

// clang-format off
const ReplaceCase replaceCases[] = {
    // title, search, replacement, name, expected, target, case, OR, position, skip, count
    {"terms in turn", "a|b", "x|y", "abab", "xyxy"},
    {"each term works on the result of the one before", "a|b", "b|c", "ab", "cc"},
    {"the last replacement serves the further terms", "a|b", "x", "ab", "xx"},
    {"an empty term drops its replacement", "a||b", "1|2|3", "ab", "13"},
    {"OR condition: one command, first replacement", "a|b", "x|y", "abab", "xxxx", Whole, false, true},
    {"OR condition replaces in one pass", "a|b", "b|c", "ab", "bb", Whole, false, true},
    {"empty search", "", "x", "abc", "abc"},
    {"skip one, replace one", "a", "b", "aaa", "aba", Whole, false, false, ReplaceFromLeft, 1, 1},
    {"replace two", "a", "b", "aaa", "bba", Whole, false, false, ReplaceFromLeft, 0, 2},
    {"skip more than there are", "a", "b", "aaa", "aaa", Whole, false, false, ReplaceFromLeft, 5, 0},
    {"from the right, count one", "a", "b", "aaa", "aab", Whole, false, false, ReplaceFromRight, 0, 1},
    {"from the right, skip one", "a", "b", "aaa", "aba", Whole, false, false, ReplaceFromRight, 1, 1},
    {"from the right, a term of several letters", "ab", "xy", "abab", "abxy", Whole, false, false, ReplaceFromRight, 0, 1},
    {"left end only", "a", "b", "aXa", "bXa", Whole, false, false, ReplaceLeftEnd},
    {"left end only, no match at the start", "a", "b", "Xa", "Xa", Whole, false, false, ReplaceLeftEnd},
    {"left end only ignores skip and count", "a", "b", "aaa", "baa", Whole, false, false, ReplaceLeftEnd, 2, 3},
    {"right end only", "a", "b", "aXa", "aXb", Whole, false, false, ReplaceRightEnd},
    {"right end only, no match at the end", "a", "b", "aX", "aX", Whole, false, false, ReplaceRightEnd},
    {"right end only with a wildcard", "?X", "-", "aXbX", "aX-", Whole, false, false, ReplaceRightEnd},
    {"wildcard groups in the replacement", "a*b", "b\\1a", "aXYb", "bXYa"},
    {"a trailing star takes the rest", "a*", "z", "abc", "z"},
    {"question mark: one character", "a?c", "[\\1]", "abc-ac", "[b]-[]"},
    {"a group beyond the pattern's groups is empty", "a", "x\\1y", "a", "xy"},
    {"group text is not read as a reference", "a*b*", "\\1\\2", "a\\2b-z", "\\2-z"},
    {"the dot is literal", "a.b", "_", "a.b axb", "_ axb"},
    {"escaped star is literal", "\\*", "x", "a*b ab", "axb ab"},
    {"escaped question mark is literal", "\\?", "x", "a?b ab", "axb ab"},
    {"escaped bar in search and replacement", "a\\|b", "\\|", "a|b", "|"},
    {"escaped backslash", "\\\\", "_", "a\\b", "a_b"},
    {"special characters are literal", "(1)[2]{3}+^$/", "x", "a(1)[2]{3}+^$/b", "axb"},
    {"case ignored", "b", "x", "ABCb", "AxCx"},
    {"case respected", "b", "x", "ABCb", "ABCx", Whole, true},
    {"case ignored for full-width letters", "ａ", "x", "Ａａ", "xx"},
    {"name only", "a", "b", "a.a", "b.a", NameOnly},
    {"extension only", "txt", "md", "a.txt", "a.md", ExtOnly},
    {"extension only without an extension", "*", "x", "abc", "abc", ExtOnly},
    {"an emptied extension loses its dot", "txt", "", "a.txt", "a", ExtOnly},
    {"extension only, replacement gets its dot", "t", "", "a.t.x", "a.t.x", ExtOnly},
    // Searches that match empty text end and replace each place once.
    {"star alone", "*", "x", "abc", "x"},
    {"question mark alone", "?", "x", "abc", "xxx"},
    {"two stars", "**", "x", "abc", "x"},
    {"star with a count", "*", "x", "abc", "x", Whole, false, false, ReplaceFromLeft, 0, 3},
    {"zero-width escape", "\\b", "-", "ab cd", "-ab- -cd-"},
    {"zero-width escape from the right", "\\b", "-", "ab cd", "-ab- -cd-", Whole, false, false, ReplaceFromRight},
    {"typed escape from the right", "\\d", "x", "a1b2c", "a1bxc", Whole, false, false, ReplaceFromRight, 0, 1},
    {"escaped replacement from the right", "b", "[\\\\]", "abc", "a[\\]c", Whole, false, false, ReplaceFromRight},
    {"star from the right", "*", "x", "abc", "x", Whole, false, false, ReplaceFromRight},
    {"question mark over a surrogate pair", "?", "x", "a\xF0\x9D\x92\x9C" "b", "xxx"},
    {"star over an empty name part", "*", "x", "abc.", "abc.", ExtOnly},
    // Surrogate pairs stay whole from the right.
    {"surrogates from the right, literal", "\xF0\x9D\x92\x9C", "x", "a\xF0\x9D\x92\x9C" "b", "axb", Whole, false, false, ReplaceFromRight},
    {"surrogates from the right, wildcard", "?", "x", "\xF0\x9D\x92\x9C\xF0\x9D\x92\x9C", "\xF0\x9D\x92\x9C" "x", Whole, false, false, ReplaceFromRight, 0, 1},
    {"surrogates from the right, kept in the replacement", "b", "\xF0\x9D\x92\x9C" "c", "ab", "a\xF0\x9D\x92\x9C" "c", Whole, false, false, ReplaceFromRight},
    {"surrogates from the right, group", "a*c", "<\\1>", "a\xF0\x9D\x92\x9C" "bc", "<\xF0\x9D\x92\x9C" "b>", Whole, false, false, ReplaceFromRight},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Replace, ReplaceCases, ::testing::ValuesIn(replaceCases));

// Searches whose characters have no case: with case respected a term
// without wildcards or escapes is searched for as text, with case ignored
// the pattern runs; both must give the expected name.
TEST(ReplaceConvert, textSearchAndPatternAgree) {
    // clang-format off
    const ReplaceCase cases[] = {
        {"skip one, replace one", "1", "x", "1a1b1", "1axb1", Whole, false, false, ReplaceFromLeft, 1, 1},
        {"matches do not overlap", "11", "x", "111", "x1"},
        {"from the right, matches do not overlap", "11", "x", "111", "1x", Whole, false, false, ReplaceFromRight},
        {"from the right, several characters", "12", "<>", "1212", "12<>", Whole, false, false, ReplaceFromRight, 0, 1},
        {"from the right, skip one", "1", "x", "111", "1x1", Whole, false, false, ReplaceFromRight, 1, 1},
        {"a reference stands for nothing", "12", "<\\1>", "a12b", "a<>b"},
        {"escapes are their characters", "\\*\\?\\\\\\|", "=", "*?\\|*?", "=*?"},
        {"special characters", "(1)[2]{3}+^$/.", "x", "a(1)[2]{3}+^$/.b", "axb"},
        {"one term under OR", "写真", "photo", "旅行の写真_写真", "旅行のphoto_photo", Whole, false, true},
        {"name only", "1", "2", "1.1", "2.1", NameOnly},
        {"a typed escape runs the pattern", "\\d", "#", "a1b22", "a#b##"},
        {"a surrogate pair runs the pattern", "\xF0\x9D\x92\x9C", "x", "a\xF0\x9D\x92\x9C", "ax"},
    };
    // clang-format on
    for (const ReplaceCase& c : cases) {
        for (const bool caseSensitive : {true, false}) {
            WorkListState work;
            addFiles(work, {QString::fromUtf8(c.name)});
            ReplaceConverter replace(work);
            replace.ReplaceSet(QString::fromUtf8(c.search), QString::fromUtf8(c.replacement),
                               ReplaceOptions{.target = c.target,
                                              .caseSensitive = caseSensitive,
                                              .orCondition = c.orCondition,
                                              .position = c.position,
                                              .skip = c.skip,
                                              .count = c.count});
            EXPECT_EQ(replace.ReplaceConvert(0, QString(), false), QString::fromUtf8(c.expected))
                << c.title << (caseSensitive ? " (case respected)" : " (case ignored)");
        }
    }
}

TEST(ReplaceSet, compilesCommands) {
    struct Case {
        const char* search;
        bool caseSensitive;
        bool orCondition;
        ReplacePosition position;
        QStringList patterns;
    };
    const Case cases[] = {
        {"a.b", false, false, ReplaceFromLeft, {"/a\\.b/ki"}},
        {"a*", true, false, ReplaceFromLeft, {"/a(.*?)$/k"}},
        {"a?b|c", true, false, ReplaceFromLeft, {"/a(.?)b/k", "/c/k"}},
        {"a|b", false, true, ReplaceFromLeft, {"/a|b/ki"}},
        {"ab", true, false, ReplaceRightEnd, {"/^ba/k"}},
        {"a\\\\b", true, false, ReplaceFromRight, {"/b\\\\a/k"}},
        {"*.txt", true, false, ReplaceFromRight, {"/txt\\.(.*?)$/k"}},
        {"|", true, true, ReplaceFromLeft, {}},
    };
    WorkListState work;
    ReplaceConverter replace(work);
    for (const Case& c : cases) {
        replace.ReplaceFree(true);
        replace.ReplaceSet(QString::fromUtf8(c.search), "r",
                           ReplaceOptions{.caseSensitive = c.caseSensitive,
                                          .orCondition = c.orCondition,
                                          .position = c.position});
        EXPECT_EQ(replace.ReplacePatterns(), c.patterns) << c.search;
    }
}

TEST(ReplaceSet, storesTextsAndCounts) {
    WorkListState work;
    ReplaceConverter replace(work);
    replace.ReplaceSet("a|b|c", "x|\\|", ReplaceOptions{.orCondition = true, .skip = 2, .count = 3});
    EXPECT_EQ(replace.ReplaceTexts(), QStringList({"x"}));
    EXPECT_EQ(replace.skip(), 2);
    EXPECT_EQ(replace.limit(), 3);
    replace.ReplaceFree(true);
    replace.ReplaceSet("a|b|c", "x|\\|", ReplaceOptions{.position = ReplaceRightEnd, .skip = 2, .count = 3});
    EXPECT_EQ(replace.ReplaceTexts(), QStringList({"x", "|", "|"}));
    EXPECT_EQ(replace.skip(), 0);
    EXPECT_EQ(replace.limit(), 1);
}

TEST(ReplaceSet, appendsUntilFreed) {
    WorkListState work;
    addFiles(work, {"ab"});
    ReplaceConverter replace(work);
    replace.ReplaceSet("a", "x", ReplaceOptions{});
    replace.ReplaceSet("b", "y", ReplaceOptions{});
    EXPECT_EQ(replace.ReplaceConvert(0, QString(), false), "xy");
    replace.ReplaceFree(true);
    EXPECT_EQ(replace.ReplaceConvert(0, QString(), false), "ab");
}

TEST(ReplaceReverse, keepsEscapesAndCharacters) {
    EXPECT_EQ(ReplaceConverter::ReplaceReverse("ab\\.c(.?)\\1(.*?)", 1), "(.*?)\\1(.?)c\\.ba");
    EXPECT_EQ(ReplaceConverter::ReplaceReverse("ab\\.c", 0), "c.\\ba");
    EXPECT_EQ(ReplaceConverter::ReplaceReverse(QString::fromUtf8("a\xF0\x9D\x92\x9C"
                                                                 "b"),
                                               0),
              QString::fromUtf8("b\xF0\x9D\x92\x9C"
                                "a"));
    // A lone surrogate moves alone.
    const QString lone = QString(QChar(0xD835)) + u'b';
    EXPECT_EQ(ReplaceConverter::ReplaceReverse(lone, 0), QString(u'b') + QChar(0xD835));
}

TEST(ReplaceConvert, convertsEveryEntryOfARunAlike) {
    // One compiled command serves the whole run; each entry starts its own
    // scan, also after a scan that stopped at its limit.
    WorkListState work;
    addFiles(work, {"aa", "aa", "a", "ba", "aa"});
    ReplaceConverter replace(work);
    replace.ReplaceSet("a", "x", ReplaceOptions{.position = ReplaceLeftEnd});
    QStringList names;
    for (int i = 0; i < work.count(); ++i)
        names.append(replace.ReplaceConvert(i, QString(), false));
    EXPECT_EQ(names, QStringList({"xa", "xa", "x", "ba", "xa"}));
}

TEST(RegexRecord, newScanInTheSameMemory) {
    // A new text that lies in the memory of the last one, behind its match
    // and with the same end, is scanned afresh: "^" matches at its start.
    const char16_t text[] = u"aa";
    const char16_t* command = u"/^a/k";
    RegexRecord record;
    ASSERT_EQ(record.match(command, text, text + 2), 1);
    EXPECT_EQ(record.match(command, text + 1, text + 2), 0) << "a continued scan sees the text before";
    ASSERT_EQ(record.match(command, text, text + 2), 1);
    record.startNewScan(command);
    EXPECT_EQ(record.match(command, text + 1, text + 2), 1);
}

} // namespace
