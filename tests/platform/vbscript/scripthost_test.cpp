// The script host as its callers use it: adding code, calling functions with strings and
// arrays, errors with their positions, the step budget, the safe subset and the clock.
#include "platform/vbscript/scripthost.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Wraps AddCode for tests that expect it to throw, and hands back the ScriptError carried by the
// ScriptException. If AddCode returns normally, it records a non-fatal gtest failure and returns a
// default ScriptError. The caller's checks on Number, Line and the rest then still run and fail
// against their expected values.
ScriptError addFailure(ScriptHost& host, const std::u16string& code) {
    try {
        host.AddCode(code);
    } catch (const ScriptException& e) {
        return e.error();
    }
    ADD_FAILURE() << "AddCode did not fail";
    return {};
}

// Runs `body` on a thread of its own with a stack of `bytes`.
void onStackOf(std::size_t bytes, std::function<void()> body) {
    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, bytes), 0);
    pthread_t thread;
    // The lambda has no captures, so it converts to the plain function pointer pthread_create
    // needs. It gets the std::function back through the void* argument.
    const auto start = [](void* p) -> void* {
        (*static_cast<std::function<void()>*>(p))();
        return nullptr;
    };
    // Passing &body is valid only because pthread_join below waits for the thread. The
    // std::function must outlive the thread that calls it.
    ASSERT_EQ(pthread_create(&thread, &attr, start, &body), 0);
    // Joining blocks the caller until body ends, so every expectation made on the new thread is
    // recorded before onStackOf returns.
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
}

// Same pattern as addFailure, for Run. When args is left out, the function is called with no
// arguments.
ScriptError runFailure(ScriptHost& host, const std::u16string& name,
                       const std::vector<ScriptValue>& args = {}) {
    try {
        host.Run(name, args);
    } catch (const ScriptException& e) {
        return e.error();
    }
    ADD_FAILURE() << "Run did not fail";
    return {};
}

// Conv is called as "conv", so the lookup ignores case. The result is a String-kind value, and a
// successful Run leaves Error().Number at 0.
TEST(ScriptHost, RunsFunctionWithStringAndReturnsString) {
    ScriptHost host;
    host.AddCode(u"Function Conv(name, path)\r\n  Conv = UCase(name) & \"@\" & path\r\nEnd Function\r\n");
    const ScriptValue r = host.Run(u"conv", {ScriptValue(u"abc.txt"), ScriptValue(u"/tmp/x")});
    EXPECT_EQ(r.kind(), ScriptValue::Kind::String);
    EXPECT_EQ(r.text(), u"ABC.TXT@/tmp/x");
    EXPECT_EQ(host.Error().Number, 0);
}

// The script sizes r with UBound(names), so the three-element vector arrives as a script array
// with UBound 2.
TEST(ScriptHost, BatchFunctionTakesAndReturnsArrays) {
    ScriptHost host;
    host.AddCode(u"Function Batch(names)\n"
                 u"  Dim r(), i\n"
                 u"  ReDim r(UBound(names))\n"
                 u"  For i = 0 To UBound(names)\n"
                 u"    r(i) = i & \"_\" & names(i)\n"
                 u"  Next\n"
                 u"  Batch = r\n"
                 u"End Function\n");
    // A ScriptValue built from a vector of strings reaches the script as an array. items() gives
    // the returned array's elements as strings.
    const ScriptValue r = host.Run(u"Batch", {ScriptValue(std::vector<std::u16string>{u"a", u"b", u"c"})});
    ASSERT_TRUE(r.isArray());
    EXPECT_EQ(r.items(), (std::vector<std::u16string>{u"0_a", u"1_b", u"2_c"}));
}

