#include "platform/vbscript/value.h"

#include "platform/files/alignedmap.h"
#include "platform/vbscript/datetime.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <new>
#include <string>

namespace vbs {

namespace {

// Strings of up to maxPooledBytes are carved from blocks of this thread, each aligned to its
// size and given its pages a stretch at a time in one call, so that a batch run of a million
// strings costs neither a page fault per 4 KiB nor a search of the general heap. (Huge pages
// would make the kernel compact memory on a busy machine, which costs more than it saves.)
// Strings that go in the block strings are made from are kept per size for the next ones, and
// the block starts afresh when none is left in it. A block that empties otherwise is kept for
// later (up to spareBlocks) or given back.
//
// A block's live strings are counted in its atomic count, so that a string freed on another
// thread is still counted right; but the strings the thread makes and frees in its current
// block are counted in the thread's own `made` (no atomic operation on the hot path, whose
// locked instructions would wait for the writes of every new string), and the count holds
// `current` more while the block is current, so that it reaches 0 only after it was left. The
// thread's state is trivially destructible so that strings freed late at exit find it.
constexpr std::size_t blockBytes = std::size_t(2) << 20;
constexpr std::size_t blockStart = 64; // the count, on a cache line of its own
constexpr std::size_t grain = 16;
constexpr std::size_t maxPooledBytes = 512;
constexpr std::size_t pagedStretch = 256 * 1024;
constexpr int spareBlocks = 2;
constexpr std::int64_t current = std::int64_t(1) << 40;

struct Block {
    std::atomic<std::int64_t> live;
    std::size_t paged; // bytes from the start whose pages were made (by the owning thread)
};

struct FreeString {
    FreeString* next;
};

struct StringBlocks {
    Block* current;
    char* next;
    char* end;
    std::int64_t made; // strings made in the current block less those freed there by this thread
    FreeString* freed[maxPooledBytes / grain + 1]; // of the current block, by size
    Block* spare[spareBlocks];
    int spares;
    bool closed;
};
thread_local StringBlocks blocks{};

std::size_t roundUp(std::size_t bytes, std::size_t unit) {
    return (bytes + unit - 1) / unit * unit;
}

Block* mapBlock() {
    auto* b = static_cast<Block*>(MapAligned(blockBytes, blockBytes));
    b->paged = 0;
    return b;
}

// A block that holds no string any more.
void recycle(Block* b) {
    if (!blocks.closed && blocks.spares < spareBlocks)
        blocks.spare[blocks.spares++] = b;
    else
        munmap(b, blockBytes);
}

// Gives up the current block: it goes when its last string goes.
void leaveCurrent() {
    if (blocks.current && blocks.current->live.fetch_add(blocks.made - current, std::memory_order_acq_rel) ==
                              current - blocks.made)
        recycle(blocks.current);
    blocks.current = nullptr;
    blocks.next = blocks.end = nullptr;
    blocks.made = 0;
}

void startCurrent(Block* b) {
    blocks.current = b;
    blocks.next = reinterpret_cast<char*>(b) + blockStart;
    blocks.end = reinterpret_cast<char*>(b) + blockBytes;
    std::fill(std::begin(blocks.freed), std::end(blocks.freed), nullptr);
}

struct BlocksCloser {
    BlocksCloser() = default;
    BlocksCloser(const BlocksCloser&) = delete;
    BlocksCloser& operator=(const BlocksCloser&) = delete;
    ~BlocksCloser() {
        blocks.closed = true;
        leaveCurrent();
        while (blocks.spares > 0)
            munmap(blocks.spare[--blocks.spares], blockBytes);
    }
};
thread_local BlocksCloser blocksCloser;

// Memory for a string of `bytes` (a multiple of grain) from the blocks; null when the thread
// has closed them.
void* takeFromBlocks(std::size_t bytes) {
    (void)&blocksCloser; // constructs the closer of this thread
    if (blocks.closed)
        return nullptr;
    FreeString*& freed = blocks.freed[bytes / grain];
    if (freed) {
        FreeString* s = freed;
        freed = s->next;
        ++blocks.made;
        return s;
    }
    if (static_cast<std::size_t>(blocks.end - blocks.next) < bytes) {
        Block* fresh = blocks.spares > 0 ? blocks.spare[--blocks.spares] : mapBlock();
        leaveCurrent();
        fresh->live.store(current, std::memory_order_relaxed);
        startCurrent(fresh);
    }
    void* p = blocks.next;
    blocks.next += bytes;
    ++blocks.made;
    Block* b = blocks.current;
    if (blocks.next > reinterpret_cast<char*>(b) + b->paged) {
        // Advice only: where the kernel does not make the pages now, they come one fault each.
        madvise(reinterpret_cast<char*>(b) + b->paged, pagedStretch, MADV_POPULATE_WRITE);
        b->paged += pagedStretch;
    }
    return p;
}

void giveToBlocks(void* p, std::size_t bytes) {
    auto* b = reinterpret_cast<Block*>(reinterpret_cast<std::uintptr_t>(p) & ~(blockBytes - 1));
    if (b != blocks.current) {
        if (b->live.fetch_sub(1, std::memory_order_acq_rel) == 1)
            recycle(b);
        return;
    }
    if (--blocks.made + b->live.load(std::memory_order_acquire) == current) {
        // No string is left in the block (other threads' frees included): it starts afresh.
        startCurrent(b);
        return;
    }
    auto* s = static_cast<FreeString*>(p);
    s->next = blocks.freed[bytes / grain];
    blocks.freed[bytes / grain] = s;
}

// The bytes a string with room for `units` takes.
std::size_t allocationBytes(std::size_t units) {
    return roundUp(sizeof(StrObj) + units * sizeof(char16_t), grain);
}

// Last releases left for the outermost release of this thread to finish. The state is
// trivially destructible for the same reason as the string blocks'; once it is closed, releases
// finish where they happen.
struct PendingReleases {
    Heap** items;
    std::size_t count;
    std::size_t capacity;
    int depth; // last releases running, one inside the other
    bool closed;
};
constexpr int maxNestedReleases = 256;
thread_local PendingReleases pending{};

struct PendingCloser {
    PendingCloser() = default;
    PendingCloser(const PendingCloser&) = delete;
    PendingCloser& operator=(const PendingCloser&) = delete;
    ~PendingCloser() {
        pending.closed = true;
        std::free(pending.items);
        pending.items = nullptr;
        pending.count = pending.capacity = 0;
    }
};
thread_local PendingCloser pendingCloser;

bool defer(Heap* h) {
    (void)&pendingCloser; // constructs the closer of this thread
    if (pending.closed)
        return false;
    if (pending.count == pending.capacity) {
        const std::size_t capacity = pending.capacity ? pending.capacity * 2 : 256;
        void* grown = std::realloc(pending.items, capacity * sizeof(Heap*));
        if (!grown)
            return false;
        pending.items = static_cast<Heap**>(grown);
        pending.capacity = capacity;
    }
    pending.items[pending.count++] = h;
    return true;
}

void finish(Heap* h) {
    ++pending.depth;
    h->lastRelease();
    --pending.depth;
}

} // namespace

void releaseLast(Heap* h) {
    if (pending.depth >= maxNestedReleases && defer(h))
        return;
    finish(h);
    if (pending.depth > 0)
        return;
    while (pending.count > 0)
        finish(pending.items[--pending.count]);
}

StrObj* StrObj::make(std::u16string_view text, std::size_t room) {
    room = std::max(room, text.size());
    if (room > UINT32_MAX)
        throw std::bad_alloc();
    const std::size_t bytes = allocationBytes(room);
    void* memory = bytes <= maxPooledBytes ? takeFromBlocks(bytes) : nullptr;
    const bool fromBlocks = memory != nullptr;
    if (!fromBlocks)
        memory = ::operator new(bytes);
    // The room the allocation has, all of it usable.
    auto* s = new (memory) StrObj(static_cast<std::uint32_t>((bytes - sizeof(StrObj)) / sizeof(char16_t)));
    s->fromBlocks = fromBlocks;
    std::copy(text.begin(), text.end(), s->data());
    s->length = static_cast<std::uint32_t>(text.size());
    return s;
}

void StrObj::operator delete(StrObj* p, std::destroying_delete_t) {
    const std::size_t bytes = allocationBytes(p->capacity);
    const bool fromBlocks = p->fromBlocks;
    p->~StrObj();
    if (fromBlocks)
        giveToBlocks(p, bytes);
    else
        ::operator delete(p);
}

void setMemoryLimit(std::size_t bytes) {
    memoryMeter.limit = bytes;
}

std::size_t memoryHeld() {
    return memoryMeter.held;
}

void chargeMemory(Heap* h) {
    const std::size_t bytes = h->footprint();
    const bool grew = bytes > h->charged;
    memoryMeter.held = memoryMeter.held - h->charged + bytes;
    h->charged = bytes;
    if (grew && memoryMeter.held > memoryMeter.limit)
        raise(errOutOfMemory);
}

Value joinedText(std::u16string_view a, std::u16string_view b) {
    Value s = Value::owning(StrObj::make(a, a.size() + b.size()));
    appendText(s, b);
    return s;
}

void appendText(Value& v, std::u16string_view more) {
    StrObj* s = v.strObj();
    const std::size_t length = s->length + more.size();
    const Value before = v; // more may be its text
    if (length > s->capacity) {
        // Room for as much again, as the standard strings grow, so that appending in a loop
        // copies each unit a few times only.
        v = Value::owning(StrObj::make(s->view(), std::max(length, std::size_t(s->capacity) * 2)));
        s = v.strObj();
    }
    std::copy(more.begin(), more.end(), s->data() + s->length);
    s->length = static_cast<std::uint32_t>(length);
}

void Value::releaseHeap() {
    release(m_p);
}

Value Value::array(ArrayObj* a) {
    Value v;
    v.m_type = vtArray;
    v.m_p = a;
    retain(a);
    chargeMemory(a);
    return v;
}

Value Value::object(Object* o) {
    Value v;
    v.m_type = vtObject;
    v.m_p = o;
    if (o) {
        retain(o);
        // Objects count when first held; those that grow count again as they do.
        if (o->charged == 0)
            chargeMemory(o);
    }
    return v;
}

Value Value::number(double n) {
    if (n == std::floor(n) && n >= -32768 && n <= 32767)
        return integer(static_cast<int>(n));
    if (n == std::floor(n) && n >= -2147483648.0 && n <= 2147483647.0)
        return lng(static_cast<std::int32_t>(n));
    return dbl(n);
}

Value Value::fromInt64(std::int64_t n) {
    if (n >= -32768 && n <= 32767)
        return integer(static_cast<int>(n));
    if (n >= std::numeric_limits<std::int32_t>::min() && n <= std::numeric_limits<std::int32_t>::max())
        return lng(static_cast<std::int32_t>(n));
    return dbl(static_cast<double>(n));
}

// ---- arrays ----

Value& ArrayObj::at(const Value* indexes, int count) {
    if (count != dims())
        raise(errSubscript);
    std::size_t offset = 0;
    std::size_t stride = 1;
    for (int k = 0; k < count; ++k) {
        const std::int32_t i = toLong(indexes[k]);
        if (i < 0 || i > upper[k])
            raise(errSubscript);
        offset += stride * static_cast<std::size_t>(i);
        stride *= static_cast<std::size_t>(upper[k]) + 1;
    }
    return data[offset];
}

Value& ArrayObj::at(std::int32_t index) {
    if (dims() != 1 || index < 0 || index > upper[0])
        raise(errSubscript);
    return data[static_cast<std::size_t>(index)];
}

ArrayObj* ArrayObj::clone() const {
    auto* a = new ArrayObj;
    a->data = data;
    a->upper = upper;
    a->fixed = fixed;
    return a;
}

ArrayObj* ArrayObj::vector(std::vector<Value> items) {
    auto* a = new ArrayObj;
    a->upper.push_back(static_cast<std::int32_t>(items.size()) - 1);
    a->data = std::move(items);
    return a;
}

// ---- objects ----

Value Object::get(Engine&, const Member& member, Value**, int) {
    raise(errNoSuchMember, member.name);
}

void Object::put(Engine&, const Member& member, Value**, int, const Value&, bool) {
    raise(errNoSuchMember, member.name);
}

Value Object::getDefault(Engine&, Value**, int) {
    raise(errNoSuchMember);
}

void Object::putDefault(Engine&, Value**, int, const Value&) {
    raise(errNoSuchMember);
}

bool Object::enumerate(Engine&, std::vector<Value>&) {
    return false;
}

Value deref(Engine& engine, const Value& v) {
    if (!v.isObject())
        return v;
    Object* o = v.rawObject();
    if (!o)
        raise(errObjectNotSet);
    Value r = o->getDefault(engine, nullptr, 0);
    if (r.isObject())
        raise(errNoSuchMember);
    return r;
}

// obj(args) or arr(args) on a value with evaluated arguments.
Value indexValue(Engine& engine, const Value& v, Value** args, int count, std::u16string_view name) {
    if (count == 0)
        return v;
    if (v.isArray()) {
        Value idx[8];
        std::vector<Value> more;
        Value* indexes = idx;
        if (count > 8) {
            more.resize(static_cast<std::size_t>(count));
            indexes = more.data();
        }
        for (int i = 0; i < count; ++i)
            indexes[i] = args[i]->isObject() ? deref(engine, *args[i]) : *args[i];
        return v.rawArray()->at(indexes, count);
    }
    if (v.isObject()) {
        if (!v.rawObject())
            raise(errObjectNotSet, name);
        return v.rawObject()->getDefault(engine, args, count);
    }
    raise(errTypeMismatch, name);
}

// ---- bytes ----

std::string stringBytes(const Value& v) {
    const std::u16string_view s = v.rawStr();
    std::string out;
    out.reserve(s.size() * 2);
    for (const char16_t c : s) {
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>(c >> 8);
    }
    if (v.strObj()->oddByte && !out.empty())
        out.pop_back();
    return out;
}

Value bytesString(std::string_view bytes) {
    if (bytes.size() > maxStringLength * 2)
        raise(errOutOfMemory);
    std::u16string s;
    s.reserve((bytes.size() + 1) / 2);
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        const auto low = static_cast<unsigned char>(bytes[i]);
        const auto high = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0u;
        s += static_cast<char16_t>(low | high << 8);
    }
    Value v = Value::str(std::move(s));
    v.strObj()->oddByte = bytes.size() % 2 != 0;
    return v;
}

