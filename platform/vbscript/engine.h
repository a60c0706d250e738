// The state of a run that the interpreter shares with the built-in functions and objects:
// the Err object, the random sequence, the clock, the safe subset and the budget of work.
#pragma once

#include "platform/vbscript/value.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

namespace vbs {

// State of the Err object.
struct ErrState {
    int number = 0;
    std::u16string description;
    std::u16string source;
    std::u16string helpFile;
    int helpContext = 0;
};

// What text given to the interpreter at run time holds.
enum class CodeKind : std::uint8_t {
    Expression, // Eval: its value
    Local,      // Execute: statements run where the call is
    Global,     // ExecuteGlobal: statements run at global level
};

class Engine {
public:
    virtual ~Engine() = default;
    bool safeSubset = false;
    // The work one Run (or the global code of one AddCode) may do: statements and loop
    // rounds, each copied character counting as a fraction of a step, and a bound on the
    // elapsed time measured with `ticks` (a monotonic clock; the steady clock when empty).
    // The host sets these limits.
    std::uint64_t budget = UINT64_MAX - 1;
    std::chrono::milliseconds timeLimit = std::chrono::milliseconds::max();
    // Bytes the script values of the thread may hold during a run.
    std::size_t memoryLimit = SIZE_MAX;
    std::function<std::chrono::nanoseconds()> ticks;
    // Asked with the budget, every so many steps; true ends the run with errRunCancelled.
    std::function<bool()> interrupt;
    // Local time as a VBScript date; the system clock when empty.
    std::function<double()> clock;
    ErrState err;
    // The locale id of GetLocale and SetLocale. Dates, numbers and texts keep their Japanese
    // forms whatever it is.
    std::int32_t locale = systemLocale;
    static constexpr std::int32_t systemLocale = 1041; // Japanese
    std::uint32_t rndSeed = 0x50000;
    double lastRnd = 0;

    double now() const;
    // Eval, Execute and ExecuteGlobal: the text run in the scope of the calling code.
    virtual Value runText(const std::u16string& code, CodeKind kind) = 0;
    // GetRef: an object that calls the global procedure when it is called.
    virtual Value procedureRef(const std::u16string& name) = 0;
    Object* errObject();
    void setErr(const VbError& e);

    // Starts a run: its budget, time and memory limit, and the stack bound of this thread.
    void startBudget();
    // One statement or loop round.
    void step() {
        if (++m_steps >= m_nextCheck)
            checkBudget();
    }
    // Counts characters or elements copied or scanned against the budget.
    void chargeCopy(std::size_t units) {
        m_copied += units;
        if (m_copied >= copiesPerStep)
            spendCopies();
    }
    // After a built-in function: counts the text or array it made and looks at the clock
    // when its first argument was a long text.
    void afterBuiltin(const Value& result, Value** args, int count) {
        if (result.isString())
            chargeCopy(result.rawStr().size());
        else if (result.isArray())
            chargeCopy(result.rawArray()->data.size());
        watchCall(args, count);
    }
    // Units of one statement's work (characters or elements made) between two
    // looks at the clock, so that a single statement that makes a large text
    // or array ends within the time limit instead of seconds after it.
    static constexpr std::size_t unitsPerClockLook = std::size_t(1) << 20;
    // Makes `text` `count` copies of `c` long, looking at the clock as it goes.
    void fillText(std::u16string& text, std::size_t count, char16_t c) {
        text.reserve(count);
        while (text.size() < count) {
            text.append(std::min(unitsPerClockLook, count - text.size()), c);
            checkTime();
        }
    }
    // Gives `items` `count` elements, looking at the clock as it goes.
    template <typename Items> void growItems(Items& items, std::size_t count) {
        if (count > items.size())
            items.reserve(count);
        while (items.size() < count) {
            items.resize(items.size() + std::min(unitsPerClockLook, count - items.size()));
            checkTime();
        }
        items.resize(count);
    }
    // Looks at the clock after a call whose first argument was a long text.
    void watchCall(Value** args, int count) {
        if (count > 0 && args[0]->isString() && args[0]->rawStr().size() >= longArguments)
            checkTime();
    }
    // The arguments of the built-in function being called that its call made (not variables):
    // a function may take the text of such an argument over.
    struct CallTemporaries {
        Value* values = nullptr;
        int count = 0;
    };
    // Marks the temporaries of the call about to be made and returns the marks it replaces.
    CallTemporaries markCallTemporaries(CallTemporaries temporaries) {
        std::swap(temporaries, m_callTemporaries);
        return temporaries;
    }
    // The string of argument i of the built-in function being called when the function may
    // change its text in place: a string the call made that nothing else holds; null otherwise.
    StrObj* ownedText(Value** args, int i) const {
        const std::less<const Value*> before;
        Value* v = args[i];
        if (before(v, m_callTemporaries.values) ||
            !before(v, m_callTemporaries.values + m_callTemporaries.count) || !v->isString() ||
            v->strObj()->refs != 1)
            return nullptr;
        return v->strObj();
    }
    // Raises errOutOfStack when the native stack is nearly used up; every recursion of the
    // interpreter (blocks, calls, operators, arguments) passes here.
    void checkStack() const {
        if (reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)) < m_stackFloor)
            raise(errOutOfStack);
    }

protected:
    void setErrObject(Value errObject) { m_errObject = std::move(errObject); }

private:
    // Characters or elements copied that count as one step: about the time a statement takes.
    static constexpr std::size_t copiesPerStep = 16;
    // A text argument of a call from this length on makes the clock be looked at after the call.
    static constexpr std::size_t longArguments = 4096;

    void spendCopies();
    void checkBudget();
    void checkTime();
    std::chrono::nanoseconds elapsedTicks() const;

    std::uint64_t m_steps = 0;
    std::uint64_t m_nextCheck = 0; // m_steps at which budget and time are looked at next
    std::size_t m_copied = 0;      // copied units not yet counted as a step
    std::chrono::nanoseconds m_started{};
    std::uintptr_t m_stackFloor = 0;
    CallTemporaries m_callTemporaries;
    Value m_errObject;
};

} // namespace vbs
