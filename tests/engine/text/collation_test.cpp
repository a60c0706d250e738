#include "tests/support/printers.h"
#include "engine/text/collation.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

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
    std::vector<NameSortKey> keys;
    for (const QString& name : names)
        keys.push_back(NameSortKey{0, collation.key(name)});

    QStringList sorted;
    for (int i : NameSortOrder(keys, false))
        sorted.append(names.at(i));
    // Digits, then Latin letters with case pairs in take order, then kana;
    // the three forms of "a" in kana each keep a place of their own.
    ASSERT_EQ(sorted.mid(0, 6),
              (QStringList{u"10.txt"_qs, u"2.txt"_qs, u"a.txt"_qs, u"A.txt"_qs, u"b.txt"_qs, u"B.TXT"_qs}));
    const QStringList kana = sorted.mid(6);
    EXPECT_EQ(kana.size(), 3);
    for (const QString& name : {u"あ.txt"_qs, u"ア.txt"_qs, u"ｱ.txt"_qs})
        EXPECT_TRUE(kana.contains(name)) << name.toStdString();

    // The same order whichever way round the kana forms were taken.
    std::vector<NameSortKey> reversed(keys.rbegin(), keys.rend());
    QStringList sortedReversed;
    for (int i : NameSortOrder(reversed, false))
        sortedReversed.append(names.at(names.size() - 1 - i));
    EXPECT_EQ(sortedReversed.mid(6), kana);
}

} // namespace
