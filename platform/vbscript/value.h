// VBScript's variant: the value type of the interpreter, with the reference-counted heap
// objects it points at (strings, arrays, objects).
#pragma once

#include "platform/vbscript/errors.h"

#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vbs {

class Engine;

enum VarType : std::uint16_t {
    vtEmpty = 0,
    vtNull = 1,
    vtInteger = 2,
    vtLong = 3,
    vtSingle = 4,
    vtDouble = 5,
    vtCurrency = 6,
    vtDate = 7,
    vtString = 8,
    vtObject = 9,
    vtError = 10,
    vtBoolean = 11,
    vtVariant = 12,
    vtByte = 17,
    vtArray = 8192,
};

// Base of everything a value points at. Reference counts are not atomic: one engine is
// used by one thread.
// Bytes held by script values on this thread and the limit of the run in progress.
struct MemoryMeter {
    std::size_t held;
    std::size_t limit;
};
inline thread_local MemoryMeter memoryMeter{0, SIZE_MAX};

struct Heap {
    std::size_t charged = 0; // bytes counted against the memory limit
    // Last, so that a derived object's first small member fits beside it.
    int refs = 0;
    Heap() = default;
    Heap(const Heap&) = delete;
    Heap& operator=(const Heap&) = delete;
    virtual ~Heap() { memoryMeter.held -= charged; }
    // Called when the last reference goes; objects with a terminate handler override it.
    virtual void lastRelease() { delete this; }
    // The bytes the object holds, as counted against the memory limit.
    virtual std::size_t footprint() const { return 64; }
};

// Script values on a thread count the bytes they hold against a limit, which the interpreter
// sets for each run (none outside runs).
void setMemoryLimit(std::size_t bytes);
std::size_t memoryHeld();
// Counts h's footprint anew; raises errOutOfMemory when it grew and the total is beyond the
// limit. h must be owned by then, so that the error frees it.
void chargeMemory(Heap* h);

class Value;

// Appends more to the string v holds, in place when it has room (then the caller must be the
// only one changing it), else in a larger copy that v holds from then on, counted against the
// memory limit as it is made.
void appendText(Value& v, std::u16string_view more);

// The string a followed by b.
Value joinedText(std::u16string_view a, std::u16string_view b);

// What follows the last release of h. Releases nested deeper than a bound are left to the
// outermost one, so that freeing a long chain of objects or arrays takes no stack per link.
void releaseLast(Heap* h);

inline void retain(Heap* h) {
    ++h->refs;
}
inline void release(Heap* h) {
    if (--h->refs == 0)
        releaseLast(h);
}

// A string: its header and its text in one allocation, small ones from blocks of this thread
// that are used again as the strings go.
struct StrObj final : Heap {
    // The text has an odd number of bytes (made by the byte functions such as ChrB): its
    // last unit holds one byte only, the low one.
    bool oddByte = false;
    bool fromBlocks = false; // made from the thread's string blocks, not the general heap
    std::uint32_t length = 0;
    std::uint32_t capacity = 0; // units the text has room for

    // A string holding `text` with room for `room` units (at least the text's); owned by
    // nobody yet and not counted against the memory limit.
    static StrObj* make(std::u16string_view text, std::size_t room = 0);
    char16_t* data() { return reinterpret_cast<char16_t*>(this + 1); }
    const char16_t* data() const { return reinterpret_cast<const char16_t*>(this + 1); }
    std::u16string_view view() const { return {data(), length}; }
    std::size_t footprint() const override { return sizeof(StrObj) + capacity * sizeof(char16_t); }
    // Frees what make took (the destructor runs first).
    static void operator delete(StrObj* p, std::destroying_delete_t);

private:
    explicit StrObj(std::uint32_t room)
        : capacity(room) {}
};

// The header takes 32 bytes, so that a name of 20 characters fits in 80.
static_assert(sizeof(StrObj) == 32);

class ArrayObj;
class Object;

