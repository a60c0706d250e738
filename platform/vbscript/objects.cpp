/*
 * Implements the objects a script can reach beyond its own classes: the Err object, RegExp with
 * its Matches and SubMatches collections, Scripting.Dictionary, and a FileSystemObject that only
 * reads, with its File objects. The classes derive from Object and dispatch on the member id in
 * get and put. They check argument counts first and report failures through raise with VBScript
 * error numbers. createObject and newBuiltinObject pick a class by its lower-cased name, and
 * makeErrObject builds the Err object, whose members read and write the engine's shared err state.
 * RegExp compiles lazily: put marks the pattern stale, and the next search recompiles it.
 */
#include "platform/vbscript/objects.h"

#include "platform/vbscript/ast.h"
#include "platform/vbscript/datetime.h"
#include "platform/vbscript/engine.h"
#include "platform/vbscript/ops.h"
#include "platform/vbscript/textutil.h"

#include "platform/pcre2/regex.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace vbs {

namespace {

// Raises errWrongArguments with the member's name when count falls outside [min, max]; e.g. min 1
// and max 5 let Err.Raise take one to five arguments.
void argCount(int count, int min, int max, const Member& m) {
    if (count < min || count > max)
        raise(errWrongArguments, m.name);
}

// Object arguments are reduced through deref, so members receive a plain value; non-objects pass
// through unchanged.
Value scalar(Engine& e, const Value& v) {
    return v.isObject() ? deref(e, v) : v;
}

// Strings are copied straight from their raw text without going through scalar and toStr; other
// values are dereferenced first and then converted with toStr.
std::u16string text(Engine& e, const Value& v) {
    if (v.isString())
        return std::u16string(v.rawStr());
    return toStr(scalar(e, v));
}

// ---- Err ----

class ErrObject : public Object {
public:
    std::u16string typeName() const override { return u"Object"; }

    // Every property reads the engine's err state, so the Err object holds no data of its own and
    // every reference to it sees the same error. Clear resets that state to a default-constructed
    // ErrState.
    Value get(Engine& e, const Member& m, Value** args, int count) override {
        switch (m.id) {
        case mNumber:
            argCount(count, 0, 0, m);
            return Value::lng(e.err.number);
        case mDescription:
            argCount(count, 0, 0, m);
            return Value::str(e.err.description);
        case mSource:
            argCount(count, 0, 0, m);
            return Value::str(e.err.source);
        case mHelpFile:
            argCount(count, 0, 0, m);
            return Value::str(e.err.helpFile);
        case mHelpContext:
            argCount(count, 0, 0, m);
            return Value::lng(e.err.helpContext);
        case mClear:
            argCount(count, 0, 0, m);
            e.err = ErrState();
            return Value();
        case mRaise: {
            argCount(count, 1, 5, m);
            // Raise rejects 0 and accepts numbers within either the signed or the unsigned 32-bit
            // range. The value goes through int64 before int because a double above the int range
            // cannot be converted straight to int.
            const double n = toDouble(scalar(e, *args[0]));
            if (n == 0 || n < -2147483648.0 || n > 4294967295.0)
                raise(errInvalidCall);
            // Only the number, source and description are carried on the thrown VbError.
            VbError err;
            err.number = static_cast<int>(static_cast<std::int64_t>(n));
            // Source and description may be left out, also between other arguments.
            if (count > 1 && !args[1]->isMissing() && !args[1]->isEmpty())
                err.source = text(e, *args[1]);
            if (count > 2 && !args[2]->isMissing() && !args[2]->isEmpty())
                err.description = text(e, *args[2]);
            throw err;
        }
        default:
            raise(errNoSuchMember, m.name);
        }
    }

    // Only plain property assignment is accepted: any index argument raises errWrongArguments
    // before the member is matched, and the Set flag plays no part.
    void put(Engine& e, const Member& m, Value** args, int count, const Value& value, bool) override {
        argCount(count, 0, 0, m);
        switch (m.id) {
        case mNumber:
            e.err.number = static_cast<int>(toDouble(scalar(e, value)));
            break;
        case mDescription:
            e.err.description = text(e, value);
            break;
        case mSource:
            e.err.source = text(e, value);
            break;
        case mHelpFile:
            e.err.helpFile = text(e, value);
            break;
        case mHelpContext:
            e.err.helpContext = toLong(scalar(e, value));
            break;
        default:
            raise(errNoSuchMember, m.name);
        }
        (void)args;
    }

