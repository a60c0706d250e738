#include "engine/text/collation.h"

#include <QByteArray>
#include <QLocale>

#include <unicode/ucol.h>

#include <algorithm>
#include <numeric>

namespace {

const UChar* icuText(const QString& text) {
    return reinterpret_cast<const UChar*>(text.constData());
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
    // Secondary strength: letters and accents count, case does not.
    if (collator_)
        ucol_setStrength(collator_.get(), UCOL_SECONDARY);
}

NameCollation::~NameCollation() = default;

int NameCollation::compare(const QString& a, const QString& b) const {
    if (!collator_)
        return key(a).compare(key(b));
    return ucol_strcoll(collator_.get(), icuText(a), static_cast<int32_t>(a.size()), icuText(b),
                        static_cast<int32_t>(b.size()));
}

std::string NameCollation::key(const QString& text) const {
    if (!collator_)
        return text.toCaseFolded().toStdString();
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
