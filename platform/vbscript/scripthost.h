// The script host: an embedded VBScript interpreter. Code is added with AddCode and its
// functions are called by name with Run. Every failure of a script (syntax or run time)
// throws a ScriptException and is kept as the host's last error.
#pragma once

#include "platform/vbscript/errors.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vbs {
class ArrayObj;
class Interpreter;
class Value;
} // namespace vbs

// A value passed to or returned from Run: Empty, a string, or a one-dimensional array of
// strings with lower bound 0.
class ScriptValue {
public:
    enum class Kind { Empty, String, Array };

    ScriptValue() = default;
    ScriptValue(std::u16string text);
    ScriptValue(std::vector<std::u16string> items);

    Kind kind() const { return m_kind; }
    bool isEmpty() const { return m_kind == Kind::Empty; }
    bool isArray() const { return m_kind == Kind::Array; }
    // The string; a returned number, boolean or date comes back as its VBScript text.
    const std::u16string& text() const { return m_text; }
    // The elements of an array in index order.
    const std::vector<std::u16string>& items() const { return m_items; }
    // The texts themselves, for a value that is moved from.
    std::u16string&& takeText() { return std::move(m_text); }
    std::vector<std::u16string>&& takeItems() { return std::move(m_items); }

private:
    Kind m_kind = Kind::Empty;
    std::u16string m_text;
    std::vector<std::u16string> m_items;
};

// An array argument of RunArrays, made element by element as the call begins so that each
// text goes straight into the script's string: `count` elements, `item` called for the indexes
// 0 to count - 1 in that order, once each. The text item gives must stay until its next call.
struct ScriptArraySource {
    std::size_t count = 0;
    std::function<std::u16string_view(std::size_t index)> item;
};

// The elements of the array a RunArrays call returned, read where the script left them.
class ScriptItems {
public:
    std::size_t size() const;
    // The text of an element: a number, boolean or date as its VBScript text, Empty and Null
    // as "". Valid until the next call of text. An element that is an array raises a type
    // mismatch, which the call throws as a ScriptException.
    std::u16string_view text(std::size_t index);

private:
    friend class ScriptHost;
    ScriptItems(vbs::Interpreter& engine, vbs::ArrayObj& array)
        : m_engine(engine)
        , m_array(array) {}

    vbs::Interpreter& m_engine;
    vbs::ArrayObj& m_array;
    std::u16string m_scratch;
};

// The last error of a host: VBScript's error number and text, where it happened.
struct ScriptError {
    // Number of the error raised when a Run exceeds its step budget.
    static constexpr int StepBudgetExceeded = vbs::errStepBudget;
    // Number of the error raised when the host's interrupt asked a Run to stop.
    static constexpr int RunCancelled = vbs::errRunCancelled;

    int Number = 0;             // VBScript error number (13, 1002, ...); 0 when there was none
    int Line = 0;               // 1-based line in the added code; 0 when outside any code
    int Column = 0;             // 0-based column of the character that caused the error
    std::u16string Description; // "型が一致しません。", "構文エラーです。", ...
    std::u16string Source;      // "Microsoft VBScript 実行時エラー" or "... コンパイル エラー"
    std::u16string Text;        // the source line the error is on
    bool isCompileError = false;
};

class ScriptException : public std::runtime_error {
public:
    explicit ScriptException(ScriptError error);
    const ScriptError& error() const { return m_error; }

private:
    ScriptError m_error;
};

class ScriptHost {
public:
    static constexpr std::uint64_t DefaultStepBudget = 50'000'000;
    static constexpr std::chrono::milliseconds DefaultTimeLimit{2000};
    static constexpr std::size_t DefaultMemoryLimit = 512u * 1024 * 1024;
    // Local time for Now, Date, Time and Timer as days since 1899-12-30 (VBScript's Date).
    using Clock = std::function<double()>;
    // A monotonic clock for the time limit.
    using Ticks = std::function<std::chrono::nanoseconds()>;

    ScriptHost();
    ~ScriptHost();
    ScriptHost(const ScriptHost&) = delete;
    ScriptHost& operator=(const ScriptHost&) = delete;

    // Parses the text and runs its global code. A procedure or class defined again replaces
    // the earlier one; a global variable declared again starts anew as Empty. On a syntax
    // error nothing of the text is added. Throws ScriptException.
    void AddCode(const std::u16string& code);

    // Calls the function or sub `name` with the arguments (passed by value) and returns its
    // result. Throws ScriptException.
    ScriptValue Run(const std::u16string& name, const std::vector<ScriptValue>& args);
    // The same, handing the arguments' texts to the script without copying them.
    ScriptValue Run(const std::u16string& name, std::vector<ScriptValue>&& args);

    // Calls the function `name` with one array argument per source and, when it returns an
    // array, hands that array's elements to `receive` before they go, without copying them
    // out; false (receive not called) when it returns anything else. Throws ScriptException,
    // also for a failure while `receive` reads the elements.
    bool RunArrays(const std::u16string& name, const std::vector<ScriptArraySource>& args,
                   const std::function<void(ScriptItems&)>& receive);

    // The last error (Number 0 when the last AddCode or Run succeeded).
    const ScriptError& Error() const;

    // While on, CreateObject refuses objects that reach outside the script
    // (Scripting.FileSystemObject) with error 429. The host never refuses a change.
    bool UseSafeSubset() const;
    void setUseSafeSubset(bool on);

    // Statements and loop rounds one Run (or the global code of one AddCode) may execute;
    // every 16 characters or array elements a statement copies or searches count as one more.
    // Each Run starts with the whole budget.
    std::uint64_t stepBudget() const;
    void setStepBudget(std::uint64_t steps);

    // The longest one Run (or AddCode) may take, for work the steps do not measure. Exceeding
    // it raises the same error as the step budget.
    std::chrono::milliseconds timeLimit() const;
    void setTimeLimit(std::chrono::milliseconds limit);
    // Replaces the steady clock the time limit is measured with (for tests); RegExp objects
    // made afterwards measure the budget of their calls with it too.
    void setTicks(Ticks ticks);

    // Bytes the strings, arrays and objects of the scripts on the calling thread may hold
    // while a Run (or AddCode) goes on; beyond them it fails with error 7 (Out of memory).
    std::size_t memoryLimit() const;
    void setMemoryLimit(std::size_t bytes);

    // Replaces the system clock (for tests).
    void setClock(Clock clock);

    // Asked every so many steps while a Run (or AddCode) goes on; when it answers true the
    // run ends with the error RunCancelled, which On Error does not catch. Empty: never.
    using Interrupt = std::function<bool()>;
    void setInterrupt(Interrupt interrupt);

private:
    // call() with the host's error set from what it throws, as a ScriptException.
    template <typename Call> auto reported(Call&& call) -> decltype(call());
    // Runs `name` with the arguments `build` puts into m_arguments, which go when the run ends.
    template <typename Build> vbs::Value runWith(const std::u16string& name, Build&& build);

    std::unique_ptr<vbs::Interpreter> m_engine;
    std::vector<vbs::Value> m_arguments; // of the Run going on; kept for its capacity
    ScriptError m_error;
    std::u16string m_source;
};
