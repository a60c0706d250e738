/*
 * Converts texts to the 8-byte PackedText and back. The constructors first try pack, which tests
 * the shapes in the order time, size, "<DIR>", attributes and stores a tag in the top three bits
 * with the parsed value below. A text of no shape goes into a Shared block, and the block's
 * address is the value. text() rebuilds the text from tag and payload, so each parser and its
 * writer must stay exact mirrors. Copies of a kept text share the block through its atomic count,
 * and release deletes it with the last copy.
 */
#include "engine/worklist/packedtext.h"

#include <array>
#include <atomic>
#include <iterator>

// The count starts at 1 for the value that made the block; copies add to it, and the release that
// brings it to zero deletes the block.
struct PackedText::Shared {
    mutable std::atomic<int> references{1};
    QString text;
};

namespace {

constexpr char16_t AttributeLetters[4] = {u'S', u'H', u'R', u'A'};
constexpr QStringView FolderText = u"<DIR>";
constexpr qsizetype TimeLength = 19;
// Where a time text has its separators; every other position holds a digit.
constexpr char16_t TimeShape[] = u"dddd/dd/dd dd:dd:dd";
// Sizes up to this many bytes are packed (far beyond any file).
constexpr quint64 LargestPackedSize = (quint64(1) << 60) - 1;

bool isDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// Writes the digits of `value` with "," between groups of three from the
// right, ending at `end`; returns where the text starts.
char16_t* writeGroupedDigits(quint64 value, char16_t* end) {
    // The loop is a do-while, so 0 still writes "0". For example, 1234567 is written right to left
    // as "1,234,567". A 64-bit count needs at most 20 digits and 6 commas, which fit the 32-unit
    // buffers of the callers.
    char16_t* at = end;
    int digits = 0;
    do {
        if (digits > 0 && digits % 3 == 0)
            *--at = u',';
        *--at = static_cast<char16_t>(u'0' + value % 10);
        value /= 10;
        ++digits;
    } while (value != 0);
    return at;
}

// The byte count of a text FormatSizeText would write for it, or -1.
qint64 parseSize(QStringView text) {
    // Here 26 is the longest grouped text of a 64-bit count; a leading comma or sign fails at
    // once.
    if (text.isEmpty() || text.size() > 26 || !isDigit(text.front().unicode()))
        return -1;
    quint64 value = 0;
    for (QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c == u',')
            continue;
        if (!isDigit(c))
            return -1;
        value = value * 10 + (c - u'0');
    }
    // Larger counts would not fit below the tag bits of the payload.
    if (value > LargestPackedSize)
        return -1;
    // Leading zeros and misplaced separators are texts of their own.
    char16_t written[32];
    const char16_t* from = writeGroupedDigits(value, std::end(written));
    // Rewriting the value and comparing rejects non-canonical texts. For example, "01" gives 1,
    // which is written back as "1", so "01" is kept aside and later returns unchanged. Likewise
    // "1234" is rejected, because it is written back as "1,234".
    if (QStringView(from, std::end(written)) != text)
        return -1;
    return static_cast<qint64>(value);
}

// The time digits as one decimal number yyyymmddhhnnss, or -1.
qint64 parseTime(QStringView text) {
    if (text.size() != TimeLength)
        return -1;
    // No ranges are checked, only digits. At most 14 digits fit easily: "1234/56/78 90:12:34"
    // gives 12345678901234.
    qint64 value = 0;
    for (qsizetype i = 0; i < TimeLength; ++i) {
        const char16_t c = text[i].unicode();
        if (TimeShape[i] == u'd') {
            if (!isDigit(c))
                return -1;
            value = value * 10 + (c - u'0');
        } else if (c != TimeShape[i]) {
            return -1;
        }
    }
    return value;
}

// The bits of the letters present (1 for "S" ... 8 for "A"), or -1.
int parseAttributes(QStringView text) {
    if (text.size() != 4)
        return -1;
    int bits = 0;
    for (int i = 0; i < 4; ++i) {
        // Each letter is valid only in its own position. For example, "S-R-" gives 1|4 = 5, while
        // "R---" fails.
        if (text[i] == QChar(AttributeLetters[i]))
            bits |= 1 << i;
        else if (text[i] != u'-')
            return -1;
    }
    return bits;
}

// The sixteen attribute texts, made once and shared by every copy.
const QString& attributeText(int bits) {
    // Built once, on first use, under the language's guarantee for static locals. The index is
    // always 0..15, as parseAttributes gives.
    static const std::array<QString, 16> texts = [] {
        std::array<QString, 16> made;
        for (int bits = 0; bits < 16; ++bits) {
            QString text(4, u'-');
            for (int i = 0; i < 4; ++i) {
                if (bits & (1 << i))
                    text[i] = QChar(AttributeLetters[i]);
            }
            made[static_cast<size_t>(bits)] = text;
        }
        return made;
    }();
    return texts[static_cast<size_t>(bits)];
}

} // namespace

PackedText::PackedText(const QString& text) {
    // A text kept aside shares the caller's characters.
    if (!pack(text))
        bits_ = reinterpret_cast<quintptr>(new Shared{{1}, text});
}