    // The default member is Number, so a bare Err in an expression yields the current error
    // number.
    Value getDefault(Engine& e, Value**, int count) override {
        if (count)
            raise(errWrongArguments);
        return Value::lng(e.err.number);
    }
};

// ---- RegExp ----

// A read-only list of values with Count, Item (also the default member) and
// For Each, as SubMatches and Matches are.
class ValueListObject : public Object {
public:
    // The elements in order; Item takes zero-based indexes into this vector.
    std::vector<Value> items;
    // Counts reserved capacity rather than the size in use, so the figure follows the memory the
    // vector holds.
    std::size_t footprint() const override {
        return sizeof(ValueListObject) + items.capacity() * sizeof(Value);
    }
    Value get(Engine& e, const Member& m, Value** args, int count) override {
        if (m.id == mCount) {
            argCount(count, 0, 0, m);
            return Value::lng(static_cast<std::int32_t>(items.size()));
        }
        if (m.id == mItem)
            return getDefault(e, args, count);
        raise(errNoSuchMember, m.name);
    }
    Value getDefault(Engine& e, Value** args, int count) override {
        if (count != 1)
            raise(errWrongArguments);
        // The index must satisfy 0 <= i < Count; with three items, 3 or -1 raises errInvalidCall.
        const std::int32_t i = toLong(scalar(e, *args[0]));
        if (i < 0 || static_cast<std::size_t>(i) >= items.size())
            raise(errInvalidCall);
        return items[static_cast<std::size_t>(i)];
    }
    // For Each walks a copy of the items, so the loop sees the list as it was when enumeration
    // began.
    bool enumerate(Engine&, std::vector<Value>& out) override {
        out = items;
        return true;
    }
};

class SubMatchesObject : public ValueListObject {
public:
    std::u16string typeName() const override { return u"ISubMatches"; }
};

// One match from Execute: its text, its zero-based start in the subject, and a SubMatches list
// with one entry per capture group.
class MatchObject : public Object {
public:
    std::u16string value;
    std::int32_t firstIndex = 0;
    Value subMatches;
    std::u16string typeName() const override { return u"IMatch2"; }
    std::size_t footprint() const override {
        return sizeof(MatchObject) + value.capacity() * sizeof(char16_t);
    }
    Value get(Engine& e, const Member& m, Value** args, int count) override {
        // SubMatches hands its arguments, together with the stored collection, to indexValue, so
        // it is the only member here that accepts arguments.
        if (m.id == mSubMatches)
            return indexValue(e, subMatches, args, count, m.name);
        argCount(count, 0, 0, m);
        switch (m.id) {
        case mValue:
            return Value::str(value);
        case mFirstIndex:
            return Value::lng(firstIndex);
        case mLength:
            // Length counts UTF-16 code units, the same unit as FirstIndex.
            return Value::lng(static_cast<std::int32_t>(value.size()));
        default:
            raise(errNoSuchMember, m.name);
        }
    }
    Value getDefault(Engine&, Value**, int count) override {
        if (count)
            raise(errWrongArguments);
        return Value::str(value);
    }
};

class MatchesObject : public ValueListObject {
public:
    std::u16string typeName() const override { return u"IMatchCollection2"; }
};

// The pattern and flags a script sets are kept apart from the compiled Regex. Each put marks them
// stale, and the next search recompiles, so setting several properties in a row costs a single
// compile. Test, Execute and Replace each create one CallBudget that is shared by every search of
// that call.
class RegExpObject : public Object {
public:
    // The budget of a call is measured with the run's clock.
    explicit RegExpObject(const Engine& e)
        : m_regex(regexClock(e)) {}

    std::u16string typeName() const override { return u"IRegExp2"; }

    Value get(Engine& e, const Member& m, Value** args, int count) override {
        switch (m.id) {
        case mPattern:
            argCount(count, 0, 0, m);
            return Value::str(m_pattern);
        case mIgnoreCase:
            argCount(count, 0, 0, m);
            return Value::boolean(m_ignoreCase);
        case mGlobal:
            argCount(count, 0, 0, m);
            return Value::boolean(m_global);
        case mMultiline:
            argCount(count, 0, 0, m);
            return Value::boolean(m_multiline);
        // Test searches once from offset 0 and ignores Global; it returns only whether a match
        // exists.
        case mTest: {
            argCount(count, 1, 1, m);
            const std::u16string s = subject(e, *args[0]);
            std::size_t start, end;
            kaldro::pcre2::CallBudget budget;
            return Value::boolean(next(s, 0, start, end, budget));
        }
        case mExecute:
            argCount(count, 1, 1, m);
            return execute(subject(e, *args[0]));
        case mReplace:
            argCount(count, 2, 2, m);
            return replace(subject(e, *args[0]), text(e, *args[1]));
        default:
            raise(errNoSuchMember, m.name);
        }
    }

    void put(Engine& e, const Member& m, Value**, int count, const Value& value, bool) override {
        argCount(count, 0, 0, m);
        switch (m.id) {
        case mPattern:
            m_pattern = text(e, value);
            break;
        case mIgnoreCase:
            m_ignoreCase = toBool(scalar(e, value));
            break;
        case mGlobal:
            m_global = toBool(scalar(e, value));
            break;
        case mMultiline:
            m_multiline = toBool(scalar(e, value));
            break;
        default:
            raise(errNoSuchMember, m.name);
        }
        m_stale = true;
    }

private:
    // A Null subject is searched as the empty string.
    static std::u16string subject(Engine& e, const Value& v) {
        if (v.isNull())
            return {};
        return text(e, v);
    }