// Array arguments made element by element, in order, and a returned array read in place.
TEST(ScriptHost, RunArraysMakesTheArgumentsInOrderAndReadsTheResultInPlace) {
    ScriptHost host;
    host.AddCode(u"Function Pair(names, paths)\n"
                 u"  Dim r(), i\n"
                 u"  ReDim r(UBound(names))\n"
                 u"  For i = 0 To UBound(names) : r(i) = names(i) & \"@\" & paths(i) : Next\n"
                 u"  Pair = r\n"
                 u"End Function\n"
                 u"Function Mixed(names) : Mixed = Array(names(0), 42, Null, Empty, 1 = 1) : End Function\n"
                 u"Function Text(names) : Text = \"no array\" : End Function\n"
                 u"Function Nested(names) : Nested = Array(\"a\", Array(1)) : End Function\n");
    std::vector<std::u16string> made;
    // Each source declares three elements and makes element i only when asked, by appending prefix
    // + digit to made and returning a view of it. The order of made therefore records the order of
    // the requests.
    const auto source = [&](std::u16string prefix) {
        return ScriptArraySource{3, [&made, prefix](std::size_t i) {
                                     made.push_back(prefix + char16_t(u'0' + i));
                                     return std::u16string_view(made.back());
                                 }};
    };
    std::vector<std::u16string> read;
    // Callback given the result's items; it reads every element as text, in index order.
    const auto readAll = [&](ScriptItems& items) {
        for (std::size_t i = 0; i < items.size(); ++i)
            read.emplace_back(items.text(i));
    };
    // RunArrays returns true here because Pair returns an array. The expected made shows all three
    // elements of the first argument requested before any of the second.
    EXPECT_TRUE(host.RunArrays(u"Pair", {source(u"n"), source(u"/p")}, readAll));
    EXPECT_EQ(made, (std::vector<std::u16string>{u"n0", u"n1", u"n2", u"/p0", u"/p1", u"/p2"}));
    EXPECT_EQ(read, (std::vector<std::u16string>{u"n0@/p0", u"n1@/p1", u"n2@/p2"}));

    read.clear();
    EXPECT_TRUE(host.RunArrays(u"Mixed", {source(u"x")}, readAll));
    // Inside an array, 42 reads as "42", Null and Empty as empty text, and the comparison 1 = 1 as
    // "True".
    EXPECT_EQ(read, (std::vector<std::u16string>{u"x0", u"42", u"", u"", u"True"}));

    read.clear();
    // A function that returns something other than an array makes RunArrays return false, and the
    // callback is never called, so read stays empty.
    EXPECT_FALSE(host.RunArrays(u"Text", {source(u"x")}, readAll));
    EXPECT_TRUE(read.empty());

    // An element that is an array fails the call while it is read.
    try {
        host.RunArrays(u"Nested", {source(u"x")}, readAll);
        ADD_FAILURE() << "RunArrays did not fail";
    } catch (const ScriptException& e) {
        // The element failure surfaces as a ScriptException with number 13, and host.Error() keeps
        // the same number afterwards.
        EXPECT_EQ(e.error().Number, 13);
    }
    EXPECT_EQ(host.Error().Number, 13);
    // "a" was already read before the nested Array(1) failed. This shows the elements are handed
    // out one at a time, in order.
    EXPECT_EQ(read, (std::vector<std::u16string>{u"a"}));
}

// What a script keeps (globals, literals, arrays it shares) stays whole for the next run.
TEST(ScriptHost, ResultsTheScriptStillHoldsStayWholeForTheNextRun) {
    ScriptHost host;
    host.AddCode(u"Dim kept, list\n"
                 u"Function Keep(s) : kept = UCase(s) : Keep = kept : End Function\n"
                 u"Function Again(s) : Again = kept & s : End Function\n"
                 u"Function Same(s) : Same = s : End Function\n"
                 u"Function Literal(s) : Literal = \"fixed\" : End Function\n"
                 u"Function Share(names) : list = names : Share = list : End Function\n"
                 u"Function Shared(names) : Shared = list : End Function\n");
    // Two rounds: in the second, Again still sees the kept set in the first. Same and Literal must
    // hand back identical text on every call.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(host.Run(u"Keep", {ScriptValue(u"ab")}).text(), u"AB");
        EXPECT_EQ(host.Run(u"Again", {ScriptValue(u"!")}).text(), u"AB!");
        EXPECT_EQ(host.Run(u"Same", {ScriptValue(u"as given")}).text(), u"as given");
        EXPECT_EQ(host.Run(u"Literal", {ScriptValue(u"x")}).text(), u"fixed");
    }
    const std::vector<std::u16string> names{u"one", u"two"};
    EXPECT_EQ(host.Run(u"Share", {ScriptValue(names)}).items(), names);
    // Shared is called with an empty array, yet it returns the list that Share stored in the
    // global on the previous Run.
    EXPECT_EQ(host.Run(u"Shared", {ScriptValue(std::vector<std::u16string>{})}).items(), names);

    // A function added after a call that found none is found then.
    EXPECT_EQ(runFailure(host, u"Later", {ScriptValue(u"x")}).Number, 35);
    host.AddCode(u"Function Later(s) : Later = s & s : End Function\n");
    EXPECT_EQ(host.Run(u"Later", {ScriptValue(u"x")}).text(), u"xx");
}

