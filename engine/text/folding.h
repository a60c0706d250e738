#pragma once

// Texts compared and hashed as their case-folded forms (QString::toCaseFolded,
// which folds every code point on its own), without making those forms:
// ASCII is folded on the way, any other character when it comes.

#include <QStringView>

#include <cstddef>

// The order of a.toCaseFolded() and b.toCaseFolded() compared by their
// UTF-16 units: negative, zero or positive.
int CompareCaseFolded(QStringView a, QStringView b);

// Whether the two texts have the same case-folded form.
inline bool EqualCaseFolded(QStringView a, QStringView b) {
    return CompareCaseFolded(a, b) == 0;
}

// A hash of the case-folded form: equal for texts EqualCaseFolded holds for.
std::size_t HashCaseFolded(QStringView text);
