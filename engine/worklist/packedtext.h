#pragma once

// The size, time and attribute texts of listed rows and work entries, kept
// in 8 bytes each. A text of one of the shapes the file system gives every
// entry is packed into the value itself:
//   a time "dddd/dd/dd dd:dd:dd" (any digits, the unread time included),
//   a byte count as FormatSizeText writes it ("0", "1,234"),
//   "<DIR>",
//   the attribute letters "SHRA" with "-" for an absent one.
// Any other text (an archive plug-in's own) is kept aside in one block shared
// by the copies. Every text comes back exactly as it went in, so readers may
// treat the value as the text it stands for.

#include <QString>
#include <QStringView>

#include <compare>

class PackedText {
public:
    PackedText() = default;
    // Implicit, so that a text can be assigned where one is kept.
    PackedText(const QString& text);
    PackedText(QStringView text);
    PackedText(const char* text)
        : PackedText(QString::fromUtf8(text)) {}
    // FormatSizeText(bytes) without making the text.
    static PackedText fromSize(qint64 bytes);

    PackedText(const PackedText& other) noexcept;
    PackedText(PackedText&& other) noexcept
        : bits_(other.bits_) {
        other.bits_ = 0;
    }
    PackedText& operator=(const PackedText& other) noexcept;
    PackedText& operator=(PackedText&& other) noexcept;
    ~PackedText();

    // The text it stands for.
    QString text() const;
    operator QString() const { return text(); }
    bool isEmpty() const { return bits_ == 0; }

    // The packed shapes, for readers that need no text.
    bool isTime() const { return tag() == TimeTag; }
    bool isSize() const { return tag() == SizeTag; }
    bool isFolderSize() const { return tag() == FolderTag; }
    // The byte count of a size (isSize).
    qint64 bytes() const { return static_cast<qint64>(payload()); }
    // A time as the number yyyymmddhhnnss (isTime): orders as the texts do.
    quint64 timeDigits() const { return payload(); }

    friend bool operator==(const PackedText& a, const PackedText& b);
    friend bool operator==(const PackedText& a, const QString& b) { return a.equals(b); }
    friend bool operator==(const PackedText& a, QStringView b) { return a.equals(b); }
    friend bool operator==(const PackedText& a, const char16_t* b) { return a.equals(QStringView(b)); }
    friend bool operator==(const PackedText& a, const char* b) { return a.equals(QString::fromUtf8(b)); }

private:
    enum Tag : quint64 { SharedTag = 0, TimeTag = 1, SizeTag = 2, FolderTag = 3, AttributesTag = 4 };
    static constexpr int TagShift = 61;
    static constexpr quint64 PayloadMask = (quint64(1) << TagShift) - 1;
    struct Shared;

    Tag tag() const { return static_cast<Tag>(bits_ >> TagShift); }
    quint64 payload() const { return bits_ & PayloadMask; }
    const Shared* shared() const {
        return tag() == SharedTag ? reinterpret_cast<const Shared*>(bits_) : nullptr;
    }
    // Packs a text of a standard shape into bits_; false for any other.
    bool pack(QStringView text);
    bool equals(QStringView text) const;
    void release() noexcept;

    // The tag in the top three bits and the packed value below, or (SharedTag)
    // the address of the block with the text; 0 is the empty text.
    quint64 bits_ = 0;
};

static_assert(sizeof(PackedText) == 8);

// The sort key of a size text: its digits without the "," between groups and
// without "<DIR>", padded with "0" to one width, so that keys order by the
// byte count.
QString SizeSortKey(const PackedText& size);
