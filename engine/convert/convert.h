#pragma once

// What every converter shares: the converter signature, the table that the
// step driver calls by conversion kind, the two reset indexes, the choice of
// the name part a converter works on, and the owner of a record of the
// regular-expression library.

#include "engine/text/paths.h"
#include "platform/bregexp/bregexp.h"

#include <QString>

#include <array>
#include <functional>
#include <string>

class FilterHost;
class MacroHost;
class RegularConverter;
class ReplaceConverter;
class ScriptConverter;

// The kinds of conversion steps.
enum ConversionKind : int {
    ckMacro = 0,
    ckReplace = 1,
    ckFilter = 2,
    ckRegular = 3,
    ckScript = 4,      // the script function called once per entry
    ckScriptBatch = 5, // the script function called once for all checked entries
};

// Negative indexes of a converter call: reset before a run over the work
// list, reset before a preview of one entry. Only the macro and filter
// converters act on them; the others return "" and change nothing.
inline constexpr int ConvertResetRun = -1;
inline constexpr int ConvertResetPreview = -2;

// A converter: the new name (name and extension) of the work entry at
// `index`, computed from its current name; "" for a negative index.
using ConvertFunc = std::function<QString(int index, const QString& folderText, bool archiveFlag)>;

// The converters of the kinds ckMacro to ckScript, indexed by kind. The batch
// script converter (ckScriptBatch) is called directly.
inline constexpr int ConvertTableSize = 5;
using ConvertTable = std::array<ConvertFunc, ConvertTableSize>;

// The table over the engine's converters, in kind order.
ConvertTable MakeConvertTable(MacroHost& macro, ReplaceConverter& replace, FilterHost& filter,
                              RegularConverter& regular, ScriptConverter& script);

// The name part chosen by the target options of a page: the base name with
// name only, the extension (without its dot) with extension only, else the
// whole name.
NamePart ConvertTarget(bool nameOnly, bool extOnly);

// The text of a QString as the library's UTF-16 units.
inline const char16_t* utf16Units(const QString& text) {
    return reinterpret_cast<const char16_t*>(text.utf16());
}
inline std::u16string toU16(const QString& text) {
    return std::u16string(utf16Units(text), static_cast<std::size_t>(text.size()));
}

// Owns one record of the regular-expression library. The record keeps its
// compiled command while the calls pass the same command text, so one record
// serves one command over every entry of a run.
class RegexRecord {
public:
    RegexRecord() = default;
    ~RegexRecord() { BRegfreeW(record_); }
    RegexRecord(RegexRecord&& other) noexcept;
    RegexRecord& operator=(RegexRecord&& other) noexcept;
    RegexRecord(const RegexRecord&) = delete;
    RegexRecord& operator=(const RegexRecord&) = delete;

    // The library's calls on the text [start, end); the results as the library gives them.
    int match(const char16_t* command, const char16_t* start, const char16_t* end);
    int substitute(const char16_t* command, const char16_t* start, const char16_t* end);
    int transliterate(const char16_t* command, const char16_t* start, const char16_t* end);

    // Makes sure that the next match() starts a new scan instead of going on
    // in the text of the last match: the library continues a scan when the
    // next call ends at the same place and starts at or behind the last
    // match, which a new text can do by chance when it reuses the memory of
    // an old one.
    void startNewScan(const char16_t* command);

    // The record after a call; null before the first call.
    const BREGEXPW* get() const { return record_; }

private:
    BREGEXPW* record_ = nullptr;
    bool lastMatched_ = false;
};
