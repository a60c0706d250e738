/*
 * Compares and hashes UTF-16 texts as their case-folded forms while avoiding folded copies
 * wherever possible. ASCII letters are lowered in place, and QString::toCaseFolded is called only
 * from the first non-ASCII unit on. The hash runs over the same folded units the comparison sees,
 * so texts it finds equal also hash equal.
 */
#include "engine/text/folding.h"

#include <QChar>
#include <QString>

#include <algorithm>

namespace {

char16_t foldAscii(char16_t unit) {
    return unit >= u'A' && unit <= u'Z' ? char16_t(unit + (u'a' - u'A')) : unit;
}

} // namespace

int CompareCaseFolded(QStringView a, QStringView b) {
    const qsizetype common = std::min(a.size(), b.size());
    // While both units are ASCII, lowering A to Z gives what toCaseFolded would, so nothing is
    // copied. For example, "Abc" against "abD" reaches c against d and returns -1.
    for (qsizetype i = 0; i < common; ++i) {
        const char16_t x = a[i].unicode();
        const char16_t y = b[i].unicode();
        if (x >= 0x80 || y >= 0x80) {
            // From the first unit that is not ASCII (a place between two
            // characters, as everything before is ASCII) the rest is folded.
            const QString foldedA = a.mid(i).toString().toCaseFolded();
            const QString foldedB = b.mid(i).toString().toCaseFolded();
            return QStringView(foldedA).compare(QStringView(foldedB));
        }
        const char16_t foldedX = foldAscii(x);
        const char16_t foldedY = foldAscii(y);
        if (foldedX != foldedY)
            return foldedX < foldedY ? -1 : 1;
    }
    // Every shared unit matched, so the shorter text orders first: "ab" against "AbC" gives -1.
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

std::size_t HashCaseFolded(QStringView text) {
    // FNV-1a over the folded units.
    std::size_t hash = 14695981039346656037ull;
    const auto add = [&hash](char16_t unit) { hash = (hash ^ unit) * 1099511628211ull; };
    const qsizetype length = text.size();
    for (qsizetype i = 0; i < length; ++i) {
        const char16_t unit = text[i].unicode();
        if (unit < 0x80) {
            add(foldAscii(unit));
            continue;
        }
        // A valid surrogate pair is folded as one code point, while a lone surrogate is folded on
        // its own.
        char32_t point = unit;
        if (QChar::isHighSurrogate(unit) && i + 1 < length && QChar::isLowSurrogate(text[i + 1].unicode()))
            point = QChar::surrogateToUcs4(unit, text[++i].unicode());
        const char32_t folded = QChar::toCaseFolded(point);
        // A folded point above the BMP is split back into two units, so the hash covers the units
        // a folded QString would hold.
        if (QChar::requiresSurrogates(folded)) {
            add(QChar::highSurrogate(folded));
            add(QChar::lowSurrogate(folded));
        } else {
            add(static_cast<char16_t>(folded));
        }
    }
    return hash;
}