    // Returns at once when nothing has changed. m_stale is cleared only after a result of 0, so
    // after a failed compile the next search tries again and raises again.
    void compile() {
        if (!m_stale)
            return;
        // UTF with MATCH_INVALID_UTF lets a subject holding lone surrogates be searched instead of
        // rejected. ALLOW_EMPTY_CLASS lets [] stand as a class that matches nothing.
        std::uint32_t options =
            PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | PCRE2_ALT_BSUX | PCRE2_ALLOW_EMPTY_CLASS;
        if (m_ignoreCase)
            options |= PCRE2_CASELESS;
        if (m_multiline)
            options |= PCRE2_MULTILINE;
        else
            options |= PCRE2_DOLLAR_ENDONLY;
        // NEWLINE_ANY counts any Unicode line break as a newline. Compile errors map to VBScript's
        // regular-expression error numbers, and every code not listed becomes errRegexSyntax.
        switch (m_regex.compile(pcrePattern(m_pattern), options, PCRE2_NEWLINE_ANY)) {
        case 0:
            break;
        case PCRE2_ERROR_MISSING_SQUARE_BRACKET:
            raise(errRegexBracket);
        case PCRE2_ERROR_MISSING_CLOSING_PARENTHESIS:
            raise(errRegexParen);
        case PCRE2_ERROR_QUANTIFIER_INVALID:
        case PCRE2_ERROR_QUANTIFIER_OUT_OF_ORDER:
            raise(errRegexQuantifier);
        case PCRE2_ERROR_CLASS_RANGE_ORDER:
            raise(errRegexRange);
        default:
            raise(errRegexSyntax);
        }
        m_stale = false;
    }

    // The pattern in PCRE2's terms: VBScript's "\v" is the vertical tab alone, PCRE2's any
    // vertical space (line feed and carriage return too), in and outside classes.
    static std::u16string pcrePattern(const std::u16string& pattern) {
        // For the pattern a\vb the loop copies a, meets the backslash, steps i to v and writes
        // \x0B, then copies b. Any other escape is copied as the two characters it was, and a
        // backslash at the very end is copied alone.
        std::u16string out;
        out.reserve(pattern.size());
        for (std::size_t i = 0; i < pattern.size(); ++i) {
            if (pattern[i] != u'\\' || i + 1 == pattern.size()) {
                out += pattern[i];
            } else if (pattern[++i] == u'v') {
                out += u"\\x0B";
            } else {
                out += u'\\';
                out += pattern[i];
            }
        }
        return out;
    }

    // An empty Clock is returned when the engine has no tick source. Otherwise the lambda captures
    // a copy of e.ticks and turns its duration into a steady_clock time_point.
    static kaldro::pcre2::Clock regexClock(const Engine& e) {
        if (!e.ticks)
            return {};
        return [ticks = e.ticks] {
            return std::chrono::steady_clock::time_point(
                std::chrono::duration_cast<std::chrono::steady_clock::duration>(ticks()));
        };
    }

    // The next match at or after `from`. A search that runs out of its steps or of the
    // budget of its call (Test, Execute, Replace) raises an error rather than pass for no
    // match, so that a script does not go on with a wrong answer.
    bool next(const std::u16string& s, std::size_t from, std::size_t& start, std::size_t& end,
              kaldro::pcre2::CallBudget& budget) {
        // compile() runs before every search, so a pattern or flag change made between calls takes
        // effect on the next search, and a bad pattern raises here.
        compile();
        switch (m_regex.match(s, from, 0, budget)) {
        case kaldro::pcre2::MatchResult::Found:
            // offsets()[0] and [1] are the start and end of the whole match in UTF-16 units; the
            // later pairs belong to capture groups and are read by execute and expand.
            start = m_regex.offsets()[0];
            end = m_regex.offsets()[1];
            return true;
        case kaldro::pcre2::MatchResult::NotFound:
            return false;
        case kaldro::pcre2::MatchResult::Aborted:
            break;
        }
        VbError error;
        error.number = errCannotPerform;
        error.description = u"正規表現の照合に時間がかかりすぎるため中止しました。";
        throw error;
    }

    // After a non-empty match, the next search starts where that match ended. After an empty match
    // it steps one unit, or two when a high surrogate at end is followed by a low one, so the same
    // empty match is not found again and no search begins inside a surrogate pair. E.g. the
    // pattern x* on "ab" matches empty at 0, and the next search starts at 1.
    static std::size_t advance(const std::u16string& s, std::size_t end, std::size_t start) {
        if (end > start)
            return end;
        // An empty match moves on by one character.
        if (end < s.size() && (s[end] & 0xFC00) == 0xD800 && end + 1 < s.size() &&
            (s[end + 1] & 0xFC00) == 0xDC00)
            return end + 2;
        return end + 1;
    }

