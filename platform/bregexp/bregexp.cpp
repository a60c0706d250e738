#include "platform/bregexp/bregexp.h"

#include "platform/bregexp/command.h"
#include "platform/bregexp/messages.h"
#include "platform/bregexp/pattern.h"
#include "platform/bregexp/replacement.h"
#include "platform/bregexp/transliteration.h"

#include "platform/pcre2/regex.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

using kaldro::bregexp::Command;
using kaldro::bregexp::CommandKind;
using kaldro::pcre2::MatchResult;

struct BRegexpState {
    // The command this state was prepared for; reused while unchanged.
    bool prepared = false;
    CommandKind kind = CommandKind::Match;
    std::u16string commandText;

    kaldro::pcre2::Regex regex;
    // What the message of a search that runs into its limits names as its likely cause.
    std::u16string nestedRepeat;
    int groupCount = 0;
    bool global = false; // s///g: every occurrence
    kaldro::bregexp::Replacement replacement;
    kaldro::bregexp::Transliteration transliteration;

    std::u16string output;
    std::vector<const char16_t*> starts{nullptr};
    std::vector<const char16_t*> ends{nullptr};

    // The last match found by BMatchW, so that a call that starts at or
    // behind its end in the same text continues in that text (anchors and
    // look-behind see the text before the start; an empty match is not
    // found twice at one place).
    bool hasMatch = false;
    const char16_t* subjectStart = nullptr;
    const char16_t* subjectEnd = nullptr;
    std::size_t lastEnd = 0;
    bool lastEmpty = false;
};

