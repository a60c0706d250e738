#include "engine/worklist/packedtext.h"
#include "engine/worklist/worklist.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

enum class Shape { Empty, Time, Size, Folder, Attributes, Aside };

Shape shapeOf(const PackedText& packed) {
    if (packed.isEmpty())
        return Shape::Empty;
    if (packed.isTime())
        return Shape::Time;
    if (packed.isSize())
        return Shape::Size;
    if (packed.isFolderSize())
        return Shape::Folder;
    // Attribute letters come back as one of sixteen texts shared by all
    // values; a text kept aside is kept once per value made from it.
    const QString text = packed.text();
    return PackedText(QStringView(text)).text().constData() ==
                   PackedText(QStringView(text)).text().constData()
               ? Shape::Attributes
               : Shape::Aside;
}

} // namespace

TEST(PackedText, EveryTextComesBackExactly) {
    const struct {
        const char16_t* text;
        Shape shape;
    } cases[] = {
        {u"", Shape::Empty},
        {u"2024/01/02 03:04:05", Shape::Time},
        {u"0000/00/00 00:00:00", Shape::Time}, // a time not read yet
        {u"9999/99/99 99:99:99", Shape::Time}, // any digits
        {u"2024-01-02 03:04:05", Shape::Aside},
        {u"2024/1/2 03:04:05  ", Shape::Aside},
        {u"2024/01/02 03:04:0x", Shape::Aside},
        {u"2024/01/02 03:04:05 ", Shape::Aside},
        {u"０２４/01/02 03:04:05", Shape::Aside}, // digits of another script
        {u"0", Shape::Size},
        {u"999", Shape::Size},
        {u"1,000", Shape::Size},
        {u"12,345,678", Shape::Size},
        {u"1,152,921,504,606,846,975", Shape::Size},  // the largest packed count
        {u"1,152,921,504,606,846,976", Shape::Aside}, // one more
        {u"18,446,744,073,709,551,615", Shape::Aside},
        {u"99,999,999,999,999,999,999", Shape::Aside}, // beyond 64 bits
        {u"1000", Shape::Aside},
        {u"007", Shape::Aside},
        {u"1,00", Shape::Aside},
        {u",100", Shape::Aside},
        {u"-5", Shape::Aside},
        {u"<DIR>", Shape::Folder},
        {u"<dir>", Shape::Aside},
        {u"SHRA", Shape::Attributes},
        {u"----", Shape::Attributes},
        {u"-H-A", Shape::Attributes},
        {u"S--A", Shape::Attributes},
        {u"R", Shape::Aside},
        {u"shra", Shape::Aside},
        {u"HSRA", Shape::Aside},
        {u"SHRA-", Shape::Aside},
        {u"ファイル", Shape::Aside},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        const PackedText packed(text);
        const std::string what = text.toStdString();
        EXPECT_EQ(packed.text(), text) << what;
        EXPECT_EQ(shapeOf(packed), c.shape) << what;
        EXPECT_TRUE(packed == text) << what;
        EXPECT_TRUE(PackedText(QStringView(text)) == packed) << what;
        EXPECT_FALSE(packed == QString(text + u'x')) << what;

        // Copies and moves keep the text; a text kept aside is shared.
        PackedText copy = packed;
        PackedText assigned;
        assigned = copy;
        PackedText moved = std::move(copy);
        EXPECT_EQ(assigned.text(), text) << what;
        EXPECT_EQ(moved.text(), text) << what;
        EXPECT_TRUE(moved == assigned) << what;
        if (c.shape == Shape::Aside) {
            EXPECT_EQ(assigned.text().constData(), packed.text().constData()) << what;
        }
        assigned = PackedText(u"other");
        EXPECT_EQ(moved.text(), text) << what;
    }
}

TEST(PackedText, SizesAreWrittenAsFormatSizeTextWritesThem) {
    const struct {
        qint64 bytes;
        const char16_t* text;
    } cases[] = {
        {0, u"0"},
        {999, u"999"},
        {1000, u"1,000"},
        {1234567, u"1,234,567"},
        {std::numeric_limits<qint64>::max(), u"9,223,372,036,854,775,807"},
        {-1234, u"-1,234"},
        {std::numeric_limits<qint64>::min(), u"-9,223,372,036,854,775,808"},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(PackedText::fromSize(c.bytes).text(), text) << c.bytes;
        EXPECT_EQ(FormatSizeText(c.bytes), text) << c.bytes;
        EXPECT_TRUE(PackedText::fromSize(c.bytes) == PackedText(text)) << c.bytes;
    }
    EXPECT_EQ(PackedText::fromSize(1234567).bytes(), 1234567);
}

TEST(PackedText, PackedValuesOrderAsTheirTexts) {
    const PackedText times[] = {PackedText(u"0000/00/00 00:00:00"), PackedText(u"1999/12/31 23:59:59"),
                                PackedText(u"2000/01/01 00:00:00"), PackedText(u"2000/01/01 00:00:01"),
                                PackedText(u"2000/10/01 00:00:00")};
    for (size_t i = 1; i < std::size(times); ++i)
        EXPECT_LT(times[i - 1].timeDigits(), times[i].timeDigits()) << i;

    // Size keys order by the byte count; a folder's key is that of "0".
    const PackedText sizes[] = {PackedText(u"0"), PackedText(u"999"), PackedText(u"1,000"),
                                PackedText(u"12,345,678"), PackedText(u"18,446,744,073,709,551,615")};
    for (size_t i = 1; i < std::size(sizes); ++i)
        EXPECT_LT(SizeSortKey(sizes[i - 1]), SizeSortKey(sizes[i])) << i;
    EXPECT_EQ(SizeSortKey(PackedText(u"<DIR>")), QString(30, u'0'));
    EXPECT_EQ(SizeSortKey(PackedText(u"0")), QString(30, u'0'));
    EXPECT_EQ(SizeSortKey(PackedText(u"1,000")), QString(26, u'0') + QStringLiteral("1000"));
}