// Short strings live in blocks of their own and long ones on the heap; a string appended to
// in place moves from one to the other as it grows, and Replace overwrites a temporary in place.
TEST(ScriptHost, StringsKeepTheirTextAcrossEveryLengthAndInPlaceChange) {
    ScriptHost host;
    host.AddCode(u"Function Grow(s, n)\n"
                 u"  Dim t, i\n"
                 u"  t = s\n"
                 u"  For i = 1 To n : t = t & \"b\" : Next\n"
                 u"  Grow = Replace(UCase(t), \"B\", \"c\") & \"|\" & t\n"
                 u"End Function\n");
    // 240 units fill a short string's largest size.
    const struct {
        std::size_t length;
        std::size_t appended;
    } cases[] = {{0, 0}, {0, 1}, {1, 238}, {239, 1}, {240, 0}, {240, 1}, {241, 300}, {5000, 5}, {3, 20000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.length) + " + " + std::to_string(c.appended));
        const std::u16string given(c.length, u'a');
        const std::u16string grown = given + std::u16string(c.appended, u'b');
        // UCase turns every a into A and every appended b into B, and Replace then makes each B a
        // c. The untouched t follows the bar. For {1, 1} the expected text is "Ac|ab".
        const std::u16string expected =
            std::u16string(c.length, u'A') + std::u16string(c.appended, u'c') + u"|" + grown;
        // The count goes in as text, and the script's For loop converts it. Copying the ASCII
        // digits unit by unit is enough to turn the narrow string into a u16string.
        const std::string count = std::to_string(c.appended);
        EXPECT_EQ(
            host.Run(u"Grow", {ScriptValue(given), ScriptValue(std::u16string(count.begin(), count.end()))})
                .text(),
            expected);
    }
}

// A host made on one thread and let go on another: the strings the first thread made stay
// whole after it ended, and are freed where the host goes.
TEST(ScriptHost, StringsOutliveTheThreadThatMadeThem) {
    std::unique_ptr<ScriptHost> host;
    // The first thread builds the host and leaves a string in the global kept. join() ensures it
    // has ended before the second thread touches the host.
    std::thread([&] {
        host = std::make_unique<ScriptHost>();
        host->AddCode(u"Dim kept\n"
                      u"Function Keep(s) : kept = s & \" kept\" : Keep = kept : End Function\n"
                      u"Function Held() : Held = kept : End Function\n");
        host->Run(u"Keep", {ScriptValue(u"made on the first thread")});
    }).join();
    std::u16string read;
    std::thread([&] {
        read = host->Run(u"Held", {}).text();
        // Resetting here destroys the host, and the strings the first thread made, on the second
        // thread.
        host.reset();
    }).join();
    EXPECT_EQ(read, u"made on the first thread kept");
}

TEST(ScriptHost, ResultsOfOtherTypesComeBackAsText) {
    ScriptHost host;
    host.AddCode(u"Function N() : N = 6 * 7 : End Function\n"
                 u"Function B() : B = 1 = 1 : End Function\n"
                 u"Function E() : End Function\n"
                 u"Function Z() : Z = Null : End Function\n"
                 u"Function M() : M = Array(1, 2.5, Empty) : End Function\n");
    EXPECT_EQ(host.Run(u"N", {}).text(), u"42");
    EXPECT_EQ(host.Run(u"B", {}).text(), u"True");
    // A function that never assigns its own name returns Empty, which isEmpty() reports. Null, by
    // contrast, comes back as empty text.
    EXPECT_TRUE(host.Run(u"E", {}).isEmpty());
    EXPECT_EQ(host.Run(u"Z", {}).text(), u"");
    // Array elements convert one by one: 2.5 as "2.5" and Empty as empty text.
    EXPECT_EQ(host.Run(u"M", {}).items(), (std::vector<std::u16string>{u"1", u"2.5", u""}));
}