namespace {

void writeMessage(char16_t* message, std::u16string_view text) {
    if (!message)
        return;
    const std::size_t length = std::min<std::size_t>(text.size(), BREGEXP_MESSAGE_SIZE - 1);
    std::copy_n(text.begin(), length, message);
    message[length] = 0;
}

int reject(char16_t* message, std::u16string_view text) {
    writeMessage(message, text);
    return BREGEXP_ERROR_COMMAND;
}

void clearMatch(BREGEXPW& record) {
    BRegexpState& state = *record.state;
    std::fill(state.starts.begin(), state.starts.end(), nullptr);
    std::fill(state.ends.begin(), state.ends.end(), nullptr);
}

// A search ran into its limits: the command stands, but this text has no answer.
int stopped(BREGEXPW& record, char16_t* message) {
    clearMatch(record);
    writeMessage(message,
                 kaldro::bregexp::limitMessage(record.state->regex.abortCode(), record.state->nestedRepeat));
    return BREGEXP_ERROR_LIMIT;
}

void setGroups(BREGEXPW& record, int groupCount) {
    BRegexpState& state = *record.state;
    state.groupCount = groupCount;
    state.starts.assign(static_cast<std::size_t>(groupCount) + 1, nullptr);
    state.ends.assign(static_cast<std::size_t>(groupCount) + 1, nullptr);
    record.matchStart = state.starts.data();
    record.matchEnd = state.ends.data();
    record.groupCount = groupCount;
}

uint32_t compileFlags(std::u16string_view options) {
    // Several groups may share a name, as in Perl.
    uint32_t flags = PCRE2_UTF | PCRE2_UCP | PCRE2_MATCH_INVALID_UTF | PCRE2_DUPNAMES;
    for (const char16_t option : options) {
        if (option == u'i')
            flags |= PCRE2_CASELESS;
        else if (option == u'm')
            flags |= PCRE2_MULTILINE;
        else if (option == u's')
            flags |= PCRE2_DOTALL;
        else if (option == u'x')
            flags |= PCRE2_EXTENDED;
    }
    return flags;
}

bool compile(BRegexpState& state, const Command& command, char16_t* message) {
    const uint32_t flags = compileFlags(command.options);
    const kaldro::bregexp::PatternText pattern(command.pattern, (flags & PCRE2_EXTENDED) != 0,
                                               (flags & PCRE2_CASELESS) != 0);
    const int errorCode = state.regex.compile(pattern.text(), flags);
    if (errorCode != 0) {
        writeMessage(message,
                     kaldro::bregexp::compileErrorMessage(errorCode, command.pattern,
                                                          pattern.originalOffset(state.regex.errorOffset())));
        return false;
    }
    state.nestedRepeat = kaldro::bregexp::nestedRepeat(command.pattern);
    return true;
}

// A search from `offset`, which is NotFound also where it ran into its limits but the DFA
// matcher shows that it would have found nothing (as perl answers "^(\\w+\\s?)+\\.jpg$"
// on a long name without ".jpg" at once).
MatchResult search(BRegexpState& state, std::u16string_view subject, std::size_t offset, uint32_t options,
                   kaldro::pcre2::CallBudget& budget) {
    const MatchResult result = state.regex.match(subject, offset, options, budget);
    if (result == MatchResult::Aborted && state.regex.noMatchShown(subject, offset, options, budget))
        return MatchResult::NotFound;
    return result;
}

// True when the NUL-terminated `text` equals `held` (which holds no NUL):
// one pass that stops at the first difference, as each call makes this test.
bool sameCommand(const std::u16string& held, const char16_t* text) {
    for (const char16_t unit : held) {
        if (*text++ != unit)
            return false;
    }
    return *text == 0;
}

// Prepares the record for the NUL-terminated command `text` unless it
// already holds it. On failure the message is written and false returned.
bool prepare(BREGEXPW& record, CommandKind kind, const char16_t* text, char16_t* message) {
    BRegexpState& state = *record.state;
    if (state.prepared && state.kind == kind && sameCommand(state.commandText, text))
        return true;
    const std::u16string_view commandText(text);
    state.prepared = false;
    state.hasMatch = false;
    setGroups(record, 0);

    Command command;
    std::u16string error;
    if (!kaldro::bregexp::parseCommand(commandText, kind, command, error)) {
        reject(message, error);
        return false;
    }
    if (kind == CommandKind::Transliterate) {
        if (!state.transliteration.parse(command.pattern, command.replacement, command.options, error)) {
            reject(message, error);
            return false;
        }
    } else {
        if (kind == CommandKind::Substitute && !state.replacement.parse(command.replacement, error)) {
            reject(message, error);
            return false;
        }
        if (!compile(state, command, message))
            return false;
        state.replacement.bindNames(state.regex);
        setGroups(record, static_cast<int>(state.regex.captureCount()));
    }
    state.global = command.options.find(u'g') != std::u16string::npos;
    state.kind = kind;
    state.commandText.assign(commandText);
    state.prepared = true;
    return true;
}

// Points the record's match arrays at the last match in `subject`.
void storeMatch(BRegexpState& state, const char16_t* subject) {
    const PCRE2_SIZE* offsets = state.regex.offsets();
    for (std::size_t group = 0; group < state.starts.size(); ++group) {
        const PCRE2_SIZE start = offsets[2 * group];
        const bool set = start != PCRE2_UNSET;
        state.starts[group] = set ? subject + start : nullptr;
        state.ends[group] = set ? subject + offsets[2 * group + 1] : nullptr;
    }
}

int match(BREGEXPW& record, const char16_t* targetStart, const char16_t* targetEnd, char16_t* message) {
    BRegexpState& state = *record.state;
    const char16_t* base = targetStart;
    std::size_t offset = 0;
    uint32_t options = 0;
    if (state.hasMatch && targetEnd == state.subjectEnd &&
        targetStart >= state.subjectStart + state.lastEnd) {
        base = state.subjectStart;
        offset = static_cast<std::size_t>(targetStart - base);
        if (state.lastEmpty && offset == state.lastEnd)
            options = PCRE2_NOTEMPTY_ATSTART;
    }
    state.hasMatch = false;
    const std::u16string_view subject(base, static_cast<std::size_t>(targetEnd - base));
    kaldro::pcre2::CallBudget budget;
    const MatchResult result = search(state, subject, offset, options, budget);
    if (result == MatchResult::Aborted)
        return stopped(record, message);
    if (result == MatchResult::NotFound) {
        clearMatch(record);
        return 0;
    }
    const PCRE2_SIZE* offsets = state.regex.offsets();
    state.hasMatch = true;
    state.subjectStart = base;
    state.subjectEnd = targetEnd;
    state.lastEnd = offsets[1];
    state.lastEmpty = offsets[0] == offsets[1];
    storeMatch(state, base);
    return 1;
}

int substitute(BREGEXPW& record, std::u16string_view target, char16_t* message) {
    BRegexpState& state = *record.state;
    std::u16string& out = state.output;
    out.clear();
    int count = 0;
    std::size_t copied = 0;
    std::size_t offset = 0;
    uint32_t options = 0;
    // One budget for the whole text: a runaway pattern cannot take it again at each match.
    kaldro::pcre2::CallBudget budget;
    while (offset <= target.size()) {
        const MatchResult result = search(state, target, offset, options, budget);
        if (result == MatchResult::Aborted)
            return stopped(record, message);
        if (result == MatchResult::NotFound)
            break;
        const PCRE2_SIZE* offsets = state.regex.offsets();
        const std::size_t start = offsets[0];
        const std::size_t end = offsets[1];
        out.append(target.substr(copied, start - copied));
        state.replacement.expand(out, target, offsets, state.groupCount);
        copied = end;
        storeMatch(state, target.data());
        ++count;
        if (!state.global)
            break;
        // After an empty match the next one must not be empty at the same
        // place, as in Perl's s///g.
        options = start == end ? PCRE2_NOTEMPTY_ATSTART : 0;
        offset = end;
    }
    if (count == 0) {
        clearMatch(record);
        return 0;
    }
    out.append(target.substr(copied));
    record.output = out.data();
    record.outputEnd = out.data() + out.size();
    return count;
}

int transliterate(BREGEXPW& record, std::u16string_view target) {
    BRegexpState& state = *record.state;
    const int found = state.transliteration.apply(target, state.output);
    if (found == 0)
        return 0;
    record.output = state.output.data();
    record.outputEnd = state.output.data() + state.output.size();
    return found;
}

int run(CommandKind kind, const char16_t* command, const char16_t* targetStart, const char16_t* targetEnd,
        BREGEXPW** record, char16_t* message) {
    writeMessage(message, u"");
    if (!record)
        return reject(message, u"レコードのポインタがありません");
    if (!command)
        return reject(message, u"コマンドがありません");
    if (targetEnd < targetStart || (!targetStart && targetEnd))
        return reject(message, u"対象の文字列の範囲が不正です");
    if (!targetStart)
        targetStart = targetEnd = u"";
    try {
        if (!*record) {
            auto state = std::make_unique<BRegexpState>();
            auto created = std::make_unique<BREGEXPW>();
            created->matchStart = state->starts.data();
            created->matchEnd = state->ends.data();
            created->state = state.release();
            *record = created.release();
        }
        BREGEXPW& current = **record;
        current.output = nullptr;
        current.outputEnd = nullptr;
        if (!prepare(current, kind, command, message))
            return BREGEXP_ERROR_COMMAND;
        const std::u16string_view target(targetStart, static_cast<std::size_t>(targetEnd - targetStart));
        switch (kind) {
        case CommandKind::Match:
            return match(current, targetStart, targetEnd, message);
        case CommandKind::Substitute:
            current.state->hasMatch = false;
            return substitute(current, target, message);
        case CommandKind::Transliterate:
            current.state->hasMatch = false;
            return transliterate(current, target);
        }
    } catch (const std::exception&) {
        // Nothing may be thrown across the C interface.
        if (*record)
            (*record)->state->prepared = false;
        return reject(message, u"メモリーが足りません");
    }
    return BREGEXP_ERROR_COMMAND;
}

} // namespace

extern "C" {

int BMatchW(const char16_t* command, const char16_t* targetStart, const char16_t* targetEnd,
            BREGEXPW** record, char16_t* message) {
    return run(CommandKind::Match, command, targetStart, targetEnd, record, message);
}

int BSubstW(const char16_t* command, const char16_t* targetStart, const char16_t* targetEnd,
            BREGEXPW** record, char16_t* message) {
    return run(CommandKind::Substitute, command, targetStart, targetEnd, record, message);
}

int BTransW(const char16_t* command, const char16_t* targetStart, const char16_t* targetEnd,
            BREGEXPW** record, char16_t* message) {
    return run(CommandKind::Transliterate, command, targetStart, targetEnd, record, message);
}

void BRegfreeW(BREGEXPW* record) {
    if (!record)
        return;
    delete record->state;
    delete record;
}
}
