#include "platform/pcre2/regex.h"

#include <algorithm>
#include <array>
#include <bit>
#include <new>
#include <vector>

namespace kaldro::pcre2 {

namespace {

PCRE2_SPTR units(const char16_t* text) {
    return reinterpret_cast<PCRE2_SPTR>(text);
}

// The JIT's own stack of 32 KiB serves most searches. A pattern that needs more (a long
// subject under a repeated group) goes on with one stack per thread shared by every search
// on it, which starts small and grows on demand up to the heap limit, so that machine code
// handles long subjects as far as the interpreter would.
pcre2_jit_stack* threadJitStack(void*) {
    thread_local const JitStackPtr stack(
        pcre2_jit_stack_create(32 * 1024, std::size_t{heapLimitKib} * 1024, nullptr));
    return stack.get();
}

// The pattern's code for the interpreter and the DFA matcher alone.
CodePtr compileInterpreted(std::u16string_view text, std::uint32_t options, std::uint32_t newline,
                           int& errorCode, PCRE2_SIZE& errorOffset) {
    CompileContextPtr context;
    if (newline != 0) {
        context.reset(pcre2_compile_context_create(nullptr));
        if (!context)
            throw std::bad_alloc();
        pcre2_set_newline(context.get(), newline);
    }
    return CodePtr(
        pcre2_compile(units(text.data()), text.size(), options, &errorCode, &errorOffset, context.get()));
}

CodePtr compileText(std::u16string_view text, std::uint32_t options, std::uint32_t newline, int& errorCode,
                    PCRE2_SIZE& errorOffset) {
    CodePtr code = compileInterpreted(text, options, newline, errorCode, errorOffset);
    if (code)
        // A pattern serves a whole run of searches, so machine code pays for itself; where
        // the JIT is unavailable the interpreter runs the same code.
        pcre2_jit_compile(code.get(), PCRE2_JIT_COMPLETE);
    return code;
}

// Length of the items that must open a pattern, such as (*UTF) or (*LIMIT_MATCH=10): a
// run of "(*NAME)" and "(*NAME=digits)" that are not backtracking verbs.
std::size_t startItemsLength(std::u16string_view pattern) {
    static constexpr std::array<std::u16string_view, 7> verbs = {u"ACCEPT", u"FAIL", u"F",   u"COMMIT",
                                                                 u"PRUNE",  u"SKIP", u"THEN"};
    std::size_t end = 0;
    while (pattern.substr(end).starts_with(u"(*")) {
        const std::size_t close = pattern.find(u')', end + 2);
        if (close == std::u16string_view::npos)
            break;
        const std::u16string_view name = pattern.substr(end + 2, close - end - 2);
        const bool plain = !name.empty() && std::all_of(name.begin(), name.end(), [](char16_t c) {
            return (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_' || c == u'=';
        });
        if (!plain || std::find(verbs.begin(), verbs.end(), name) != verbs.end())
            break;
        end = close + 1;
    }
    return end;
}

// Whether the DFA matcher finds a match exactly where the search would find one: not for
// atomic groups, possessive quantifiers, recursion and calls of groups, conditions and
// verbs, which it runs with other effects or not at all. Read from the pattern's text, so
// that anything that looks like one of them counts.
bool dfaDecides(std::u16string_view pattern) {
    static constexpr std::array<std::u16string_view, 13> declined = {
        u"(?>", u"(*", u"(?R", u"(?&", u"(?P>", u"(?(", u"(?+", u"\\g<", u"\\g'", u"++", u"*+", u"?+", u"}+"};
    for (const std::u16string_view item : declined) {
        if (pattern.find(item) != std::u16string_view::npos)
            return false;
    }
    // (?1) and (?-1): calls of numbered groups.
    for (std::size_t pos = pattern.find(u"(?"); pos != std::u16string_view::npos;
         pos = pattern.find(u"(?", pos + 2)) {
        std::size_t next = pos + 2;
        if (next < pattern.size() && pattern[next] == u'-')
            ++next;
        if (next < pattern.size() && pattern[next] >= u'0' && pattern[next] <= u'9')
            return false;
    }
    return true;
}

struct Timer {
    const Clock* clock;
    std::chrono::steady_clock::time_point deadline;
};

// Called before each start position of a timed search: ends the search once its call is
// out of time.
int checkTime(pcre2_callout_block*, void* data) {
    const Timer& timer = *static_cast<const Timer*>(data);
    return (*timer.clock)() < timer.deadline ? 0 : PCRE2_ERROR_CALLOUT;
}

} // namespace

Regex::Regex(Clock clock)
    : clock_(clock ? std::move(clock) : Clock([] { return std::chrono::steady_clock::now(); })) {}

int Regex::compile(std::u16string_view pattern, std::uint32_t options, std::uint32_t newline) {
    code_.reset();
    timedCode_.reset();
    timedCodeTried_ = false;
    dfaCode_.reset();
    dfaCodeTried_ = false;
    matchData_.reset();
    ovector_ = nullptr;
    pattern_.assign(pattern);
    options_ = options;
    newline_ = newline;
    if (!matchContext_) {
        MatchContextPtr context(pcre2_match_context_create(nullptr));
        if (!context)
            throw std::bad_alloc();
        pcre2_set_depth_limit(context.get(), depthLimit);
        pcre2_set_heap_limit(context.get(), heapLimitKib);
        matchContext_ = std::move(context);
    }
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    CodePtr code = compileText(pattern_, options, newline, errorCode, errorOffset);
    errorOffset_ = code ? 0 : errorOffset;
    if (!code)
        return errorCode;
    matchData_.reset(pcre2_match_data_create_from_pattern(code.get(), nullptr));
    if (!matchData_)
        throw std::bad_alloc();
    ovector_ = pcre2_get_ovector_pointer(matchData_.get());
    code_ = std::move(code);
    return 0;
}

std::uint32_t Regex::captureCount() const {
    std::uint32_t count = 0;
    if (code_)
        pcre2_pattern_info(code_.get(), PCRE2_INFO_CAPTURECOUNT, &count);
    return count;
}

std::vector<std::uint32_t> Regex::groupsNamed(std::u16string_view name) const {
    std::vector<std::uint32_t> groups;
    std::uint32_t count = 0;
    std::uint32_t entrySize = 0;
    PCRE2_SPTR table = nullptr;
    if (!code_ || pcre2_pattern_info(code_.get(), PCRE2_INFO_NAMECOUNT, &count) != 0 ||
        pcre2_pattern_info(code_.get(), PCRE2_INFO_NAMEENTRYSIZE, &entrySize) != 0 ||
        pcre2_pattern_info(code_.get(), PCRE2_INFO_NAMETABLE, &table) != 0)
        return groups;
    // Each entry: the group number in one unit, then the name, ended by a zero.
    for (std::uint32_t i = 0; i < count; ++i) {
        const PCRE2_SPTR entry = table + std::size_t{i} * entrySize;
        const std::u16string_view entryName(reinterpret_cast<const char16_t*>(entry + 1));
        if (entryName == name)
            groups.push_back(entry[0]);
    }
    std::sort(groups.begin(), groups.end());
    return groups;
}

const pcre2_code* Regex::timedCode() {
    if (timedCodeTried_)
        return timedCode_.get();
    timedCodeTried_ = true;
    // A callout at the head of the pattern (behind the items that must open it) is reached
    // at each start position: PCRE2 tries the first alternative first everywhere. It
    // matches the empty text, so the pattern keeps its meaning.
    const std::size_t split = startItemsLength(pattern_);
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    timedCode_ = compileText(pattern_.substr(0, split) + u"(?C)" + pattern_.substr(split), options_, newline_,
                             errorCode, errorOffset);
    return timedCode_.get();
}

int Regex::run(const pcre2_code* code, std::u16string_view subject, std::size_t offset,
               std::uint32_t options) {
    return pcre2_match(code, units(subject.data()), subject.size(), offset, options, matchData_.get(),
                       matchContext_.get());
}

bool Regex::takeLargeJitStack() {
    if (largeJitStack_)
        return false;
    largeJitStack_ = true;
    pcre2_jit_stack_assign(matchContext_.get(), threadJitStack, nullptr);
    return true;
}

void Regex::setMatchLimit(std::uint32_t limit) {
    pcre2_set_match_limit(matchContext_.get(), limit);
    matchLimitSet_ = limit;
}

MatchResult Regex::aborted(int rc) {
    abortCode_ = rc;
    return MatchResult::Aborted;
}

MatchResult Regex::afterFailure(int rc, std::u16string_view subject, std::size_t offset,
                                std::uint32_t options, std::uint64_t share, CallBudget& budget) {
    if (rc == PCRE2_ERROR_JIT_STACKLIMIT && takeLargeJitStack()) {
        rc = run(code_.get(), subject, offset, options);
        if (rc >= 0 || rc == PCRE2_ERROR_NOMATCH)
            return charge(rc, subject.size() - offset + 1, offset, share, budget);
    }
    if (rc != PCRE2_ERROR_MATCHLIMIT || share == matchLimit)
        return aborted(rc);
    return matchTimed(subject, offset, options, budget);
}

void Regex::startClock(CallBudget& budget) const {
    if (!budget.timed_) {
        budget.timed_ = true;
        budget.deadline_ = clock_() + callTimeLimit;
    }
}

MatchResult Regex::matchTimed(std::u16string_view subject, std::size_t offset, std::uint32_t options,
                              CallBudget& budget) {
    startClock(budget);
    const pcre2_code* timed = timedCode();
    if (!timed)
        return aborted(PCRE2_ERROR_MATCHLIMIT);
    Timer timer{&clock_, budget.deadline_};
    setMatchLimit(matchLimit);
    pcre2_set_callout(matchContext_.get(), checkTime, &timer);
    int rc = run(timed, subject, offset, options);
    if (rc == PCRE2_ERROR_JIT_STACKLIMIT && takeLargeJitStack())
        rc = run(timed, subject, offset, options);
    pcre2_set_callout(matchContext_.get(), nullptr, nullptr);
    if (rc >= 0)
        return MatchResult::Found;
    return rc == PCRE2_ERROR_NOMATCH ? MatchResult::NotFound : aborted(rc);
}

bool Regex::noMatchShown(std::u16string_view subject, std::size_t offset, std::uint32_t options,
                         CallBudget& budget) {
    if (!code_ || offset > subject.size())
        return false;
    if (!dfaCodeTried_) {
        dfaCodeTried_ = true;
        if (dfaDecides(pattern_)) {
            // A callout before every item: a single start position can take the DFA matcher
            // long when its states multiply, and each of them reads the clock.
            int errorCode = 0;
            PCRE2_SIZE errorOffset = 0;
            // The DFA matcher refuses PCRE2_MATCH_INVALID_UTF: without it, a subject that is
            // not valid UTF is an error, and so shows nothing.
            const std::uint32_t dfaOptions = (options_ & ~PCRE2_MATCH_INVALID_UTF) | PCRE2_AUTO_CALLOUT;
            dfaCode_ = compileInterpreted(pattern_, dfaOptions, newline_, errorCode, errorOffset);
        }
    }
    if (!dfaCode_)
        return false;
    startClock(budget);
    Timer timer{&clock_, budget.deadline_};
    pcre2_set_callout(matchContext_.get(), checkTime, &timer);
    // The matcher's workspace holds its states at two places of the subject; it asks for
    // more where they multiply.
    std::vector<int> workspace(1024);
    int rc = 0;
    while ((rc = pcre2_dfa_match(dfaCode_.get(), units(subject.data()), subject.size(), offset,
                                 options | PCRE2_DFA_SHORTEST, matchData_.get(), matchContext_.get(),
                                 workspace.data(), workspace.size())) == PCRE2_ERROR_DFA_WSSIZE &&
           workspace.size() < dfaWorkspaceLimit)
        workspace.resize(workspace.size() * 4);
    pcre2_set_callout(matchContext_.get(), nullptr, nullptr);
    return rc == PCRE2_ERROR_NOMATCH;
}

} // namespace kaldro::pcre2
