#include "engine/convert/regexrecord.h"

#include <utility>

RegexRecord::RegexRecord(RegexRecord&& other) noexcept
    : record_(std::exchange(other.record_, nullptr))
    , lastMatched_(std::exchange(other.lastMatched_, false)) {}

RegexRecord& RegexRecord::operator=(RegexRecord&& other) noexcept {
    if (this != &other) {
        BRegfreeW(record_);
        record_ = std::exchange(other.record_, nullptr);
        lastMatched_ = std::exchange(other.lastMatched_, false);
    }
    return *this;
}

int RegexRecord::match(const char16_t* command, const char16_t* start, const char16_t* end) {
    const int result = BMatchW(command, start, end, &record_, nullptr);
    lastMatched_ = result > 0;
    return result;
}

int RegexRecord::substitute(const char16_t* command, const char16_t* start, const char16_t* end) {
    lastMatched_ = false;
    return BSubstW(command, start, end, &record_, nullptr);
}

int RegexRecord::transliterate(const char16_t* command, const char16_t* start, const char16_t* end) {
    lastMatched_ = false;
    return BTransW(command, start, end, &record_, nullptr);
}

void RegexRecord::startNewScan(const char16_t* command) {
    if (!lastMatched_)
        return;
    // A match in this empty text of our own moves the record's last scan
    // here; no text of a caller can end where it ends.
    static const char16_t elsewhere[1] = {0};
    match(command, elsewhere, elsewhere);
}
