// Compiled PCRE2 patterns over UTF-16 text, searched with bounded work. Every regular
// expression of the program (the Perl-style commands and the script RegExp object) runs
// through this class, under the one set of limits below.
#pragma once

#include <pcre2.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kaldro::pcre2 {

// What one start position of a search may take: PCRE2's steps (match limit) and
// backtracking depth, and the memory of the whole search (the interpreter's heap, also the
// most the JIT's stack may grow to).
inline constexpr std::uint32_t matchLimit = 5'000'000;
inline constexpr std::uint32_t depthLimit = 1'000'000;
inline constexpr std::uint32_t heapLimitKib = 64 * 1024;
// The most ints the DFA matcher's workspace may grow to (16 MiB).
inline constexpr std::size_t dfaWorkspaceLimit = std::size_t{4} * 1024 * 1024;

// What one call (a match, a test, a substitution over a whole text) may take over all the
// start positions of all its searches. Each search first runs with at most an even share
// of what is left of callStepBudget for each start position it may try, which costs nothing
// extra; when a position needs more than its share, the call goes on with the full
// matchLimit per position and a clock read before each start position, and gives up once
// callTimeLimit has passed since then.
inline constexpr std::uint64_t callStepBudget = 50'000'000;
inline constexpr std::chrono::milliseconds callTimeLimit{1000};

struct CodeFree {
    void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct MatchDataFree {
    void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};
struct MatchContextFree {
    void operator()(pcre2_match_context* context) const { pcre2_match_context_free(context); }
};
struct CompileContextFree {
    void operator()(pcre2_compile_context* context) const { pcre2_compile_context_free(context); }
};
struct JitStackFree {
    void operator()(pcre2_jit_stack* stack) const { pcre2_jit_stack_free(stack); }
};

using CodePtr = std::unique_ptr<pcre2_code, CodeFree>;
using MatchDataPtr = std::unique_ptr<pcre2_match_data, MatchDataFree>;
using MatchContextPtr = std::unique_ptr<pcre2_match_context, MatchContextFree>;
using CompileContextPtr = std::unique_ptr<pcre2_compile_context, CompileContextFree>;
using JitStackPtr = std::unique_ptr<pcre2_jit_stack, JitStackFree>;

using Clock = std::function<std::chrono::steady_clock::time_point()>;

// Aborted: the search ran out of its steps, its memory or its call's budget.
enum class MatchResult { Found, NotFound, Aborted };

// The work one call may still spend. Make one at the start of a call and pass it to every
// search of that call.
class CallBudget {
public:
    // `steps` to share out before the call goes on under the clock.
    explicit CallBudget(std::uint64_t steps = callStepBudget)
        : steps_(steps) {}

private:
    friend class Regex;
    std::uint64_t steps_;
    bool timed_ = false;
    std::chrono::steady_clock::time_point deadline_{};
};

class Regex {
public:
    // `clock` tells the time for the budget of a call; steady_clock when empty.
    explicit Regex(Clock clock = {});

    // Compiles `pattern` with PCRE2 compile `options` and machine code where the JIT is
    // available. `newline` is a PCRE2_NEWLINE_* value, 0 for PCRE2's default. Returns 0, or
    // PCRE2's error code when the pattern is rejected; the previous pattern is gone either
    // way. Throws std::bad_alloc when PCRE2 cannot get memory.
    int compile(std::u16string_view pattern, std::uint32_t options, std::uint32_t newline = 0);
    bool compiled() const { return code_ != nullptr; }
    std::uint32_t captureCount() const;
    // After a rejected pattern: the offset in the pattern where PCRE2 found the fault.
    std::size_t errorOffset() const { return errorOffset_; }
    // The numbers of the groups called `name`, lowest first; none when no group has that name.
    std::vector<std::uint32_t> groupsNamed(std::u16string_view name) const;

    // Searches `subject` from `offset` with PCRE2 match `options`. An offset beyond the
    // subject finds nothing.
    MatchResult match(std::u16string_view subject, std::size_t offset, std::uint32_t options,
                      CallBudget& budget);

    // After Found: start and end offsets of the whole match, then of groups 1 to
    // captureCount(); PCRE2_UNSET for a group that took no part in the match.
    const PCRE2_SIZE* offsets() const { return ovector_; }