    Value execute(const std::u16string& s) {
        auto* matches = new MatchesObject;
        Value result = Value::object(matches);
        std::size_t from = 0, start, end;
        kaldro::pcre2::CallBudget budget;
        while (next(s, from, start, end, budget)) {
            auto* match = new MatchObject;
            Value mv = Value::object(match);
            match->value = s.substr(start, end - start);
            match->firstIndex = static_cast<std::int32_t>(start);
            auto* subs = new SubMatchesObject;
            match->subMatches = Value::object(subs);
            const PCRE2_SIZE* ov = m_regex.offsets();
            const std::uint32_t captures = m_regex.captureCount();
            // Groups are numbered from 1. A group that took no part in the match (PCRE2_UNSET)
            // adds an Empty value, so SubMatches always has captureCount entries.
            for (std::uint32_t g = 1; g <= captures; ++g) {
                if (ov[2 * g] == PCRE2_UNSET)
                    subs->items.emplace_back();
                else
                    subs->items.push_back(Value::str(s.substr(ov[2 * g], ov[2 * g + 1] - ov[2 * g])));
            }
            matches->items.push_back(mv);
            // Without Global, only the first match is collected.
            if (!m_global)
                break;
            from = advance(s, end, start);
        }
        return result;
    }

    // copied marks how much of s is already in out. Each match appends the unmatched stretch
    // before it and then the expanded replacement, and the tail after copied is appended at the
    // end. E.g. the pattern o with Global on "foo" and replacement 0 gives f, 0, 0 and an empty
    // tail: "f00".
    Value replace(const std::u16string& s, const std::u16string& with) {
        std::u16string out;
        std::size_t from = 0, copied = 0, start, end;
        kaldro::pcre2::CallBudget budget;
        while (next(s, from, start, end, budget)) {
            const std::uint32_t captures = m_regex.captureCount();
            out.append(s, copied, start - copied);
            expand(out, with, s, start, end, captures);
            // Checked after each match, this raises as soon as out passes maxStringLength.
            if (out.size() > maxStringLength)
                raise(errOutOfMemory);
            copied = end;
            if (!m_global)
                break;
            from = advance(s, end, start);
        }
        out.append(s, copied, std::u16string::npos);
        return Value::str(std::move(out));
    }

    // Replacement text: $1..$99, $&, $`, $', $$.
    void expand(std::u16string& out, const std::u16string& with, const std::u16string& s, std::size_t start,
                std::size_t end, std::uint32_t captures) {
        // A $ followed by digits takes two digits only when they name an existing group: with 3
        // captures, $12 is group 1 followed by a literal 2, and with 12 captures it is group 12. A
        // $ before any other character, or before a group number of 0 or above captureCount, is
        // copied as a literal $, and the next character then goes through the loop on its own.
        const PCRE2_SIZE* ov = m_regex.offsets();
        const auto group = [&](std::uint32_t g) {
            if (ov[2 * g] != PCRE2_UNSET)
                out.append(s, ov[2 * g], ov[2 * g + 1] - ov[2 * g]);
        };
        for (std::size_t i = 0; i < with.size(); ++i) {
            const char16_t c = with[i];
            if (c != u'$' || i + 1 >= with.size()) {
                out += c;
                continue;
            }
            const char16_t n = with[i + 1];
            if (n == u'$') {
                out += u'$';
                ++i;
            } else if (n == u'&') {
                out.append(s, start, end - start);
                ++i;
            } else if (n == u'`') {
                // $` inserts the part of the subject before the match, and $' the part after it,
                // both taken from the unreplaced string s.
                out.append(s, 0, start);
                ++i;
            } else if (n == u'\'') {
                out.append(s, end, std::u16string::npos);
                ++i;
            } else if (n >= u'0' && n <= u'9') {
                std::uint32_t g = n - u'0';
                std::size_t used = 1;
                if (i + 2 < with.size() && with[i + 2] >= u'0' && with[i + 2] <= u'9') {
                    const std::uint32_t two = g * 10 + (with[i + 2] - u'0');
                    if (two >= 1 && two <= captures) {
                        g = two;
                        used = 2;
                    }
                }
                if (g >= 1 && g <= captures) {
                    group(g);
                    i += used;
                } else {
                    out += c;
                }
            } else {
                out += c;
            }
        }
    }

