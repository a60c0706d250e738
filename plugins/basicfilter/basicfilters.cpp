#include "basicfilters.h"

#include "platform/unicode/unicode.h"
#include "widthtables.h"

#include <string_view>

namespace basicfilter {
namespace {

std::u16string_view textOf(const char16_t* text) {
    return text ? std::u16string_view(text) : std::u16string_view();
}

bool isSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDFFF;
}

bool isAsciiLetter(char16_t unit) {
    return IsCharUpperW(unit) || IsCharLowerW(unit);
}

bool isAsciiDigit(char16_t unit) {
    return unit >= u'0' && unit <= u'9';
}

char16_t lowered(char16_t unit) {
    return IsCharUpperW(unit) ? static_cast<char16_t>(unit + 0x20) : unit;
}

char16_t raised(char16_t unit) {
    return IsCharLowerW(unit) ? static_cast<char16_t>(unit - 0x20) : unit;
}

// ---- Letter case ------------------------------------------------------------

constexpr int LowerBit = 1;
constexpr int UpperBit = 2;

// Only the ASCII letters change: every full-width or other unit, surrogates
// included, is copied as it is.
std::u16string changeCase(std::u16string_view text, int mode) {
    std::u16string result(text);
    for (char16_t& unit : result) {
        if ((mode & LowerBit) && IsCharUpperW(unit))
            unit = lowered(unit);
        else if ((mode & UpperBit) && IsCharLowerW(unit))
            unit = raised(unit);
    }
    return result;
}

// ---- Word capitals ----------------------------------------------------------

// Cuts the text into words, each ending with its first delimiter (a delimiter
// at the front is a word of its own), and gives every word a capital first
// letter; unless keep, the word's other ASCII letters are lowered.
std::u16string capitalizeWords(std::u16string_view text, std::u16string_view delimiters, bool keep) {
    std::u16string delimiterSet(delimiters);
    delimiterSet += u" .";
    std::u16string result;
    result.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find_first_of(delimiterSet, pos);
        end = end == std::u16string_view::npos ? text.size() : end + 1;
        const std::size_t wordStart = result.size();
        for (std::size_t i = pos; i < end; ++i)
            result += keep ? text[i] : lowered(text[i]);
        result[wordStart] = raised(result[wordStart]);
        pos = end;
    }
    return result;
}

// ---- Width ------------------------------------------------------------------

// The option letters 2 to 5 as the width filters read them.
struct WidthOptions {
    enum class Kana { None, Unitwise, Voiced };
    enum class Symbols { None, WithoutBlanks, All };

    bool letters = false;
    bool digits = false;
    Kana kana = Kana::Unitwise;
    Symbols symbols = Symbols::None;
};

WidthOptions widthOptions(const FILPLUGINPARAM& param) {
    WidthOptions options;
    options.letters = param.options[1] == u'A';
    options.digits = param.options[2] == u'9';
    if (param.options[3] == u'K')
        options.kana = WidthOptions::Kana::Voiced;
    else if (param.options[3] == u'-')
        options.kana = WidthOptions::Kana::None;
    if (param.options[4] == u'O')
        options.symbols = WidthOptions::Symbols::All;
    else if (param.options[4] == u'o')
        options.symbols = WidthOptions::Symbols::WithoutBlanks;
    return options;
}

constexpr char16_t IdeographicSpace = 0x3000;

void appendNarrowed(std::u16string& out, char16_t unit, const WidthOptions& options) {
    const bool fullLetter = (unit >= 0xFF21 && unit <= 0xFF3A) || (unit >= 0xFF41 && unit <= 0xFF5A);
    const bool fullDigit = unit >= 0xFF10 && unit <= 0xFF19;
    if ((options.letters && fullLetter) || (options.digits && fullDigit)) {
        out += static_cast<char16_t>(unit - 0xFEE0);
        return;
    }
    if (options.symbols == WidthOptions::Symbols::All ||
        (options.symbols == WidthOptions::Symbols::WithoutBlanks && unit != IdeographicSpace)) {
        if (const HalfWidthForm form = halfWidthSymbol(unit); form.first != 0) {
            out += form.first;
            return;
        }
    }
    if (options.kana != WidthOptions::Kana::None) {
        if (const HalfWidthForm form = halfWidthKatakana(unit); form.first != 0) {
            out += form.first;
            if (form.second != 0)
                out += form.second;
            return;
        }
    }
    out += unit;
}

// Whether a unit widens through the symbol rule. Below U+0100 these are the
// printable ASCII units other than letters and digits (the blank only with
// `withBlank`). Above it our full-width mapping changes only the half-width
// punctuation marks; the half-width katakana widen through the kana letter
// alone, so that '-' there keeps them as they are.
bool widensAsSymbol(char16_t unit, bool withBlank) {
    if (unit < 0x100) {
        const bool printable = withBlank ? unit >= 0x20 && unit <= 0x7E : unit > 0x20 && unit <= 0x7E;
        return printable && !isAsciiLetter(unit) && !isAsciiDigit(unit);
    }
    return unit >= 0xFF61 && unit <= 0xFF65;
}

