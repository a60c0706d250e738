// Comparing and hashing texts as their case-folded forms agrees with
// folding them into copies, for ASCII and for everything else.

#include "engine/text/folding.h"

#include <QString>

#include <gtest/gtest.h>

namespace {

int sign(int value) {
    return (value > 0) - (value < 0);
}

TEST(CaseFolded, AgreesWithFoldedCopies) {
    const QString texts[] = {
        u""_qs,
        u"a"_qs,
        u"A"_qs,
        u"file.txt"_qs,
        u"FILE.TXT"_qs,
        u"file.txt2"_qs,
        u"k"_qs,
        u"\u212a"_qs, // Kelvin sign, folds to "k"
        u"\u00df"_qs, // sharp s, folds to itself
        u"ss"_qs,
        u"\u00e9t\u00e9"_qs,
        u"\u00c9T\u00c9"_qs,
        u"\U00010400"_qs, // Deseret capital, folds to U+10428
        u"\U00010428"_qs,
        QString(QChar(0xD800)), // a lone surrogate stays as it is
        u"a\uffff"_qs,
        u"A\U00010400z"_qs,
    };
    for (const QString& a : texts) {
        for (const QString& b : texts) {
            SCOPED_TRACE((a + QStringLiteral(" / ") + b).toStdString());
            const int expected = QStringView(a.toCaseFolded()).compare(QStringView(b.toCaseFolded()));
            EXPECT_EQ(sign(CompareCaseFolded(a, b)), sign(expected));
            EXPECT_EQ(EqualCaseFolded(a, b), expected == 0);
            if (expected == 0) {
                EXPECT_EQ(HashCaseFolded(a), HashCaseFolded(b));
            }
        }
    }
}

} // namespace