TEST(ScriptHost, AddingCodeAgainStartsFromTheInitialState) {
    ScriptHost host;
    const std::u16string script = u"Dim calls\n"
                                  u"Function Next1(s)\n"
                                  u"  calls = calls + 1\n"
                                  u"  Next1 = s & calls\n"
                                  u"End Function\n";
    // calls starts Empty, so calls + 1 gives 1 on the first call and 2 on the second.
    host.AddCode(script);
    EXPECT_EQ(host.Run(u"Next1", {ScriptValue(u"x")}).text(), u"x1");
    EXPECT_EQ(host.Run(u"Next1", {ScriptValue(u"x")}).text(), u"x2");
    // Adding the same script again brings calls back to its initial state, so the count restarts
    // at 1.
    host.AddCode(script);
    EXPECT_EQ(host.Run(u"Next1", {ScriptValue(u"x")}).text(), u"x1");

    // A new definition of Next1 replaces the old one for later runs.
    host.AddCode(u"Function Next1(s)\n  Next1 = \"replaced \" & s\nEnd Function\n");
    EXPECT_EQ(host.Run(u"Next1", {ScriptValue(u"x")}).text(), u"replaced x");
}

TEST(ScriptHost, GlobalCodeRunsWhenAdded) {
    ScriptHost host;
    // The assignment prefix = "p-" runs during AddCode, before any Run.
    host.AddCode(u"Dim prefix\nprefix = \"p-\"\nFunction F(s) : F = prefix & s : End Function\n");
    EXPECT_EQ(host.Run(u"F", {ScriptValue(u"a")}).text(), u"p-a");
}

TEST(ScriptHost, SyntaxErrorAddsNothingAndReportsItsPosition) {
    ScriptHost host;
    host.AddCode(u"Function F(s)\n  F = \"old\"\nEnd Function\n");
    const ScriptError e = addFailure(host, u"Function F(s)\n  F = \"new\"\nEnd Function\n"
                                           u"Function G(s)\n  G = (1 + 2\nEnd Function\n");
    EXPECT_EQ(e.Number, 1006);
    EXPECT_EQ(e.Description, u"')' がありません。");
    EXPECT_EQ(e.Line, 5);
    // Column 12 equals the length of "  G = (1 + 2". If columns count from zero, that is just past
    // the 2, where the missing ')' belongs.
    EXPECT_EQ(e.Column, 12);
    EXPECT_EQ(e.Text, u"  G = (1 + 2");
    EXPECT_TRUE(e.isCompileError);
    EXPECT_EQ(host.Error().Number, 1006);
    // The failed AddCode added nothing: F still returns "old", and G was never defined, so Run
    // reports 35.
    EXPECT_EQ(host.Run(u"F", {ScriptValue(u"")}).text(), u"old");
    EXPECT_EQ(runFailure(host, u"G", {ScriptValue(u"")}).Number, 35);
}

TEST(ScriptHost, RuntimeErrorInGlobalCodeKeepsTheProcedures) {
    ScriptHost host;
    const ScriptError e =
        addFailure(host, u"Dim x\nx = 1 / 0\nFunction F(s) : F = s & \"!\" : End Function\n");
    EXPECT_EQ(e.Number, 11);
    EXPECT_EQ(e.Line, 2);
    EXPECT_EQ(host.Run(u"F", {ScriptValue(u"a")}).text(), u"a!");
}

TEST(ScriptHost, DeepRecursionEndsWithOutOfStackSpaceWhateverTheStackSize) {
    ScriptHost host;
    const std::u16string open(20, u'('), close(20, u')');
    // F nests its recursive call inside 20 parentheses, and G converts the text argument to Long
    // before recursing.
    host.AddCode(u"Function F(n)\n"
                 u"  If n <= 0 Then F = 0 Else F = " +
                 open + u"F(n - 1)" + close +
                 u" + 1\n"
                 u"End Function\n"
                 u"Function G(n) : G = F(CLng(n)) : End Function\n");
    // 999 calls, each inside 20 parentheses: more than a small stack holds.
    for (const std::size_t stack : {std::size_t{512} * 1024, std::size_t{2} * 1024 * 1024}) {
        // Both stack sizes must give error 28 rather than a crash. A following G(20) must still
        // work on the same host: F(20) adds 1 twenty times down to F(0) = 0, giving "20".
        onStackOf(stack, [&host] {
            const ScriptError e = runFailure(host, u"G", {ScriptValue(u"999")});
            EXPECT_EQ(e.Number, 28);
            EXPECT_EQ(e.Description, u"スタック領域が不足しています。");
            EXPECT_EQ(host.Run(u"G", {ScriptValue(u"20")}).text(), u"20");
        });
    }
}