    std::u16string m_pattern;
    bool m_ignoreCase = false;
    bool m_global = false;
    bool m_multiline = false;
    kaldro::pcre2::Regex m_regex;
    bool m_stale = true; // the pattern or a flag changed since the last compile
};

// ---- Scripting.Dictionary ----

struct DictKey {
    // kind says which field holds the key. The other fields stay at their defaults, so operator==
    // compares every field and matches only keys of the same kind with the same payload. Values of
    // non-string types other than Empty and Null are compared by their numeric() double, so the
    // string "1" and a number 1 stay distinct keys.
    enum Kind : std::uint8_t { Number, String, Obj, EmptyKey, NullKey } kind = EmptyKey;
    double number = 0;
    std::u16string text;
    const void* object = nullptr;
    bool operator==(const DictKey& o) const {
        return kind == o.kind && number == o.number && text == o.text && object == o.object;
    }
};

// Hashes only the field that belongs to the kind. Empty and Null keys carry no payload and hash to
// their kind value, which agrees with operator==.
struct DictKeyHash {
    std::size_t operator()(const DictKey& k) const {
        switch (k.kind) {
        case DictKey::Number:
            return std::hash<double>()(k.number);
        case DictKey::String:
            return std::hash<std::u16string>()(k.text);
        case DictKey::Obj:
            return std::hash<const void*>()(k.object);
        default:
            return k.kind;
        }
    }
};

// m_entries holds entries in insertion order, and m_index maps each normalised key to its slot.
// Remove only marks a slot dead, so slot numbers stay valid for the index until compact() rebuilds
// both. m_count counts live entries and may be less than m_entries.size().
class DictionaryObject : public Object {
public:
    std::u16string typeName() const override { return u"Dictionary"; }

    Value get(Engine& e, const Member& m, Value** args, int count) override {
        switch (m.id) {
        case mAdd: {
            argCount(count, 2, 2, m);
            // Add raises errDuplicateKey for a key that already exists, whereas assigning through
            // Item overwrites it.
            DictKey k = key(e, *args[0]);
            if (m_index.count(k))
                raise(errDuplicateKey);
            insert(std::move(k), keyValue(*args[0]), *args[1]);
            return Value();
        }
        case mExists:
            argCount(count, 1, 1, m);
            return Value::boolean(m_index.count(key(e, *args[0])) != 0);
        case mItem:
            argCount(count, 1, 1, m);
            return item(e, *args[0]);
        case mKeys:
        // Keys and Items build a new array of the live entries in insertion order, then pass it
        // and any arguments to indexValue.
        case mItems: {
            std::vector<Value> out;
            out.reserve(m_count);
            for (const Entry& entry : m_entries) {
                if (entry.alive)
                    out.push_back(m.id == mKeys ? entry.key : entry.item);
            }
            return indexValue(e, Value::array(ArrayObj::vector(std::move(out))), args, count, m.name);
        }
        case mCount:
            argCount(count, 0, 0, m);
            return Value::lng(static_cast<std::int32_t>(m_count));
        // Remove clears the dead slot's key and item so the slot no longer holds them, then drops
        // the index entry. m_keyChars is reduced before erase because it->first is invalid
        // afterwards.
        case mRemove: {
            argCount(count, 1, 1, m);
            const auto it = m_index.find(key(e, *args[0]));
            if (it == m_index.end())
                raise(errElementNotFound);
            Entry& entry = m_entries[it->second];
            entry.alive = false;
            entry.key = Value();
            entry.item = Value();
            m_keyChars -= it->first.text.size();
            m_index.erase(it);
            --m_count;
            // Compaction runs once there are more than 16 slots and fewer than half are live; e.g.
            // with 40 slots it runs when a Remove leaves 19 live entries.
            if (m_entries.size() > 16 && m_count < m_entries.size() / 2)
                compact();
            chargeMemory(this);
            return Value();
        }
        case mRemoveAll:
            argCount(count, 0, 0, m);
            m_entries.clear();
            m_index.clear();
            m_count = 0;
            m_keyChars = 0;
            chargeMemory(this);
            return Value();
        case mCompareMode:
            argCount(count, 0, 0, m);
            return Value::lng(m_textMode ? 1 : 0);
        default:
            raise(errNoSuchMember, m.name);
        }
    }

    // Assigning Item goes through putDefault, which overwrites an existing entry in its slot,
    // keeping its order, or appends a new entry.
    void put(Engine& e, const Member& m, Value** args, int count, const Value& value, bool isSet) override {
        switch (m.id) {
        case mItem:
            argCount(count, 1, 1, m);
            putDefault(e, args, count, value);
            (void)isSet;
            return;
        // Key renames an entry in place: the old key must exist (else errElementNotFound) and the
        // new one must not (else errDuplicateKey). The entry keeps its slot and so its order. The
        // old key's text length is taken before erase invalidates it.
        case mKey: {
            argCount(count, 1, 1, m);
            const auto it = m_index.find(key(e, *args[0]));
            if (it == m_index.end())
                raise(errElementNotFound);
            DictKey nk = key(e, value);
            if (m_index.count(nk))
                raise(errDuplicateKey);
            const std::size_t at = it->second;
            m_keyChars = m_keyChars - it->first.text.size() + nk.text.size();
            m_index.erase(it);
            m_entries[at].key = keyValue(value);
            m_index.emplace(std::move(nk), at);
            chargeMemory(this);
            return;
        }
        // CompareMode can be set only while the dictionary is empty, because stored index keys
        // were normalised under the current mode. 1 selects text mode, and any other non-negative
        // number selects binary.
        case mCompareMode: {
            argCount(count, 0, 0, m);
            const std::int32_t mode = toLong(scalar(e, value));
            if (mode < 0 || m_count > 0)
                raise(errInvalidCall);
            m_textMode = mode == 1;
            return;
        }
        default:
            raise(errNoSuchMember, m.name);
        }
    }

