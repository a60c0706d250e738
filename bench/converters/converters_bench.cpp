// One conversion step of each kind over 100,000 work entries, and undo/redo
// cycles over the same list. Each benchmark reports the resident memory of
// the list before its first step and the peak of the process; run one
// benchmark per process (compare_perl.sh does) for a peak of its own.
//
// converters_bench --write-names FILE writes the names, one per line in
// UTF-8, for the side-by-side run with perl.

#include "engine/convert/regularconverter.h"
#include "engine/convert/replaceconverter.h"
#include "engine/convert/scriptconverter.h"
#include "engine/plugins/filterhost.h"
#include "engine/plugins/macrohost.h"
#include "engine/session/enginesession.h"
#include "engine/worklist/worklist.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QString>
#include <QStringList>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>

namespace {

constexpr int EntryCount = 100'000;

QStringList makeNames() {
    static const char* const stems[] = {"IMG_",  "photo ",      "Document-",
                                        "track", "旅行の写真 ", "report_final "};
    static const char* const tails[] = {" (copy)", "", " draft", "_v2", " コピー", " a b c"};
    static const char* const extensions[] = {".jpg", ".txt", ".mp3", ".tar.gz", "", ".JPEG"};
    QStringList names;
    names.reserve(EntryCount);
    for (int i = 0; i < EntryCount; ++i) {
        names.append(QString::fromUtf8(stems[i % 6]) + QString::number(i) +
                     QString::fromUtf8(tails[(i / 6) % 6]) + QString::fromUtf8(extensions[(i / 36) % 6]));
    }
    return names;
}

long residentMiB() {
    long pages = 0;
    long resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return resident * sysconf(_SC_PAGESIZE) / (1024 * 1024);
}

long peakMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

// The engine for one benchmark: a work list of EntryCount files and every
// converter over it.
struct Engine {
    Engine()
        : work(session.work())
        , replace(session.replace())
        , regular(session.regular())
        , script(session.script())
        , macros(session.macros())
        , filters(session.filters())
        , driver(session.driver()) {
        WorkListUpdate update(work);
        for (const QString& name : makeNames())
            work.WorkAdd(QStringLiteral("/data/photos/"), -1, 0, name, QStringLiteral("1"), QString(),
                         QStringLiteral("----"), false);
        session.setWorkSource(QStringLiteral("/data/photos"), false);
    }