class Value {
public:
    Value()
        : m_type(vtEmpty)
        , m_i64(0) {}
    ~Value() {
        if (onHeap())
            releaseHeap();
    }
    Value(const Value& o)
        : m_type(o.m_type)
        , m_i64(o.m_i64) {
        if (onHeap())
            retain(m_p);
    }
    Value(Value&& o) noexcept
        : m_type(o.m_type)
        , m_i64(o.m_i64) {
        o.m_type = vtEmpty;
    }
    Value& operator=(const Value& o) {
        if (this != &o) {
            Value tmp(o);
            swap(tmp);
        }
        return *this;
    }
    Value& operator=(Value&& o) noexcept {
        if (this != &o) {
            Value tmp(std::move(o));
            swap(tmp);
        }
        return *this;
    }
    void swap(Value& o) noexcept {
        std::swap(m_type, o.m_type);
        std::swap(m_i64, o.m_i64);
    }

    static Value null() {
        Value v;
        v.m_type = vtNull;
        return v;
    }
    static Value integer(int i) {
        Value v;
        v.m_type = vtInteger;
        v.m_i = i;
        return v;
    }
    static Value lng(std::int32_t i) {
        Value v;
        v.m_type = vtLong;
        v.m_i = i;
        return v;
    }
    static Value byte(int i) {
        Value v;
        v.m_type = vtByte;
        v.m_i = i;
        return v;
    }
    static Value boolean(bool b) {
        Value v;
        v.m_type = vtBoolean;
        v.m_i = b ? -1 : 0;
        return v;
    }
    static Value dbl(double d) {
        Value v;
        v.m_type = vtDouble;
        v.m_d = d;
        return v;
    }
    static Value single(double d) {
        Value v;
        v.m_type = vtSingle;
        v.m_d = static_cast<float>(d);
        return v;
    }
    // Currency: a count of ten-thousandths.
    static Value currency(std::int64_t scaled) {
        Value v;
        v.m_type = vtCurrency;
        v.m_i64 = scaled;
        return v;
    }
    static Value currency(double) = delete; // a number of units, not an amount
    static Value date(double d) {
        Value v;
        v.m_type = vtDate;
        v.m_d = d;
        return v;
    }
    // The value of a string StrObj::make just made, counted against the memory limit.
    static Value owning(StrObj* p) {
        Value v;
        v.m_type = vtString;
        v.m_p = p;
        retain(p);
        p->charged = p->footprint();
        memoryMeter.held += p->charged;
        if (memoryMeter.held > memoryMeter.limit)
            raise(errOutOfMemory);
        return v;
    }
    static Value str(std::u16string_view s) { return owning(StrObj::make(s)); }
    static Value str(const std::u16string& s) { return str(std::u16string_view(s)); }
    static Value str(const char16_t* s) { return str(std::u16string_view(s)); }
    static Value array(ArrayObj* a);
    static Value object(Object* o); // null for Nothing
    static Value nothing() { return object(nullptr); }
    // An argument left out, as in f(a, , c).
    static Value missing() {
        Value v;
        v.m_type = vtError;
        v.m_i = static_cast<std::int32_t>(0x80020004u);
        return v;
    }
    // Smallest integer type holding n (Integer, Long), else Double.
    static Value number(double n);
    static Value fromInt64(std::int64_t n);

    VarType type() const { return m_type; }
    bool isEmpty() const { return m_type == vtEmpty; }
    bool isNull() const { return m_type == vtNull; }
    bool isString() const { return m_type == vtString; }
    bool isArray() const { return m_type == vtArray; }
    bool isObject() const { return m_type == vtObject; }
    bool isMissing() const { return m_type == vtError; }
    bool isNumeric() const {
        switch (m_type) {
        case vtInteger:
        case vtLong:
        case vtSingle:
        case vtDouble:
        case vtCurrency:
        case vtDate:
        case vtBoolean:
        case vtByte:
            return true;
        default:
            return false;
        }
    }
    bool isIntegral() const {
        return m_type == vtInteger || m_type == vtLong || m_type == vtByte || m_type == vtBoolean;
    }

    std::int32_t rawInt() const { return m_i; }
    double rawDouble() const { return m_d; }
    std::int64_t rawCurrency() const { return m_i64; }
    std::u16string_view rawStr() const { return static_cast<StrObj*>(m_p)->view(); }
    StrObj* strObj() const { return static_cast<StrObj*>(m_p); }
    ArrayObj* rawArray() const { return reinterpret_cast<ArrayObj*>(m_p); }
    Object* rawObject() const { return reinterpret_cast<Object*>(m_p); }
    // The value of a numeric type (Boolean gives -1 or 0).
    double numeric() const {
        if (isIntegral())
            return m_i;
        return m_type == vtCurrency ? static_cast<double>(m_i64) / 10000 : m_d;
    }

private:
    bool onHeap() const { return (m_type == vtString || m_type == vtObject || m_type == vtArray) && m_p; }
    void releaseHeap();

