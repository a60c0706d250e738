#include "engine/text/collation.h"

#include <QByteArray>
#include <QLocale>

#include <unicode/ucol.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <numeric>

namespace {

const UChar* icuText(const QString& text) {
    return reinterpret_cast<const UChar*>(text.constData());
}

// Full Unicode case folding ("ß" folds to "ss", as "SS" does).
QString foldCase(const QString& text) {
    QString folded(text.size(), Qt::Uninitialized);
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode status = U_ZERO_ERROR;
        const int32_t length = u_strFoldCase(reinterpret_cast<UChar*>(folded.data()),
                                             static_cast<int32_t>(folded.size()), icuText(text),
                                             static_cast<int32_t>(text.size()), U_FOLD_CASE_DEFAULT, &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            folded.resize(length);
            continue;
        }
        if (U_FAILURE(status))
            return text.toCaseFolded();
        folded.resize(length);
        return folded;
    }
    return text.toCaseFolded();
}

} // namespace

void NameCollation::Close::operator()(UCollator* collator) const {
    ucol_close(collator);
}

NameCollation::NameCollation(const QString& localeName) {
    const QByteArray name = (localeName.isEmpty() ? QLocale().name() : localeName).toUtf8();
    for (const char* candidate : {name.constData(), ""}) {
        UErrorCode status = U_ZERO_ERROR;
        collator_.reset(ucol_open(candidate, &status));
        if (U_SUCCESS(status) && collator_)
            break;
        collator_.reset();
    }
    // Case is folded before the collator sees a name; everything else the
    // locale tells apart (width, hiragana and katakana, accents) orders the
    // names, down to the identical level, so that only case pairs are equal.
    if (collator_)
        ucol_setStrength(collator_.get(), UCOL_IDENTICAL);
}

NameCollation::~NameCollation() = default;

int NameCollation::compare(const QString& a, const QString& b) const {
    if (!collator_)
        return key(a).compare(key(b));
    const QString foldedA = foldCase(a);
    const QString foldedB = foldCase(b);
    return ucol_strcoll(collator_.get(), icuText(foldedA), static_cast<int32_t>(foldedA.size()),
                        icuText(foldedB), static_cast<int32_t>(foldedB.size()));
}

std::string NameCollation::key(const QString& name) const {
    const QString text = foldCase(name);
    if (!collator_)
        return text.toStdString();
    std::string buffer(static_cast<size_t>(text.size()) * 4 + 16, '\0');
    auto fill = [&] {
        return ucol_getSortKey(collator_.get(), icuText(text), static_cast<int32_t>(text.size()),
                               reinterpret_cast<uint8_t*>(buffer.data()),
                               static_cast<int32_t>(buffer.size()));
    };
    int32_t length = fill();
    if (length > static_cast<int32_t>(buffer.size())) {
        buffer.resize(static_cast<size_t>(length));
        length = fill();
    }
    // The key ends with a zero byte, which adds nothing to the order.
    buffer.resize(static_cast<size_t>(std::max(length - 1, 0)));
    return buffer;
}

std::vector<int> NameSortOrder(const std::vector<NameSortKey>& keys, bool descending) {
    std::vector<int> order(keys.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int x, int y) {
        const NameSortKey& a = keys[static_cast<size_t>(x)];
        const NameSortKey& b = keys[static_cast<size_t>(y)];
        int result = a.prefix - b.prefix;
        if (result == 0)
            result = a.collation.compare(b.collation);
        if (descending)
            result = -result;
        return result != 0 ? result < 0 : x < y;
    });
    return order;
}
