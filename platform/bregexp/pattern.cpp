#include "platform/bregexp/pattern.h"

#include <unicode/uchar.h>
#include <unicode/uniset.h>
#include <unicode/uscript.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <utility>

namespace kaldro::bregexp {

namespace {

constexpr std::size_t npos = std::u16string_view::npos;

bool isLooseFiller(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'_' || c == u'-';
}

char16_t lower(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

std::u16string_view trimmed(std::u16string_view text) {
    while (!text.empty() && (text.front() == u' ' || text.front() == u'\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == u' ' || text.back() == u'\t'))
        text.remove_suffix(1);
    return text;
}

// The name of a property without case, blanks, "_" and "-", as perl compares
// property names; empty when it holds anything but ASCII.
std::string looseName(std::u16string_view name) {
    std::string loose;
    for (const char16_t c : name) {
        if (c >= 0x80)
            return {};
        if (!isLooseFiller(c))
            loose += static_cast<char>(lower(c));
    }
    return loose;
}

std::string ascii(std::u16string_view text) {
    std::string out;
    for (const char16_t c : text) {
        if (c >= 0x80)
            return {};
        out += static_cast<char>(c);
    }
    return out;
}

void appendHex(std::u16string& out, UChar32 c) {
    static constexpr char16_t digits[] = u"0123456789ABCDEF";
    out += u"\\x{";
    bool started = false;
    for (int shift = 20; shift >= 0; shift -= 4) {
        const int digit = (c >> shift) & 0xF;
        started = started || digit != 0 || shift == 0;
        if (started)
            out += digits[digit];
    }
    out += u'}';
}

// A property as PCRE2 is to be given it: either PCRE2's own form ("Lu",
// "scx:Hira"), where PCRE2 means what perl means, or the characters of the
// property as ICU knows them.
struct Property {
    std::u16string native;
    icu::UnicodeSet set;
};

icu::UnicodeSet intSet(UProperty property, int32_t value) {
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeSet set;
    set.applyIntPropertyValue(property, value, status);
    return U_SUCCESS(status) ? set : icu::UnicodeSet();
}

icu::UnicodeSet gcSet(uint32_t mask) {
    return intSet(UCHAR_GENERAL_CATEGORY_MASK, static_cast<int32_t>(mask));
}

icu::UnicodeSet binarySet(UProperty property) {
    return intSet(property, 1);
}

icu::UnicodeSet rangeSet(std::initializer_list<std::pair<UChar32, UChar32>> ranges) {
    icu::UnicodeSet set;
    for (const auto& [first, last] : ranges)
        set.add(first, last);
    return set;
}

// The properties perl knows by a single name that Unicode (and so ICU and
// PCRE2) names otherwise or not at all: perl's POSIX-like classes, \w, \h, \v
// and a few more.
bool perlNamedSet(const std::string& name, icu::UnicodeSet& set) {
    if (name == "any" || name == "all" || name == "unicode") {
        set = rangeSet({{0, 0x10FFFF}});
    } else if (name == "assigned") {
        set = gcSet(U_GC_CN_MASK).complement();
    } else if (name == "ascii") {
        set = rangeSet({{0, 0x7F}});
    } else if (name == "word" || name == "xposixword") {
        set = binarySet(UCHAR_ALPHABETIC);
        set.addAll(gcSet(U_GC_M_MASK | U_GC_ND_MASK | U_GC_PC_MASK)).addAll(binarySet(UCHAR_JOIN_CONTROL));
    } else if (name == "alnum" || name == "xposixalnum") {
        set = binarySet(UCHAR_ALPHABETIC);
        set.addAll(gcSet(U_GC_ND_MASK));
    } else if (name == "xposixalpha") {
        set = binarySet(UCHAR_ALPHABETIC);
    } else if (name == "blank" || name == "xposixblank" || name == "horizspace") {
        set = gcSet(U_GC_ZS_MASK);
        set.add(u'\t');
    } else if (name == "vertspace") {
        set = rangeSet({{0x0A, 0x0D}, {0x85, 0x85}, {0x2028, 0x2029}});
    } else if (name == "xposixcntrl") {
        set = gcSet(U_GC_CC_MASK);
    } else if (name == "xposixdigit") {
        set = gcSet(U_GC_ND_MASK);
    } else if (name == "graph" || name == "xposixgraph" || name == "print" || name == "xposixprint") {
        set = binarySet(UCHAR_WHITE_SPACE);
        set.addAll(gcSet(U_GC_CC_MASK | U_GC_CS_MASK | U_GC_CN_MASK)).complement();
        if (name.ends_with("print"))
            set.addAll(gcSet(U_GC_ZS_MASK));
    } else if (name == "xposixpunct") {
        set = gcSet(U_GC_S_MASK);
        set.retain(0, 0x7F).addAll(gcSet(U_GC_P_MASK));
    } else if (name == "xposixspace" || name == "spaceperl" || name == "xperlspace") {
        set = binarySet(UCHAR_WHITE_SPACE);
    } else if (name == "xposixupper") {
        set = binarySet(UCHAR_UPPERCASE);
    } else if (name == "xposixlower") {
        set = binarySet(UCHAR_LOWERCASE);
    } else if (name == "xdigit" || name == "xposixxdigit") {
        set = binarySet(UCHAR_HEX_DIGIT);
    } else if (name == "title" || name == "titlecase") {
        set = gcSet(U_GC_LT_MASK);
    } else if (name == "posixalnum") {
        set = rangeSet({{'0', '9'}, {'A', 'Z'}, {'a', 'z'}});
    } else if (name == "posixalpha") {
        set = rangeSet({{'A', 'Z'}, {'a', 'z'}});
    } else if (name == "posixblank") {
        set = rangeSet({{'\t', '\t'}, {' ', ' '}});
    } else if (name == "posixcntrl") {
        set = rangeSet({{0, 0x1F}, {0x7F, 0x7F}});
    } else if (name == "posixdigit") {
        set = rangeSet({{'0', '9'}});
    } else if (name == "posixgraph") {
        set = rangeSet({{'!', '~'}});
    } else if (name == "posixlower") {
        set = rangeSet({{'a', 'z'}});
    } else if (name == "posixprint") {
        set = rangeSet({{' ', '~'}});
    } else if (name == "posixpunct") {
        set = rangeSet({{'!', '/'}, {':', '@'}, {'[', '`'}, {'{', '~'}});
    } else if (name == "posixspace" || name == "perlspace") {
        set = rangeSet({{'\t', '\r'}, {' ', ' '}});
    } else if (name == "posixupper") {
        set = rangeSet({{'A', 'Z'}});
    } else if (name == "posixword" || name == "perlword") {
        set = rangeSet({{'0', '9'}, {'A', 'Z'}, {'_', '_'}, {'a', 'z'}});
    } else if (name == "posixxdigit") {
        set = rangeSet({{'0', '9'}, {'A', 'F'}, {'a', 'f'}});
    } else {
        return false;
    }
    return true;
}

// `value` as perl writes a general category; "L_" and "L&" are "LC", which
// the loose name of "L_" would not tell from "L". Under the i option perl
// takes the categories of one case for all cased letters.
bool generalCategory(std::u16string_view value, bool caseless, Property& out) {
    const std::string exact = ascii(trimmed(value));
    std::string name = looseName(value);
    if (exact == "L_" || exact == "l_" || exact == "L&" || exact == "l&")
        name = "lc";
    const int32_t mask = u_getPropertyValueEnum(UCHAR_GENERAL_CATEGORY_MASK, name.c_str());
    if (name.empty() || mask == UCHAR_INVALID_CODE)
        return false;
    const bool oneCase = mask == U_GC_LU_MASK || mask == U_GC_LL_MASK || mask == U_GC_LT_MASK;
    if (mask == U_GC_LC_MASK || (caseless && oneCase)) {
        out.native = u"L&";
        return true;
    }
    const char* shortName = u_getPropertyValueName(UCHAR_GENERAL_CATEGORY_MASK, mask, U_SHORT_PROPERTY_NAME);
    if (!shortName)
        return false;
    out.native.assign(shortName, shortName + std::char_traits<char>::length(shortName));
    return true;
}

// A script: `prefix` "sc:" for the characters of that script only, "scx:"
// (also written without it) for those used with it. PCRE2 takes Common
// and Inherited in both forms as their script only, as perl does with
// Script=; with Script_Extensions= perl leaves out the characters that
// Unicode lists with particular scripts (「」、ー and the voicing marks), so
// those two come from ICU's script extensions.
bool script(const std::string& value, std::u16string_view prefix, Property& out) {
    const int32_t code = u_getPropertyValueEnum(UCHAR_SCRIPT, value.c_str());
    const char* name = code == UCHAR_INVALID_CODE
                           ? nullptr
                           : u_getPropertyValueName(UCHAR_SCRIPT, code, U_SHORT_PROPERTY_NAME);
    if (!name)
        return false;
    if (prefix == u"scx:" && (code == USCRIPT_COMMON || code == USCRIPT_INHERITED)) {
        out.set = intSet(UCHAR_SCRIPT_EXTENSIONS, code);
        return true;
    }
    out.native = std::u16string(prefix) + std::u16string(name, name + std::char_traits<char>::length(name));
    return true;
}

bool block(const std::string& value, Property& out) {
    const int32_t code = u_getPropertyValueEnum(UCHAR_BLOCK, value.c_str());
    if (code == UCHAR_INVALID_CODE)
        return false;
    out.set = intSet(UCHAR_BLOCK, code);
    return true;
}

// A binary property; under the i option perl takes the properties of one
// case for all cased characters.
bool binary(UProperty property, bool caseless, Property& out) {
    if (property < UCHAR_BINARY_START || property >= UCHAR_BINARY_LIMIT)
        return false;
    if (caseless && (property == UCHAR_UPPERCASE || property == UCHAR_LOWERCASE))
        property = UCHAR_CASED;
    out.set = binarySet(property);
    return true;
}

// A property of a single name: perl's own names, a general category, a
// script (meaning its script extensions), a binary property, or "In" and
// a block.
bool singleName(std::string name, bool caseless, Property& out) {
    if (caseless) {
        if (name == "upper" || name == "lower" || name == "title" || name == "titlecase" ||
            name == "xposixupper" || name == "xposixlower")
            name = "cased";
        else if (name == "posixupper" || name == "posixlower")
            name = "posixalpha";
    }
    if (perlNamedSet(name, out.set))
        return true;
    if (generalCategory(std::u16string(name.begin(), name.end()), caseless, out) ||
        script(name, u"scx:", out))
        return true;
    if (binary(u_getPropertyEnum(name.c_str()), caseless, out))
        return true;
    return name.starts_with("in") && block(name.substr(2), out);
}

// A Unicode version as ICU reads it, also in perl's form "V3_0".
icu::UnicodeString versionText(std::u16string_view value) {
    std::string text = ascii(value);
    if (!text.empty() && (text.front() == 'V' || text.front() == 'v'))
        text.erase(0, 1);
    std::replace(text.begin(), text.end(), '_', '.');
    return icu::UnicodeString::fromUTF8(text);
}

// The characters of Unicode version `value` exactly, as perl's Age= takes it
// (ICU's age holds every version up to it, as perl's Present_In= does).
bool age(std::u16string_view value, Property& out) {
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeSet upTo;
    upTo.applyPropertyAlias(u"age", versionText(value), status);
    if (U_FAILURE(status))
        return false;
    UVersionInfo newest = {};
    UVersionInfo version;
    for (int32_t i = 0; i < upTo.getRangeCount(); ++i) {
        for (UChar32 c = upTo.getRangeStart(i); c <= upTo.getRangeEnd(i); ++c) {
            u_charAge(c, version);
            if (std::lexicographical_compare(newest, newest + U_MAX_VERSION_LENGTH, version,
                                             version + U_MAX_VERSION_LENGTH))
                std::copy_n(version, U_MAX_VERSION_LENGTH, newest);
        }
    }
    for (int32_t i = 0; i < upTo.getRangeCount(); ++i) {
        for (UChar32 c = upTo.getRangeStart(i); c <= upTo.getRangeEnd(i); ++c) {
            u_charAge(c, version);
            if (std::equal(version, version + U_MAX_VERSION_LENGTH, newest))
                out.set.add(c);
        }
    }
    return true;
}

// A property of a name and a value joined by "=" or ":".
bool nameAndValue(const std::string& name, std::u16string_view nameText, std::u16string_view valueText,
                  bool caseless, Property& out) {
    const std::string value = looseName(valueText);
    if (value.empty())
        return false;
    if (name == "gc" || name == "generalcategory" || name == "category")
        return generalCategory(valueText, caseless, out);
    if (name == "sc" || name == "script")
        return script(value, u"sc:", out);
    if (name == "scx" || name == "scriptextensions")
        return script(value, u"scx:", out);
    if (name == "blk" || name == "block")
        return block(value, out);
    if (name == "age")
        return age(valueText, out);
    if (name == "in" || name == "presentin") {
        UErrorCode status = U_ZERO_ERROR;
        out.set.applyPropertyAlias(u"age", versionText(valueText), status);
        return U_SUCCESS(status);
    }
    const UProperty property = u_getPropertyEnum(name.c_str());
    if (property >= UCHAR_BINARY_START && property < UCHAR_BINARY_LIMIT) {
        const bool yes = value == "y" || value == "yes" || value == "t" || value == "true";
        if (!yes && value != "n" && value != "no" && value != "f" && value != "false")
            return false;
        binary(property, caseless, out);
        if (!yes)
            out.set.complement();
        return true;
    }
    // Any other property of Unicode with one of its values (ea=W, nv=5, lb=ID).
    const std::string propertyName = ascii(nameText);
    const std::string valueName = ascii(valueText);
    if (propertyName.empty() || valueName.empty())
        return false;
    UErrorCode status = U_ZERO_ERROR;
    out.set.applyPropertyAlias(icu::UnicodeString::fromUTF8(propertyName),
                               icu::UnicodeString::fromUTF8(valueName), status);
    return U_SUCCESS(status);
}

// The property written between the braces of \p{...}, as perl reads it:
// a single name or a name and a value, either with or without "Is" in front.
bool lookUp(std::u16string_view property, bool caseless, Property& out) {
    const std::size_t equals = property.find_first_of(u"=:");
    if (equals == npos) {
        if (generalCategory(property, caseless, out))
            return true;
        const std::string name = looseName(property);
        if (name.empty())
            return false;
        return singleName(name, caseless, out) ||
               (name.starts_with("is") && singleName(name.substr(2), caseless, out));
    }
    const std::u16string_view nameText = trimmed(property.substr(0, equals));
    const std::u16string_view valueText = trimmed(property.substr(equals + 1));
    const std::string name = looseName(nameText);
    if (name.empty())
        return false;
    if (nameAndValue(name, nameText, valueText, caseless, out))
        return true;
    if (!name.starts_with("is"))
        return false;
    // "Is" in front of the property's name as written: it starts after the "I" and "s".
    std::size_t start = 0;
    for (int letters = 0; letters < 2; ++start) {
        if (!isLooseFiller(nameText[start]))
            ++letters;
    }
    out = Property();
    return nameAndValue(name.substr(2), trimmed(nameText.substr(start)), valueText, caseless, out);
}

// What stands for \p{property} (`negated`: \P{property}) in the pattern
// PCRE2 is given, `inClass` inside a bracketed class; false when perl
// would not know the property, or it holds no character, and the text is
// left for PCRE2 to judge.
bool propertyText(std::u16string_view property, bool negated, bool inClass, bool caseless,
                  std::u16string& out) {
    property = trimmed(property);
    if (!property.empty() && property.front() == u'^') {
        negated = !negated;
        property = trimmed(property.substr(1));
    }
    Property found;
    if (!lookUp(property, caseless, found))
        return false;
    if (!found.native.empty()) {
        out = (negated ? u"\\P{" : u"\\p{") + found.native + u'}';
        return true;
    }
    icu::UnicodeSet& set = found.set;
    if (negated)
        set.complement();
    // Surrogate code points are no characters of UTF-16 text, and PCRE2 refuses them.
    set.remove(0xD800, 0xDFFF);
    if (set.isEmpty())
        return false;
    std::u16string ranges;
    for (int32_t i = 0; i < set.getRangeCount(); ++i) {
        appendHex(ranges, set.getRangeStart(i));
        if (set.getRangeEnd(i) != set.getRangeStart(i)) {
            ranges += u'-';
            appendHex(ranges, set.getRangeEnd(i));
        }
    }
    // Outside a class the ranges make one; perl matches a property without
    // regard to the i option.
    out = inClass ? ranges : u"(?-i:[" + ranges + u"])";
    return true;
}

} // namespace

PatternText::PatternText(std::u16string_view pattern, bool extended, bool caseless)
    : pattern_(pattern)
    , caseless_(caseless) {
    const std::size_t size = pattern.size();
    bool inClass = false;
    std::size_t classStart = 0; // where a "]" is still a member of the class
    // In a class: what the last item was, for a "-" behind it.
    ClassItem previous = ClassItem::None;
    std::size_t pos = 0;
    while (pos < size) {
        const char16_t c = pattern[pos];
        if (c == u'\\' && pos + 1 < size && pattern[pos + 1] == u'Q') {
            const std::size_t end = pattern.find(u"\\E", pos + 2);
            pos = end == npos ? size : end + 2;
            previous = ClassItem::Character;
            continue;
        }
        if (!inClass) {
            if (c == u'\\') {
                pos = escapeEnd(pos, false);
                continue;
            }
            if (c == u'[') {
                inClass = true;
                ++pos;
                if (pos < size && pattern[pos] == u'^')
                    ++pos;
                classStart = pos;
                previous = ClassItem::None;
                continue;
            }
            if (extended && c == u'#') {
                const std::size_t end = pattern.find(u'\n', pos);
                pos = end == npos ? size : end + 1;
                continue;
            }
            if (pattern.substr(pos).starts_with(u"(?#")) {
                const std::size_t end = pattern.find(u')', pos);
                pos = end == npos ? size : end + 1;
                continue;
            }
            ++pos;
            continue;
        }
        if (c == u']' && pos != classStart) {
            inClass = false;
            ++pos;
            continue;
        }
        if (c == u'-' && pos != classStart && pos + 1 < size && pattern[pos + 1] != u']') {
            // Perl takes a dash next to a class escape (\w-. or a-\d) as a
            // character, where PCRE2 would refuse the range.
            if (previous == ClassItem::Escape || (previous == ClassItem::Character && classEscape(pos + 1))) {
                replace(pos, 1, u"\\-");
                previous = ClassItem::Character;
                ++pos;
                continue;
            }
            if (previous == ClassItem::Character) {
                // A range: its end is the range's, and a dash behind it is a character.
                pos = classItemEnd(pos + 1);
                previous = ClassItem::None;
                continue;
            }
            ++pos;
            previous = ClassItem::Character;
            continue;
        }
        previous = classEscape(pos) ? ClassItem::Escape : ClassItem::Character;
        pos = classItemEnd(pos);
    }
    text_.append(pattern.substr(std::min(copied_, size)));
    pattern_ = {};
}

bool PatternText::classEscape(std::size_t pos) const {
    if (pos + 1 >= pattern_.size())
        return false;
    const char16_t c = pattern_[pos];
    const char16_t next = pattern_[pos + 1];
    if (c == u'[')
        return next == u':' && pattern_.find(u":]", pos + 2) != npos;
    return c == u'\\' && std::u16string_view(u"dDsSwWhHvVpP").find(next) != npos;
}

std::size_t PatternText::classItemEnd(std::size_t pos) {
    const std::size_t size = pattern_.size();
    if (pos >= size)
        return size;
    if (pattern_[pos] == u'\\')
        return escapeEnd(pos, true);
    if (classEscape(pos))
        return pattern_.find(u":]", pos + 2) + 2;
    const bool pair = pattern_[pos] >= 0xD800 && pattern_[pos] <= 0xDBFF && pos + 1 < size &&
                      pattern_[pos + 1] >= 0xDC00 && pattern_[pos + 1] <= 0xDFFF;
    return pos + (pair ? 2 : 1);
}

std::size_t PatternText::escapeEnd(std::size_t pos, bool inClass) {
    const std::u16string_view pattern = pattern_;
    const std::size_t size = pattern.size();
    const char16_t next = pos + 1 < size ? pattern[pos + 1] : u'\0';
    const bool braced = pos + 2 < size && pattern[pos + 2] == u'{';
    const std::size_t close = braced ? pattern.find(u'}', pos + 3) : npos;
    if (next == u'p' || next == u'P') {
        if (!braced)
            return std::min(pos + 3, size);
        if (close == npos)
            return size;
        std::u16string written;
        if (propertyText(pattern.substr(pos + 3, close - pos - 3), next == u'P', inClass, caseless_, written))
            replace(pos, close + 1 - pos, written);
        return close + 1;
    }
    if ((next == u'x' || next == u'o' || next == u'N') && braced)
        return close == npos ? size : close + 1;
    // \cX takes the character behind it as its own.
    return std::min(pos + (next == u'c' ? 3 : 2), size);
}

void PatternText::replace(std::size_t pos, std::size_t length, std::u16string_view written) {
    text_.append(pattern_.substr(copied_, pos - copied_));
    edits_.push_back({pos, length, text_.size(), written.size()});
    text_ += written;
    copied_ = pos + length;
}

std::size_t PatternText::originalOffset(std::size_t offset) const {
    std::size_t original = offset;
    for (const Edit& edit : edits_) {
        if (offset < edit.written)
            break;
        if (offset < edit.written + edit.writtenLength)
            return edit.original;
        original = offset - (edit.written + edit.writtenLength) + (edit.original + edit.originalLength);
    }
    return original;
}

} // namespace kaldro::bregexp