    Value getDefault(Engine& e, Value** args, int count) override {
        if (count != 1)
            raise(errWrongArguments);
        return item(e, *args[0]);
    }

    void putDefault(Engine& e, Value** args, int count, const Value& value) override {
        if (count != 1)
            raise(errWrongArguments);
        DictKey k = key(e, *args[0]);
        const auto it = m_index.find(k);
        if (it != m_index.end())
            m_entries[it->second].item = value;
        else
            insert(std::move(k), keyValue(*args[0]), value);
    }

    // For Each yields the keys of the live entries, not their items, in insertion order.
    bool enumerate(Engine&, std::vector<Value>& out) override {
        out.clear();
        for (const Entry& entry : m_entries) {
            if (entry.alive)
                out.push_back(entry.key);
        }
        return true;
    }

    // Adds the vector's capacity, a per-key estimate for index nodes, the bucket array, and the
    // characters of the key texts held in the index.
    std::size_t footprint() const override {
        // Each key is also held as text in the index, with a node and a bucket.
        constexpr std::size_t perKey = sizeof(DictKey) + 4 * sizeof(void*);
        return sizeof(DictionaryObject) + m_entries.capacity() * sizeof(Entry) + m_index.size() * perKey +
               m_index.bucket_count() * sizeof(void*) + m_keyChars * sizeof(char16_t);
    }

private:
    // alive is false for a removed slot that is waiting for compaction.
    struct Entry {
        Value key;
        Value item;
        bool alive = true;
    };

    // The key is stored as given, so Keys returns the value and spelling the script supplied even
    // in text mode.
    static Value keyValue(const Value& v) { return v; }

    // Objects are keyed by identity, through the raw object pointer, not by their default value.
    // In text mode, string keys are case folded, so "ABC" and "abc" find the same entry. Arrays
    // cannot be keys and raise errTypeMismatch.
    DictKey key(Engine& e, const Value& raw) const {
        DictKey k;
        if (raw.isObject()) {
            k.kind = DictKey::Obj;
            k.object = raw.rawObject();
            return k;
        }
        const Value& v = raw;
        (void)e;
        switch (v.type()) {
        case vtEmpty:
            k.kind = DictKey::EmptyKey;
            break;
        case vtNull:
            k.kind = DictKey::NullKey;
            break;
        case vtString:
            k.kind = DictKey::String;
            k.text = m_textMode ? foldCase(v.rawStr()) : v.rawStr();
            break;
        case vtArray:
            raise(errTypeMismatch);
        default:
            k.kind = DictKey::Number;
            k.number = v.numeric();
            break;
        }
        return k;
    }

    void insert(DictKey k, Value keyValue, const Value& item) {
        m_keyChars += k.text.size();
        m_index.emplace(std::move(k), m_entries.size());
        m_entries.push_back(Entry{std::move(keyValue), item, true});
        ++m_count;
        chargeMemory(this);
    }

    // Exists is the member that looks a key up without adding it.
    Value item(Engine& e, const Value& rawKey) {
        DictKey k = key(e, rawKey);
        const auto it = m_index.find(k);
        if (it != m_index.end())
            return m_entries[it->second].item;
        // Reading a missing key adds it with an Empty item, as the original object does.
        insert(std::move(k), keyValue(rawKey), Value());
        return Value();
    }

    // Moves the live entries, in order, into a new vector and rebuilds the index from the stored
    // key values, giving each entry its new position as its slot number.
    void compact() {
        std::vector<Entry> kept;
        kept.reserve(m_count);
        for (Entry& entry : m_entries) {
            if (entry.alive)
                kept.push_back(std::move(entry));
        }
        m_entries = std::move(kept);
        std::size_t i = 0;
        m_index.clear();
        for (const Entry& entry : m_entries) {
            m_index.emplace(keyOfStored(entry.key), i++);
        }
    }

    // Builds the index key from a stored key value the way key() does, without the array check,
    // since every stored key was already accepted by key().
    DictKey keyOfStored(const Value& v) const {
        DictKey k;
        if (v.isObject()) {
            k.kind = DictKey::Obj;
            k.object = v.rawObject();
            return k;
        }
        switch (v.type()) {
        case vtEmpty:
            k.kind = DictKey::EmptyKey;
            break;
        case vtNull:
            k.kind = DictKey::NullKey;
            break;
        case vtString:
            k.kind = DictKey::String;
            k.text = m_textMode ? foldCase(v.rawStr()) : v.rawStr();
            break;
        default:
            k.kind = DictKey::Number;
            k.number = v.numeric();
            break;
        }
        return k;
    }

