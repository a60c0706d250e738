#include "engine/text/collation.h"

#include "engine/parallel/parallel.h"

#include <QByteArray>
#include <QLocale>

#include <unicode/ucol.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>

namespace {

const UChar* icuText(const QString& text) {
    return reinterpret_cast<const UChar*>(text.constData());
}

// Full Unicode case folding ("ß" folds to "ss", as "SS" does).
QString foldCase(const QString& text) {
    QString folded(text.size(), Qt::Uninitialized);
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode status = U_ZERO_ERROR;
        const int32_t length =
            u_strFoldCase(reinterpret_cast<UChar*>(folded.data()), static_cast<int32_t>(folded.size()),
                          icuText(text), static_cast<int32_t>(text.size()), U_FOLD_CASE_DEFAULT, &status);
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
    const QByteArray name = (localeName.isEmpty() ? QLocale::system().name() : localeName).toUtf8();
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

namespace {

// A row in the sort, 16 bytes: its prefix and the first eleven bytes of its
// key packed into two numbers (a key never holds a zero byte, so the zeros
// after a short key order it first), and the row. The rest of the key is
// kept with the other rests of the row's chunk.
struct SortItem {
    quint64 high = 0;
    quint32 low = 0;
    quint32 row = 0;
};

constexpr size_t HeadBytes = 12;

// The rests of the keys of one chunk of rows, side by side in one block:
// row `from + i` has bytes starts[i] .. starts[i + 1].
struct ChunkRests {
    std::unique_ptr<char[]> bytes;
    std::vector<quint32> starts;
};

struct CloseCollator {
    void operator()(UCollator* collator) const { ucol_close(collator); }
};

// Makes sort keys into reused buffers: the text folded, then its
// collation key (the folded text's UTF-8 without a collator).
class KeyMaker {
public:
    explicit KeyMaker(UCollator* collator)
        : collator_(collator) {}

    // The key of `text`, valid until the next call.
    std::string_view key(QStringView text) {
        fold(text);
        if (!collator_) {
            utf8_ = QStringView(folded_.data(), static_cast<qsizetype>(foldedLength_)).toUtf8();
            return {utf8_.constData(), static_cast<size_t>(utf8_.size())};
        }
        const auto length = static_cast<int32_t>(foldedLength_);
        int32_t size = ucol_getSortKey(collator_, folded_.data(), length, key_.data(),
                                       static_cast<int32_t>(key_.size()));
        if (size > static_cast<int32_t>(key_.size())) {
            key_.resize(static_cast<size_t>(size));
            size = ucol_getSortKey(collator_, folded_.data(), length, key_.data(),
                                   static_cast<int32_t>(key_.size()));
        }
        // The key ends with a zero byte, which adds nothing to the order.
        return {reinterpret_cast<const char*>(key_.data()), static_cast<size_t>(std::max(size - 1, 0))};
    }

private:
    void fold(QStringView text) {
        const auto* source = reinterpret_cast<const UChar*>(text.utf16());
        const auto length = static_cast<int32_t>(text.size());
        if (folded_.size() < static_cast<size_t>(length) + 16)
            folded_.resize(static_cast<size_t>(length) + 16);
        for (;;) {
            UErrorCode status = U_ZERO_ERROR;
            const int32_t size = u_strFoldCase(folded_.data(), static_cast<int32_t>(folded_.size()), source,
                                               length, U_FOLD_CASE_DEFAULT, &status);
            if (status == U_BUFFER_OVERFLOW_ERROR) {
                folded_.resize(static_cast<size_t>(size));
                continue;
            }
            if (U_FAILURE(status)) {
                const QString simple = text.toString().toCaseFolded();
                folded_.assign(simple.utf16(), simple.utf16() + simple.size());
                foldedLength_ = static_cast<size_t>(simple.size());
                return;
            }
            foldedLength_ = static_cast<size_t>(size);
            return;
        }
    }

    UCollator* collator_;
    std::vector<UChar> folded_;
    size_t foldedLength_ = 0;
    std::vector<uint8_t> key_ = std::vector<uint8_t>(256);
    QByteArray utf8_;
};

} // namespace

std::vector<int> NameCollation::sortOrder(int count, const std::function<int(int row)>& prefix,
                                          const SortText& text, bool descending) const {
    const auto n = static_cast<size_t>(std::max(count, 0));
    constexpr size_t Chunk = 8192;
    std::vector<SortItem> items(n);
    std::vector<ChunkRests> rests((n + Chunk - 1) / Chunk);
    std::vector<std::pair<size_t, size_t>> runs(rests.size());
    const auto before = [descending, &rests](const SortItem& a, const SortItem& b) {
        if (a.high != b.high)
            return (a.high < b.high) != descending;
        if (a.low != b.low)
            return (a.low < b.low) != descending;
        const ChunkRests& chunkA = rests[a.row / Chunk];
        const ChunkRests& chunkB = rests[b.row / Chunk];
        const quint32* startA = chunkA.starts.data() + a.row % Chunk;
        const quint32* startB = chunkB.starts.data() + b.row % Chunk;
        const std::string_view restA(chunkA.bytes.get() + startA[0], startA[1] - startA[0]);
        const std::string_view restB(chunkB.bytes.get() + startB[0], startB[1] - startB[0]);
        const int result = restA.compare(restB);
        if (result != 0)
            return descending ? result > 0 : result < 0;
        return a.row < b.row;
    };
    ForEachChunk(n, Chunk, [&](size_t from, size_t to) {
        // A collator of its own for each part: one is not to be shared
        // between threads.
        std::unique_ptr<UCollator, CloseCollator> collator;
        if (collator_) {
            UErrorCode status = U_ZERO_ERROR;
            collator.reset(ucol_clone(collator_.get(), &status));
            if (U_FAILURE(status))
                collator.reset();
            if (!collator)
                throw std::bad_alloc();
        }
        KeyMaker maker(collator.get());
        QString scratch;
        ChunkRests& chunk = rests[from / Chunk];
        chunk.starts.resize(to - from + 1);
        std::string bytes;
        for (size_t i = from; i < to; ++i) {
            const int row = static_cast<int>(i);
            const std::string_view key = maker.key(text(row, scratch));
            // Byte 0: the prefix; bytes 1 to 11: the start of the key.
            unsigned char head[HeadBytes] = {};
            head[0] = static_cast<unsigned char>(std::clamp(prefix(row), 0, 255));
            const size_t inHead = std::min(key.size(), HeadBytes - 1);
            std::memcpy(head + 1, key.data(), inHead);
            SortItem& item = items[i];
            for (size_t b = 0; b < 8; ++b)
                item.high |= quint64(head[b]) << (56 - 8 * b);
            for (size_t b = 8; b < HeadBytes; ++b)
                item.low |= quint32(head[b]) << (88 - 8 * b);
            item.row = static_cast<quint32>(row);
            chunk.starts[i - from] = static_cast<quint32>(bytes.size());
            bytes.append(key.substr(inHead));
        }
        chunk.starts[to - from] = static_cast<quint32>(bytes.size());
        // The rests are kept in a block of their exact size.
        chunk.bytes = std::make_unique_for_overwrite<char[]>(bytes.size());
        std::memcpy(chunk.bytes.get(), bytes.data(), bytes.size());
        std::sort(items.begin() + static_cast<std::ptrdiff_t>(from),
                  items.begin() + static_cast<std::ptrdiff_t>(to), before);
        runs[from / Chunk] = {from, to};
    });
    MergeSortedRuns(items, std::move(runs), before);
    rests.clear();
    std::vector<int> order(items.size());
    std::transform(items.begin(), items.end(), order.begin(),
                   [](const SortItem& item) { return static_cast<int>(item.row); });
    return order;
}
