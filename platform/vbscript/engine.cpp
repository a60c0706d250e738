#include "platform/vbscript/engine.h"

#include "platform/vbscript/datetime.h"

#include <pthread.h>
#include <sys/resource.h>

#include <algorithm>
#include <ctime>

namespace vbs {

namespace {

// Steps between two looks at the clock.
constexpr std::uint64_t stepsPerTimeCheck = 1024;

const char16_t* const runtimeSource = u"Microsoft VBScript 実行時エラー";

// Stack kept free below the deepest point a script may reach: for the built-in functions
// and libraries called there and for unwinding the error (a quarter of smaller stacks).
constexpr std::uintptr_t stackReserve = 256 * 1024;

// The lowest address a script may bring the calling thread's stack to.
std::uintptr_t stackFloor() {
    thread_local const std::uintptr_t floor = [] {
        const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
        std::uintptr_t low = 0;
        pthread_attr_t attr;
        if (pthread_getattr_np(pthread_self(), &attr) == 0) {
            void* addr = nullptr;
            std::size_t size = 0;
            if (pthread_attr_getstack(&attr, &addr, &size) == 0)
                low = reinterpret_cast<std::uintptr_t>(addr);
            pthread_attr_destroy(&attr);
        }
        if (low == 0 || low >= here) {
            // Unknown: the soft limit of the stack size below this point.
            std::uintptr_t size = 8 * 1024 * 1024;
            rlimit limit{};
            if (getrlimit(RLIMIT_STACK, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
                size = limit.rlim_cur;
            low = here > size ? here - size : 0;
        }
        return low + std::min(stackReserve, (here - low) / 4);
    }();
    return floor;
}

} // namespace

double Engine::now() const {
    if (clock)
        return clock();
    const auto tp = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(tp);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(tp.time_since_epoch()).count() % 1000;
    std::tm tm{};
    localtime_r(&t, &tm);
    return combineDateTime(daySerial(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday),
                           (tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec + ms / 1000.0) / 86400.0);
}

Object* Engine::errObject() {
    return m_errObject.rawObject();
}

void Engine::setErr(const VbError& e) {
    err.number = e.number;
    err.description = e.description.empty() ? std::u16string(errorText(e.number)) : e.description;
    err.source = e.source.empty() ? std::u16string(runtimeSource) : e.source;
    err.helpFile.clear();
    err.helpContext = 0;
}

std::chrono::nanoseconds Engine::elapsedTicks() const {
    if (ticks)
        return ticks();
    return std::chrono::steady_clock::now().time_since_epoch();
}

void Engine::startBudget() {
    setMemoryLimit(memoryLimit);
    m_stackFloor = stackFloor();
    m_steps = 0;
    m_copied = 0;
    m_nextCheck = std::min(budget, stepsPerTimeCheck - 1) + 1;
    m_started = elapsedTicks();
}

namespace {

// The error that ends a run: the step budget's unless another number is given, with the
// number's standard text unless another description is given.
[[noreturn]] void stopRun(const char16_t* description = nullptr, ErrorNumber number = errStepBudget) {
    VbError e;
    e.number = number;
    if (description)
        e.description = description;
    e.budget = true;
    throw e;
}

} // namespace

void Engine::checkBudget() {
    if (m_steps > budget)
        stopRun();
    checkTime();
    if (interrupt && interrupt())
        stopRun(nullptr, errRunCancelled);
    m_nextCheck = std::min(budget, m_steps + stepsPerTimeCheck - 1) + 1;
}

void Engine::checkTime() {
    if (std::chrono::duration_cast<std::chrono::milliseconds>(elapsedTicks() - m_started) > timeLimit)
        stopRun(u"スクリプトの実行時間が制限を超えたため中止しました。");
}

void Engine::spendCopies() {
    m_steps += m_copied / copiesPerStep;
    m_copied %= copiesPerStep;
    if (m_steps >= m_nextCheck)
        checkBudget();
}

} // namespace vbs