    std::vector<Entry> m_entries;
    std::unordered_map<DictKey, std::size_t, DictKeyHash> m_index;
    std::size_t m_count = 0;
    std::size_t m_keyChars = 0; // length of the key texts in the index
    bool m_textMode = false;
};

// ---- Scripting.FileSystemObject (reading only) ----

bool isSeparator(char16_t c) {
    // Both slash and backslash separate path parts.
    return c == u'/' || c == u'\\';
}

// The path without trailing separators (the root keeps its one).
std::u16string trimSeparators(const std::u16string& p) {
    // E.g. "/a/b//" becomes "/a/b" and "//" becomes "/", because the loop stops at length 1.
    std::size_t end = p.size();
    while (end > 1 && isSeparator(p[end - 1]))
        --end;
    return p.substr(0, end);
}

// Takes the text after the last separator once trailing separators are trimmed: "/a/b/" gives "b",
// a root gives "", and a name with no separator comes back whole.
std::u16string fileName(const std::u16string& path) {
    const std::u16string p = trimSeparators(path);
    if (p.size() == 1 && isSeparator(p[0]))
        return {};
    std::size_t i = p.size();
    while (i > 0 && !isSeparator(p[i - 1]))
        --i;
    return p.substr(i);
}

// "/a/b" gives "/a", and "/a" gives "/" because the loop keeps one character. "a//b" gives "a",
// and a bare name with no separator gives "".
std::u16string parentFolder(const std::u16string& path) {
    const std::u16string p = trimSeparators(path);
    std::size_t i = p.size();
    while (i > 0 && !isSeparator(p[i - 1]))
        --i;
    if (i == 0)
        return {};
    std::size_t end = i;
    while (end > 1 && isSeparator(p[end - 1]))
        --end;
    return p.substr(0, end);
}

// Converts seconds since the epoch to local calendar time, then to a date serial: whole days from
// daySerial plus the time of day as a fraction, e.g. 18:00:00 adds 0.75.
double localSerial(std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    return combineDateTime(daySerial(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday),
                           (tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec) / 86400.0);
}

// Holds a path and the statx result taken once by GetFile, so its properties describe the file at
// that moment and later changes on disk are not seen.
class FileObject : public Object {
public:
    std::u16string path;
    struct statx info {};
    bool hasBirth = false;

    std::u16string typeName() const override { return u"File"; }

    Value get(Engine&, const Member& m, Value**, int count) override {
        argCount(count, 0, 0, m);
        switch (m.id) {
        case mName:
            return Value::str(fileName(path));
        case mPath:
            return Value::str(path);
        case mSize: {
            // Sizes up to 2147483647 come back as a Long and larger ones as a Double.
            const double size = static_cast<double>(info.stx_size);
            return size <= 2147483647.0 ? Value::lng(static_cast<std::int32_t>(info.stx_size))
                                        : Value::dbl(size);
        }
        case mDateCreated:
            // DateCreated uses the birth time when statx reported one and the modification time
            // otherwise.
            return Value::date(localSerial(hasBirth ? info.stx_btime.tv_sec : info.stx_mtime.tv_sec));
        case mDateLastModified:
            return Value::date(localSerial(info.stx_mtime.tv_sec));
        case mDateLastAccessed:
            return Value::date(localSerial(info.stx_atime.tv_sec));
        case mParentFolder:
            return Value::str(parentFolder(path));
        default:
            raise(errNoSuchMember, m.name);
        }
    }

    Value getDefault(Engine&, Value**, int count) override {
        if (count)
            raise(errWrongArguments);
        return Value::str(path);
    }
};

// Works on the host file system directly through POSIX calls, converting each path to UTF-8 for
// them.
class FileSystemObject : public Object {
public:
    std::u16string typeName() const override { return u"FileSystemObject"; }