PackedText::PackedText(QStringView text) {
    if (!pack(text))
        bits_ = reinterpret_cast<quintptr>(new Shared{{1}, text.toString()});
}

// An empty text packs to 0, which shared() reads as a null block. That is why the empty value
// needs no Shared block and equals a default PackedText.
bool PackedText::pack(QStringView text) {
    if (text.isEmpty()) {
        bits_ = 0;
    } else if (const qint64 time = parseTime(text); time >= 0) {
        bits_ = (quint64(TimeTag) << TagShift) | quint64(time);
    } else if (const qint64 size = parseSize(text); size >= 0) {
        bits_ = (quint64(SizeTag) << TagShift) | quint64(size);
    } else if (text == FolderText) {
        bits_ = quint64(FolderTag) << TagShift;
    } else if (const int attributes = parseAttributes(text); attributes >= 0) {
        bits_ = (quint64(AttributesTag) << TagShift) | quint64(attributes);
    } else {
        return false;
    }
    return true;
}

PackedText PackedText::fromSize(qint64 bytes) {
    // Negative or oversized counts cannot be packed. They are written out, with "-" for a negative
    // count, and kept aside, because parseSize rejects them. Subtracting from 0 as unsigned gives
    // the magnitude even for the smallest qint64.
    if (bytes < 0 || quint64(bytes) > LargestPackedSize) {
        char16_t written[32];
        char16_t* from =
            writeGroupedDigits(bytes < 0 ? 0 - quint64(bytes) : quint64(bytes), std::end(written));
        if (bytes < 0)
            *--from = u'-';
        return PackedText(QStringView(from, std::end(written)));
    }
    PackedText packed;
    packed.bits_ = (quint64(SizeTag) << TagShift) | quint64(bytes);
    return packed;
}

PackedText::PackedText(const PackedText& other) noexcept
    : bits_(other.bits_) {
    if (const Shared* block = shared())
        block->references.fetch_add(1, std::memory_order_relaxed);
}

PackedText& PackedText::operator=(const PackedText& other) noexcept {
    if (this != &other) {
        // The count is raised before release, so assigning a copy that shares the same block never
        // deletes it in between.
        if (const Shared* block = other.shared())
            block->references.fetch_add(1, std::memory_order_relaxed);
        release();
        bits_ = other.bits_;
    }
    return *this;
}

PackedText& PackedText::operator=(PackedText&& other) noexcept {
    if (this != &other) {
        release();
        bits_ = other.bits_;
        other.bits_ = 0;
    }
    return *this;
}

PackedText::~PackedText() {
    release();
}

void PackedText::release() noexcept {
    const Shared* block = shared();
    // The acq_rel ordering lets the last owner see every other owner's use of the block before
    // deleting it.
    if (block && block->references.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete block;
    bits_ = 0;
}

QString PackedText::text() const {
    switch (tag()) {
    case SharedTag:
        // A shared tag with no address is the empty text.
        return bits_ == 0 ? QString() : shared()->text;
    case TimeTag: {
        char16_t written[TimeLength];
        quint64 value = payload();
        // The text is filled from the right, and each 'd' takes the payload's lowest digit, so
        // 12345678901234 becomes "1234/56/78 90:12:34".
        for (qsizetype i = TimeLength; i-- > 0;) {
            if (TimeShape[i] == u'd') {
                written[i] = static_cast<char16_t>(u'0' + value % 10);
                value /= 10;
            } else {
                written[i] = TimeShape[i];
            }
        }
        return QString(reinterpret_cast<const QChar*>(written), TimeLength);
    }
    case SizeTag: {
        char16_t written[32];
        const char16_t* from = writeGroupedDigits(payload(), std::end(written));
        return QString(reinterpret_cast<const QChar*>(from), std::end(written) - from);
    }
    case FolderTag: {
        static const QString folder = FolderText.toString();
        return folder;
    }
    case AttributesTag:
        return attributeText(static_cast<int>(payload()));
    }
    return QString();
}

bool PackedText::equals(QStringView text) const {
    if (const Shared* block = shared())
        return block->text == text;
    // A packed text is never a text kept aside, and the reverse.
    PackedText packed;
    // Packing the other text rather than unpacking this one means only bits are compared. An empty
    // text packs to 0 as well.
    return packed.pack(text) && packed.bits_ == bits_;
}

bool operator==(const PackedText& a, const PackedText& b) {
    // Equal bits cover equal packed values and the same block; two different blocks are compared
    // by their text.
    if (a.bits_ == b.bits_)
        return true;
    const PackedText::Shared* first = a.shared();
    const PackedText::Shared* second = b.shared();
    return first && second && first->text == second->text;
}

QString SizeSortKey(const PackedText& size) {
    // The width of 30 exceeds the 20 digits of any count. A folder key is all zeros, the same as
    // the key of size 0.
    constexpr qsizetype Width = 30;
    if (size.isSize())
        return QString::number(size.bytes()).rightJustified(Width, u'0');
    if (size.isFolderSize())
        return QString(Width, u'0');
    // A kept-aside text such as "-1,234" becomes "-1234", padded with zeros to the width.
    QString key = size.text();
    key.remove(u',');
    key.remove(FolderText.toString());
    return key.rightJustified(Width, u'0');
}