Value concatBytes(const Value& a, const Value& b) {
    const auto bytes = [](const Value& v) {
        if (v.isNull())
            return std::string();
        return v.isString() ? stringBytes(v) : stringBytes(Value::str(toStr(v)));
    };
    return bytesString(bytes(a) + bytes(b));
}

// ---- numbers ----

double roundBankers(double d) {
    return std::nearbyint(d);
}

namespace {

bool isSpace(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == 0x3000 || c == 0xA0;
}

bool parseRadix(std::u16string_view t, double& out) {
    // &Hxxxx or &Oxxx (the digits form a 32-bit two's complement number)
    if (t.size() < 2 || t[0] != u'&')
        return false;
    int radix = 8;
    std::size_t i = 1;
    if (t[1] == u'h' || t[1] == u'H') {
        radix = 16;
        i = 2;
    } else if (t[1] == u'o' || t[1] == u'O') {
        i = 2;
    }
    if (i >= t.size())
        return false;
    std::uint64_t n = 0;
    for (; i < t.size(); ++i) {
        const char16_t c = t[i];
        int digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            return false;
        if (digit >= radix)
            return false;
        n = n * radix + digit;
        if (n > 0xFFFFFFFFull)
            return false;
    }
    if (n <= 0xFFFF && (radix == 16 ? t.size() - 2 <= 4 : n <= 0xFFFF))
        out = static_cast<std::int16_t>(n);
    else
        out = static_cast<std::int32_t>(static_cast<std::uint32_t>(n));
    return true;
}

// Ten-thousandths in a plain decimal text ("-1,234.56789"), read digit by digit; `parsed`
// (the text read as a double) when it is written another way.
long double parseDecimalUnits(std::u16string_view text, double parsed) {
    std::size_t b = 0, e = text.size();
    while (b < e && isSpace(text[b]))
        ++b;
    while (e > b && isSpace(text[e - 1]))
        --e;
    const std::u16string_view t = text.substr(b, e - b);
    std::size_t i = 0;
    const bool negative = i < t.size() && t[i] == u'-';
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+'))
        ++i;
    long double units = 0;
    for (; i < t.size() && ((t[i] >= u'0' && t[i] <= u'9') || t[i] == u','); ++i) {
        if (t[i] != u',')
            units = units * 10 + (t[i] - u'0');
    }
    units *= 10000;
    if (i < t.size() && t[i] == u'.') {
        long double scale = 1000;
        for (++i; i < t.size() && t[i] >= u'0' && t[i] <= u'9'; ++i) {
            units += (t[i] - u'0') * scale;
            scale /= 10;
        }
    }
    if (i != t.size())
        return static_cast<long double>(parsed) * 10000;
    return negative ? -units : units;
}

} // namespace

