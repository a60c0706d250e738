#include "engine/text/storedtext.h"

#include "tests/support/printers.h"

#include <gtest/gtest.h>

namespace {

struct Mapping {
    const char16_t* from;
    const char16_t* to;
};

QString from(const Mapping& m) {
    return QString::fromUtf16(m.from);
}

QString to(const Mapping& m) {
    return QString::fromUtf16(m.to);
}

TEST(StoredText, EscapeWritesTheTable) {
    const Mapping cases[] = {
        {u"", u"//"},          {u"abc", u"/abc/"},    {u"a\\b", u"/a\\\\b/"},
        {u"a\tb", u"/a\\tb/"}, {u"a\nb", u"/a\\nb/"}, {u"a\r\nb", u"/a\\nb/"},
        {u"a\rb", u"/ab/"},    {u"/x/", u"//x//"},    {u"日本\\語", u"/日本\\\\語/"},
    };
    for (const Mapping& c : cases)
        EXPECT_EQ(EscapeText(from(c)), to(c));
}

TEST(StoredText, UnescapeFollowsTheReadingRules) {
    const Mapping cases[] = {
        // stored value -> text
        {u"", u""},
        {u"/", u""},
        {u"//", u""},
        {u"/a\\\\b/", u"a\\b"},
        {u"/a\\tb/", u"a\tb"},
        {u"/a\\nb/", u"a\r\nb"},
        {u"/a\\qb/", u"a\\qb"},
        {u"/a\\/", u"a\\"},
        {u"abc", u"b"},
        {u"xa\\tby", u"a\tb"},
        // A pair consumes both characters: "\\n" is a backslash and "n".
        {u"/\\\\n/", u"\\n"},
        // Three backslashes: one pair, then a lone one at the end.
        {u"/\\\\\\/", u"\\\\"},
        // A backslash before a backslash escape stays and the escape still counts.
        {u"/\\q\\t/", u"\\q\t"},
    };
    for (const Mapping& c : cases)
        EXPECT_EQ(UnescapeText(from(c)), to(c)) << from(c).toStdString();
}

TEST(StoredText, RoundTrip) {
    const Mapping cases[] = {
        // text -> text after writing and reading
        {u"plain", u"plain"},
        {u"", u""},
        {u"a\\b\\\\c\\", u"a\\b\\\\c\\"},
        {u"\\n is not a line feed", u"\\n is not a line feed"},
        {u"tab\there", u"tab\there"},
        {u"line1\r\nline2\r\n", u"line1\r\nline2\r\n"},
        {u"lone\rreturn", u"lonereturn"},
        {u"lone\nfeed", u"lone\r\nfeed"},
        {u"\\t\t\\", u"\\t\t\\"},
    };
    for (const Mapping& c : cases) {
        const QString stored = EscapeText(from(c));
        EXPECT_FALSE(stored.contains(u'\n') || stored.contains(u'\r'));
        EXPECT_EQ(UnescapeText(stored), to(c)) << stored.toStdString();
    }
}

QStringList numbered(int count) {
    QStringList items;
    for (int i = 0; i < count; ++i)
        items.append(QString::number(i));
    return items;
}

TEST(ComboHistory, PushAddsOnTopAndMarksChanged) {
    ComboHistory h;
    EXPECT_FALSE(ComboHistoryPush(h, QStringLiteral("a")));
    EXPECT_FALSE(ComboHistoryPush(h, QStringLiteral("b")));
    EXPECT_EQ(h.items, QStringList({"b", "a"}));
    EXPECT_TRUE(h.changed);
}

TEST(ComboHistory, FullHistoryLosesTheOldest) {
    ComboHistory h{numbered(20), false};
    EXPECT_FALSE(ComboHistoryPush(h, QStringLiteral("new")));
    ASSERT_EQ(h.items.size(), 20);
    EXPECT_EQ(h.items.first(), "new");
    EXPECT_EQ(h.items.at(1), "0");
    EXPECT_EQ(h.items.last(), "18");
    EXPECT_TRUE(h.changed);
}

TEST(ComboHistory, OtherCaseReplacesAndMovesTheItem) {
    ComboHistory h{numbered(20), false};
    h.items[19] = QStringLiteral("Abc");
    EXPECT_TRUE(ComboHistoryPush(h, QStringLiteral("aBC")));
    ASSERT_EQ(h.items.size(), 20);
    EXPECT_EQ(h.items.first(), "aBC");
    EXPECT_EQ(h.items.count(QStringLiteral("Abc")), 0);
    // Nothing else was dropped.
    EXPECT_EQ(h.items.last(), "18");
}

TEST(ComboHistory, NameExtIsOneItem) {
    ComboHistory h{{"x"}, false};
    EXPECT_FALSE(ComboHistoryPushNameExt(h, QStringLiteral("<N>"), QStringLiteral("<E>")));
    EXPECT_EQ(h.items, QStringList({"<N>\t .<E>", "x"}));
    EXPECT_FALSE(ComboHistoryPushNameExt(h, QStringLiteral("x"), QString()));
    EXPECT_TRUE(ComboHistoryPushNameExt(h, QStringLiteral("<n>"), QStringLiteral("<e>")));
    EXPECT_EQ(h.items, QStringList({"<n>\t .<e>", "x\t .", "x"}));
}

TEST(ComboHistory, CaseSensitiveLookupKeepsOtherCase) {
    // Macro formats: "/a" and "/A" are different commands.
    ComboHistory h{{"/A", "/b\t .x"}, false};
    EXPECT_FALSE(ComboHistoryPush(h, QStringLiteral("/a"), Qt::CaseSensitive));
    EXPECT_EQ(h.items, QStringList({"/a", "/A", "/b\t .x"}));
    EXPECT_TRUE(ComboHistoryPush(h, QStringLiteral("/A"), Qt::CaseSensitive));
    EXPECT_EQ(h.items, QStringList({"/A", "/a", "/b\t .x"}));
    EXPECT_FALSE(ComboHistoryPushNameExt(h, QStringLiteral("/b"), QStringLiteral("X"), Qt::CaseSensitive));
    EXPECT_TRUE(ComboHistoryPushNameExt(h, QStringLiteral("/b"), QStringLiteral("x"), Qt::CaseSensitive));
    EXPECT_EQ(h.items, QStringList({"/b\t .x", "/b\t .X", "/A", "/a"}));
}

TEST(ComboHistory, PairKeepsOlderPairWithOtherReplacement) {
    ComboHistory search{{"a", "b"}, false};
    ComboHistory replace{{"x", "z"}, false};
    EXPECT_FALSE(ComboHistoryPushPair(search, QStringLiteral("a"), replace, QStringLiteral("y")));
    EXPECT_EQ(search.items, QStringList({"a", "a", "b"}));
    EXPECT_EQ(replace.items, QStringList({"y", "x", "z"}));
    EXPECT_TRUE(search.changed);
    EXPECT_TRUE(replace.changed);

    // The exact pair (b, z) moves to the top of both.
    EXPECT_TRUE(ComboHistoryPushPair(search, QStringLiteral("b"), replace, QStringLiteral("z")));
    EXPECT_EQ(search.items, QStringList({"b", "a", "a"}));
    EXPECT_EQ(replace.items, QStringList({"z", "y", "x"}));

    // Pairs compare with case.
    EXPECT_FALSE(ComboHistoryPushPair(search, QStringLiteral("B"), replace, QStringLiteral("z")));
    EXPECT_EQ(search.items.size(), 4);
    EXPECT_EQ(replace.items.size(), 4);
}

TEST(ComboHistory, PairHistoriesAreCutTogether) {
    ComboHistory search{numbered(20), false};
    ComboHistory replace{numbered(20), false};
    EXPECT_FALSE(ComboHistoryPushPair(search, QStringLiteral("s"), replace, QStringLiteral("r")));
    EXPECT_EQ(search.items.size(), 20);
    EXPECT_EQ(replace.items.size(), 20);
    EXPECT_EQ(search.items.last(), "18");
    EXPECT_EQ(replace.items.last(), "18");
}

TEST(ComboHistory, PairIsLookedForOnlyWhereBothHaveItems) {
    // The second history is shorter: (c, w) at position 2 is not a pair.
    ComboHistory search{{"a", "b", "c"}, false};
    ComboHistory replace{{"u", "v"}, false};
    EXPECT_FALSE(ComboHistoryPushPair(search, QStringLiteral("c"), replace, QStringLiteral("w")));
    EXPECT_EQ(search.items, QStringList({"c", "a", "b", "c"}));
    EXPECT_EQ(replace.items, QStringList({"w", "u", "v"}));
}

} // namespace
