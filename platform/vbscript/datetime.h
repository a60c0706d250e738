// VBScript dates: days since 1899-12-30 as a double, the fraction being the time of day
// (for dates before 1899-12-30 the fraction still counts forward from midnight). Texts use
// the Japanese forms: "2024/01/05 9:04:05".
#pragma once

#include <string>
#include <string_view>

namespace vbs {

constexpr double minDate = -657434; // 100-01-01
constexpr double maxDate = 2958465; // 9999-12-31

struct DateParts {
    int year = 1899, month = 12, day = 30;
    int hour = 0, minute = 0, second = 0;
};

// Day number of a calendar date; month and day may lie outside their ranges and carry over
// (DateSerial's rules).
double daySerial(int year, int month, int day);
// The date with the time fraction added, on the right side of day numbers below zero.
double combineDateTime(double days, double time);
DateParts splitDate(double serial);
double timeOfDay(double serial); // 0 <= t < 1
double datePart(double serial);  // the day without its time
int weekdayOf(double serial);    // 1 = Sunday
bool validDate(double serial);

std::u16string formatDate(double serial);      // general format
std::u16string formatLongDate(double serial);  // 2024年1月5日
std::u16string formatShortDate(double serial); // 2024/01/05
std::u16string formatLongTime(double serial);  // 9:04:05
std::u16string formatShortTime(double serial); // 09:04

// Parses a date and/or time text. `monthFirst` prefers m/d/y over y/m/d for three numbers
// (date literals in code); `currentYear` completes a date without a year.
bool parseDateText(std::u16string_view text, double& out, bool monthFirst = false, int currentYear = 0);

} // namespace vbs