std::u16string currencyText(std::int64_t units) {
    const bool negative = units < 0;
    const std::uint64_t u =
        negative ? 0 - static_cast<std::uint64_t>(units) : static_cast<std::uint64_t>(units);
    std::string s = std::to_string(u / 10000);
    if (const unsigned frac = static_cast<unsigned>(u % 10000)) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "%04u", frac);
        std::string f = buf;
        f.erase(f.find_last_not_of('0') + 1);
        s += '.' + f;
    }
    if (negative)
        s.insert(s.begin(), '-');
    return std::u16string(s.begin(), s.end());
}

bool parseNumber(std::u16string_view text, double& out) {
    std::size_t b = 0, e = text.size();
    while (b < e && isSpace(text[b]))
        ++b;
    while (e > b && isSpace(text[e - 1]))
        --e;
    std::u16string_view t = text.substr(b, e - b);
    if (t.empty())
        return false;
    if (t[0] == u'&')
        return parseRadix(t, out);
    std::string ascii;
    std::size_t i = 0;
    if (t[i] == u'+' || t[i] == u'-') {
        ascii += char(t[i]);
        ++i;
        while (i < t.size() && isSpace(t[i]))
            ++i;
    }
    bool digits = false;
    bool lastWasDigit = false;
    while (i < t.size() && ((t[i] >= u'0' && t[i] <= u'9') || (t[i] == u',' && lastWasDigit))) {
        if (t[i] != u',') {
            ascii += char(t[i]);
            digits = true;
            lastWasDigit = true;
        }
        ++i;
    }
    if (i < t.size() && t[i] == u'.') {
        ascii += '.';
        ++i;
        while (i < t.size() && t[i] >= u'0' && t[i] <= u'9') {
            ascii += char(t[i]);
            digits = true;
            ++i;
        }
    }
    if (!digits)
        return false;
    if (i < t.size() && (t[i] == u'e' || t[i] == u'E' || t[i] == u'd' || t[i] == u'D')) {
        ascii += 'e';
        ++i;
        if (i < t.size() && (t[i] == u'+' || t[i] == u'-'))
            ascii += char(t[i++]);
        bool expDigits = false;
        while (i < t.size() && t[i] >= u'0' && t[i] <= u'9') {
            ascii += char(t[i++]);
            expDigits = true;
        }
        if (!expDigits)
            return false;
    }
    if (i != t.size())
        return false;
    out = std::strtod(ascii.c_str(), nullptr);
    if (std::isinf(out))
        raise(errOverflow);
    return true;
}

