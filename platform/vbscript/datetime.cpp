/*
 * Converts between calendar dates and serial numbers, formats serials as text, and parses
 * free-form date and time text into serials. In a serial, the whole part counts days from
 * 1899-12-30 and the fraction is the time of day. The two civil helpers turn dates into day counts
 * and back. daySerial, splitDate and weekdayOf shift those counts by the 1899-12-30 epoch. Every
 * formatter reads its fields through splitDate, which rounds the time to whole seconds.
 * parseDateText tokenizes the text and sorts numbers into date or time fields by their
 * neighbouring separators. It then picks a field order, checks the result, and builds the serial
 * with daySerial and combineDateTime.
 */
#include "platform/vbscript/datetime.h"

#include <cmath>
#include <ctime>
#include <vector>

namespace vbs {

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date.
long long daysFromCivil(long long y, unsigned m, unsigned d) {
    // Months January and February count as the end of the previous year, so a leap day is always
    // the last day of that shifted year.
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

// Inverse of daysFromCivil: it turns a day count since 1970-01-01 back into year, month and day,
// using the same March-based year.
void civilFromDays(long long z, int& year, int& month, int& day) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long y = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(y + (month <= 2));
}

// The epoch's own day count, so serial 0 is 1899-12-30 and daySerial(1899, 12, 31) gives 1.
const long long epoch = daysFromCivil(1899, 12, 30);

// Writes the decimal digits of n and left-pads them with zeros to the given width. For example,
// num(7, 2) gives "07", and num(2024, 2) keeps all four digits.
std::u16string num(int n, int width) {
    std::u16string s;
    do {
        s.insert(s.begin(), static_cast<char16_t>(u'0' + n % 10));
        n /= 10;
    } while (n);
    while (static_cast<int>(s.size()) < width)
        s.insert(s.begin(), u'0');
    return s;
}

int secondsOfDay(double serial) {
    // Rounds to the nearest second, so a fraction just below 1.0 gives 86400, which splitDate then
    // carries into the next day.
    return static_cast<int>(std::floor(timeOfDay(serial) * 86400.0 + 0.5));
}

} // namespace

double daySerial(int year, int month, int day) {
    long long y = year;
    long long m = static_cast<long long>(month) - 1;
    // Months outside 1..12 carry into the year. For example, (2024, 13) becomes January 2025, and
    // (2024, 0) becomes December 2023.
    y += m >= 0 ? m / 12 : -((11 - m) / 12);
    m = ((m % 12) + 12) % 12;
    // The day is added as an offset from the first of the month, so day 0 gives the last day of
    // the month before, and day 32 runs into the next month.
    return static_cast<double>(daysFromCivil(y, static_cast<unsigned>(m + 1), 1) - epoch +
                               (static_cast<long long>(day) - 1));
}

double combineDateTime(double days, double time) {
    // For dates before the epoch, the time moves the value further from zero. For example, day -1
    // at 06:00 gives -1.25, and timeOfDay still reads 0.25 from it.
    return days < 0 ? days - time : days + time;
}

double datePart(double serial) {
    return std::trunc(serial);
}

double timeOfDay(double serial) {
    // fabs undoes the sign that combineDateTime puts on the time part of a negative serial.
    return std::fabs(serial - std::trunc(serial));
}

DateParts splitDate(double serial) {
    DateParts p;
    long long days = static_cast<long long>(std::trunc(serial));
    int secs = secondsOfDay(serial);
    if (secs >= 86400) {
        secs -= 86400;
        // The carried day moves away from zero, which matches how combineDateTime stores time on
        // each side of the epoch.
        days += serial < 0 ? -1 : 1;
    }
    civilFromDays(days + epoch, p.year, p.month, p.day);
    p.hour = secs / 3600;
    p.minute = secs / 60 % 60;
    p.second = secs % 60;
    return p;
}

int weekdayOf(double serial) {
    const long long days = static_cast<long long>(std::trunc(serial));
    // 1899-12-30 was a Saturday (7).
    return static_cast<int>(((days + 6) % 7 + 7) % 7) + 1;
}

bool validDate(double serial) {
    // The upper bound allows every time of day on the last day, maxDate.
    return serial >= minDate && serial < maxDate + 1;
}

std::u16string formatShortDate(double serial) {
    const DateParts p = splitDate(serial);
    return num(p.year, 4) + u"/" + num(p.month, 2) + u"/" + num(p.day, 2);
}

std::u16string formatLongDate(double serial) {
    const DateParts p = splitDate(serial);
    return num(p.year, 1) + u"年" + num(p.month, 1) + u"月" + num(p.day, 1) + u"日";
}

std::u16string formatLongTime(double serial) {
    const DateParts p = splitDate(serial);
    return num(p.hour, 1) + u":" + num(p.minute, 2) + u":" + num(p.second, 2);
}