TEST(ScriptHost, AbsurdNestingIsRefusedInsteadOfExhaustingTheStack) {
    ScriptHost host;
    // 5000 unclosed parentheses, then 5000 nested If blocks, then an & chain of 100000 operands.
    // Each is refused by AddCode with 1001.
    std::u16string deep = u"Function F(s)\n  F = ";
    for (int i = 0; i < 5000; ++i)
        deep += u"(";
    EXPECT_EQ(addFailure(host, deep).Number, 1001);

    std::u16string blocks = u"Function F(s)\n";
    for (int i = 0; i < 5000; ++i)
        blocks += u"If s Then\n";
    EXPECT_EQ(addFailure(host, blocks).Number, 1001);

    std::u16string chain = u"Function F(s)\n  F = s";
    for (int i = 0; i < 100000; ++i)
        chain += u" & s";
    EXPECT_EQ(addFailure(host, chain + u"\nEnd Function\n").Number, 1001);
}

TEST(ScriptHost, RuntimeErrorReportsLineColumnAndText) {
    ScriptHost host;
    host.AddCode(u"Function F(s)\n"
                 u"  Dim n\n"
                 u"  n = Len(s) / 0\n"
                 u"End Function\n");
    const ScriptError e = runFailure(host, u"F", {ScriptValue(u"abc")});
    EXPECT_EQ(e.Number, 11);
    EXPECT_EQ(e.Description, u"0 で除算しました。");
    EXPECT_EQ(e.Line, 3);
    // With columns counted from zero, index 13 of "  n = Len(s) / 0" is the '/' of the division
    // that failed.
    EXPECT_EQ(e.Column, 13);
    EXPECT_EQ(e.Source, u"Microsoft VBScript 実行時エラー");
    EXPECT_FALSE(e.isCompileError);
    // host.Error() keeps the position of the last failure, not only the number.
    EXPECT_EQ(host.Error().Line, 3);

    // A later success clears the error.
    host.AddCode(u"Function G(s) : G = s : End Function\n");
    host.Run(u"G", {ScriptValue(u"ok")});
    EXPECT_EQ(host.Error().Number, 0);
}

TEST(ScriptHost, ErrorInsideCalledProcedureIsReportedWhereItHappened) {
    ScriptHost host;
    host.AddCode(u"Function Inner(x)\n"
                 u"  Inner = CLng(x)\n"
                 u"End Function\n"
                 u"Function Outer(s)\n"
                 u"  Outer = Inner(s) + 1\n"
                 u"End Function\n");
    const ScriptError e = runFailure(host, u"Outer", {ScriptValue(u"x1")});
    EXPECT_EQ(e.Number, 13);
    EXPECT_EQ(e.Line, 2);
    // Index 10 of "  Inner = CLng(x)" is the C of CLng, again counting columns from zero.
    EXPECT_EQ(e.Column, 10);
}

TEST(ScriptHost, WrongCallsFail) {
    ScriptHost host;
    host.AddCode(u"Function F(a, b) : F = a & b : End Function\n");
    // One argument for a two-parameter function gives 450; an unknown name gives 35.
    EXPECT_EQ(runFailure(host, u"F", {ScriptValue(u"1")}).Number, 450);
    EXPECT_EQ(runFailure(host, u"Missing", {}).Number, 35);
}