    VarType m_type;
    union {
        std::int64_t m_i64;
        std::int32_t m_i;
        double m_d;
        Heap* m_p;
    };
};

// Longest string and largest array a script may build; beyond them errOutOfMemory
// is raised instead of exhausting the program's memory.
constexpr std::size_t maxStringLength = 64u * 1024u * 1024u;
constexpr std::size_t maxArrayElements = 16u * 1024u * 1024u;

// A variant array: one or more dimensions, every lower bound 0, stored with the first index
// running fastest (so that ReDim Preserve of the last dimension keeps the elements in place).
class ArrayObj : public Heap {
public:
    std::vector<Value> data;
    std::vector<std::int32_t> upper; // upper bound per dimension
    bool fixed = false;              // declared with bounds in Dim: ReDim refuses it
    int locks = 0;                   // elements passed by reference to a call going on

    std::size_t footprint() const override {
        return sizeof(ArrayObj) + data.capacity() * sizeof(Value) + upper.capacity() * sizeof(std::int32_t);
    }

    int dims() const { return static_cast<int>(upper.size()); }
    // Element at indexes; raises errSubscript when out of range.
    Value& at(const Value* indexes, int count);
    Value& at(std::int32_t index);
    ArrayObj* clone() const;
    static ArrayObj* vector(std::vector<Value> items);
};

// A member name after "." with its number among the members of built-in objects (-1 for
// others) and a cache of its place in the last class it was looked up in.
struct Member {
    std::u16string name;
    std::u16string lname;
    int id = -1;
    bool inside = false;                  // used on Me: private members are reachable
    mutable std::uint64_t cacheClass = 0; // ClassDef::serial
    mutable int cacheIndex = -1;
};

// Base of every object a script can hold.
class Object : public Heap {
public:
    virtual std::u16string typeName() const = 0;
    // obj.name(args) read or called.
    virtual Value get(Engine& engine, const Member& member, Value** args, int count);
    // obj.name(args) = value
    virtual void put(Engine& engine, const Member& member, Value** args, int count, const Value& value,
                     bool isSet);
    // obj(args) or obj used where a value is needed.
    virtual Value getDefault(Engine& engine, Value** args, int count);
    virtual void putDefault(Engine& engine, Value** args, int count, const Value& value);
    // For Each: the elements in order; false when the object is no collection.
    virtual bool enumerate(Engine& engine, std::vector<Value>& out);
};

// Conversions with VBScript's rules; they raise errTypeMismatch, errOverflow or errInvalidNull
// where VBScript does.
double toDouble(const Value& v);
std::int32_t toLong(const Value& v);    // banker's rounding, Long range
std::int16_t toInteger(const Value& v); // banker's rounding, Integer range
bool toBool(const Value& v);
std::u16string toStr(const Value& v);
double toDate(const Value& v);
// Ten-thousandths rounded to even, for a number of ten-thousandths; raises errOverflow beyond Currency's
// range.
std::int64_t toCurrencyUnits(long double scaled);
Value toCurrency(const Value& v);
// The value of an object's default property; other values unchanged.
Value deref(Engine& engine, const Value& v);
// obj(args) or arr(args) on a value with evaluated arguments; the value itself without
// arguments.
Value indexValue(Engine& engine, const Value& v, Value** args, int count, std::u16string_view name);

// A string of an odd number of bytes.
inline bool oddBytes(const Value& v) {
    return v.isString() && v.strObj()->oddByte;
}
// The bytes of a string (UTF-16LE, as the byte functions see it) and the string of bytes.
std::string stringBytes(const Value& v);
Value bytesString(std::string_view bytes);
// a & b joined byte by byte, for strings of an odd number of bytes (Null counts as "").
Value concatBytes(const Value& a, const Value& b);

// Parses text as VBScript does when it needs a number; false when it is none.
bool parseNumber(std::u16string_view text, double& out);
std::u16string formatDouble(double d, int digits = 15);
// A Currency value's text: its ten-thousandths without trailing zeros ("0.1", "-7.25").
std::u16string currencyText(std::int64_t units);
double roundBankers(double d);

} // namespace vbs