std::u16string formatShortTime(double serial) {
    const DateParts p = splitDate(serial);
    return num(p.hour, 2) + u":" + num(p.minute, 2);
}

std::u16string formatDate(double serial) {
    // A zero date part prints only the time, so serial 0 gives "0:00:00". A time that rounds to
    // midnight prints only the date.
    const bool hasDate = std::trunc(serial) != 0;
    const bool hasTime = secondsOfDay(serial) != 0;
    if (hasDate && hasTime)
        return formatShortDate(serial) + u" " + formatLongTime(serial);
    if (hasDate)
        return formatShortDate(serial);
    return formatLongTime(serial);
}

namespace {

struct DateToken {
    enum Kind { Number, Word, Sep } kind;
    int value = 0;
    int digits = 0;
    std::u16string text;
};

// Accepts any prefix of at least three letters of an English month name, testing names in calendar
// order. For example, "sep" and "septem" both give 9, "mar" gives 3, and "ma" gives 0.
int monthFromName(const std::u16string& w) {
    static const char* const names[] = {"january",   "february", "march",    "april",
                                        "may",       "june",     "july",     "august",
                                        "september", "october",  "november", "december"};
    if (w.size() < 3)
        return 0;
    for (int m = 0; m < 12; ++m) {
        const std::string n = names[m];
        if (w.size() > n.size())
            continue;
        bool same = true;
        for (std::size_t i = 0; i < w.size(); ++i)
            same = same && static_cast<char>(w[i]) == n[i];
        if (same)
            return m + 1;
    }
    return 0;
}

bool validYmd(int y, int m, int d) {
    if (y < 100 || y > 9999 || m < 1 || m > 12 || d < 1)
        return false;
    static const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return d <= lengths[m - 1] + (m == 2 && leap ? 1 : 0);
}

// Only one- or two-digit years are widened: 29 becomes 2029 and 30 becomes 1930. A written "0099"
// stays 99 here.
int fullYear(int y, int digits) {
    if (digits <= 2 && y < 100)
        return y < 30 ? 2000 + y : 1900 + y;
    return y;
}

} // namespace

