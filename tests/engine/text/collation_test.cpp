#include "tests/support/printers.h"
#include "engine/text/collation.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <vector>

namespace {

int sign(int value) {
    return (value > 0) - (value < 0);
}

struct PairCase {
    const char16_t* a;
    const char16_t* b;
    bool equal;
};

// Only case is ignored: width and kana forms are different names.
const PairCase kPairs[] = {
    {u"readme.txt", u"README.TXT", true},
    {u"Straße", u"STRASSE", true},
    {u"ａｂｃ", u"ＡＢＣ", true},
    {u"abc", u"ａｂｃ", false},
    {u"ｱ", u"ア", false},
    {u"ア", u"あ", false},
    {u"ｱ", u"あ", false},
    {u"がっこう", u"ガッコウ", false},
    {u"café", u"cafe", false},
};

TEST(NameCollationTest, OnlyCasePairsAreEqualAndKeysAgreeWithCompare) {
    for (const char* locale : {"ja_JP", "en_US"}) {
        const NameCollation collation(QString::fromLatin1(locale));
        for (const PairCase& c : kPairs) {
            const QString a = QString::fromUtf16(c.a);
            const QString b = QString::fromUtf16(c.b);
            SCOPED_TRACE(testing::PrintToString(a) + " / " + testing::PrintToString(b) + " in " + locale);
            EXPECT_EQ(collation.compare(a, b) == 0, c.equal);
            EXPECT_EQ(sign(collation.compare(a, b)), sign(collation.key(a).compare(collation.key(b))));
            EXPECT_EQ(sign(collation.compare(a, b)), -sign(collation.compare(b, a)));
        }
    }
}

TEST(NameCollationTest, SortOrdersJapaneseAndLatinNamesAndKeepsCasePairsInTakeOrder) {
    const NameCollation collation(QStringLiteral("ja_JP"));
    const QStringList names = {u"b.txt"_qs, u"あ.txt"_qs, u"B.TXT"_qs, u"ｱ.txt"_qs, u"a.txt"_qs,
                               u"ア.txt"_qs, u"A.txt"_qs, u"10.txt"_qs, u"2.txt"_qs};
    auto sortedBy = [&](const QStringList& rows) {
        QStringList sorted;
        for (int i : collation.sortOrder(
                 rows.size(), [](int) { return 0; },
                 [&](int row, QString&) { return QStringView(rows.at(row)); }, false))
            sorted.append(rows.at(i));
        return sorted;
    };
    const QStringList sorted = sortedBy(names);
    // Digits, then Latin letters with case pairs in take order, then kana;
    // the three forms of "a" in kana each keep a place of their own.
    ASSERT_EQ(sorted.mid(0, 6),
              (QStringList{u"10.txt"_qs, u"2.txt"_qs, u"a.txt"_qs, u"A.txt"_qs, u"b.txt"_qs, u"B.TXT"_qs}));
    const QStringList kana = sorted.mid(6);
    EXPECT_EQ(kana.size(), 3);
    for (const QString& name : {u"あ.txt"_qs, u"ア.txt"_qs, u"ｱ.txt"_qs})
        EXPECT_TRUE(kana.contains(name)) << name.toStdString();

    // The same order whichever way round the kana forms were taken.
    QStringList reversed(names.rbegin(), names.rend());
    EXPECT_EQ(sortedBy(reversed).mid(6), kana);
}

// A large sort (made in parts, with keys longer and shorter than what an
// item holds, prefixes, both directions) gives the order of compare(),
// equal rows in their order.
TEST(NameCollationTest, LargeSortAgreesWithCompare) {
    const NameCollation collation(QStringLiteral("ja_JP"));
    QStringList rows;
    for (int i = 0; i < 30000; ++i) {
        const int n = (i * 7919) % 20011;
        rows.append(QStringLiteral("%1%2_%3")
                        .arg(i % 3 ? u"IMG" : u"img")
                        .arg(QString(n % 9, QChar(u'a' + n % 5)))
                        .arg(n % 977));
        if (i % 11 == 0)
            rows.last() += u"ぁあアｱ";
        // Names of a few letters or none, whose keys end inside an item.
        if (i % 13 == 0)
            rows.last().truncate(i % 4);
    }
    auto prefixOf = [](int row) { return row % 5 == 0 ? 0 : 1; };
    for (const bool descending : {false, true}) {
        const std::vector<int> order = collation.sortOrder(
            rows.size(), prefixOf, [&](int row, QString&) { return QStringView(rows.at(row)); }, descending);
        std::vector<int> expected(static_cast<size_t>(rows.size()));
        std::iota(expected.begin(), expected.end(), 0);
        std::stable_sort(expected.begin(), expected.end(), [&](int a, int b) {
            int result = prefixOf(a) - prefixOf(b);
            if (result == 0)
                result = collation.compare(rows.at(a), rows.at(b));
            return descending ? result > 0 : result < 0;
        });
        EXPECT_EQ(order, expected) << descending;
    }
}

} // namespace