std::u16string formatDouble(double d, int digits) {
    if (d == 0)
        return u"0";
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*G", digits, d);
    std::u16string out;
    for (const char* p = buf; *p; ++p)
        out += static_cast<char16_t>(*p);
    return out;
}

// ---- conversions ----

double toDouble(const Value& v) {
    switch (v.type()) {
    case vtEmpty:
        return 0;
    case vtNull:
        raise(errInvalidNull);
    case vtInteger:
    case vtLong:
    case vtByte:
    case vtBoolean:
        return v.rawInt();
    case vtSingle:
    case vtDouble:
    case vtDate:
        return v.rawDouble();
    case vtCurrency:
        return v.numeric();
    case vtString: {
        double d;
        if (parseNumber(v.rawStr(), d))
            return d;
        raise(errTypeMismatch);
    }
    default:
        raise(errTypeMismatch);
    }
}

std::int64_t toCurrencyUnits(long double scaled) {
    const long double r = std::nearbyint(scaled);
    // The range of a 64-bit integer, both ends exact in a long double.
    if (!(r >= -9223372036854775808.0L && r < 9223372036854775808.0L))
        raise(errOverflow);
    return static_cast<std::int64_t>(r);
}

Value toCurrency(const Value& v) {
    switch (v.type()) {
    case vtCurrency:
        return v;
    case vtEmpty:
    case vtInteger:
    case vtLong:
    case vtByte:
    case vtBoolean:
        return Value::currency(static_cast<std::int64_t>(v.rawInt()) * 10000);
    case vtString: {
        // Decimal text is taken digit by digit, so that "0.1" is exactly 1000 units.
        double d;
        if (!parseNumber(v.rawStr(), d))
            raise(errTypeMismatch);
        return Value::currency(toCurrencyUnits(parseDecimalUnits(v.rawStr(), d)));
    }
    default:
        return Value::currency(toCurrencyUnits(toDouble(v) * 10000));
    }
}

