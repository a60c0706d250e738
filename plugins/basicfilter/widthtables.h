// Full-width and half-width forms of the units that the width filters convert:
// ASCII letters, digits and symbols, the five Japanese punctuation marks and
// the katakana. The tables are our own, so that narrowing and widening undo
// each other on exactly these units.
#pragma once

#include <cstddef>

namespace basicfilter {

// The full-width symbols that narrow to the printable ASCII symbols from the
// blank to the tilde, followed by five Japanese punctuation marks.
inline constexpr char16_t FullWidthSymbols[] =
    u"\u3000！”＃＄％＆’（）＊＋，－．／：；＜＝＞？＠［￥］＾＿｀｛｜｝￣。「」、・";
inline constexpr std::size_t FullWidthSymbolCount = sizeof(FullWidthSymbols) / sizeof(char16_t) - 1;
static_assert(FullWidthSymbolCount == 38);

// The full-width katakana that narrow to a half-width kana followed by a
// voiced or semi-voiced sound mark.
inline constexpr char16_t VoicedKatakana[] = u"ガギグゲゴザジズゼゾダヂヅデドバビブベボパピプペポヴ";
static_assert(sizeof(VoicedKatakana) / sizeof(char16_t) - 1 == 26);

// The half-width form of a full-width unit: one or two units, or none.
struct HalfWidthForm {
    char16_t first = 0;
    char16_t second = 0; // 0 when the form is a single unit
};

// Half-width form of a unit of FullWidthSymbols; first is 0 for other units.
HalfWidthForm halfWidthSymbol(char16_t unit);

// True for the full-width katakana that narrowing converts: U+30A1 to U+30F6,
// the prolonged sound mark U+30FC and the sound marks U+309B and U+309C.
bool isFullWidthKatakana(char16_t unit);

// Half-width form of a full-width katakana (isFullWidthKatakana); the voiced
// ones give two units. A katakana without a half-width form gives none.
HalfWidthForm halfWidthKatakana(char16_t unit);

// Full-width form of a printable ASCII unit (U+0020 to U+007E) or of a
// half-width kana or Japanese punctuation mark (U+FF61 to U+FF9F); any other
// unit is returned unchanged.
char16_t fullWidthOf(char16_t unit);

// Full-width voiced or semi-voiced katakana that a half-width kana followed by
// a half-width sound mark (U+FF9E or U+FF9F) stands for, or 0 when the pair
// does not combine.
char16_t fullWidthVoiced(char16_t kana, char16_t mark);

} // namespace basicfilter
