#include "widthtables.h"

#include <array>

namespace basicfilter {
namespace {

// The printable ASCII symbols and the half-width punctuation marks, in the
// order of FullWidthSymbols.
constexpr char16_t HalfWidthSymbols[] = u" !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~｡｢｣､･";
static_assert(sizeof(HalfWidthSymbols) / sizeof(char16_t) - 1 == FullWidthSymbolCount);

// Full-width forms of U+FF61 to U+FF9F, in code order. The half-width sound
// marks widen to the spacing marks U+309B and U+309C.
constexpr char16_t FullWidthKana[] = u"。「」、・ヲァィゥェォャュョッー"
                                     u"アイウエオカキクケコサシスセソタチツテトナニヌネノ"
                                     u"ハヒフヘホマミムメモヤユヨラリルレロワン゛゜";
constexpr char16_t HalfWidthKanaFirst = 0xFF61;
constexpr char16_t HalfWidthKanaLast = 0xFF9F;
static_assert(sizeof(FullWidthKana) / sizeof(char16_t) - 1 == HalfWidthKanaLast - HalfWidthKanaFirst + 1);

constexpr char16_t HalfVoicedMark = 0xFF9E;
constexpr char16_t HalfSemiVoicedMark = 0xFF9F;
constexpr char16_t FullWidthVu = u'ヴ';
constexpr char16_t HalfWidthU = 0xFF73;

// Half-width forms of the full-width katakana, indexed from U+309B: the
// inverse of FullWidthKana, then the voiced katakana as base and mark.
constexpr char16_t KatakanaTableFirst = 0x309B;
constexpr char16_t KatakanaTableLast = 0x30FC;

constexpr auto KatakanaHalfWidth = [] {
    std::array<HalfWidthForm, KatakanaTableLast - KatakanaTableFirst + 1> table{};
    for (char16_t half = HalfWidthKanaFirst; half <= HalfWidthKanaLast; ++half) {
        const char16_t full = FullWidthKana[half - HalfWidthKanaFirst];
        if (full >= KatakanaTableFirst && full <= KatakanaTableLast)
            table[full - KatakanaTableFirst] = {half, 0};
    }
    for (const char16_t* voiced = VoicedKatakana; *voiced; ++voiced) {
        const char16_t full = *voiced;
        HalfWidthForm form;
        const bool semiVoiced = full >= u'パ' && full <= u'ポ' && (full - u'パ') % 3 == 0;
        if (full == FullWidthVu)
            form = {HalfWidthU, HalfVoicedMark};
        else if (semiVoiced)
            form = {table[full - 2 - KatakanaTableFirst].first, HalfSemiVoicedMark};
        else
            form = {table[full - 1 - KatakanaTableFirst].first, HalfVoicedMark};
        table[full - KatakanaTableFirst] = form;
    }
    return table;
}();

} // namespace

HalfWidthForm halfWidthSymbol(char16_t unit) {
    for (std::size_t i = 0; i < FullWidthSymbolCount; ++i) {
        if (FullWidthSymbols[i] == unit)
            return {HalfWidthSymbols[i], 0};
    }
    return {};
}

bool isFullWidthKatakana(char16_t unit) {
    return (unit >= 0x30A1 && unit <= 0x30F6) || unit == 0x30FC || unit == 0x309B || unit == 0x309C;
}

HalfWidthForm halfWidthKatakana(char16_t unit) {
    if (!isFullWidthKatakana(unit))
        return {};
    return KatakanaHalfWidth[unit - KatakanaTableFirst];
}

char16_t fullWidthOf(char16_t unit) {
    if ((unit >= u'A' && unit <= u'Z') || (unit >= u'a' && unit <= u'z') || (unit >= u'0' && unit <= u'9'))
        return static_cast<char16_t>(unit + 0xFEE0);
    if (unit >= 0x20 && unit <= 0x7E) {
        for (std::size_t i = 0; i < FullWidthSymbolCount; ++i) {
            if (HalfWidthSymbols[i] == unit)
                return FullWidthSymbols[i];
        }
    }
    if (unit >= HalfWidthKanaFirst && unit <= HalfWidthKanaLast)
        return FullWidthKana[unit - HalfWidthKanaFirst];
    return unit;
}

char16_t fullWidthVoiced(char16_t kana, char16_t mark) {
    const bool voicedRow = (kana >= 0xFF76 && kana <= 0xFF84) || kana == HalfWidthU; // ｶ to ﾄ, ｳ
    const bool hRow = kana >= 0xFF8A && kana <= 0xFF8E;                              // ﾊ to ﾎ
    if (kana == HalfWidthU && mark == HalfVoicedMark)
        return FullWidthVu;
    if ((voicedRow || hRow) && mark == HalfVoicedMark)
        return static_cast<char16_t>(fullWidthOf(kana) + 1);
    if (hRow && mark == HalfSemiVoicedMark)
        return static_cast<char16_t>(fullWidthOf(kana) + 2);
    return 0;
}

} // namespace basicfilter
