// A batch-style rename script over 100,000 names, as the batch script converter runs it:
// one Run with an array of names returning an array of new names.
#include "platform/vbscript/scripthost.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr int entryCount = 100'000;

std::vector<std::u16string> names() {
    std::vector<std::u16string> out;
    out.reserve(entryCount);
    for (int i = 0; i < entryCount; ++i) {
        std::string s = "Holiday photo " + std::to_string(i * 7919 % 100'000) + (i % 3 ? ".JPG" : ".jpeg");
        out.emplace_back(s.begin(), s.end());
    }
    return out;
}

const char16_t* const stringScript = uR"(
Function Batch(names)
    Dim result(), i, name, dot, base, ext
    ReDim result(UBound(names))
    For i = 0 To UBound(names)
        name = names(i)
        dot = InStrRev(name, ".")
        If dot > 0 Then
            base = Left(name, dot - 1)
            ext = Mid(name, dot)
        Else
            base = name
            ext = ""
        End If
        base = Replace(Trim(base), " ", "_")
        base = UCase(Left(base, 1)) & LCase(Mid(base, 2))
        result(i) = Right("00000" & (i + 1), 6) & "_" & base & LCase(ext)
    Next
    Batch = result
End Function
)";

const char16_t* const regexpScript = uR"(
Dim re
Set re = New RegExp
re.Pattern = "^(.*?)\s*(\d+)\.(\w+)$"
re.IgnoreCase = True

Function Batch(names)
    Dim result(), i
    ReDim result(UBound(names))
    For i = 0 To UBound(names)
        result(i) = LCase(re.Replace(names(i), "$2-$1.$3"))
    Next
    Batch = result
End Function
)";

void runBatch(benchmark::State& state, const char16_t* script) {
    ScriptHost host;
    host.AddCode(script);
    const std::vector<ScriptValue> args{ScriptValue(names())};
    for (auto _ : state) {
        const ScriptValue result = host.Run(u"Batch", args);
        if (result.items().size() != entryCount)
            state.SkipWithError("wrong result size");
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations() * entryCount);
}

void BM_BatchStringFunctions(benchmark::State& state) {
    runBatch(state, stringScript);
}
BENCHMARK(BM_BatchStringFunctions)->Unit(benchmark::kMillisecond);

void BM_BatchRegExp(benchmark::State& state) {
    runBatch(state, regexpScript);
}
BENCHMARK(BM_BatchRegExp)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