bool parseDateText(std::u16string_view text, double& out, bool monthFirst, int currentYear) {
    std::vector<DateToken> tokens;
    for (std::size_t i = 0; i < text.size();) {
        const char16_t c = text[i];
        if (c >= u'0' && c <= u'9') {
            DateToken t{DateToken::Number, 0, 0, {}};
            while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
                // The value stops growing after six digits, but digits keeps counting, so the
                // length checks still see the full width.
                if (t.digits < 6)
                    t.value = t.value * 10 + (text[i] - u'0');
                ++t.digits;
                ++i;
            }
            tokens.push_back(t);
        } else if ((c | 0x20) >= u'a' && (c | 0x20) <= u'z') {
            DateToken t{DateToken::Word, 0, 0, {}};
            while (i < text.size() && (text[i] | 0x20) >= u'a' && (text[i] | 0x20) <= u'z')
                t.text += static_cast<char16_t>(text[i++] | 0x20);
            tokens.push_back(t);
        } else if (c == u' ' || c == u'\t' || c == 0x3000) {
            ++i;
        } else {
            // Every other character becomes its own one-character separator. Separators are
            // checked only after tokenizing is done.
            DateToken t{DateToken::Sep, 0, 0, {}};
            t.text = std::u16string(1, c);
            tokens.push_back(t);
            ++i;
        }
    }
    if (tokens.empty())
        return false;

    std::vector<DateToken> dateNums;
    int monthName = 0;
    int time[3] = {0, 0, 0};
    int timeCount = 0;
    int ampm = 0; // 1 am, 2 pm
    int ymd[3] = {-1, -1, -1};
    for (std::size_t k = 0; k < tokens.size(); ++k) {
        const DateToken& t = tokens[k];
        const std::u16string next = k + 1 < tokens.size() && tokens[k + 1].kind == DateToken::Sep
                                        ? tokens[k + 1].text
                                        : std::u16string();
        const std::u16string prev =
            k > 0 && tokens[k - 1].kind == DateToken::Sep ? tokens[k - 1].text : std::u16string();
        if (t.kind == DateToken::Number) {
            if (next == u"年") {
                ymd[0] = fullYear(t.value, t.digits);
            } else if (next == u"月") {
                ymd[1] = t.value;
            } else if (next == u"日") {
                ymd[2] = t.value;
            } else if (next == u":" || prev == u":" || next == u"時" || next == u"分" || next == u"秒") {
                if (timeCount >= 3)
                    return false;
                time[timeCount++] = t.value;
            } else {
                dateNums.push_back(t);
            }
        } else if (t.kind == DateToken::Word) {
            if (t.text == u"am" || t.text == u"a")
                ampm = 1;
            else if (t.text == u"pm" || t.text == u"p")
                ampm = 2;
            else if (int m = monthFromName(t.text))
                monthName = m;
            else
                return false;
        } else {
            const char16_t s = t.text[0];
            // 午 followed by 前 or 後 sets AM or PM, and the extra increment consumes the second
            // character.
            if (s == u'午' && k + 1 < tokens.size() && tokens[k + 1].kind == DateToken::Sep) {
                if (tokens[k + 1].text == u"前")
                    ampm = 1;
                else if (tokens[k + 1].text == u"後")
                    ampm = 2;
                else
                    return false;
                ++k;
                continue;
            }
            if (s != u'/' && s != u'-' && s != u'.' && s != u',' && s != u':' && s != u'年' && s != u'月' &&
                s != u'日' && s != u'時' && s != u'分' && s != u'秒')
                return false;
        }
    }

    int y = -1, m = -1, d = -1;
    const bool explicitYmd = ymd[0] >= 0 || ymd[1] >= 0 || ymd[2] >= 0;
    if (explicitYmd) {
        // Marked year, month or day fields cannot be mixed with bare numbers or a month name. For
        // example, "3月5日" gives March 5 of currentYear.
        if (!dateNums.empty() || monthName)
            return false;
        y = ymd[0] >= 0 ? ymd[0] : currentYear;
        m = ymd[1] >= 0 ? ymd[1] : 1;
        d = ymd[2] >= 0 ? ymd[2] : 1;
    } else if (monthName) {
        m = monthName;
        if (dateNums.size() == 2) {
            // "Jan 5 2024" / "5 Jan 2024"
            d = dateNums[0].value;
            y = fullYear(dateNums[1].value, dateNums[1].digits);
            // A first number of three or more digits is the year, so "2024 Jan 5" and "Jan 5 2024"
            // both give 2024-01-05.
            if (dateNums[0].digits >= 3) {
                y = dateNums[0].value;
                d = dateNums[1].value;
            }
        } else if (dateNums.size() == 1) {
            if (dateNums[0].digits >= 3) {
                y = dateNums[0].value;
                d = 1;
            } else {
                d = dateNums[0].value;
                y = currentYear;
            }
        } else {
            return false;
        }
    } else if (dateNums.size() == 3) {
        const int a = dateNums[0].value, b = dateNums[1].value, c = dateNums[2].value;
        const int ya = fullYear(a, dateNums[0].digits), yc = fullYear(c, dateNums[2].digits);
        struct Order {
            int y, m, d;
        };
        const Order ymdOrder{ya, b, c}, mdyOrder{yc, a, b}, dmyOrder{yc, b, a};
        // monthFirst only changes whether MDY or YMD is tried first; DMY is tried last. For
        // example, "13/2/2024" fails MDY and YMD, then matches DMY as 13 February 2024.
        const Order tries[3] = {monthFirst ? mdyOrder : ymdOrder, monthFirst ? ymdOrder : mdyOrder, dmyOrder};
        bool found = false;
        for (const Order& o : tries) {
            if (validYmd(o.y, o.m, o.d)) {
                y = o.y;
                m = o.m;
                d = o.d;
                found = true;
                break;
            }
        }
        if (!found)
            return false;
    } else if (dateNums.size() == 2) {
        const int a = dateNums[0].value, b = dateNums[1].value;
        // A number of three or more digits is the year, with day 1, as in "2024/3" or "3/2024".
        // Otherwise the two numbers are month and day in currentYear, whatever monthFirst says.
        if (dateNums[0].digits >= 3) {
            y = a;
            m = b;
            d = 1;
        } else if (dateNums[1].digits >= 3) {
            y = b;
            m = a;
            d = 1;
        } else {
            y = currentYear;
            m = a;
            d = b;
        }
    } else if (!dateNums.empty()) {
        // A single bare number, or more than three, cannot be placed in date fields.
        return false;
    }

    if (timeCount == 0 && ampm)
        return false;
    if (timeCount > 0) {
        if (time[1] > 59 || time[2] > 59)
            return false;
        int h = time[0];
        if (ampm) {
            if (h < 1 || h > 12)
                return false;
            // 12 AM becomes hour 0, 12 PM stays 12, and 1 PM becomes 13.
            h = h % 12 + (ampm == 2 ? 12 : 0);
        } else if (h > 23) {
            return false;
        }
        time[0] = h;
    }
    double days = 0;
    if (y >= 0) {
        // Years below 100 from any path get the two-digit rule here, so a month-name year such as
        // "050" becomes 2050.
        if (y < 100)
            y = fullYear(y, 2);
        if (!validYmd(y, m, d))
            return false;
        days = daySerial(y, m, d);
    } else if (timeCount == 0) {
        // Text with neither a date nor a time fails. A time alone keeps days at 0, so "6:00 pm"
        // yields 0.75.
        return false;
    }
    out = combineDateTime(days, (time[0] * 3600 + time[1] * 60 + time[2]) / 86400.0);
    return true;
}

} // namespace vbs
