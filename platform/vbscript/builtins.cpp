/*
 * Implements the script language's built-in functions and named constants. Each function takes the
 * engine, an array of pointers to argument Values and the argument count, and returns a Value. A
 * static table pairs each lower-case name with its function, two numbers bounding the argument
 * count, and a flag that is set on the constant entries; findBuiltin indexes that table by name.
 * Shared helpers read arguments (arg, Str, longArg, has, textMode), passing object arguments
 * through deref. Many functions validate their numeric arguments before testing the string for
 * Null. Text searches are charged to the engine through chargeCopy, and some functions also read
 * or change engine state: the Rnd seed, the locale and the clock.
 */
#include "platform/vbscript/builtins.h"

#include "platform/vbscript/datetime.h"
#include "platform/vbscript/engine.h"
#include "platform/vbscript/objects.h"
#include "platform/vbscript/ops.h"
#include "platform/vbscript/textutil.h"

#include <unicode/uloc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <unordered_map>

namespace vbs {

namespace {

// Raises out of memory instead of letting a result grow past maxStringLength; callers invoke it
// before filling a string of a requested size, or after each append while a result grows.
void checkLength(std::size_t n) {
    if (n > maxStringLength)
        raise(errOutOfMemory);
}

// Returns a copy of argument i; an object argument is replaced by what deref gives for it, so
// callers get a plain value to convert.
Value arg(Engine& e, Value** a, int i) {
    const Value& v = *a[i];
    return v.isObject() ? deref(e, v) : v;
}

// An optional argument that was given (not left out as in "f(a, , c)").
bool has(Value** a, int n, int i) {
    // The `i < n` test also treats trailing optional arguments that were never passed as missing.
    return i < n && !a[i]->isMissing();
}

// Tests the argument as passed, without deref, so the Null check applies only to a literal Null
// value and not to an object.
bool isNull(Value** a, int i) {
    return a[i]->isNull();
}

// A string argument, referring to the argument's own text when it is a string.
class Str {
public:
    // For a string argument the view points at the Value's own text and nothing is copied, so the
    // Value must outlive this Str. Any other argument is converted with toStr, after deref for
    // objects, and the view points at the converted copy held in m_own.
    Str(Engine& e, const Value& v) {
        if (v.isString()) {
            m_text = v.rawStr();
        } else {
            m_own = toStr(v.isObject() ? deref(e, v) : v);
            m_text = m_own;
        }
    }
    // Copying is disabled because a copied m_text would still point into the source object's
    // m_own.
    Str(const Str&) = delete;
    Str& operator=(const Str&) = delete;
    // Callers read the text through the view, so the string and non-string cases look the same
    // from outside.
    const std::u16string_view& operator*() const { return m_text; }
    const std::u16string_view* operator->() const { return &m_text; }

private:
    // Holds the converted text only when the argument was not already a string; otherwise it stays
    // empty.
    std::u16string m_own;
    std::u16string_view m_text;
};

// Integer and Long arguments are read directly without conversion. Any other type goes through arg
// and toLong, which can raise on values that do not convert.
std::int32_t longArg(Engine& e, Value** a, int i) {
    const Value& v = *a[i];
    if (v.type() == vtInteger || v.type() == vtLong)
        return v.rawInt();
    return toLong(arg(e, a, i));
}

// Reads the compare argument. Missing and 0 mean binary comparison (false), 1 means text
// comparison (true), and any other value raises invalid call, even when the strings later turn out
// to be Null.
bool textMode(Engine& e, Value** a, int n, int i) {
    if (!has(a, n, i))
        return false;
    const std::int32_t mode = longArg(e, a, i);
    if (mode < 0 || mode > 1)
        raise(errInvalidCall);
    return mode == 1;
}

// Narrows a 64-bit count to a Long with a plain static_cast.
Value longValue(std::int64_t n) {
    return Value::lng(static_cast<std::int32_t>(n));
}

// Position (0-based) of `what` in `in` from `start`, npos when absent; the text searched
// counts against the budget.
std::size_t findIn(Engine& e, std::u16string_view in, std::u16string_view what, std::size_t start,
                   bool text) {
    // The charge counts the characters from start to the end; start is clamped to the size, so a
    // start past the end charges nothing instead of wrapping the unsigned subtraction.
    e.chargeCopy(in.size() - std::min(start, in.size()));
    if (!text)
        return findText(in, what, start);
    // Text comparison searches case-folded copies of both strings, built afresh on every call, and
    // returns the position found in the folded text.
    return findText(foldCase(in), foldCase(what), start);
}

// ---- strings ----

Value fnLen(Engine& e, Value** a, int) {
    // A Null argument gives Null before any conversion is attempted.
    if (isNull(a, 0))
        return Value::null();
    // A non-string argument is measured by its text form, so Len(123) is 3.
    const Str s(e, *a[0]);
    // A string of an odd number of bytes has a half character at its end, which Len leaves out.
    return longValue(static_cast<std::int64_t>(s->size()) - (oddBytes(*a[0]) ? 1 : 0));
}

Value fnLeft(Engine& e, Value** a, int) {
    // The count is read and checked before the Null test, so Left(Null, -1) raises rather than
    // returning Null.
    const std::int32_t n = longArg(e, a, 1);
    if (n < 0)
        raise(errInvalidCall);
    if (isNull(a, 0))
        return Value::null();
    const Str s(e, *a[0]);
    // A count at or beyond the length returns the whole text; Left("abc", 5) gives "abc".
    if (static_cast<std::size_t>(n) >= s->size())
        return Value::str(*s);
    return Value::str(s->substr(0, static_cast<std::size_t>(n)));
}

Value fnRight(Engine& e, Value** a, int) {
    const std::int32_t n = longArg(e, a, 1);
    if (n < 0)
        raise(errInvalidCall);
    if (isNull(a, 0))
        return Value::null();
    const Str s(e, *a[0]);
    if (static_cast<std::size_t>(n) >= s->size())
        return Value::str(*s);
    // Keeps the last n characters: Right("abcde", 2) takes substr(3), which is "de".
    return Value::str(s->substr(s->size() - static_cast<std::size_t>(n)));
}

// The start (from 0) and length (npos when left out) of Mid and MidB, checked
// before the text is looked at, as the language does.
struct MidRange {
    // Zero-based start position, already reduced by one from the script's 1-based start.
    std::size_t from;
    std::size_t length;
};

// Start must be at least 1 and a given length must not be negative; otherwise invalid call is
// raised. Mid(s, 3, 2) yields {2, 2}, and Mid(s, 3) yields {2, npos}.
MidRange midRange(Engine& e, Value** a, int n) {
    const std::int32_t start = longArg(e, a, 1);
    if (start < 1)
        raise(errInvalidCall);
    std::size_t length = std::string_view::npos;
    if (has(a, n, 2)) {
        const std::int32_t len = longArg(e, a, 2);
        if (len < 0)
            raise(errInvalidCall);
        length = static_cast<std::size_t>(len);
    }
    return {static_cast<std::size_t>(start) - 1, length};
}

Value fnMid(Engine& e, Value** a, int n) {
    const MidRange r = midRange(e, a, n);
    if (isNull(a, 0))
        return Value::null();
    const Str s(e, *a[0]);
    // A start at or past the end gives an empty string; without this check substr would throw when
    // from exceeds the size.
    if (r.from >= s->size())
        return Value::str(u"");
    // substr clamps an npos or oversized length to the end of the text.
    return Value::str(s->substr(r.from, r.length));
}

// With three or more arguments the first one is the start position and the two strings shift up by
// one (first = 1); with two arguments the search starts at position 1.
Value fnInStr(Engine& e, Value** a, int n) {
    int first = 0;
    std::int32_t start = 1;
    if (n >= 3) {
        // A Null start raises invalid use of Null, whereas Null strings only make the result Null.
        if (isNull(a, 0))
            raise(errInvalidNull);
        start = longArg(e, a, 0);
        if (start < 1)
            raise(errInvalidCall);
        first = 1;
    }
    // The compare argument is always read at index 3; the two-argument form can never reach it,
    // because has checks index 3 against n.
    const bool text = textMode(e, a, n, 3);
    if (isNull(a, first) || isNull(a, first + 1))
        return Value::null();
    const Str s1(e, *a[first]);
    const Str s2(e, *a[first + 1]);
    if (static_cast<std::size_t>(start) > s1->size())
        return Value::lng(s2->empty() && static_cast<std::size_t>(start) == s1->size() + 1 ? 0 : 0);
    // An empty search string is found at the start position itself: InStr(2, "abc", "") gives 2.
    if (s2->empty())
        return Value::lng(start);
    // The 1-based start becomes a 0-based offset; the hit is turned back into 1-based form, with 0
    // for no match. InStr("abcabc", "ca") finds offset 2 and returns 3.
    const std::size_t pos = findIn(e, *s1, *s2, static_cast<std::size_t>(start) - 1, text);
    return Value::lng(pos == std::u16string::npos ? 0 : static_cast<std::int32_t>(pos) + 1);
}

Value fnInStrRev(Engine& e, Value** a, int n) {
    // A start of -1, the default, means search from the end of the string; any other value below 1
    // raises.
    std::int32_t start = -1;
    if (has(a, n, 2)) {
        start = longArg(e, a, 2);
        if (start < 1 && start != -1)
            raise(errInvalidCall);
    }
    const bool text = textMode(e, a, n, 3);
    if (isNull(a, 0) || isNull(a, 1))
        return Value::null();
    const Str s1(e, *a[0]);
    const Str s2(e, *a[1]);
    const std::size_t len = s1->size();
    // -1 is resolved to the length only after the strings are read, because the length is not
    // known before that.
    if (start == -1)
        start = static_cast<std::int32_t>(len);
    // A start beyond the string's length returns 0 rather than searching.
    if (static_cast<std::size_t>(start) > len)
        return Value::lng(0);
    // An empty search string reports the start position itself, as InStr does.
    if (s2->empty())
        return Value::lng(start);
    // A search string longer than the part up to start cannot fit, so the answer is 0.
    if (s2->size() > static_cast<std::size_t>(start))
        return Value::lng(0);
    // The rightmost 0-based offset at which a match still ends at or before start. With start 10
    // and a two-character search string, last is 8, and the match covers 1-based positions 9 and
    // 10.
    const std::size_t last = static_cast<std::size_t>(start) - s2->size();
    // Only the part up to start is charged, since no match can reach beyond it.
    e.chargeCopy(static_cast<std::size_t>(start));
    std::size_t pos;
    if (text)
        pos = findLastText(foldCase(*s1), foldCase(*s2), last);
    else
        pos = findLastText(*s1, *s2, last);
    return Value::lng(pos == std::u16string::npos ? 0 : static_cast<std::int32_t>(pos) + 1);
}

Value fnReplace(Engine& e, Value** a, int n) {
    // Unlike most string functions here, any of the first three arguments being Null raises
    // instead of returning Null.
    if (isNull(a, 0) || isNull(a, 1) || isNull(a, 2))
        raise(errInvalidNull);
    // Start defaults to 1. A count of -1 means replace every match; 0 returns the text unchanged
    // further down, and values below -1 raise.
    std::int32_t start = 1, count = -1;
    if (has(a, n, 3)) {
        start = longArg(e, a, 3);
        if (start < 1)
            raise(errInvalidCall);
    }
    if (has(a, n, 4)) {
        count = longArg(e, a, 4);
        if (count < -1)
            raise(errInvalidCall);
    }
    const bool text = textMode(e, a, n, 5);
    const Str s(e, *a[0]);
    const Str find(e, *a[1]);
    const Str with(e, *a[2]);
    // A start past the end gives an empty string.
    if (static_cast<std::size_t>(start) > s->size())
        return Value::str(u"");
    // The result begins at start and the characters before it are dropped: Replace("abcabc", "a",
    // "x", 3) works on "cabc" and gives "cxbc".
    const std::u16string_view src = std::u16string_view(*s).substr(static_cast<std::size_t>(start) - 1);
    // An empty search string or a count of 0 returns the text from start onward with nothing
    // replaced.
    if (find->empty() || count == 0)
        return Value::str(src);
    // The searched text is charged once, however many replacements follow.
    e.chargeCopy(src.size());
    // The in-place path is used only for binary comparison with a replacement of the same length
    // as the search string.
    if (!text && with->size() == find->size()) {
        // The text keeps its length: it is overwritten where the text is found, in the
        // argument itself when the call made it and nothing else holds it, else in a copy.
        // What is left to search lies after the last replacement, as it was.
        const Value out = start == 1 && e.ownedText(a, 0) ? *a[0] : Value::str(src);
        // Inside this block this pointer named text hides the compare flag of the same name; it
        // points at the output's characters.
        char16_t* text = out.strObj()->data();
        std::size_t pos = 0;
        // The loop ends after count replacements when count is positive, or as soon as no further
        // match is found.
        for (std::int32_t done = 0; count < 0 || done < count; ++done) {
            const std::size_t hit = findText(out.rawStr(), *find, pos);
            if (hit == std::u16string_view::npos)
                break;
            // The replacement overwrites exactly the matched characters, so the string's length
            // never changes.
            std::copy(with->begin(), with->end(), text + hit);
            pos = hit + find->size();
        }
        return out;
    }
    // The general path builds a new string from the unmatched stretches and the replacements.
    std::u16string out;
    out.reserve(src.size());
    std::u16string folded, foldedFind;
    std::u16string_view hay = src;
    std::u16string_view needle = *find;
    // In text mode the search runs on folded copies, while the pieces are copied from src, so text
    // outside the matches keeps its original case.
    if (text) {
        folded = foldCase(src);
        foldedFind = foldCase(*find);
        hay = folded;
        needle = foldedFind;
    }
    std::size_t pos = 0;
    std::int32_t done = 0;
    while (count < 0 || done < count) {
        const std::size_t hit = findText(hay, needle, pos);
        if (hit == std::u16string_view::npos)
            break;
        // Copies the unmatched stretch before the hit, then the replacement.
        out.append(src.substr(pos, hit - pos));
        out.append(*with);
        // The length is checked after every replacement, so a result that keeps growing raises
        // during the loop.
        checkLength(out.size());
        // Matches do not overlap: Replace("aaa", "aa", "b") replaces at offset 0, resumes at 2,
        // finds nothing more, and gives "ba".
        pos = hit + needle.size();
        ++done;
    }
    // Whatever follows the last match is appended unchanged.
    out.append(src.substr(pos));
    return Value::str(std::move(out));
}

Value fnUCase(Engine& e, Value** a, int) {
    if (isNull(a, 0))
        return Value::null();
    const Str s(e, *a[0]);
    return Value::str(toUpper(*s));
}

Value fnLCase(Engine& e, Value** a, int) {
    if (isNull(a, 0))
        return Value::null();
    const Str s(e, *a[0]);
    return Value::str(toLower(*s));
}

// Only the space character U+0020 is removed; tabs and line breaks are kept.
Value trimmed(Engine& e, Value** a, bool left, bool right) {
    if (isNull(a, 0))
        return Value::null();
    const Str s(e, *a[0]);
    std::size_t b = 0, end = s->size();
    if (left) {
        while (b < end && (*s)[b] == u' ')
            ++b;
    }
    if (right) {
        while (end > b && (*s)[end - 1] == u' ')
            --end;
    }
    // When nothing was trimmed and the argument already was a string, the argument Value itself is
    // returned instead of building a new string.
    if (b == 0 && end == s->size() && a[0]->isString())
        return *a[0];
    return Value::str(s->substr(b, end - b));
}

Value fnTrim(Engine& e, Value** a, int) {
    return trimmed(e, a, true, true);
}
Value fnLTrim(Engine& e, Value** a, int) {
    return trimmed(e, a, true, false);
}
Value fnRTrim(Engine& e, Value** a, int) {
    return trimmed(e, a, false, true);
}

Value fnSpace(Engine& e, Value** a, int) {
    const std::int32_t n = longArg(e, a, 0);
    if (n < 0)
        raise(errInvalidCall);
    // The size is checked before fillText runs, so Space(n) with n too large raises before
    // anything is filled.
    checkLength(static_cast<std::size_t>(n));
    std::u16string text;
    e.fillText(text, static_cast<std::size_t>(n), u' ');
    return Value::str(std::move(text));
}

Value fnString(Engine& e, Value** a, int) {
    const std::int32_t n = longArg(e, a, 0);
    if (n < 0)
        raise(errInvalidCall);
    // The count is validated first, so String(-1, Null) raises while String(3, Null) gives Null.
    if (isNull(a, 1))
        return Value::null();
    const Value c = arg(e, a, 1);
    char16_t ch;
    // For a string, only its first character is used: String(3, "xyz") gives "xxx". An empty
    // string raises.
    if (c.isString()) {
        if (c.rawStr().empty())
            raise(errInvalidCall);
        ch = c.rawStr()[0];
    } else {
        const std::int32_t code = toLong(c);
        // A number is reduced into 0..255, including negative numbers: -1 becomes 255 and 300
        // becomes 44. Codes that ansiChar cannot map become '?'.
        if (!ansiChar(((code % 256) + 256) % 256, ch))
            ch = u'?';
    }
    // Checked before filling, as in Space.
    checkLength(static_cast<std::size_t>(n));
    std::u16string text;
    e.fillText(text, static_cast<std::size_t>(n), ch);
    return Value::str(std::move(text));
}

Value fnStrReverse(Engine& e, Value** a, int) {
    // Null raises invalid use of Null here, instead of passing through.
    if (isNull(a, 0))
        raise(errInvalidNull);
    const Str s(e, *a[0]);
    // Reverses the text one UTF-16 code unit at a time.
    std::u16string r(s->rbegin(), s->rend());
    return Value::str(std::move(r));
}

Value fnStrComp(Engine& e, Value** a, int n) {
    // The compare mode is validated before the Null test, so a bad mode raises even with Null
    // strings.
    const bool text = textMode(e, a, n, 2);
    if (isNull(a, 0) || isNull(a, 1))
        return Value::null();
    const Str s1(e, *a[0]);
    const Str s2(e, *a[1]);
    // The charge is the shorter length, which bounds how far the comparison can run.
    e.chargeCopy(std::min(s1->size(), s2->size()));
    return Value::integer(compareStrings(*s1, *s2, text));
}

Value fnSplit(Engine& e, Value** a, int n) {
    if (isNull(a, 0))
        raise(errInvalidNull);
    // Without a delimiter argument, the text is split at single spaces.
    std::u16string delimiter = u" ";
    if (has(a, n, 1)) {
        if (isNull(a, 1))
            raise(errInvalidNull);
        // The view from the temporary Str is copied into an owned string before that temporary is
        // destroyed.
        delimiter = *Str(e, *a[1]);
    }
    // A limit of -1 means no limit; 0 yields an array with no elements; values below -1 raise.
    std::int32_t limit = -1;
    if (has(a, n, 2)) {
        limit = longArg(e, a, 2);
        if (limit < -1)
            raise(errInvalidCall);
    }
    const bool text = textMode(e, a, n, 3);
    const Str s(e, *a[0]);
    e.chargeCopy(s->size());
    std::vector<Value> items;
    // An empty input or a limit of 0 gives an array with no elements.
    if (!s->empty() && limit != 0) {
        // An empty delimiter yields a single element holding the whole text.
        if (delimiter.empty()) {
            items.push_back(Value::str(*s));
        } else {
            // The folded copies are built only in text mode; hay and needle then view them, and in
            // binary mode they view the original strings.
            const std::u16string folded = text ? foldCase(*s) : std::u16string();
            const std::u16string foldedDelimiter = text ? foldCase(delimiter) : std::u16string();
            const std::u16string_view hay = text ? std::u16string_view(folded) : *s;
            const std::u16string_view needle = text ? std::u16string_view(foldedDelimiter) : delimiter;
            std::size_t pos = 0;
            for (;;) {
                // Once limit - 1 pieces are taken, the rest goes unsplit into the last element:
                // Split("a,b,c", ",", 2) gives "a" and "b,c".
                if (limit > 0 && static_cast<std::int32_t>(items.size()) == limit - 1) {
                    items.push_back(Value::str(s->substr(pos)));
                    break;
                }
                const std::size_t hit = findText(hay, needle, pos);
                // The text after the last delimiter becomes the final element, so "a," splits into
                // "a" and "".
                if (hit == std::u16string::npos) {
                    items.push_back(Value::str(s->substr(pos)));
                    break;
                }
                // The element count is capped by maxArrayElements, and exceeding it raises out of
                // memory.
                if (items.size() + 1 >= maxArrayElements)
                    raise(errOutOfMemory);
                items.push_back(Value::str(s->substr(pos, hit - pos)));
                pos = hit + needle.size();
            }
        }
    }
    return Value::array(ArrayObj::vector(std::move(items)));
}

// A non-array argument raises type mismatch, an array with no dimensions raises subscript out of
// range, and one with more than one dimension raises invalid call.
const ArrayObj& oneDimension(const Value& v) {
    if (!v.isArray())
        raise(errTypeMismatch);
    const ArrayObj* arr = v.rawArray();
    if (arr->dims() != 1)
        raise(arr->dims() == 0 ? errSubscript : errInvalidCall);
    return *arr;
}

Value fnJoin(Engine& e, Value** a, int n) {
    const ArrayObj& arr = oneDimension(*a[0]);
    std::u16string delimiter = u" ";
    if (has(a, n, 1)) {
        if (isNull(a, 1))
            raise(errInvalidNull);
        delimiter = *Str(e, *a[1]);
    }
    std::u16string out;
    // A delimiter goes before every element except the first, Null elements included.
    for (std::size_t i = 0; i < arr.data.size(); ++i) {
        if (i)
            out += delimiter;
        const Value& v = arr.data[i];
        // Null elements contribute no text but still get their delimiters: Join(Array("a", Null,
        // "b"), "-") gives "a--b".
        if (v.isString())
            out += v.rawStr();
        else if (!v.isNull())
            out += toStr(v.isObject() ? deref(e, v) : v);
        // The length is checked after each element, so an overlong join raises partway through.
        checkLength(out.size());
    }
    return Value::str(std::move(out));
}

Value fnFilter(Engine& e, Value** a, int n) {
    if (isNull(a, 0) || isNull(a, 1))
        raise(errInvalidNull);
    // arr is taken from this local copy of the array Value.
    const Value list = *a[0];
    const ArrayObj& arr = oneDimension(list);
    const Str what(e, *a[1]);
    // Include defaults to true, keeping the elements that contain the text; false keeps the ones
    // that do not.
    const bool include = has(a, n, 2) ? toBool(arg(e, a, 2)) : true;
    const bool text = textMode(e, a, n, 3);
    std::vector<Value> out;
    for (const Value& v : arr.data) {
        // Each element is compared in its text form, and that text is what goes into the result,
        // so a number in the input comes back as a string.
        const std::u16string s =
            v.isString() ? std::u16string(v.rawStr()) : toStr(v.isObject() ? deref(e, v) : v);
        // One unit is charged per element on top of findIn's charge, so even empty elements cost
        // something.
        e.chargeCopy(1);
        const bool found = findIn(e, s, *what, 0, text) != std::u16string::npos;
        if (found == include) {
            if (out.size() >= maxArrayElements)
                raise(errOutOfMemory);
            out.push_back(Value::str(s));
        }
    }
    return Value::array(ArrayObj::vector(std::move(out)));
}

Value fnAsc(Engine& e, Value** a, int) {
    if (isNull(a, 0))
        raise(errInvalidNull);
    const Str s(e, *a[0]);
    if (s->empty())
        raise(errInvalidCall);
    int code;
    // The first character is mapped to its code by ansiCode; a character with no code gives the
    // code of '?'.
    if (!ansiCode((*s)[0], code))
        code = u'?';
    return Value::integer(code);
}

Value fnAscW(Engine& e, Value** a, int) {
    if (isNull(a, 0))
        raise(errInvalidNull);
    const Str s(e, *a[0]);
    if (s->empty())
        raise(errInvalidCall);
    // The code unit is cast to a signed 16-bit value, so units above 32767 come back negative:
    // U+FFFF gives -1.
    return Value::integer(static_cast<std::int16_t>((*s)[0]));
}

Value fnChr(Engine& e, Value** a, int) {
    const std::int32_t code = longArg(e, a, 0);
    // Accepts the range -32768..65535; the code is then mapped through ansiChar.
    if (code < -32768 || code > 65535)
        raise(errInvalidCall);
    char16_t c;
    // When ansiChar has no character for the code, codes 0..255 become the code unit with the same
    // value, and any other code raises.
    if (!ansiChar(code, c)) {
        if (code >= 0 && code <= 255)
            c = static_cast<char16_t>(code);
        else
            raise(errInvalidCall);
    }
    return Value::str(std::u16string(1, c));
}

Value fnChrW(Engine& e, Value** a, int) {
    const std::int32_t code = longArg(e, a, 0);
    if (code < -32768 || code > 65535)
        raise(errInvalidCall);
    // Masking with 0xFFFF maps negative codes onto the upper code units: ChrW(-1) gives U+FFFF.
    return Value::str(std::u16string(1, static_cast<char16_t>(code & 0xFFFF)));
}

// ---- bytes: strings seen as their UTF-16LE bytes ----

std::string bytesArg(Engine& e, Value** a, int i) {
    // A non-string argument is converted to its text first, and that text's bytes are used.
    const Value v = arg(e, a, i);
    return v.isString() ? stringBytes(v) : stringBytes(Value::str(toStr(v)));
}

Value fnLenB(Engine& e, Value** a, int) {
    if (isNull(a, 0))
        return Value::null();
    // Counts bytes rather than characters; for text made of whole characters this is twice Len, so
    // "ab" gives 4.
    return longValue(static_cast<std::int64_t>(bytesArg(e, a, 0).size()));
}

Value fnLeftB(Engine& e, Value** a, int) {
    const std::int32_t n = longArg(e, a, 1);
    if (n < 0)
        raise(errInvalidCall);
    if (isNull(a, 0))
        return Value::null();
    const std::string b = bytesArg(e, a, 0);
    // substr clamps n to the byte count. An odd n produces a string with an odd number of bytes,
    // and Len leaves its trailing half character out.
    return bytesString(std::string_view(b).substr(0, static_cast<std::size_t>(n)));
}

Value fnRightB(Engine& e, Value** a, int) {
    const std::int32_t n = longArg(e, a, 1);
    if (n < 0)
        raise(errInvalidCall);
    if (isNull(a, 0))
        return Value::null();
    const std::string b = bytesArg(e, a, 0);
    // keep is clamped to the size, so b.size() - keep can never wrap around.
    const std::size_t keep = std::min(b.size(), static_cast<std::size_t>(n));
    return bytesString(std::string_view(b).substr(b.size() - keep));
}

Value fnMidB(Engine& e, Value** a, int n) {
    const MidRange r = midRange(e, a, n);
    if (isNull(a, 0))
        return Value::null();
    const std::string b = bytesArg(e, a, 0);
    // As in Mid, a start at or past the end gives an empty string instead of letting substr throw.
    if (r.from >= b.size())
        return Value::str(u"");
    return bytesString(std::string_view(b).substr(r.from, r.length));
}

Value fnAscB(Engine& e, Value** a, int) {
    if (isNull(a, 0))
        raise(errInvalidNull);
    const std::string b = bytesArg(e, a, 0);
    if (b.empty())
        raise(errInvalidCall);
    // The first byte of the UTF-16LE form is the low byte of the first character: AscB("A") gives
    // 65.
    return Value::byte(static_cast<unsigned char>(b[0]));
}

Value fnChrB(Engine& e, Value** a, int) {
    const std::int32_t code = longArg(e, a, 0);
    if (code < 0 || code > 255)
        raise(errInvalidCall);
    // Builds a string of one byte, which has an odd length.
    return bytesString(std::string(1, static_cast<char>(code)));
}

// InStrB([start, ]string1, string2[, compare]): the byte position; a comparison as text
// compares the bytes as they are.
Value fnInStrB(Engine& e, Value** a, int n) {
    int first = 0;
    std::int32_t start = 1;
    if (n >= 3) {
        if (isNull(a, 0))
            raise(errInvalidNull);
        start = longArg(e, a, 0);
        if (start < 1)
            raise(errInvalidCall);
        first = 1;
    }
    // The compare argument is still range-checked, even though its value is not used.
    textMode(e, a, n, 3);
    if (isNull(a, first) || isNull(a, first + 1))
        return Value::null();
    const std::string s1 = bytesArg(e, a, first);
    const std::string s2 = bytesArg(e, a, first + 1);
    // A start beyond the byte length returns 0.
    if (static_cast<std::size_t>(start) > s1.size())
        return Value::lng(0);
    if (s2.empty())
        return Value::lng(start);
    e.chargeCopy(s1.size());
    // The search is a plain byte search, so a match may begin at an odd byte offset, in the middle
    // of a character.
    const std::size_t pos = s1.find(s2, static_cast<std::size_t>(start) - 1);
    return Value::lng(pos == std::string::npos ? 0 : static_cast<std::int32_t>(pos) + 1);
}

Value fnRGB(Engine& e, Value** a, int) {
    std::int32_t parts[3];
    for (int i = 0; i < 3; ++i) {
        parts[i] = longArg(e, a, i);
        // Negative parts raise; parts above 255 are clamped to 255.
        if (parts[i] < 0)
            raise(errInvalidCall);
        parts[i] = std::min(parts[i], 255);
    }
    // Red is the low byte and blue the high one: RGB(255, 128, 0) is 255 + 128 * 256 = 33023.
    return Value::lng(parts[0] + parts[1] * 256 + parts[2] * 65536);
}

Value radixText(Engine& e, Value** a, int radix) {
    if (isNull(a, 0))
        return Value::null();
    const Value v = arg(e, a, 0);
    // Empty gives "0" and Null gives Null; every other value goes through toLong.
    if (v.isEmpty())
        return Value::str(u"0");
    const std::int32_t n = toLong(v);
    std::uint32_t u = static_cast<std::uint32_t>(n);
    // Negative Integer-sized values of Integer, Byte or Boolean type keep only 16 bits, so an
    // Integer -1 gives "FFFF" while a Long -1 gives "FFFFFFFF".
    if (n < 0 && n >= -32768 && (v.type() == vtInteger || v.type() == vtByte || v.type() == vtBoolean))
        u &= 0xFFFF;
    std::u16string out;
    // do-while makes zero produce "0". Each digit is prepended, so Hex(255) builds "F" and then
    // "FF".
    do {
        const unsigned d = u % static_cast<unsigned>(radix);
        out.insert(out.begin(), static_cast<char16_t>(d < 10 ? u'0' + d : u'A' + d - 10));
        u /= static_cast<unsigned>(radix);
    } while (u);
    return Value::str(std::move(out));
}

Value fnHex(Engine& e, Value** a, int) {
    return radixText(e, a, 16);
}
Value fnOct(Engine& e, Value** a, int) {
    return radixText(e, a, 8);
}

// ---- conversions ----

Value fnCStr(Engine& e, Value** a, int) {
    const Value v = arg(e, a, 0);
    // A string argument is returned unchanged.
    if (v.isString())
        return v;
    return Value::str(toStr(v));
}

Value fnCInt(Engine& e, Value** a, int) {
    return Value::integer(toInteger(arg(e, a, 0)));
}

Value fnCLng(Engine& e, Value** a, int) {
    return Value::lng(toLong(arg(e, a, 0)));
}

Value fnCDbl(Engine& e, Value** a, int) {
    return Value::dbl(toDouble(arg(e, a, 0)));
}

Value fnCSng(Engine& e, Value** a, int) {
    const double d = toDouble(arg(e, a, 0));
    // A magnitude beyond the float range raises overflow instead of becoming an infinite Single.
    if (std::fabs(d) > std::numeric_limits<float>::max())
        raise(errOverflow);
    return Value::single(d);
}

Value fnCCur(Engine& e, Value** a, int) {
    const Value v = arg(e, a, 0);
    // Null raises here, before toCurrency sees it.
    if (v.isNull())
        raise(errInvalidNull);
    return toCurrency(v);
}

Value fnCByte(Engine& e, Value** a, int) {
    // Rounding half to even happens before the range check: 254.5 becomes 254, while 255.5 becomes
    // 256 and raises overflow.
    const double d = roundBankers(toDouble(arg(e, a, 0)));
    if (d < 0 || d > 255)
        raise(errOverflow);
    return Value::byte(static_cast<int>(d));
}

Value fnCBool(Engine& e, Value** a, int) {
    const Value v = arg(e, a, 0);
    if (v.isNull())
        raise(errInvalidNull);
    return Value::boolean(toBool(v));
}

Value fnCDate(Engine& e, Value** a, int) {
    const Value v = arg(e, a, 0);
    if (v.isNull())
        raise(errInvalidNull);
    if (v.isString()) {
        double d;
        // A string is first parsed as date text, with the current year supplied to the parser; if
        // that fails, toDate handles it.
        if (parseDateText(v.rawStr(), d, false, splitDate(e.now()).year))
            return Value::date(d);
    }
    return Value::date(toDate(v));
}

// Gives the rounded value d the type of the original v. Integer, Long and Byte are returned
// unchanged because they are already whole; Boolean becomes Integer; Empty becomes Integer 0.
Value roundedLike(const Value& v, double d) {
    switch (v.type()) {
    case vtInteger:
    case vtLong:
    case vtByte:
        return v;
    case vtBoolean:
        return Value::integer(v.rawInt());
    case vtEmpty:
        return Value::integer(0);
    case vtSingle:
        return Value::single(d);
    case vtCurrency:
        // Currency is held in ten-thousandths, so the double is scaled by 10000 before it is
        // converted to units.
        return Value::currency(toCurrencyUnits(static_cast<long double>(d) * 10000));
    case vtDate:
        return Value::date(d);
    default:
        return Value::dbl(d);
    }
}

// Currency without its fraction, towards zero or downwards.
Value wholeCurrency(const Value& v, bool down) {
    const std::int64_t units = v.rawCurrency();
    // % truncates toward zero, so this drops the fraction toward zero: -1.5 (-15000 units) becomes
    // -10000.
    std::int64_t whole = units - units % 10000;
    // Rounding down moves a negative value one more whole unit: -15000 becomes -20000, that is -2.
    if (down && whole > units)
        whole -= 10000;
    return Value::currency(whole);
}

Value fnInt(Engine& e, Value** a, int) {
    const Value v = arg(e, a, 0);
    if (v.isNull())
        return v;
    // Currency is rounded on its integer units, without going through a double.
    if (v.type() == vtCurrency)
        return wholeCurrency(v, true);
    // floor rounds downward, so Int(-1.5) is -2, whereas Fix(-1.5) is -1 through trunc.
    return roundedLike(v, std::floor(toDouble(v)));
}

Value fnFix(Engine& e, Value** a, int) {
    const Value v = arg(e, a, 0);
    if (v.isNull())
        return v;
    if (v.type() == vtCurrency)
        return wholeCurrency(v, false);
    return roundedLike(v, std::trunc(toDouble(v)));
}

Value fnAbs(Engine& e, Value** a, int) {
    const Value v = arg(e, a, 0);
    switch (v.type()) {
    case vtNull:
        return v;
    case vtEmpty:
        return Value::integer(0);
    case vtInteger:
    case vtBoolean:
        // The value is widened to 64 bits so the absolute value of -32768 cannot overflow;
        // fromInt64 then picks the result type.
        return Value::fromInt64(std::abs(static_cast<std::int64_t>(v.rawInt())));
    case vtLong: {
        // The magnitude of the smallest Long, 2147483648, does not fit a Long, so that one case
        // returns a Double.
        const std::int64_t n = std::abs(static_cast<std::int64_t>(v.rawInt()));
        return n > std::numeric_limits<std::int32_t>::max() ? Value::dbl(static_cast<double>(n))
                                                            : Value::lng(static_cast<std::int32_t>(n));
    }
    case vtByte:
        // A Byte is never negative, so it comes back unchanged.
        return v;
    case vtSingle:
        return Value::single(std::fabs(v.rawDouble()));
    case vtCurrency:
        return Value::currency(toCurrencyUnits(std::fabs(static_cast<long double>(v.rawCurrency()))));
    case vtDate:
        return Value::date(std::fabs(v.rawDouble()));
    default:
        return Value::dbl(std::fabs(toDouble(v)));
    }
}

Value fnSgn(Engine& e, Value** a, int) {
    const Value v = arg(e, a, 0);
    if (v.isNull())
        return v;
    const double d = toDouble(v);
    return Value::integer(d > 0 ? 1 : d < 0 ? -1 : 0);
}

Value fnRound(Engine& e, Value** a, int n) {
    const Value v = arg(e, a, 0);
    if (v.isNull())
        return v;
    std::int32_t digits = 0;
    if (has(a, n, 1)) {
        digits = longArg(e, a, 1);
        // A negative number of decimals raises; the argument is read before the integral shortcut
        // below, so it is always checked.
        if (digits < 0)
            raise(errInvalidCall);
    }
    // Integral types other than Boolean come back unchanged whatever the number of digits.
    if (v.isIntegral() && v.type() != vtBoolean)
        return v;
    const double d = toDouble(v);
    double r;
    if (digits == 0) {
        // nearbyint in the default rounding mode rounds halves to even: Round(2.5) is 2 and
        // Round(3.5) is 4.
        r = std::nearbyint(d);
    } else if (digits > 15) {
        // Beyond 15 decimals the double is returned as is, since scaling by such powers of ten
        // adds nothing but error.
        r = d;
    } else {
        const double scale = std::pow(10.0, digits);
        const double scaled = d * scale;
        const double fl = std::floor(scaled);
        const double diff = scaled - fl;
        // Decide halves on the decimal value the double was written as.
        if (std::fabs(diff - 0.5) < 1e-9 * std::max(1.0, std::fabs(scaled)))
            r = (std::fmod(fl, 2.0) == 0 ? fl : fl + 1) / scale;
        else
            r = std::nearbyint(scaled) / scale;
    }
    // String and Empty arguments give a Double, not the type roundedLike would pick for them.
    if (v.type() == vtString || v.type() == vtEmpty)
        return Value::dbl(r);
    return roundedLike(v, r);
}

// d is left untouched when the argument is Null; callers test the returned Value for that.
Value mathArg(Engine& e, Value** a, double& d) {
    const Value v = arg(e, a, 0);
    if (!v.isNull())
        d = toDouble(v);
    return v;
}

// A math function defined for every Double: Null gives Null.
Value plainMath(Engine& e, Value** a, double (*f)(double)) {
    double d = 0;
    if (mathArg(e, a, d).isNull())
        return Value::null();
    return Value::dbl(f(d));
}

Value fnSqr(Engine& e, Value** a, int) {
    double d = 0;
    if (mathArg(e, a, d).isNull())
        return Value::null();
    // Negative arguments raise invalid call rather than returning NaN.
    if (d < 0)
        raise(errInvalidCall);
    return Value::dbl(std::sqrt(d));
}

Value fnExp(Engine& e, Value** a, int) {
    double d = 0;
    if (mathArg(e, a, d).isNull())
        return Value::null();
    const double r = std::exp(d);
    // An infinite result, for example from Exp(1000), raises overflow.
    if (std::isinf(r))
        raise(errOverflow);
    return Value::dbl(r);
}

Value fnLog(Engine& e, Value** a, int) {
    double d = 0;
    if (mathArg(e, a, d).isNull())
        return Value::null();
    // Zero and negative arguments raise invalid call.
    if (d <= 0)
        raise(errInvalidCall);
    return Value::dbl(std::log(d));
}

Value fnAtn(Engine& e, Value** a, int) {
    return plainMath(e, a, [](double d) { return std::atan(d); });
}

Value fnSin(Engine& e, Value** a, int) {
    return plainMath(e, a, [](double d) { return std::sin(d); });
}

Value fnCos(Engine& e, Value** a, int) {
    return plainMath(e, a, [](double d) { return std::cos(d); });
}

Value fnTan(Engine& e, Value** a, int) {
    return plainMath(e, a, [](double d) { return std::tan(d); });
}

// The generator of the classic Basic Rnd: a 24-bit linear congruential sequence.
Value fnRnd(Engine& e, Value** a, int n) {
    double x = 1;
    // With no argument x stays 1, which behaves like any positive argument: the next number in the
    // sequence.
    if (has(a, n, 0))
        x = toDouble(arg(e, a, 0));
    // The argument must fit a float, because the negative case reseeds from its float bits.
    if (std::fabs(x) > std::numeric_limits<float>::max())
        raise(errOverflow);
    // A negative argument rebuilds the seed from its float bit pattern, so the same negative value
    // always gives the same number.
    if (x < 0) {
        const float f = static_cast<float>(x);
        std::uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        e.rndSeed = (bits + (bits >> 24)) & 0xFFFFFF;
    }
    // Zero skips the step and returns the previous number again. Any other value advances the
    // 24-bit seed as seed * multiplier + increment, kept to the low 24 bits.
    if (x != 0)
        e.rndSeed = (e.rndSeed * 1140671485u + 12820163u) & 0xFFFFFF;
    // Dividing by 2^24 gives a value in [0, 1).
    e.lastRnd = static_cast<double>(e.rndSeed) / 16777216.0;
    return Value::single(e.lastRnd);
}

Value fnRandomize(Engine& e, Value** a, int n) {
    double seed;
    if (has(a, n, 0))
        seed = toDouble(arg(e, a, 0));
    else
        seed = timeOfDay(e.now()) * 86400.0;
    std::uint64_t bits;
    std::memcpy(&bits, &seed, sizeof bits);
    const std::uint32_t high = static_cast<std::uint32_t>(bits >> 32);
    // The two 16-bit halves of the high 32 bits are XORed and placed in bits 8..23 of the seed,
    // while the seed's low byte is kept.
    e.rndSeed = ((high & 0xFFFF) ^ (high >> 16)) << 8 | (e.rndSeed & 0xFF);
    e.rndSeed &= 0xFFFFFF;
    // Returns an Empty Value.
    return Value();
}

// ---- inspection ----

Value fnIsNumeric(Engine& e, Value** a, int) {
    const Value& raw = *a[0];
    // An object variable holding Nothing gives False before deref is tried.
    if (raw.isObject() && !raw.rawObject())
        return Value::boolean(false);
    const Value v = raw.isObject() ? deref(e, raw) : raw;
    switch (v.type()) {
    case vtEmpty:
    case vtInteger:
    case vtLong:
    case vtSingle:
    case vtDouble:
    case vtCurrency:
    case vtBoolean:
    case vtByte:
        return Value::boolean(true);
    case vtString: {
        double d;
        try {
            return Value::boolean(parseNumber(v.rawStr(), d));
        } catch (const VbError&) {
            return Value::boolean(true);
        }
    }
    default:
        return Value::boolean(false);
    }
}

Value fnIsEmpty(Engine&, Value** a, int) {
    // These tests look at the argument as passed, without deref.
    return Value::boolean(a[0]->isEmpty());
}

Value fnIsNull(Engine&, Value** a, int) {
    return Value::boolean(a[0]->isNull());
}

Value fnIsArray(Engine&, Value** a, int) {
    return Value::boolean(a[0]->isArray());
}

Value fnIsObject(Engine&, Value** a, int) {
    return Value::boolean(a[0]->isObject());
}

Value fnIsDate(Engine& e, Value** a, int) {
    const Value& v = *a[0];
    // Only Date values and strings that parse as date text count; numbers give False.
    if (v.type() == vtDate)
        return Value::boolean(true);
    if (v.isString()) {
        double d;
        return Value::boolean(parseDateText(v.rawStr(), d, false, splitDate(e.now()).year));
    }
    return Value::boolean(false);
}

Value fnVarType(Engine&, Value** a, int) {
    const Value& v = *a[0];
    // Arrays report vtArray + vtVariant whatever their elements hold.
    if (v.isArray())
        return Value::integer(vtArray + vtVariant);
    return Value::integer(v.type());
}

Value fnTypeName(Engine&, Value** a, int) {
    const Value& v = *a[0];
    switch (v.type()) {
    case vtEmpty:
        return Value::str(u"Empty");
    case vtNull:
        return Value::str(u"Null");
    case vtInteger:
        return Value::str(u"Integer");
    case vtLong:
        return Value::str(u"Long");
    case vtSingle:
        return Value::str(u"Single");
    case vtDouble:
        return Value::str(u"Double");
    case vtCurrency:
        return Value::str(u"Currency");
    case vtDate:
        return Value::str(u"Date");
    case vtString:
        return Value::str(u"String");
    case vtBoolean:
        return Value::str(u"Boolean");
    case vtByte:
        return Value::str(u"Byte");
    case vtError:
        return Value::str(u"Error");
    case vtArray:
        return Value::str(u"Variant()");
    case vtObject:
        // An object variable holding Nothing reports "Nothing"; otherwise the object's own
        // typeName is returned.
        return Value::str(v.rawObject() ? v.rawObject()->typeName() : std::u16string(u"Nothing"));
    default:
        return Value::str(u"Unknown");
    }
}

Value bound(Engine& e, Value** a, int n, bool upper) {
    const Value& v = *a[0];
    if (!v.isArray())
        raise(errTypeMismatch);
    const ArrayObj* arr = v.rawArray();
    // The dimension defaults to 1, and one outside 1..dims raises subscript out of range.
    std::int32_t dim = 1;
    if (has(a, n, 1))
        dim = longArg(e, a, 1);
    if (dim < 1 || dim > arr->dims())
        raise(errSubscript);
    // The lower bound is always 0; the upper bound comes from arr->upper for that dimension.
    return Value::lng(upper ? arr->upper[static_cast<std::size_t>(dim) - 1] : 0);
}

Value fnUBound(Engine& e, Value** a, int n) {
    return bound(e, a, n, true);
}

Value fnLBound(Engine& e, Value** a, int n) {
    return bound(e, a, n, false);
}

Value fnArray(Engine&, Value** a, int n) {
    std::vector<Value> items;
    items.reserve(static_cast<std::size_t>(n));
    // Arguments are copied as passed, without deref; with no arguments the array has no elements.
    for (int i = 0; i < n; ++i)
        items.push_back(*a[i]);
    return Value::array(ArrayObj::vector(std::move(items)));
}

// ---- formatting ----

int tristate(Engine& e, Value** a, int n, int i, int fallback) {
    // A missing argument or -2 selects the fallback. Any other nonzero value means on and 0 means
    // off, so -1 gives 1.
    if (!has(a, n, i))
        return fallback;
    const std::int32_t t = longArg(e, a, i);
    if (t == -2)
        return fallback;
    return t != 0 ? 1 : 0;
}

// The magnitude of d with `digits` decimals, as the 15 significant digits it stands for
// rounded half away from zero: 2.5 gives "3", 1.005 gives "1.01".
std::string roundedFixed(double d, int digits) {
    if (!std::isfinite(d))
        raise(errOverflow);
    char buf[32];
    // "%.14e" yields 15 significant digits: 1.005 prints as "1.00500000000000e+00", giving
    // mantissa "100500000000000" and exponent 0.
    std::snprintf(buf, sizeof buf, "%.14e", std::fabs(d));
    std::string mantissa;
    for (const char* p = buf; *p && *p != 'e'; ++p) {
        if (*p != '.')
            mantissa += *p;
    }
    const int exponent = std::atoi(std::strchr(buf, 'e') + 1);
    // The digits of the result without its point: the integer part has exponent + 1 of them.
    const int wanted = exponent + 1 + digits;
    std::string out;
    if (wanted > 0) {
        // Keeps the first wanted digits of the mantissa; when wanted exceeds 15, the missing
        // positions are filled with zeros.
        out = mantissa.substr(0, static_cast<std::size_t>(std::min<int>(wanted, 15)));
        out.resize(static_cast<std::size_t>(wanted), '0');
        // The first digit dropped decides, half away from zero. For 1.005 with 2 decimals, wanted
        // is 3, out is "100", and mantissa[3] is '5', so out becomes "101".
        if (wanted < 15 && mantissa[static_cast<std::size_t>(wanted)] >= '5') {
            int i = wanted - 1;
            // Trailing nines carry leftward, and a carry out of the first digit adds a new one:
            // 9.996 with 2 decimals goes from "999" to "1000", which is "10.00".
            for (; i >= 0 && out[static_cast<std::size_t>(i)] == '9'; --i)
                out[static_cast<std::size_t>(i)] = '0';
            if (i < 0)
                out.insert(out.begin(), '1');
            else
                ++out[static_cast<std::size_t>(i)];
        }
    } else if (wanted == 0 && mantissa[0] >= '5') {
        out = "1";
    }
    // Zeros are prepended so at least one digit stands before the point. 0.05 with 2 decimals has
    // wanted 1 and out "5", which becomes "005" and then "0.05"; a value whose wanted is negative
    // ends up as "0.00".
    if (out.size() < static_cast<std::size_t>(digits) + 1)
        out.insert(0, static_cast<std::size_t>(digits) + 1 - out.size(), '0');
    if (digits > 0)
        out.insert(out.size() - static_cast<std::size_t>(digits), 1, '.');
    return out;
}

std::u16string formatFixed(double d, int digits, bool leadingZero, bool parens, bool group) {
    // The sign is taken from d here, because roundedFixed works only on the magnitude.
    const bool negative = d < 0;
    std::string s = roundedFixed(d, digits);
    std::string intPart = s.substr(0, s.find('.'));
    const std::string frac = s.find('.') == std::string::npos ? "" : s.substr(s.find('.'));
    // Inserts a comma before every group of three digits counted from the right: "1234567" becomes
    // "1,234,567".
    if (group) {
        std::string g;
        for (std::size_t i = 0; i < intPart.size(); ++i) {
            if (i && (intPart.size() - i) % 3 == 0)
                g += ',';
            g += intPart[i];
        }
        intPart = g;
    }
    // The leading zero is dropped only when a fraction follows: 0.5 gives ".50", while 0 with no
    // decimals stays "0".
    if (intPart == "0" && !leadingZero && !frac.empty())
        intPart.clear();
    std::string out = intPart + frac;
    // A negative value that rounds to all zeros is shown without a sign: -0.001 with 2 decimals
    // gives "0.00".
    bool zero = true;
    for (char c : out)
        zero = zero && (c == '0' || c == '.' || c == ',');
    if (negative && !zero)
        out = parens ? "(" + out + ")" : "-" + out;
    return std::u16string(out.begin(), out.end());
}

Value fnFormatNumber(Engine& e, Value** a, int n) {
    if (isNull(a, 0))
        raise(errInvalidNull);
    const double d = toDouble(arg(e, a, 0));
    // -1, the "use default" value, means 2 decimals; the accepted range is 0..99.
    std::int32_t digits = has(a, n, 1) ? longArg(e, a, 1) : -1;
    if (digits == -1)
        digits = 2;
    if (digits < 0 || digits > 99)
        raise(errInvalidCall);
    // Leading zero and grouping default to on, parentheses for negatives to off.
    return Value::str(formatFixed(d, digits, tristate(e, a, n, 2, 1) == 1, tristate(e, a, n, 3, 0) == 1,
                                  tristate(e, a, n, 4, 1) == 1));
}

Value fnFormatPercent(Engine& e, Value** a, int n) {
    if (isNull(a, 0))
        raise(errInvalidNull);
    // The value is multiplied by 100 before rounding, so 0.1234 gives "12.34%".
    const double d = toDouble(arg(e, a, 0)) * 100;
    std::int32_t digits = has(a, n, 1) ? longArg(e, a, 1) : -1;
    if (digits == -1)
        digits = 2;
    if (digits < 0 || digits > 99)
        raise(errInvalidCall);
    return Value::str(formatFixed(d, digits, tristate(e, a, n, 2, 1) == 1, tristate(e, a, n, 3, 0) == 1,
                                  tristate(e, a, n, 4, 1) == 1) +
                      u"%");
}

// The local currency is the yen: no decimals unless asked for, the sign before the symbol.
Value fnFormatCurrency(Engine& e, Value** a, int n) {
    if (isNull(a, 0))
        raise(errInvalidNull);
    const double d = toDouble(arg(e, a, 0));
    std::int32_t digits = has(a, n, 1) ? longArg(e, a, 1) : -1;
    if (digits == -1)
        digits = 0;
    if (digits < 0 || digits > 99)
        raise(errInvalidCall);
    const bool parens = tristate(e, a, n, 3, 0) == 1;
    // The magnitude is formatted with parentheses off, so the sign can then be placed before the
    // symbol instead of after it.
    std::u16string text =
        formatFixed(std::fabs(d), digits, tristate(e, a, n, 2, 1) == 1, false, tristate(e, a, n, 4, 1) == 1);
    std::u16string out = u"\u00A5" + text;
    bool zero = true;
    for (char16_t c : text)
        zero = zero && (c == u'0' || c == u'.' || c == u',');
    // The sign or parentheses wrap the symbol as well: -1234 gives a minus, the symbol, then
    // "1,234".
    if (d < 0 && !zero)
        out = parens ? u"(" + out + u")" : u"-" + out;
    return Value::str(std::move(out));
}

Value fnFormatDateTime(Engine& e, Value** a, int n) {
    if (isNull(a, 0))
        raise(errInvalidNull);
    const double d = toDate(arg(e, a, 0));
    // 0, the default, is the general form; 1 to 4 are the long date, short date, long time and
    // short time.
    const std::int32_t format = has(a, n, 1) ? longArg(e, a, 1) : 0;
    switch (format) {
    case 0:
        return Value::str(formatDate(d));
    case 1:
        return Value::str(formatLongDate(d));
    case 2:
        return Value::str(formatShortDate(d));
    case 3:
        return Value::str(formatLongTime(d));
    case 4:
        return Value::str(formatShortTime(d));
    default:
        raise(errInvalidCall);
    }
}

// ---- dates ----

// The clock to the second, as Now and Time give it (Timer keeps the fraction).
double nowToTheSecond(Engine& e) {
    const double now = e.now();
    // The seconds of the day are floored to a whole second; the 1e-6 keeps a value that lies a
    // hair below a whole second, such as 43199.9999999, from dropping to the second before.
    return datePart(now) + std::floor(timeOfDay(now) * 86400.0 + 1e-6) / 86400.0;
}

Value fnNow(Engine& e, Value**, int) {
    return Value::date(nowToTheSecond(e));
}

Value fnDate(Engine& e, Value**, int) {
    // Only the date part of the clock, with no time.
    return Value::date(datePart(e.now()));
}

Value fnTime(Engine& e, Value**, int) {
    return Value::date(timeOfDay(nowToTheSecond(e)));
}

Value fnTimer(Engine& e, Value**, int) {
    // Seconds since midnight including the fraction, as a Single.
    return Value::single(timeOfDay(e.now()) * 86400.0);
}

// A date argument; false when it is Null.
bool dateArg(Engine& e, Value** a, int i, double& d) {
    const Value v = arg(e, a, i);
    if (v.isNull())
        return false;
    if (v.isString()) {
        // Strings are tried as date text first; when that fails they fall through to toDate like
        // any other value.
        if (parseDateText(v.rawStr(), d, false, splitDate(e.now()).year))
            return true;
    }
    d = toDate(v);
    return true;
}

// One template serves Year, Month, Day, Hour, Minute and Second; the table instantiates it with
// the DateParts field each one reads.
template <int DateParts::*Field> Value datePartOf(Engine& e, Value** a, int) {
    double d;
    if (!dateArg(e, a, 0, d))
        return Value::null();
    return Value::integer(splitDate(d).*Field);
}

int firstDay(Engine& e, Value** a, int n, int i) {
    if (!has(a, n, i))
        return 1;
    const std::int32_t f = longArg(e, a, i);
    if (f < 0 || f > 7)
        raise(errInvalidCall);
    // Missing and 0 both mean Sunday (1); values outside 0..7 raise.
    return f == 0 ? 1 : f;
}

Value fnWeekday(Engine& e, Value** a, int n) {
    double d;
    // The first-day argument is read before the date, so a bad value raises even when the date is
    // Null.
    const int first = firstDay(e, a, n, 1);
    if (!dateArg(e, a, 0, d))
        return Value::null();
    // Renumbers the weekday relative to the first day: Wednesday (4) with Monday (2) as the first
    // day gives (4 - 2 + 7) % 7 + 1 = 3.
    return Value::integer((weekdayOf(d) - first + 7) % 7 + 1);
}

Value fnWeekdayName(Engine& e, Value** a, int n) {
    // The one-character day names, starting with Sunday.
    static const char16_t* const names[] = {u"日", u"月", u"火", u"水", u"木", u"金", u"土"};
    const std::int32_t w = longArg(e, a, 0);
    const bool abbreviate = has(a, n, 1) && toBool(arg(e, a, 1));
    const int first = firstDay(e, a, n, 2);
    if (w < 1 || w > 7)
        raise(errInvalidCall);
    // w counts from the first day: w = 1 with first = 2 picks index 1, the Monday name.
    const std::u16string name = names[(w - 1 + first - 1) % 7];
    // The full name is the short name followed by the day suffix.
    return Value::str(abbreviate ? name : name + u"曜日");
}

Value fnMonthName(Engine& e, Value** a, int) {
    const std::int32_t m = longArg(e, a, 0);
    if (m < 1 || m > 12)
        raise(errInvalidCall);
    // The month number followed by the month suffix: 3 gives "3月".
    return Value::str(toStr(Value::integer(m)) + u"月");
}

int yearArg(std::int32_t y) {
    // Two-digit years pivot at 30: 0..29 map to 2000..2029 and 30..99 to 1930..1999; other values
    // pass through unchanged.
    if (y >= 0 && y < 30)
        return 2000 + y;
    if (y >= 30 && y < 100)
        return 1900 + y;
    return y;
}

// DateSerial and TimeSerial take Integer arguments.
int integerArg(Engine& e, Value** a, int i) {
    return toInteger(arg(e, a, i));
}

Value fnDateSerial(Engine& e, Value** a, int) {
    const int y = integerArg(e, a, 0), m = integerArg(e, a, 1), d = integerArg(e, a, 2);
    const double serial = daySerial(yearArg(y), m, d);
    // The serial built from the parts must fall within the valid date range, or the call raises.
    if (!validDate(serial))
        raise(errInvalidCall);
    return Value::date(serial);
}

Value fnTimeSerial(Engine& e, Value** a, int) {
    // 64-bit arithmetic keeps h * 3600 exact even for the largest Integer arguments.
    const std::int64_t h = integerArg(e, a, 0), m = integerArg(e, a, 1), s = integerArg(e, a, 2);
    const std::int64_t secs = h * 3600 + m * 60 + s;
    // floor splits the total into whole days and a non-negative fraction, so negative totals
    // borrow a day: -1 second gives days -1 and fraction 86399/86400.
    const double days = std::floor(static_cast<double>(secs) / 86400.0);
    const double frac = (static_cast<double>(secs) - days * 86400.0) / 86400.0;
    return Value::date(combineDateTime(days, frac));
}

Value fnDateValue(Engine& e, Value** a, int) {
    double d;
    if (!dateArg(e, a, 0, d))
        return Value::null();
    // Keeps the date part and drops the time.
    return Value::date(datePart(d));
}

Value fnTimeValue(Engine& e, Value** a, int) {
    double d;
    if (!dateArg(e, a, 0, d))
        return Value::null();
    // Keeps the time of day and drops the date.
    return Value::date(timeOfDay(d));
}

// Days since 1899-12-30 on a straight line (also for dates before it).
double linear(double serial) {
    // Serial dates before day 0 pair a negative day with a positive time, so -1.25 is day -1 at
    // 6:00, which sits at -0.75 on the line.
    return std::trunc(serial) + timeOfDay(serial);
}

double fromLinear(double t) {
    // Reverses linear: -0.75 floors to day -1 with fraction 0.25, which combineDateTime turns back
    // into the serial date.
    const double day = std::floor(t);
    return combineDateTime(day, t - day);
}

enum class Interval { Year, Quarter, Month, DayOfYear, Day, Weekday, Week, Hour, Minute, Second };

Interval intervalArg(Engine& e, Value** a) {
    // The interval name is matched case-insensitively; an unknown name raises invalid call.
    const std::u16string s = lowerAscii(*Str(e, *a[0]));
    if (s == u"yyyy")
        return Interval::Year;
    if (s == u"q")
        return Interval::Quarter;
    if (s == u"m")
        return Interval::Month;
    if (s == u"y")
        return Interval::DayOfYear;
    if (s == u"d")
        return Interval::Day;
    if (s == u"w")
        return Interval::Weekday;
    if (s == u"ww")
        return Interval::Week;
    if (s == u"h")
        return Interval::Hour;
    if (s == u"n")
        return Interval::Minute;
    if (s == u"s")
        return Interval::Second;
    raise(errInvalidCall);
}

double addMonths(double serial, std::int64_t months) {
    const DateParts p = splitDate(serial);
    // Months are counted from year 0, and the resulting year must stay within 100..9999.
    const std::int64_t total = static_cast<std::int64_t>(p.year) * 12 + (p.month - 1) + months;
    if (total < 100 * 12 || total >= 10000 * 12)
        raise(errInvalidCall);
    const int y = static_cast<int>(total / 12);
    const int m = static_cast<int>(total % 12) + 1;
    int day = p.day;
    // The month's length is the gap between its first day and the first day of the next month.
    const double firstOfNext = daySerial(y, m + 1, 1);
    const int lastDay = static_cast<int>(firstOfNext - daySerial(y, m, 1));
    // The day is clamped to the target month's length, so January 31 plus one month lands on the
    // last day of February; the time of day is kept.
    day = std::min(day, lastDay);
    return combineDateTime(daySerial(y, m, day), timeOfDay(serial));
}

Value fnDateAdd(Engine& e, Value** a, int) {
    const Interval iv = intervalArg(e, a);
    // The number is read before the date, so a bad number raises even when the date is Null.
    const double number = toDouble(arg(e, a, 1));
    double d;
    if (!dateArg(e, a, 2, d))
        return Value::null();
    // More seconds than the range of dates holds leave it whatever the interval.
    if (!(std::fabs(number) <= (maxDate - minDate + 1) * 86400))
        raise(errInvalidCall);
    // The fractional part is dropped: DateAdd("d", 1.9, d) adds one day.
    const std::int64_t n = static_cast<std::int64_t>(std::trunc(number));
    double r;
    switch (iv) {
    case Interval::Year:
        r = addMonths(d, n * 12);
        break;
    case Interval::Quarter:
        r = addMonths(d, n * 3);
        break;
    case Interval::Month:
        r = addMonths(d, n);
        break;
    case Interval::DayOfYear:
    case Interval::Day:
    case Interval::Weekday:
        // Adding a day of the year, a day or a weekday all shift by whole days along the linear
        // scale.
        r = fromLinear(linear(d) + static_cast<double>(n));
        break;
    case Interval::Week:
        r = fromLinear(linear(d) + 7.0 * static_cast<double>(n));
        break;
    case Interval::Hour:
        r = fromLinear(linear(d) + static_cast<double>(n) / 24.0);
        break;
    case Interval::Minute:
        r = fromLinear(linear(d) + static_cast<double>(n) / 1440.0);
        break;
    default:
        r = fromLinear(linear(d) + static_cast<double>(n) / 86400.0);
        break;
    }
    if (!validDate(r))
        raise(errInvalidCall);
    return Value::date(r);
}

std::int64_t secondsOf(double serial) {
    // Rounds to the nearest whole second on the linear scale.
    return static_cast<std::int64_t>(std::floor(linear(serial) * 86400.0 + 0.5));
}

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    // Rounds the quotient toward negative infinity: floorDiv(-1, 86400) is -1 where -1 / 86400 is
    // 0.
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

Value fnDateDiff(Engine& e, Value** a, int n) {
    const Interval iv = intervalArg(e, a);
    // The first-day argument is read before the dates, so a bad value raises even when a date is
    // Null.
    const int first = firstDay(e, a, n, 3);
    double d1, d2;
    if (!dateArg(e, a, 1, d1) || !dateArg(e, a, 2, d2))
        return Value::null();
    const DateParts p1 = splitDate(d1), p2 = splitDate(d2);
    const std::int64_t s1 = secondsOf(d1), s2 = secondsOf(d2);
    const std::int64_t day1 = floorDiv(s1, 86400), day2 = floorDiv(s2, 86400);
    std::int64_t r;
    switch (iv) {
    case Interval::Year:
        // Year, quarter and month differences count calendar boundaries and ignore days: December
        // 31 to January 1 is one year.
        r = p2.year - p1.year;
        break;
    case Interval::Quarter:
        r = (p2.year * 4 + (p2.month - 1) / 3) - (p1.year * 4 + (p1.month - 1) / 3);
        break;
    case Interval::Month:
        r = (p2.year * 12 + p2.month) - (p1.year * 12 + p1.month);
        break;
    case Interval::DayOfYear:
    case Interval::Day:
        r = day2 - day1;
        break;
    case Interval::Weekday:
        // Whole weeks of days, truncated toward zero by integer division.
        r = (day2 - day1) / 7;
        break;
    case Interval::Week: {
        // Count the first days of the week passed. Day 0 (1899-12-30) was a Saturday (7).
        const auto weekIndex = [first](std::int64_t day) { return floorDiv(day + 6 - (first - 1), 7); };
        r = weekIndex(day2) - weekIndex(day1);
        break;
    }
    case Interval::Hour:
        // Hours and minutes count boundaries crossed, using floor division on the rounded seconds.
        r = floorDiv(s2, 3600) - floorDiv(s1, 3600);
        break;
    case Interval::Minute:
        r = floorDiv(s2, 60) - floorDiv(s1, 60);
        break;
    default:
        r = s2 - s1;
        break;
    }
    // When fromInt64 would give a Double, the result is returned as a Double; otherwise it is
    // returned as a Long.
    return Value::fromInt64(r).type() == vtDouble ? Value::dbl(static_cast<double>(r)) : longValue(r);
}

Value fnDatePart(Engine& e, Value** a, int n) {
    const Interval iv = intervalArg(e, a);
    const int first = firstDay(e, a, n, 2);
    double d;
    if (!dateArg(e, a, 1, d))
        return Value::null();
    const DateParts p = splitDate(d);
    // The day of the year counts from January 1: February 1 gives 32.
    const int dayOfYear = static_cast<int>(datePart(d) - daySerial(p.year, 1, 1)) + 1;
    switch (iv) {
    case Interval::Year:
        return Value::integer(p.year);
    case Interval::Quarter:
        return Value::integer((p.month - 1) / 3 + 1);
    case Interval::Month:
        return Value::integer(p.month);
    case Interval::DayOfYear:
        return Value::integer(dayOfYear);
    case Interval::Day:
        return Value::integer(p.day);
    case Interval::Weekday:
        return Value::integer((weekdayOf(d) - first + 7) % 7 + 1);
    case Interval::Week: {
        const double jan1 = daySerial(p.year, 1, 1);
        // offset is the number of days from the week's first day to January 1, so week 1 is the
        // week holding January 1. If January 1 is a Saturday and Sunday comes first, offset is 6
        // and January 2 falls in week (1 + 6) / 7 + 1 = 2.
        const int offset = (weekdayOf(jan1) - first + 7) % 7;
        return Value::integer((dayOfYear - 1 + offset) / 7 + 1);
    }
    case Interval::Hour:
        return Value::integer(p.hour);
    case Interval::Minute:
        return Value::integer(p.minute);
    default:
        return Value::integer(p.second);
    }
}

// ---- objects and the rest ----

Value fnCreateObject(Engine& e, Value** a, int) {
    const Str id(e, *a[0]);
    // The identifier is passed as text to createObject, which returns the Value.
    return createObject(e, *id);
}

Value fnErr(Engine& e, Value**, int) {
    return Value::object(e.errObject());
}

Value fnEval(Engine& e, Value** a, int) {
    // The text is copied into an owned string and handed to runText as an expression, whose Value
    // is returned.
    return e.runText(std::u16string(*Str(e, *a[0])), CodeKind::Expression);
}

Value fnExecute(Engine& e, Value** a, int) {
    // The same as Eval, but with the Local code kind.
    return e.runText(std::u16string(*Str(e, *a[0])), CodeKind::Local);
}

Value fnExecuteGlobal(Engine& e, Value** a, int) {
    // The same again, with the Global code kind.
    return e.runText(std::u16string(*Str(e, *a[0])), CodeKind::Global);
}

Value fnGetRef(Engine& e, Value** a, int) {
    // Looks up the procedure by its name through the engine.
    return e.procedureRef(std::u16string(*Str(e, *a[0])));
}

Value fnMsgBox(Engine&, Value**, int) {
    // No message box is shown; the result is always 1, whatever the arguments.
    return Value::integer(1);
}

// ---- locale ----

Value fnGetLocale(Engine& e, Value**, int) {
    return Value::lng(e.locale);
}

// The locale id an argument of SetLocale names: a number (0 the system's locale) or a
// language tag such as "ja-jp" or "en-us".
std::int32_t localeId(Engine& e, Value** a) {
    const Value v = arg(e, a, 0);
    char name[ULOC_FULLNAME_CAPACITY];
    UErrorCode status = U_ZERO_ERROR;
    if (v.isString()) {
        const std::string tag = toUtf8(v.rawStr());
        std::int32_t parsed = 0;
        const std::int32_t length = uloc_forLanguageTag(tag.c_str(), name, sizeof name, &parsed, &status);
        const std::uint32_t id =
            U_SUCCESS(status) && length > 0 && std::size_t(parsed) == tag.size() ? uloc_getLCID(name) : 0;
        if (id == 0 || id > std::uint32_t(std::numeric_limits<std::int32_t>::max()))
            raise(errInvalidCall);
        return static_cast<std::int32_t>(id);
    }
    const std::int32_t id = toLong(v);
    // A numeric 0 selects Engine::systemLocale. Any other number must map back to a locale name
    // through ICU; negative numbers give length 0 and therefore raise.
    if (id == 0)
        return Engine::systemLocale;
    const std::int32_t length =
        id < 0 ? 0 : uloc_getLocaleForLCID(std::uint32_t(id), name, sizeof name, &status);
    if (U_FAILURE(status) || length <= 0)
        raise(errInvalidCall);
    return id;
}

Value fnSetLocale(Engine& e, Value** a, int) {
    // If localeId raises, e.locale is left unchanged, because the assignment never runs; the
    // previous locale is returned.
    const std::int32_t previous = e.locale;
    e.locale = localeId(e, a);
    return Value::lng(previous);
}

Value fnScriptEngine(Engine&, Value**, int) {
    // ScriptEngine and the version functions return fixed values.
    return Value::str(u"VBScript");
}

Value fnMajor(Engine&, Value**, int) {
    return Value::integer(5);
}

Value fnMinor(Engine&, Value**, int) {
    return Value::integer(8);
}

Value fnBuild(Engine&, Value**, int) {
    return Value::lng(16384);
}

// ---- constants ----

#define VBS_CONST_INT(fnName, v)                                                                             \
    Value fnName(Engine&, Value**, int) {                                                                    \
        return Value::number(v);                                                                             \
    }
// Each constant becomes a function with no arguments that returns a new Value; the integer
// constants go through Value::number.
#define VBS_CONST_STR(fnName, v)                                                                             \
    Value fnName(Engine&, Value**, int) {                                                                    \
        return Value::str(std::u16string(v));                                                                \
    }

VBS_CONST_STR(cCrLf, u"\r\n")
VBS_CONST_STR(cCr, u"\r")
VBS_CONST_STR(cLf, u"\n")
VBS_CONST_STR(cTab, u"\t")
VBS_CONST_STR(cEmptyString, u"")
VBS_CONST_STR(cBack, u"\b")
VBS_CONST_STR(cFormFeed, u"\f")
VBS_CONST_STR(cVerticalTab, u"\v")

Value cNullChar(Engine&, Value**, int) {
    // Written out by hand because std::u16string(u"\0") would stop at the null character and give
    // an empty string.
    return Value::str(std::u16string(1, u'\0'));
}

// One numeric function serves every constant with that value; c0, for example, serves
// vbBinaryCompare, vbEmpty, vbFalse and several more.
VBS_CONST_INT(c0, 0)
VBS_CONST_INT(c1, 1)
VBS_CONST_INT(c2, 2)
VBS_CONST_INT(c3, 3)
VBS_CONST_INT(c4, 4)
VBS_CONST_INT(c5, 5)
VBS_CONST_INT(c6, 6)
VBS_CONST_INT(c7, 7)
VBS_CONST_INT(c8, 8)
VBS_CONST_INT(c9, 9)
VBS_CONST_INT(c10, 10)
VBS_CONST_INT(c11, 11)
VBS_CONST_INT(c12, 12)
VBS_CONST_INT(c13, 13)
VBS_CONST_INT(c14, 14)
VBS_CONST_INT(c16, 16)
VBS_CONST_INT(c17, 17)
VBS_CONST_INT(c32, 32)
VBS_CONST_INT(c48, 48)
VBS_CONST_INT(c64, 64)
VBS_CONST_INT(c8192, 8192)
VBS_CONST_INT(cMinus1, -1)
VBS_CONST_INT(cMinus2, -2)
VBS_CONST_INT(cObjectError, -2147221504.0)

const Builtin builtins[] = {
    {u"abs", fnAbs, 1, 1, false},
    {u"array", fnArray, 0, 127, false},
    {u"asc", fnAsc, 1, 1, false},
    {u"ascb", fnAscB, 1, 1, false},
    {u"ascw", fnAscW, 1, 1, false},
    {u"atn", fnAtn, 1, 1, false},
    {u"cbool", fnCBool, 1, 1, false},
    {u"cbyte", fnCByte, 1, 1, false},
    {u"ccur", fnCCur, 1, 1, false},
    {u"cdate", fnCDate, 1, 1, false},
    {u"cdbl", fnCDbl, 1, 1, false},
    {u"chr", fnChr, 1, 1, false},
    {u"chrb", fnChrB, 1, 1, false},
    {u"chrw", fnChrW, 1, 1, false},
    {u"cint", fnCInt, 1, 1, false},
    {u"clng", fnCLng, 1, 1, false},
    {u"cos", fnCos, 1, 1, false},
    {u"createobject", fnCreateObject, 1, 2, false},
    {u"csng", fnCSng, 1, 1, false},
    {u"cstr", fnCStr, 1, 1, false},
    {u"date", fnDate, 0, 0, false},
    {u"dateadd", fnDateAdd, 3, 3, false},
    {u"datediff", fnDateDiff, 3, 5, false},
    {u"datepart", fnDatePart, 2, 4, false},
    {u"dateserial", fnDateSerial, 3, 3, false},
    {u"datevalue", fnDateValue, 1, 1, false},
    {u"day", datePartOf<&DateParts::day>, 1, 1, false},
    {u"err", fnErr, 0, 0, false},
    {u"eval", fnEval, 1, 1, false},
    {u"execute", fnExecute, 1, 1, false},
    {u"executeglobal", fnExecuteGlobal, 1, 1, false},
    {u"exp", fnExp, 1, 1, false},
    {u"filter", fnFilter, 2, 4, false},
    {u"fix", fnFix, 1, 1, false},
    {u"formatcurrency", fnFormatCurrency, 1, 5, false},
    {u"formatdatetime", fnFormatDateTime, 1, 2, false},
    {u"formatnumber", fnFormatNumber, 1, 5, false},
    {u"formatpercent", fnFormatPercent, 1, 5, false},
    {u"getlocale", fnGetLocale, 0, 0, false},
    {u"getref", fnGetRef, 1, 1, false},
    {u"hex", fnHex, 1, 1, false},
    {u"hour", datePartOf<&DateParts::hour>, 1, 1, false},
    {u"instr", fnInStr, 2, 4, false},
    {u"instrb", fnInStrB, 2, 4, false},
    {u"instrrev", fnInStrRev, 2, 4, false},
    {u"int", fnInt, 1, 1, false},
    {u"isarray", fnIsArray, 1, 1, false},
    {u"isdate", fnIsDate, 1, 1, false},
    {u"isempty", fnIsEmpty, 1, 1, false},
    {u"isnull", fnIsNull, 1, 1, false},
    {u"isnumeric", fnIsNumeric, 1, 1, false},
    {u"isobject", fnIsObject, 1, 1, false},
    {u"join", fnJoin, 1, 2, false},
    {u"lbound", fnLBound, 1, 2, false},
    {u"lcase", fnLCase, 1, 1, false},
    {u"left", fnLeft, 2, 2, false},
    {u"leftb", fnLeftB, 2, 2, false},
    {u"len", fnLen, 1, 1, false},
    {u"lenb", fnLenB, 1, 1, false},
    {u"log", fnLog, 1, 1, false},
    {u"ltrim", fnLTrim, 1, 1, false},
    {u"mid", fnMid, 2, 3, false},
    {u"midb", fnMidB, 2, 3, false},
    {u"minute", datePartOf<&DateParts::minute>, 1, 1, false},
    {u"month", datePartOf<&DateParts::month>, 1, 1, false},
    {u"monthname", fnMonthName, 1, 2, false},
    {u"msgbox", fnMsgBox, 1, 5, false},
    {u"now", fnNow, 0, 0, false},
    {u"oct", fnOct, 1, 1, false},
    {u"randomize", fnRandomize, 0, 1, false},
    {u"replace", fnReplace, 3, 6, false},
    {u"rgb", fnRGB, 3, 3, false},
    {u"right", fnRight, 2, 2, false},
    {u"rightb", fnRightB, 2, 2, false},
    {u"rnd", fnRnd, 0, 1, false},
    {u"round", fnRound, 1, 2, false},
    {u"rtrim", fnRTrim, 1, 1, false},
    {u"scriptengine", fnScriptEngine, 0, 0, false},
    {u"scriptenginebuildversion", fnBuild, 0, 0, false},
    {u"scriptenginemajorversion", fnMajor, 0, 0, false},
    {u"scriptengineminorversion", fnMinor, 0, 0, false},
    {u"second", datePartOf<&DateParts::second>, 1, 1, false},
    {u"setlocale", fnSetLocale, 1, 1, false},
    {u"sgn", fnSgn, 1, 1, false},
    {u"sin", fnSin, 1, 1, false},
    {u"space", fnSpace, 1, 1, false},
    {u"split", fnSplit, 1, 4, false},
    {u"sqr", fnSqr, 1, 1, false},
    {u"strcomp", fnStrComp, 2, 3, false},
    {u"string", fnString, 2, 2, false},
    {u"strreverse", fnStrReverse, 1, 1, false},
    {u"tan", fnTan, 1, 1, false},
    {u"time", fnTime, 0, 0, false},
    {u"timer", fnTimer, 0, 0, false},
    {u"timeserial", fnTimeSerial, 3, 3, false},
    {u"timevalue", fnTimeValue, 1, 1, false},
    {u"trim", fnTrim, 1, 1, false},
    {u"typename", fnTypeName, 1, 1, false},
    {u"ubound", fnUBound, 1, 2, false},
    {u"ucase", fnUCase, 1, 1, false},
    {u"vartype", fnVarType, 1, 1, false},
    {u"weekday", fnWeekday, 1, 2, false},
    {u"weekdayname", fnWeekdayName, 1, 3, false},
    {u"year", datePartOf<&DateParts::year>, 1, 1, false},

    {u"vbcrlf", cCrLf, 0, 0, true},
    {u"vbnewline", cCrLf, 0, 0, true},
    {u"vbcr", cCr, 0, 0, true},
    {u"vblf", cLf, 0, 0, true},
    {u"vbtab", cTab, 0, 0, true},
    {u"vbnullstring", cEmptyString, 0, 0, true},
    {u"vbnullchar", cNullChar, 0, 0, true},
    {u"vbback", cBack, 0, 0, true},
    {u"vbformfeed", cFormFeed, 0, 0, true},
    {u"vbverticaltab", cVerticalTab, 0, 0, true},
    {u"vbbinarycompare", c0, 0, 0, true},
    {u"vbtextcompare", c1, 0, 0, true},
    {u"vbdatabasecompare", c2, 0, 0, true},
    {u"vbempty", c0, 0, 0, true},
    {u"vbnull", c1, 0, 0, true},
    {u"vbinteger", c2, 0, 0, true},
    {u"vblong", c3, 0, 0, true},
    {u"vbsingle", c4, 0, 0, true},
    {u"vbdouble", c5, 0, 0, true},
    {u"vbcurrency", c6, 0, 0, true},
    {u"vbdate", c7, 0, 0, true},
    {u"vbstring", c8, 0, 0, true},
    {u"vbobject", c9, 0, 0, true},
    {u"vberror", c10, 0, 0, true},
    {u"vbboolean", c11, 0, 0, true},
    {u"vbvariant", c12, 0, 0, true},
    {u"vbdataobject", c13, 0, 0, true},
    {u"vbdecimal", c14, 0, 0, true},
    {u"vbbyte", c17, 0, 0, true},
    {u"vbarray", c8192, 0, 0, true},
    {u"vbtrue", cMinus1, 0, 0, true},
    {u"vbfalse", c0, 0, 0, true},
    {u"vbusedefault", cMinus2, 0, 0, true},
    {u"vbusesystemdayofweek", c0, 0, 0, true},
    {u"vbsunday", c1, 0, 0, true},
    {u"vbmonday", c2, 0, 0, true},
    {u"vbtuesday", c3, 0, 0, true},
    {u"vbwednesday", c4, 0, 0, true},
    {u"vbthursday", c5, 0, 0, true},
    {u"vbfriday", c6, 0, 0, true},
    {u"vbsaturday", c7, 0, 0, true},
    {u"vbusesystem", c0, 0, 0, true},
    {u"vbfirstjan1", c1, 0, 0, true},
    {u"vbfirstfourdays", c2, 0, 0, true},
    {u"vbfirstfullweek", c3, 0, 0, true},
    {u"vbgeneraldate", c0, 0, 0, true},
    {u"vblongdate", c1, 0, 0, true},
    {u"vbshortdate", c2, 0, 0, true},
    {u"vblongtime", c3, 0, 0, true},
    {u"vbshorttime", c4, 0, 0, true},
    {u"vbobjecterror", cObjectError, 0, 0, true},
    {u"vbokonly", c0, 0, 0, true},
    {u"vbokcancel", c1, 0, 0, true},
    {u"vbabortretryignore", c2, 0, 0, true},
    {u"vbyesnocancel", c3, 0, 0, true},
    {u"vbyesno", c4, 0, 0, true},
    {u"vbretrycancel", c5, 0, 0, true},
    {u"vbcritical", c16, 0, 0, true},
    {u"vbquestion", c32, 0, 0, true},
    {u"vbexclamation", c48, 0, 0, true},
    {u"vbinformation", c64, 0, 0, true},
    {u"vbok", c1, 0, 0, true},
    {u"vbcancel", c2, 0, 0, true},
    {u"vbabort", c3, 0, 0, true},
    {u"vbretry", c4, 0, 0, true},
    {u"vbignore", c5, 0, 0, true},
    {u"vbyes", c6, 0, 0, true},
    {u"vbno", c7, 0, 0, true},
};

} // namespace

const Builtin* findBuiltin(const std::u16string& lname) {
    // The map is built once, on the first call, by a static initializer; a repeated name in the
    // table would keep its first entry, because emplace does not overwrite.
    static const std::unordered_map<std::u16string, const Builtin*> map = [] {
        std::unordered_map<std::u16string, const Builtin*> m;
        for (const Builtin& b : builtins)
            m.emplace(b.name, &b);
        return m;
    }();
    // Lookup is exact, so callers must pass a lower-case name; unknown names give nullptr.
    const auto it = map.find(lname);
    return it == map.end() ? nullptr : it->second;
}

} // namespace vbs