std::int32_t toLong(const Value& v) {
    if (v.type() == vtInteger || v.type() == vtLong)
        return v.rawInt();
    const double d = roundBankers(toDouble(v));
    if (!(d >= -2147483648.0 && d <= 2147483647.0))
        raise(errOverflow);
    return static_cast<std::int32_t>(d);
}

std::int16_t toInteger(const Value& v) {
    const double d = roundBankers(toDouble(v));
    if (!(d >= -32768 && d <= 32767))
        raise(errOverflow);
    return static_cast<std::int16_t>(d);
}

bool toBool(const Value& v) {
    switch (v.type()) {
    case vtEmpty:
        return false;
    case vtString: {
        const std::u16string_view s = v.rawStr();
        if (s.size() == 4 && (s[0] | 0x20) == u't' && (s[1] | 0x20) == u'r' && (s[2] | 0x20) == u'u' &&
            (s[3] | 0x20) == u'e')
            return true;
        if (s.size() == 5 && (s[0] | 0x20) == u'f' && (s[1] | 0x20) == u'a' && (s[2] | 0x20) == u'l' &&
            (s[3] | 0x20) == u's' && (s[4] | 0x20) == u'e')
            return false;
        double d;
        if (parseNumber(s, d))
            return d != 0;
        raise(errTypeMismatch);
    }
    default:
        return toDouble(v) != 0;
    }
}

