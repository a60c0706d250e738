#include "platform/unicode/unicode.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(DivuNormalize, ComposesToNfc) {
    struct Case {
        std::u16string input;
        std::u16string expected;
    };
    const Case cases[] = {
        {u"", u""},
        {u"plain.txt", u"plain.txt"},
        {u"e\u0301", u"\u00e9"},                    // e + combining acute -> é
        {u"\u304b\u3099", u"\u304c"},               // か + combining voiced mark -> が
        {u"\u30cf\u309a", u"\u30d1"},               // ハ + combining semi-voiced mark -> パ
        {u"\u304c", u"\u304c"},                     // already composed
        {u"\u309b", u"\u309b"},                     // the spacing voiced mark stays
        {u"\u212b", u"\u00c5"},                     // angstrom sign -> Å (singleton)
        {u"\uff76\uff9e", u"\uff76\uff9e"},         // half-width kana are not composed by NFC
        {u"\U0001F600\u3099", u"\U0001F600\u3099"}, // nothing to compose with
        {u"a\xd800"
         u"b",
         u"a\xd800"
         u"b"}, // a lone surrogate passes through
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DivuNormalize(c.input), c.expected) << "input size " << c.input.size();
    }
}

TEST(DivuIsFullWidth, EastAsianWidthOfCodePoint) {
    struct Case {
        std::u16string text;
        std::size_t index;
        bool narrowResult; // wide flag off: F and W only
        bool wideResult;   // wide flag on: A counts too
    };
    const Case cases[] = {
        {u"\u301c", 0, true, true},       // WAVE DASH: W
        {u"\uff5e", 0, true, true},       // FULLWIDTH TILDE: F
        {u"\u2460", 0, false, true},      // CIRCLED DIGIT ONE: A
        {u"\u00e9", 0, false, true},      // é: A
        {u"a", 0, false, false},          // Na
        {u"\uff76", 0, false, false},     // half-width katakana: H
        {u"\u3099", 0, true, true},       // combining voiced sound mark: W
        {u"\u3000", 0, true, true},       // ideographic space: F
        {u"\U0001F600", 0, true, true},   // emoji as a surrogate pair: W
        {u"x\U0001F600", 1, true, true},  // pair starting in the middle
        {u"\U0001F600", 1, false, false}, // a trailing surrogate starts no code point
        {u"\xd83d", 0, false, false},     // lone leading surrogate
        {u"\U00020B9F", 0, true, true},   // CJK extension B ideograph: W
        {u"a", 1, false, false},          // index past the end
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DivuIsFullWidth(c.text, c.index, false), c.narrowResult)
            << "unit " << std::hex << int(c.text.empty() ? 0 : c.text[0]) << " index " << c.index;
        EXPECT_EQ(DivuIsFullWidth(c.text, c.index, true), c.wideResult)
            << "unit " << std::hex << int(c.text.empty() ? 0 : c.text[0]) << " index " << c.index;
    }
}

TEST(IsSjisDisplayable, RoundTripThroughCp932) {
    struct Case {
        char16_t unit;
        bool expected;
    };
    const Case cases[] = {
        {u'A', true},
        {u'\\', true},
        {u'~', true},
        {u'\u3042', true},         // あ
        {u'\u6f22', true},         // 漢
        {u'\uff76', true},         // half-width katakana
        {u'\uff5e', true},         // FULLWIDTH TILDE is CP932's 0x8160
        {u'\u301c', false},        // WAVE DASH comes back as U+FF5E
        {u'\u2460', true},         // circled digit one (NEC special characters)
        {u'\u2225', true},         // PARALLEL TO is CP932's 0x8161
        {u'\u2016', false},        // DOUBLE VERTICAL LINE comes back as U+2225
        {u'\u2212', false},        // MINUS SIGN comes back as U+FF0D
        {u'\u00e9', false},        // é has no CP932 code
        {u'\u00a5', false},        // YEN SIGN has no round trip
        {u'\u3099', false},        // combining voiced mark
        {u'\u309b', true},         // spacing voiced mark
        {char16_t(0xd83d), false}, // a surrogate unit never survives alone
        {char16_t(0xde00), false},
        {u'\u20ac', false}, // EURO SIGN is not in CP932
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsSjisDisplayable(c.unit), c.expected) << std::hex << int(c.unit);
    }
}

TEST(AsciiCase, OnlyAsciiLettersHaveCase) {
    for (char16_t unit = 0; unit < 0x80; ++unit) {
        EXPECT_EQ(IsCharUpperW(unit), unit >= u'A' && unit <= u'Z') << int(unit);
        EXPECT_EQ(IsCharLowerW(unit), unit >= u'a' && unit <= u'z') << int(unit);
    }
    // Full-width and accented letters are not treated as having case.
    for (char16_t unit : {u'\uff21', u'\uff41', u'\u00c0', u'\u00e0', u'\u0391', u'\u03b1'}) {
        EXPECT_FALSE(IsCharUpperW(unit)) << std::hex << int(unit);
        EXPECT_FALSE(IsCharLowerW(unit)) << std::hex << int(unit);
    }
}

} // namespace
