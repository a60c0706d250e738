#include "platform/vbscript/ops.h"

#include "platform/vbscript/textutil.h"

#include <cmath>
#include <limits>

namespace vbs {

namespace {

// Ranks of the numeric result types, from narrow to wide.
enum Rank { rByte, rInteger, rLong, rSingle, rDouble, rCurrency, rDate };

Rank rankOf(const Value& v) {
    switch (v.type()) {
    case vtByte:
        return rByte;
    case vtEmpty:
    case vtInteger:
    case vtBoolean:
        return rInteger;
    case vtLong:
        return rLong;
    case vtSingle:
        return rSingle;
    case vtCurrency:
        return rCurrency;
    case vtDate:
        return rDate;
    case vtDouble:
    case vtString:
        return rDouble;
    default:
        raise(errTypeMismatch);
    }
}

Value integral(std::int64_t n, Rank r) {
    if (r == rByte && n >= 0 && n <= 255)
        return Value::byte(static_cast<int>(n));
    if (r <= rInteger && n >= -32768 && n <= 32767)
        return Value::integer(static_cast<int>(n));
    if (n >= std::numeric_limits<std::int32_t>::min() && n <= std::numeric_limits<std::int32_t>::max())
        return Value::lng(static_cast<std::int32_t>(n));
    return Value::dbl(static_cast<double>(n));
}

Value typed(double d, Rank r) {
    if (std::isinf(d) || std::isnan(d))
        raise(errOverflow);
    switch (r) {
    case rSingle:
        if (std::fabs(d) > std::numeric_limits<float>::max())
            return Value::dbl(d);
        return Value::single(d);
    case rDate:
        if (d < -657434 || d >= 2958466)
            raise(errOverflow);
        return Value::date(d);
    default:
        return Value::dbl(d);
    }
}

// Ten-thousandths of a number: exact for Currency and the integer types.
long double currencyUnits(const Value& v) {
    if (v.type() == vtCurrency)
        return static_cast<long double>(v.rawCurrency());
    if (v.isIntegral() || v.isEmpty())
        return static_cast<long double>(v.isEmpty() ? 0 : v.rawInt()) * 10000;
    return toDouble(v) * 10000;
}

Value currencyArith(Op op, const Value& a, const Value& b) {
    const long double x = currencyUnits(a), y = currencyUnits(b);
    switch (op) {
    case Op::Add:
        return Value::currency(toCurrencyUnits(x + y));
    case Op::Sub:
        return Value::currency(toCurrencyUnits(x - y));
    default:
        return Value::currency(toCurrencyUnits(x * y / 10000));
    }
}

Value arith(Op op, const Value& a, const Value& b) {
    if (a.isNull() || b.isNull())
        return Value::null();
    Rank ra = rankOf(a), rb = rankOf(b);
    Rank r = ra > rb ? ra : rb;
    // A Single with a Long gives a Double; in a product Double ranks above Currency.
    if (r == rSingle && (ra == rLong || rb == rLong))
        r = rDouble;
    if (op == Op::Mul && r == rCurrency && (ra == rDouble || rb == rDouble))
        r = rDouble;
    if (r <= rLong) {
        const std::int64_t x = a.isEmpty() ? 0 : a.rawInt();
        const std::int64_t y = b.isEmpty() ? 0 : b.rawInt();
        switch (op) {
        case Op::Add:
            return integral(x + y, r);
        case Op::Sub:
            return integral(x - y, r);
        default:
            return integral(x * y, r);
        }
    }
    if (r == rCurrency)
        return currencyArith(op, a, b);
    const double x = toDouble(a), y = toDouble(b);
    if (r == rDate) {
        if (op == Op::Mul)
            r = rDouble;
        else if (op == Op::Sub && ra == rDate && rb == rDate)
            r = rDouble;
    }
    switch (op) {
    case Op::Add:
        return typed(x + y, r);
    case Op::Sub:
        return typed(x - y, r);
    default:
        return typed(x * y, r);
    }
}

bool bothBytes(const Value& a, const Value& b) {
    return a.type() == vtByte && b.type() == vtByte;
}

// Integer operands of \, Mod and the logical operators: Integer when both fit, else Long.
bool narrow(const Value& v) {
    switch (v.type()) {
    case vtEmpty:
    case vtByte:
    case vtInteger:
    case vtBoolean:
        return true;
    default:
        return false;
    }
}

std::int32_t logicalOperand(const Value& v) {
    if (v.isString()) {
        const std::u16string l = lowerAscii(v.rawStr());
        if (l == u"true")
            return -1;
        if (l == u"false")
            return 0;
    }
    return toLong(v);
}

Value logical(Op op, const Value& a, const Value& b) {
    const bool an = a.isNull(), bn = b.isNull();
    if (an || bn) {
        // Null propagates except where the other side decides the result.
        const Value& other = an ? b : a;
        if (an && bn)
            return Value::null();
        const std::int32_t o = logicalOperand(other);
        switch (op) {
        case Op::And:
            if (o == 0)
                return other.type() == vtBoolean ? Value::boolean(false) : Value::integer(0);
            return Value::null();
        case Op::Or:
            if (o == -1 || (other.type() != vtBoolean && o != 0))
                return other.type() == vtBoolean ? Value::boolean(true) : Value::fromInt64(o);
            return Value::null();
        case Op::Imp:
            if (an && o == -1)
                return Value::boolean(true);
            if (bn && o == 0)
                return Value::boolean(true);
            return Value::null();
        default:
            return Value::null();
        }
    }
    const std::int32_t x = logicalOperand(a), y = logicalOperand(b);
    std::int32_t r;
    switch (op) {
    case Op::And:
        r = x & y;
        break;
    case Op::Or:
        r = x | y;
        break;
    case Op::Xor:
        r = x ^ y;
        break;
    case Op::Eqv:
        r = ~(x ^ y);
        break;
    default:
        r = ~x | y;
        break;
    }
    const auto isBool = [](const Value& v) {
        if (v.type() == vtBoolean)
            return true;
        if (!v.isString())
            return false;
        const std::u16string l = lowerAscii(v.rawStr());
        return l == u"true" || l == u"false";
    };
    if (isBool(a) && isBool(b))
        return Value::boolean(r != 0);
    if (bothBytes(a, b))
        return Value::byte(r & 0xFF);
    if (narrow(a) && narrow(b))
        return Value::integer(static_cast<std::int16_t>(r));
    return Value::lng(r);
}

} // namespace

int compareStrings(std::u16string_view a, std::u16string_view b, bool text) {
    if (!text) {
        const int c = a.compare(b);
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t x = foldCase(a[i]), y = foldCase(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

int compareValues(const Value& a, const Value& b, bool& null, bool leftLiteral, bool rightLiteral) {
    null = false;
    if (a.isNull() || b.isNull()) {
        null = true;
        return 0;
    }
    const bool as = a.isString(), bs = b.isString();
    if (as && bs)
        return compareStrings(a.rawStr(), b.rawStr(), false);
    if (a.isEmpty() && b.isEmpty())
        return 0;
    if (as || bs) {
        const Value& s = as ? a : b;
        const Value& o = as ? b : a;
        const int sign = as ? 1 : -1; // result is for (string vs other) times sign
        if (o.isEmpty())
            return sign * compareStrings(s.rawStr(), u"", false);
        if (!o.isNumeric())
            raise(errTypeMismatch);
        const bool stringLiteral = as ? leftLiteral : rightLiteral;
        const bool numberLiteral = as ? rightLiteral : leftLiteral;
        if (stringLiteral) {
            // A string written in the code compares a number as text.
            return sign * compareStrings(s.rawStr(), toStr(o), false);
        }
        double d;
        if (numberLiteral && parseNumber(s.rawStr(), d)) {
            const double x = o.numeric();
            return sign * (d < x ? -1 : d > x ? 1 : 0);
        }
        // A number is less than a string.
        return sign;
    }
    if (!a.isNumeric() && !a.isEmpty())
        raise(errTypeMismatch);
    if (!b.isNumeric() && !b.isEmpty())
        raise(errTypeMismatch);
    if (a.type() == vtCurrency && b.type() == vtCurrency)
        return a.rawCurrency() < b.rawCurrency() ? -1 : a.rawCurrency() > b.rawCurrency() ? 1 : 0;
    const double x = a.isEmpty() ? 0 : a.numeric();
    const double y = b.isEmpty() ? 0 : b.numeric();
    return x < y ? -1 : x > y ? 1 : 0;
}

Value binaryOp(Op op, const Value& a, const Value& b, bool leftLiteral, bool rightLiteral) {
    switch (op) {
    case Op::Add:
        if (a.isString() && b.isString()) {
            if (a.rawStr().size() + b.rawStr().size() > maxStringLength)
                raise(errOutOfMemory);
            return joinedText(a.rawStr(), b.rawStr());
        }
        if (a.isString() && b.isEmpty())
            return a;
        if (b.isString() && a.isEmpty())
            return b;
        return arith(op, a, b);
    case Op::Sub:
    case Op::Mul:
        return arith(op, a, b);
    case Op::Div: {
        if (a.isNull() || b.isNull())
            return Value::null();
        const double x = toDouble(a), y = toDouble(b);
        if (y == 0)
            raise(x == 0 ? errOverflow : errDivisionByZero);
        const double r = x / y;
        if (std::isinf(r))
            raise(errOverflow);
        // Single when both sides are Single, or one is and the other a narrow integer.
        if ((a.type() == vtSingle && (b.type() == vtSingle || narrow(b))) ||
            (b.type() == vtSingle && narrow(a))) {
            if (std::fabs(r) > std::numeric_limits<float>::max())
                raise(errOverflow);
            return Value::single(r);
        }
        return Value::dbl(r);
    }
    case Op::IntDiv:
    case Op::Mod: {
        if (a.isNull() || b.isNull())
            return Value::null();
        const std::int64_t x = toLong(a), y = toLong(b);
        if (y == 0)
            raise(errDivisionByZero);
        const std::int64_t r = op == Op::IntDiv ? x / y : x % y;
        if (bothBytes(a, b))
            return integral(r, rByte);
        if (narrow(a) && narrow(b))
            return integral(r, rInteger);
        return integral(r, rLong);
    }
    case Op::Pow: {
        if (a.isNull() || b.isNull())
            return Value::null();
        const double x = toDouble(a), y = toDouble(b);
        const double r = std::pow(x, y);
        if (std::isnan(r) || (x == 0 && y < 0))
            raise(errInvalidCall);
        if (std::isinf(r))
            raise(errOverflow);
        return Value::dbl(r);
    }
    case Op::Concat: {
        if (a.isNull() && b.isNull())
            return Value::null();
        if (oddBytes(a) || oddBytes(b))
            return concatBytes(a, b);
        std::u16string s = a.isNull() ? std::u16string() : toStr(a);
        if (!b.isNull()) {
            if (b.isString())
                s += b.rawStr();
            else
                s += toStr(b);
        }
        if (s.size() > maxStringLength)
            raise(errOutOfMemory);
        return Value::str(std::move(s));
    }
    case Op::Eq:
    case Op::Ne:
    case Op::Lt:
    case Op::Gt:
    case Op::Le:
    case Op::Ge: {
        bool null;
        const int c = compareValues(a, b, null, leftLiteral, rightLiteral);
        if (null)
            return Value::null();
        bool r;
        switch (op) {
        case Op::Eq:
            r = c == 0;
            break;
        case Op::Ne:
            r = c != 0;
            break;
        case Op::Lt:
            r = c < 0;
            break;
        case Op::Gt:
            r = c > 0;
            break;
        case Op::Le:
            r = c <= 0;
            break;
        default:
            r = c >= 0;
            break;
        }
        return Value::boolean(r);
    }
    default:
        return logical(op, a, b);
    }
}

Value negate(const Value& a) {
    switch (a.type()) {
    case vtNull:
        return a;
    case vtEmpty:
        return Value::integer(0);
    case vtBoolean:
    case vtByte:
    case vtInteger:
        return integral(-static_cast<std::int64_t>(a.rawInt()), rInteger);
    case vtLong:
        return integral(-static_cast<std::int64_t>(a.rawInt()), rLong);
    case vtSingle:
        return Value::single(-a.rawDouble());
    case vtCurrency:
        return Value::currency(toCurrencyUnits(-static_cast<long double>(a.rawCurrency())));
    case vtDate:
        return typed(-a.rawDouble(), rDate);
    default:
        return Value::dbl(-toDouble(a));
    }
}

Value logicalNot(const Value& a) {
    switch (a.type()) {
    case vtNull:
        return a;
    case vtBoolean:
        return Value::boolean(a.rawInt() == 0);
    case vtEmpty:
        return Value::integer(-1);
    case vtByte:
        return Value::byte(~a.rawInt() & 0xFF);
    case vtInteger:
        return Value::integer(static_cast<std::int16_t>(~a.rawInt()));
    case vtString: {
        const std::u16string l = lowerAscii(a.rawStr());
        if (l == u"true" || l == u"false")
            return Value::boolean(l == u"false");
        return Value::lng(~toLong(a));
    }
    default:
        return Value::lng(~toLong(a));
    }
}

} // namespace vbs
