#include "engine/convert/convert.h"

#include "engine/plugins/filterhost.h"
#include "engine/plugins/macrohost.h"
#include "engine/convert/regularconverter.h"
#include "engine/convert/replaceconverter.h"
#include "engine/convert/scriptconverter.h"

#include <utility>

ConvertTable MakeConvertTable(MacroHost& macro, ReplaceConverter& replace, FilterHost& filter,
                              RegularConverter& regular, ScriptConverter& script) {
    return ConvertTable{
        [&macro](int index, const QString& folderText, bool archiveFlag) {
            return macro.MacroConvert(index, folderText, archiveFlag);
        },
        [&replace](int index, const QString& folderText, bool archiveFlag) {
            return replace.ReplaceConvert(index, folderText, archiveFlag);
        },
        [&filter](int index, const QString& folderText, bool archiveFlag) {
            return filter.FilterConvert(index, folderText, archiveFlag);
        },
        [&regular](int index, const QString& folderText, bool archiveFlag) {
            return regular.RegularConvert(index, folderText, archiveFlag);
        },
        [&script](int index, const QString& folderText, bool archiveFlag) {
            return script.ScriptConvert(index, folderText, archiveFlag);
        },
    };
}

NamePart ConvertTarget(bool nameOnly, bool extOnly) {
    if (nameOnly)
        return NamePart::Base;
    if (extOnly)
        return NamePart::Extension;
    return NamePart::Whole;
}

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