    Value get(Engine& e, const Member& m, Value** args, int count) override {
        switch (m.id) {
        case mFileExists:
        case mFolderExists: {
            argCount(count, 1, 1, m);
            struct stat st {};
            const std::string p = toUtf8(text(e, *args[0]));
            // An empty path or any stat failure gives False rather than an error. stat follows
            // symbolic links, so a link to a file counts as a file.
            if (p.empty() || ::stat(p.c_str(), &st) != 0)
                return Value::boolean(false);
            return Value::boolean(m.id == mFileExists ? S_ISREG(st.st_mode) : S_ISDIR(st.st_mode));
        }
        case mGetFileName:
            argCount(count, 1, 1, m);
            return Value::str(fileName(text(e, *args[0])));
        case mGetBaseName:
        case mGetExtensionName: {
            argCount(count, 1, 1, m);
            const std::u16string name = fileName(text(e, *args[0]));
            // Dots that open a name start it (hidden files), as on the disk
            // the scripts rename: ".profile" has no extension.
            std::size_t dot = name.rfind(u'.');
            // For "a.tar.gz" the last dot splits the name into base "a.tar" and extension "gz".
            // For "..x" every dot comes before the first other character, so the whole name is the
            // base and the extension is empty.
            if (dot != std::u16string::npos && name.find_first_not_of(u'.') >= dot)
                dot = std::u16string::npos;
            if (m.id == mGetBaseName)
                return Value::str(dot == std::u16string::npos ? name : name.substr(0, dot));
            return Value::str(dot == std::u16string::npos ? std::u16string() : name.substr(dot + 1));
        }
        case mGetParentFolderName:
            argCount(count, 1, 1, m);
            return Value::str(parentFolder(text(e, *args[0])));
        case mBuildPath: {
            argCount(count, 2, 2, m);
            std::u16string path = text(e, *args[0]);
            const std::u16string name = text(e, *args[1]);
            // A "/" is added only when the path is non-empty and neither ends nor the name starts
            // with a separator: ("a", "b") gives "a/b", and ("a/", "b") gives "a/b" too.
            if (!path.empty() && !isSeparator(path.back()) && !(name.size() && isSeparator(name[0])))
                path += u'/';
            return Value::str(path + name);
        }
        case mGetAbsolutePathName: {
            argCount(count, 1, 1, m);
            return Value::str(absolute(text(e, *args[0])));
        }
        case mGetFile: {
            argCount(count, 1, 1, m);
            const std::u16string path = absolute(text(e, *args[0]));
            auto* file = new FileObject;
            Value result = Value::object(file);
            file->path = path;
            const std::string p = toUtf8(path);
            // statx with flags 0 follows symbolic links. Anything that is not then a regular file,
            // a folder included, raises errFileNotFound.
            if (::statx(AT_FDCWD, p.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &file->info) != 0 ||
                !S_ISREG(file->info.stx_mode))
                raise(errFileNotFound);
            // STATX_BTIME is only a request; stx_mask tells whether the file system supplied a
            // birth time.
            file->hasBirth = (file->info.stx_mask & STATX_BTIME) != 0;
            return result;
        }
        default:
            raise(errNoSuchMember, m.name);
        }
    }

private:
    // Backslashes become slashes, a relative path is joined to the current directory, and the path
    // is rebuilt without empty parts, "." and "..". E.g. "/a/./b/../c" gives "/a/c", and ".." at
    // the root stays at the root. Nothing is checked against the disk, and symbolic links are not
    // resolved.
    static std::u16string absolute(const std::u16string& path) {
        std::u16string p = path;
        for (char16_t& c : p) {
            if (c == u'\\')
                c = u'/';
        }
        if (p.empty() || p[0] != u'/') {
            char buf[4096];
            // If getcwd fails, the relative path is normalised as if it started at "/".
            if (::getcwd(buf, sizeof buf))
                p = fromUtf8(buf) + u"/" + p;
        }
        // Normalise "." and "..".
        std::vector<std::u16string> parts;
        std::size_t i = 0;
        // The loop runs up to i == p.size() so that the part after the last slash is included; i =
        // end + 1 then passes the end and stops it.
        while (i <= p.size()) {
            const std::size_t slash = p.find(u'/', i);
            const std::size_t end = slash == std::u16string::npos ? p.size() : slash;
            const std::u16string part = p.substr(i, end - i);
            if (part == u"..") {
                if (!parts.empty())
                    parts.pop_back();
            } else if (!part.empty() && part != u".") {
                parts.push_back(part);
            }
            i = end + 1;
        }
        std::u16string out;
        for (const auto& part : parts)
            out += u"/" + part;
        return out.empty() ? u"/" : out;
    }
};

} // namespace

// Returns a new ErrObject as a bare pointer, whereas the other factories wrap their objects in a
// Value.
Object* makeErrObject() {
    return new ErrObject;
}

// Only the lower-case name "regexp" is recognised. found reports whether it matched, and an Empty
// Value comes back when it did not.
Value newBuiltinObject(Engine& e, const std::u16string& lname, bool& found) {
    found = lname == u"regexp";
    if (found)
        return Value::object(new RegExpObject(e));
    return Value();
}

// ProgIDs are matched ignoring ASCII case. While e.safeSubset is set, FileSystemObject is refused
// and raises errCannotCreateObject like an unknown ProgID.
Value createObject(Engine& e, std::u16string_view progId) {
    const std::u16string id = lowerAscii(progId);
    if (id == u"scripting.dictionary")
        return Value::object(new DictionaryObject);
    if (id == u"vbscript.regexp")
        return Value::object(new RegExpObject(e));
    if (id == u"scripting.filesystemobject" && !e.safeSubset)
        return Value::object(new FileSystemObject);
    raise(errCannotCreateObject);
}

} // namespace vbs