TEST(ScriptHost, StepBudgetStopsRunawayScripts) {
    ScriptHost host;
    EXPECT_EQ(host.stepBudget(), ScriptHost::DefaultStepBudget);
    // A budget of 10000 steps is far below the default, so Spin ends quickly, while Short's
    // hundred iterations fit easily.
    host.setStepBudget(10'000);
    host.AddCode(u"Function Spin(s)\n"
                 u"  On Error Resume Next\n"
                 u"  Do\n"
                 u"  Loop\n"
                 u"End Function\n"
                 u"Function Short(s)\n"
                 u"  Dim i\n"
                 u"  For i = 1 To 100 : s = s & \".\" : Next\n"
                 u"  Short = Len(s)\n"
                 u"End Function\n"
                 u"Function Deep(n)\n"
                 u"  Deep = Deep(n + 1)\n"
                 u"End Function\n");
    // On Error Resume Next inside Spin does not swallow the budget error; the Run still fails with
    // StepBudgetExceeded.
    const ScriptError e = runFailure(host, u"Spin", {ScriptValue(u"")});
    EXPECT_EQ(e.Number, ScriptError::StepBudgetExceeded);
    EXPECT_GT(e.Line, 0);
    // The budget is per Run.
    EXPECT_EQ(host.Run(u"Short", {ScriptValue(u"")}).text(), u"100");
    EXPECT_EQ(host.Run(u"Short", {ScriptValue(u"")}).text(), u"100");

    // With the default budget back, Deep's unbounded recursion ends with 28, running out of stack,
    // rather than with the budget error.
    host.setStepBudget(ScriptHost::DefaultStepBudget);
    EXPECT_EQ(runFailure(host, u"Deep", {ScriptValue(u"0")}).Number, 28);
}

TEST(ScriptHost, RunawayAppendEndsWithinTheDefaultBudgetAndTheNextRunStartsAfresh) {
    ScriptHost host;
    host.AddCode(u"Function Away(s)\n"
                 u"  Do: s = s & \"x\": Loop\n"
                 u"End Function\n"
                 u"Function Build(n)\n"
                 u"  Dim i, t\n"
                 u"  For i = 1 To n : t = t & \"ab\" & i Mod 10 : Next\n"
                 u"  Build = Len(t) & Right(t, 3)\n"
                 u"End Function\n");
    const ScriptError e = runFailure(host, u"Away", {ScriptValue(u"")});
    EXPECT_EQ(e.Number, ScriptError::StepBudgetExceeded);
    EXPECT_EQ(e.Line, 2);
    // Appending in place keeps a long build linear; a later Run has its whole budget.
    EXPECT_EQ(host.Run(u"Build", {ScriptValue(u"200000")}).text(), u"600000ab0");
}

TEST(ScriptHost, CopiedCharactersCountAgainstTheStepBudget) {
    ScriptHost host;
    // A budget of 20000 steps, against loops of at most ten iterations.
    host.setStepBudget(20'000);
    host.AddCode(u"Function Copies(n)\n"
                 u"  Dim s, t, i\n"
                 u"  s = Space(100000)\n"
                 u"  For i = 1 To n : t = s & \"x\" : Next\n"
                 u"  Copies = Len(t)\n"
                 u"End Function\n"
                 u"Function Searches(n)\n"
                 u"  Dim s, i\n"
                 u"  s = Space(100000)\n"
                 u"  For i = 1 To n : Searches = InStr(s, \"x\") : Next\n"
                 u"End Function\n");
    // A few dozen statements, but 1.1 million characters made, copied or searched.
    EXPECT_EQ(runFailure(host, u"Copies", {ScriptValue(u"10")}).Number, ScriptError::StepBudgetExceeded);
    EXPECT_EQ(runFailure(host, u"Searches", {ScriptValue(u"10")}).Number, ScriptError::StepBudgetExceeded);
    // A single copy of the long string stays within the same budget; ten copies or ten searches do
    // not.
    EXPECT_EQ(host.Run(u"Copies", {ScriptValue(u"1")}).text(), u"100001");
}

TEST(ScriptHost, TimeLimitEndsARunOnTheInjectedClock) {
    ScriptHost host;
    EXPECT_EQ(host.timeLimit(), ScriptHost::DefaultTimeLimit);
    std::chrono::nanoseconds now{0};
    // Every look at the clock finds a millisecond passed.
    host.setTicks([&now] { return now += std::chrono::milliseconds(1); });
    host.setTimeLimit(std::chrono::milliseconds(50));
    // A budget near the maximum means only the time limit can stop Spin.
    host.setStepBudget(UINT64_MAX - 1);
    host.AddCode(u"Function Spin(s)\n  Do : Loop\nEnd Function\n"
                 u"Function Quick(s)\n  Quick = s & \"!\"\nEnd Function\n");
    const ScriptError e = runFailure(host, u"Spin", {ScriptValue(u"")});
    // Running out of time reports the same number as the step budget, and only the description
    // tells them apart.
    EXPECT_EQ(e.Number, ScriptError::StepBudgetExceeded);
    EXPECT_EQ(e.Description, u"スクリプトの実行時間が制限を超えたため中止しました。");
    // The next Run gets its own time, so a short function succeeds right after the timed-out one.
    EXPECT_EQ(host.Run(u"Quick", {ScriptValue(u"a")}).text(), u"a!");
}

TEST(ScriptHost, ALargeTextOrArrayEndsWithinTheTimeLimit) {
    ScriptHost host;
    std::chrono::nanoseconds now{0};
    // Every look at the clock finds a millisecond passed: a statement that made its
    // text or array in one piece would look once and end long after the limit.
    host.setTicks([&now] { return now += std::chrono::milliseconds(1); });
    host.setTimeLimit(std::chrono::milliseconds(10));
    host.AddCode(
        u"Function Text(s)\n  Text = Len(String(67000000, \",\"))\nEnd Function\n"
        u"Function Blanks(s)\n  Blanks = Len(Space(67000000))\nEnd Function\n"
        u"Function Items(s)\n  ReDim x(16000000)\n  Items = UBound(x)\nEnd Function\n"
        u"Function Small(s)\n  ReDim x(10)\n  Small = Len(String(1000, s)) & UBound(x)\nEnd Function\n");
    const std::pair<const char16_t*, int> cases[] = {{u"Text", 2}, {u"Blanks", 5}, {u"Items", 8}};
    for (const auto& [function, line] : cases) {
        const ScriptError e = runFailure(host, function, {ScriptValue(u"")});
        EXPECT_EQ(e.Number, ScriptError::StepBudgetExceeded);
        EXPECT_EQ(e.Description, u"スクリプトの実行時間が制限を超えたため中止しました。");
        EXPECT_EQ(e.Line, line);
    }
    // Len(String(1000, "a")) is 1000 and UBound(x) is 10, joined as "100010".
    EXPECT_EQ(host.Run(u"Small", {ScriptValue(u"a")}).text(), u"100010");
}

TEST(ScriptHost, MemoryLimitBoundsWhatARunHoldsInTotal) {
    ScriptHost host;
    EXPECT_EQ(host.memoryLimit(), ScriptHost::DefaultMemoryLimit);
    // An 8 MiB limit on everything one Run holds at once.
    host.setMemoryLimit(8u * 1024 * 1024);
    // On success each function returns n itself, so the small case's text equals c.small. Split of
    // n commas gives n + 1 parts, with UBound n. Every "ab" contains "a", so Filter keeps n + 1
    // elements. Grown appends 8 units n times, and Len / 8 is n.
    host.AddCode(u"Function Keep(n)\n"
                 u"  Dim a(), i\n"
                 u"  ReDim a(n)\n"
                 u"  For i = 0 To n : a(i) = Space(100000) : Next\n"
                 u"  Keep = UBound(a)\n"
                 u"End Function\n"
                 u"Function Parts(n)\n"
                 u"  Parts = UBound(Split(String(n, \",\"), \",\"))\n"
                 u"End Function\n"
                 u"Function Filtered(n)\n"
                 u"  Dim a(), i\n"
                 u"  ReDim a(n)\n"
                 u"  For i = 0 To n : a(i) = \"ab\" : Next\n"
                 u"  Filtered = UBound(Filter(a, \"a\"))\n"
                 u"End Function\n"
                 u"Function Small(n)\n"
                 u"  Dim a(), i\n"
                 u"  ReDim a(n)\n"
                 u"  For i = 0 To n : a(i) = \"name \" & i : Next\n"
                 u"  Small = UBound(a)\n"
                 u"End Function\n"
                 u"Function Grown(n)\n"
                 u"  Dim s, i\n"
                 u"  For i = 1 To n : s = s & \"abcdefgh\" : Next\n"
                 u"  Grown = Len(s) / 8\n"
                 u"End Function\n"
                 u"Function Entries(n)\n"
                 u"  Dim d, i\n"
                 u"  Set d = CreateObject(\"Scripting.Dictionary\")\n"
                 u"  For i = 1 To n : d.Add i, i : Next\n"
                 u"  Entries = d.Count\n"
                 u"End Function\n");
    // Each part stays small; together they pass the limit.
    const struct {
        const char16_t* function;
        const char16_t* small;
        const char16_t* large;
    } cases[] = {
        {u"Keep", u"10", u"100"},        {u"Parts", u"10000", u"1000000"}, {u"Filtered", u"10000", u"200000"},
        {u"Small", u"10000", u"200000"}, {u"Grown", u"10000", u"600000"},  {u"Entries", u"10000", u"200000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.function, c.function + std::char_traits<char16_t>::length(c.function)));
        // Keep with 100 holds 101 strings of 100000 units, 10.1 million units in all, against 1.1
        // million for the small case of 10.
        const ScriptError e = runFailure(host, c.function, {ScriptValue(c.large)});
        EXPECT_EQ(e.Number, 7);
        EXPECT_EQ(e.Description, u"メモリが不足しています。");
        // What the failed run held is given back.
        EXPECT_EQ(host.Run(c.function, {ScriptValue(c.small)}).text(), c.small);
    }
}

// The budget applies while AddCode runs global code too, so an endless While loop there fails
// AddCode.
TEST(ScriptHost, StepBudgetAlsoBoundsGlobalCode) {
    ScriptHost host;
    host.setStepBudget(1000);
    const ScriptError e = addFailure(host, u"Dim i\nWhile True\n  i = i + 1\nWend\n");
    EXPECT_EQ(e.Number, ScriptError::StepBudgetExceeded);
}

TEST(ScriptHost, SafeSubsetRefusesTheFileSystemObject) {
    ScriptHost host;
    host.AddCode(u"Function Fso(s)\n"
                 u"  Dim fs\n"
                 u"  Set fs = CreateObject(\"Scripting.FileSystemObject\")\n"
                 u"  Fso = fs.GetBaseName(s)\n"
                 u"End Function\n"
                 u"Function Dict(s)\n"
                 u"  Dim d\n"
                 u"  Set d = CreateObject(\"Scripting.Dictionary\")\n"
                 u"  d.Add s, 1\n"
                 u"  Dict = d.Count\n"
                 u"End Function\n");
    EXPECT_FALSE(host.UseSafeSubset());
    // With the safe subset off, the FileSystemObject is created, and GetBaseName of "/a/b.txt"
    // gives "b".
    EXPECT_EQ(host.Run(u"Fso", {ScriptValue(u"/a/b.txt")}).text(), u"b");

    host.setUseSafeSubset(true);
    EXPECT_TRUE(host.UseSafeSubset());
    const ScriptError e = runFailure(host, u"Fso", {ScriptValue(u"/a/b.txt")});
    EXPECT_EQ(e.Number, 429);
    EXPECT_EQ(e.Description, u"ActiveX コンポーネントはオブジェクトを作成できません。");
    EXPECT_EQ(e.Line, 3);
    // Scripting.Dictionary is still allowed under the subset.
    EXPECT_EQ(host.Run(u"Dict", {ScriptValue(u"k")}).text(), u"1");

    host.setUseSafeSubset(false);
    // Turning the subset off again allows the FileSystemObject once more.
    EXPECT_EQ(host.Run(u"Fso", {ScriptValue(u"/a/b.txt")}).text(), u"b");
}

TEST(ScriptHost, DateFunctionsUseTheClock) {
    ScriptHost host;
    // 2024-03-05 14:30:15.75
    host.setClock([] { return 45356.0 + (14 * 3600 + 30 * 60 + 15.75) / 86400.0; });
    host.AddCode(u"Function Stamp(s)\n"
                 u"  Stamp = Year(Now) & \"|\" & Date & \"|\" & Time & \"|\" & Timer & \"|\" & Now\n"
                 u"End Function\n"
                 u"Function NoYear(s)\n"
                 u"  NoYear = CDate(s)\n"
                 u"End Function\n");
    // Now and Time count whole seconds; Timer keeps the fraction.
    EXPECT_EQ(host.Run(u"Stamp", {ScriptValue(u"")}).text(),
              u"2024|2024/03/05|14:30:15|52215.75|2024/03/05 14:30:15");
    // A date written without a year takes the year from the injected clock.
    EXPECT_EQ(host.Run(u"NoYear", {ScriptValue(u"7/8")}).text(), u"2024/07/08");
}

} // namespace