std::u16string toStr(const Value& v) {
    switch (v.type()) {
    case vtEmpty:
        return {};
    case vtNull:
        raise(errInvalidNull);
    case vtBoolean:
        return v.rawInt() ? u"True" : u"False";
    case vtInteger:
    case vtLong:
    case vtByte: {
        std::u16string out;
        std::int64_t n = v.rawInt();
        const bool negative = n < 0;
        if (negative)
            n = -n;
        do {
            out.insert(out.begin(), static_cast<char16_t>(u'0' + n % 10));
            n /= 10;
        } while (n);
        if (negative)
            out.insert(out.begin(), u'-');
        return out;
    }
    case vtSingle:
        return formatDouble(v.rawDouble(), 7);
    case vtDouble:
        return formatDouble(v.rawDouble(), 15);
    case vtCurrency:
        return currencyText(v.rawCurrency());
    case vtDate:
        return formatDate(v.rawDouble());
    case vtString:
        return std::u16string(v.rawStr());
    default:
        raise(errTypeMismatch);
    }
}

double toDate(const Value& v) {
    switch (v.type()) {
    case vtDate:
        return v.rawDouble();
    case vtString: {
        double d;
        if (parseDateText(v.rawStr(), d))
            return d;
        if (parseNumber(v.rawStr(), d))
            return d;
        raise(errTypeMismatch);
    }
    default: {
        const double d = toDouble(v);
        if (d < minDate || d >= maxDate + 1)
            raise(errOverflow);
        return d;
    }
    }
}

} // namespace vbs