    EngineSession session;
    WorkListState& work;
    ReplaceConverter& replace;
    RegularConverter& regular;
    ScriptConverter& script;
    MacroHost& macros;
    FilterHost& filters;
    StepDriver& driver;
};

// Runs the step once per iteration on the same list; the level it added is
// taken back outside the timing.
void runSteps(benchmark::State& state, Engine& engine, int kind) {
    state.counters["list_MiB"] = double(residentMiB());
    for (auto _ : state) {
        if (!engine.driver.ApplyStep(kind))
            state.SkipWithError("the step failed");
        state.PauseTiming();
        engine.work.WorkUndoGlobal();
        engine.work.WorkCommitHistory();
        state.ResumeTiming();
    }
    state.counters["peak_MiB"] = double(peakMiB());
    state.SetItemsProcessed(state.iterations() * EntryCount);
}

// The substitutions that compare_perl.sh gives perl -pe.
void BM_ReplaceStep(benchmark::State& state) {
    Engine engine;
    // s/a/x/g
    engine.replace.ReplaceSet("a", "x", ReplaceOptions{.caseSensitive = true});
    runSteps(state, engine, ckReplace);
}
BENCHMARK(BM_ReplaceStep)->Unit(benchmark::kMillisecond);

void BM_ReplaceStepWildcards(benchmark::State& state) {
    Engine engine;
    // s/^(.*?)_(.)/\2-\1/ on the base name, from the right
    engine.replace.ReplaceSet(
        "*_?", "\\2-\\1", ReplaceOptions{.target = NamePart::Base, .position = ReplaceFromRight, .count = 1});
    runSteps(state, engine, ckReplace);
}
BENCHMARK(BM_ReplaceStepWildcards)->Unit(benchmark::kMillisecond);

void BM_RegularStep(benchmark::State& state) {
    Engine engine;
    engine.regular.RegularSet("s/(\\d+)/<$1>/g", RegularOptions{});
    runSteps(state, engine, ckRegular);
}
BENCHMARK(BM_RegularStep)->Unit(benchmark::kMillisecond);

void BM_FilterStep(benchmark::State& state) {
    Engine engine;
    engine.filters.FilterLoad({QStringLiteral(KALDRO_BIN_DIR), QString(), nullptr});
    const int standard = engine.filters.pluginPosition(QStringLiteral("KALDRO"));
    if (standard < 0) {
        state.SkipWithError("fil_KALDRO.so is not built");
        return;
    }
    for (auto& filter : engine.filters.FilterPlugins[size_t(standard)]->functions)
        filter.enable();
    // Word capitals, then full width to half width, on the base name.
    engine.filters.FilterSet(QStringLiteral("KALDRO-03>KALDRO-05"), QStringLiteral("F----"));
    runSteps(state, engine, ckFilter);
}
BENCHMARK(BM_FilterStep)->Unit(benchmark::kMillisecond);

void BM_MacroStep(benchmark::State& state) {
    Engine engine;
    engine.macros.MacroLoad({QStringLiteral(KALDRO_BIN_DIR), QString(), nullptr});
    const int standard = engine.macros.pluginPosition(QStringLiteral("mac_KALDRO.so"));
    if (standard < 0) {
        state.SkipWithError("mac_KALDRO.so is not built");
        return;
    }
    auto& functions = engine.macros.MacroPlugins[size_t(standard)]->functions;
    functions[0].enable(); // the name without extension
    functions[2].enable(); // serial number
    engine.macros.MacroLetters[size_t(MacroHost::MacroLetterSlot(u'n'))] = {QStringLiteral("mac_KALDRO.so"),
                                                                            0};
    engine.macros.MacroLetters[size_t(MacroHost::MacroLetterSlot(u'N'))] = {QStringLiteral("mac_KALDRO.so"),
                                                                            2};
    engine.macros.MacroParse(QStringLiteral("/N<1,1,6>_/n"), 0);
    engine.macros.MacroParse(QString(), 2);
    runSteps(state, engine, ckMacro);
}
BENCHMARK(BM_MacroStep)->Unit(benchmark::kMillisecond);

void BM_ScriptStep(benchmark::State& state) {
    Engine engine;
    if (!engine.script.ScriptSet(
            ScriptOptions{.target = NamePart::Base},
            "Function Ren(n)\r\n  Ren = Replace(UCase(n), \" \", \"_\")\r\nEnd Function\r\n")) {
        state.SkipWithError("the script host rejected the script");
        return;
    }
    runSteps(state, engine, ckScript);
}
BENCHMARK(BM_ScriptStep)->Unit(benchmark::kMillisecond);

void BM_ScriptBatchStep(benchmark::State& state) {
    Engine engine;
    if (!engine.script.ScriptSet(ScriptOptions{.target = NamePart::Base, .batch = true},
                                 "Function Ren(names)\r\n"
                                 "  Dim r(), i\r\n"
                                 "  ReDim r(UBound(names))\r\n"
                                 "  For i = 0 To UBound(names)\r\n"
                                 "    r(i) = Replace(UCase(names(i)), \" \", \"_\")\r\n"
                                 "  Next\r\n"
                                 "  Ren = r\r\n"
                                 "End Function\r\n")) {
        state.SkipWithError("the script host rejected the script");
        return;
    }
    runSteps(state, engine, ckScriptBatch);
}
BENCHMARK(BM_ScriptBatchStep)->Unit(benchmark::kMillisecond);

// Ten undo/redo cycles over a list with three levels.
void BM_UndoRedoCycles(benchmark::State& state) {
    Engine engine;
    engine.replace.ReplaceSet("a", "x", ReplaceOptions{.caseSensitive = true});
    engine.regular.RegularSet("s/(\\d+)/<$1>/g", RegularOptions{});
    engine.driver.ApplyStep(ckReplace);
    engine.driver.ApplyStep(ckRegular);
    engine.driver.ApplyStep(ckReplace);
    state.counters["list_MiB"] = double(residentMiB());
    for (auto _ : state) {
        for (int cycle = 0; cycle < 10; ++cycle) {
            engine.work.WorkUndo();
            engine.work.WorkRedo();
        }
    }
    state.counters["peak_MiB"] = double(peakMiB());
}
BENCHMARK(BM_UndoRedoCycles)->Unit(benchmark::kMillisecond);

int writeNames(const char* path) {
    std::ofstream out(path, std::ios::binary);
    for (const QString& name : makeNames())
        out << name.toStdString() << '\n';
    return out ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--write-names") == 0)
        return writeNames(argv[2]);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