    // After Aborted: why. PCRE2_ERROR_MATCHLIMIT when the steps (of the position or of the
    // call's budget) ran out, PCRE2_ERROR_CALLOUT when the call's time ran out, else PCRE2's
    // code (PCRE2_ERROR_DEPTHLIMIT, PCRE2_ERROR_HEAPLIMIT, PCRE2_ERROR_JIT_STACKLIMIT, ...).
    int abortCode() const { return abortCode_; }

    // After Aborted: whether PCRE2's DFA matcher, which follows all ways through the pattern
    // side by side instead of one after another (so that nested quantifiers cost it no
    // backtracking), shows that the search from `offset` finds nothing. It runs in what is
    // left of the call's time, and declines patterns whose matches it does not decide as
    // the search does: back references (which it refuses), atomic groups, possessive
    // quantifiers, recursion, conditions and verbs.
    bool noMatchShown(std::u16string_view subject, std::size_t offset, std::uint32_t options,
                      CallBudget& budget);

private:
    int run(const pcre2_code* code, std::u16string_view subject, std::size_t offset, std::uint32_t options);
    bool takeLargeJitStack();
    void setMatchLimit(std::uint32_t limit);
    MatchResult charge(int rc, std::uint64_t positions, std::size_t offset, std::uint64_t share,
                       CallBudget& budget) const;
    MatchResult aborted(int rc);
    MatchResult afterFailure(int rc, std::u16string_view subject, std::size_t offset, std::uint32_t options,
                             std::uint64_t share, CallBudget& budget);
    MatchResult matchTimed(std::u16string_view subject, std::size_t offset, std::uint32_t options,
                           CallBudget& budget);
    const pcre2_code* timedCode();
    void startClock(CallBudget& budget) const;

    Clock clock_;
    std::u16string pattern_;
    std::uint32_t options_ = 0;
    std::uint32_t newline_ = 0;
    std::size_t errorOffset_ = 0;
    int abortCode_ = 0;
    CodePtr code_;
    // The same pattern with a callout before each start position, which reads the clock;
    // built when a call first needs it.
    CodePtr timedCode_;
    bool timedCodeTried_ = false;
    // The same pattern for the DFA matcher, with a callout before each of its items, which
    // reads the clock; built when a call first needs it, and only for a pattern it decides.
    CodePtr dfaCode_;
    bool dfaCodeTried_ = false;
    MatchDataPtr matchData_;
    const PCRE2_SIZE* ovector_ = nullptr;
    MatchContextPtr matchContext_;
    std::uint32_t matchLimitSet_ = 0;
    bool largeJitStack_ = false;
};

// The first try of a search runs inline: most searches end there, and a call per search
// would cost as much as a short search itself.
[[gnu::always_inline]] inline MatchResult Regex::match(std::u16string_view subject, std::size_t offset,
                                                       std::uint32_t options, CallBudget& budget) {
    if (!code_ || offset > subject.size())
        return MatchResult::NotFound;
    if (budget.timed_)
        return matchTimed(subject, offset, options, budget);
    const std::uint64_t positions = subject.size() - offset + 1;
    // A power of two at most steps / positions: no division, and the same value for most
    // searches of a call, so that the limit seldom needs setting.
    const std::uint64_t share =
        std::min<std::uint64_t>(matchLimit, std::bit_floor(budget.steps_ >> std::bit_width(positions - 1)));
    if (share == 0)
        return matchTimed(subject, offset, options, budget);
    if (share != matchLimitSet_)
        setMatchLimit(static_cast<std::uint32_t>(share));
    const int rc = pcre2_match(code_.get(), reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(),
                               offset, options, matchData_.get(), matchContext_.get());
    if (rc < 0 && rc != PCRE2_ERROR_NOMATCH)
        return afterFailure(rc, subject, offset, options, share, budget);
    return charge(rc, positions, offset, share, budget);
}

// Every start position a search tried took at most its share of the steps.
inline MatchResult Regex::charge(int rc, std::uint64_t positions, std::size_t offset, std::uint64_t share,
                                 CallBudget& budget) const {
    const std::uint64_t tried = rc >= 0 ? std::max<std::size_t>(ovector_[0], offset) - offset + 1 : positions;
    budget.steps_ -= tried * share;
    return rc >= 0 ? MatchResult::Found : MatchResult::NotFound;
}

} // namespace kaldro::pcre2