// Widens the unit at `index` and returns the number of units used (two for a
// half-width kana combined with its sound mark).
std::size_t appendWidened(std::u16string& out, std::u16string_view text, std::size_t index,
                          const WidthOptions& options) {
    const char16_t unit = text[index];
    if ((options.letters && isAsciiLetter(unit)) || (options.digits && isAsciiDigit(unit))) {
        out += fullWidthOf(unit);
        return 1;
    }
    if (options.kana != WidthOptions::Kana::None && unit >= 0xFF61 && unit <= 0xFF9F) {
        if (options.kana == WidthOptions::Kana::Voiced && index + 1 < text.size()) {
            if (const char16_t voiced = fullWidthVoiced(unit, text[index + 1]); voiced != 0) {
                out += voiced;
                return 2;
            }
        }
        out += fullWidthOf(unit);
        return 1;
    }
    if (options.symbols != WidthOptions::Symbols::None &&
        widensAsSymbol(unit, options.symbols == WidthOptions::Symbols::All)) {
        out += fullWidthOf(unit);
        return 1;
    }
    out += unit;
    return 1;
}

std::u16string changeWidth(const FILPLUGINPARAM& param, bool narrow, bool widen) {
    const std::u16string_view text = textOf(param.name);
    const WidthOptions options = widthOptions(param);
    std::u16string result;
    result.reserve(text.size() * 2);
    std::size_t index = 0;
    while (index < text.size()) {
        const char16_t unit = text[index];
        if (isSurrogate(unit)) {
            result += unit;
            ++index;
        } else if (DivuIsFullWidth(text, index, true)) {
            if (narrow)
                appendNarrowed(result, unit, options);
            else
                result += unit;
            ++index;
        } else if (widen) {
            index += appendWidened(result, text, index, options);
        } else {
            result += unit;
            ++index;
        }
    }
    return result;
}

// ---- Kana -------------------------------------------------------------------

constexpr int KatakanaBit = 1;
constexpr int HiraganaBit = 2;
constexpr char16_t KanaOffset = 0x60; // ぁ U+3041 to ん U+3093 and ァ U+30A1 to ン U+30F3

std::u16string changeKana(std::u16string_view text, int mode) {
    std::u16string result(text);
    for (char16_t& unit : result) {
        if ((mode & KatakanaBit) && unit >= 0x3041 && unit <= 0x3093)
            unit = static_cast<char16_t>(unit + KanaOffset);
        else if ((mode & HiraganaBit) && unit >= 0x30A1 && unit <= 0x30F3)
            unit = static_cast<char16_t>(unit - KanaOffset);
    }
    return result;
}

// ---- Blanks -----------------------------------------------------------------

// White space as the blank filters see it, the same set that \s matches in
// the regular-expression layer (Unicode rules): tab, line feed, vertical tab,
// form feed, carriage return, next line, the Mongolian vowel separator and the
// separators (Zs, Zl, Zp), the ideographic space among them.
bool isBlank(char16_t unit) {
    const bool control = (unit >= 0x09 && unit <= 0x0D) || unit == 0x85;
    const bool separator = unit == 0x20 || unit == 0xA0 || unit == 0x1680 || unit == 0x180E ||
                           (unit >= 0x2000 && unit <= 0x200A) || unit == 0x2028 || unit == 0x2029 ||
                           unit == 0x202F || unit == 0x205F || unit == IdeographicSpace;
    return control || separator;
}

std::u16string trimLeft(std::u16string_view text) {
    std::size_t start = 0;
    while (start < text.size() && isBlank(text[start]))
        ++start;
    return std::u16string(text.substr(start));
}

std::u16string trimRight(std::u16string_view text) {
    std::size_t end = text.size();
    while (end > 0 && isBlank(text[end - 1]))
        --end;
    return std::u16string(text.substr(0, end));
}

// Every run of blanks, ideographic spaces included, becomes one ASCII blank.
std::u16string squeezeBlanks(std::u16string_view text) {
    std::u16string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (!isBlank(text[i])) {
            result += text[i++];
            continue;
        }
        result += u' ';
        while (i < text.size() && isBlank(text[i]))
            ++i;
    }
    return result;
}

} // namespace

std::u16string FilterLowerCase(const FILPLUGINPARAM& param) {
    return changeCase(textOf(param.name), LowerBit);
}

std::u16string FilterUpperCase(const FILPLUGINPARAM& param) {
    return changeCase(textOf(param.name), UpperBit);
}

std::u16string FilterSwapCase(const FILPLUGINPARAM& param) {
    return changeCase(textOf(param.name), LowerBit | UpperBit);
}

std::u16string FilterCapitalizeLower(const FILPLUGINPARAM& param) {
    return capitalizeWords(textOf(param.name), textOf(param.delimiters), false);
}

std::u16string FilterCapitalize(const FILPLUGINPARAM& param) {
    return capitalizeWords(textOf(param.name), textOf(param.delimiters), true);
}

std::u16string FilterToHalfWidth(const FILPLUGINPARAM& param) {
    return changeWidth(param, true, false);
}

std::u16string FilterToFullWidth(const FILPLUGINPARAM& param) {
    return changeWidth(param, false, true);
}

std::u16string FilterSwapWidth(const FILPLUGINPARAM& param) {
    return changeWidth(param, true, true);
}

std::u16string FilterToKatakana(const FILPLUGINPARAM& param) {
    return changeKana(textOf(param.name), KatakanaBit);
}

std::u16string FilterToHiragana(const FILPLUGINPARAM& param) {
    return changeKana(textOf(param.name), HiraganaBit);
}

std::u16string FilterSwapKana(const FILPLUGINPARAM& param) {
    return changeKana(textOf(param.name), KatakanaBit | HiraganaBit);
}

std::u16string FilterTrimLeft(const FILPLUGINPARAM& param) {
    return trimLeft(textOf(param.name));
}

std::u16string FilterTrimRight(const FILPLUGINPARAM& param) {
    return trimRight(textOf(param.name));
}

std::u16string FilterSqueezeBlanks(const FILPLUGINPARAM& param) {
    return squeezeBlanks(textOf(param.name));
}

} // namespace basicfilter
