// One conversion step of each kind over 100,000 work entries
// (KALDRO_BENCH_ENTRIES for another count), each the first step after the
// names were taken into a fresh list, and undo/redo cycles over one list.
// Each benchmark reports the resident memory of the list before its step
// and the peak of the process; run one benchmark per process (compare_perl.sh
// does) for a peak of its own.
//
// converters_bench --write-names FILE writes the names, one per line in
// UTF-8, for the side-by-side run with perl; converters_bench --write-output
// BM_NAME FILE runs that benchmark's step once and writes the new names the
// same way, to be set beside perl's output.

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

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>

namespace {

int entryCount() {
    static const int count = [] {
        const char* text = std::getenv("KALDRO_BENCH_ENTRIES");
        const int n = text ? std::atoi(text) : 0;
        return n > 0 ? n : 100'000;
    }();
    return count;
}

QStringList makeNames() {
    const int count = entryCount();
    static const char* const stems[] = {"IMG_",  "photo ",      "Document-",
                                        "track", "旅行の写真 ", "report_final "};
    static const char* const tails[] = {" (copy)", "", " draft", "_v2", " コピー", " a b c"};
    static const char* const extensions[] = {".jpg", ".txt", ".mp3", ".tar.gz", "", ".JPEG"};
    QStringList names;
    names.reserve(count);
    for (int i = 0; i < count; ++i) {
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

// The engine for one benchmark: a work list of entryCount() files and every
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
            work.WorkAdd(QStringLiteral("/data/photos/"), EntryKind::File, 0, name, QStringLiteral("1"),
                         QString(), QStringLiteral("----"), false);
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

// Sets the converter of the step up on a fresh engine; the reason when it
// cannot run here, else nullptr.
using Configure = std::function<const char*(Engine&)>;

struct Step {
    const char* name;
    int kind;
    Configure configure;
};

// The steps, each with the change that compare_perl.sh gives perl -pe.
const Step steps[] = {
    {"BM_ReplaceStep", ckReplace,
     [](Engine& engine) -> const char* {
         // s/a/x/g
         engine.replace.ReplaceSet("a", "x", ReplaceOptions{.caseSensitive = true});
         return nullptr;
     }},
    {"BM_ReplaceStepWildcards", ckReplace,
     [](Engine& engine) -> const char* {
         // s/^(.*?)_(.)/\2-\1/ on the base name, from the right
         engine.replace.ReplaceSet(
             "*_?", "\\2-\\1",
             ReplaceOptions{.target = NamePart::Base, .position = ReplaceFromRight, .count = 1});
         return nullptr;
     }},
    {"BM_RegularStep", ckRegular,
     [](Engine& engine) -> const char* {
         engine.regular.RegularSet("s/(\\d+)/<$1>/g", RegularOptions{});
         return nullptr;
     }},
    {"BM_FilterStep", ckFilter,
     [](Engine& engine) -> const char* {
         engine.filters.FilterLoad({QStringLiteral(KALDRO_BIN_DIR), QString(), nullptr});
         const int standard = engine.filters.pluginPosition(QStringLiteral("KALDRO"));
         if (standard < 0)
             return "fil_KALDRO.so is not built";
         for (auto& filter : engine.filters.FilterPlugins[size_t(standard)]->functions)
             filter.enable();
         // Word capitals, then full width to half width, on the base name.
         engine.filters.FilterSet(QStringLiteral("KALDRO-03>KALDRO-05"), QStringLiteral("F----"));
         return nullptr;
     }},
    {"BM_MacroStep", ckMacro,
     [](Engine& engine) -> const char* {
         engine.macros.MacroLoad({QStringLiteral(KALDRO_BIN_DIR), QString(), nullptr});
         const int standard = engine.macros.pluginPosition(QStringLiteral("mac_KALDRO.so"));
         if (standard < 0)
             return "mac_KALDRO.so is not built";
         auto& functions = engine.macros.MacroPlugins[size_t(standard)]->functions;
         functions[0].enable(); // the name without extension
         functions[2].enable(); // serial number
         engine.macros.MacroLetters[size_t(MacroHost::MacroLetterSlot(u'n'))] = {
             QStringLiteral("mac_KALDRO.so"), 0};
         engine.macros.MacroLetters[size_t(MacroHost::MacroLetterSlot(u'N'))] = {
             QStringLiteral("mac_KALDRO.so"), 2};
         engine.macros.MacroParse(QStringLiteral("/N<1,1,6>_/n"), 0);
         engine.macros.MacroParse(QString(), 2);
         return nullptr;
     }},
    {"BM_ScriptStep", ckScript,
     [](Engine& engine) -> const char* {
         if (!engine.script.ScriptSet(
                 ScriptOptions{.target = NamePart::Base},
                 "Function Ren(n)\r\n  Ren = Replace(UCase(n), \" \", \"_\")\r\nEnd Function\r\n"))
             return "the script host rejected the script";
         return nullptr;
     }},
    {"BM_ScriptBatchStep", ckScriptBatch,
     [](Engine& engine) -> const char* {
         if (!engine.script.ScriptSet(ScriptOptions{.target = NamePart::Base, .batch = true},
                                      "Function Ren(names)\r\n"
                                      "  Dim r(), i\r\n"
                                      "  ReDim r(UBound(names))\r\n"
                                      "  For i = 0 To UBound(names)\r\n"
                                      "    r(i) = Replace(UCase(names(i)), \" \", \"_\")\r\n"
                                      "  Next\r\n"
                                      "  Ren = r\r\n"
                                      "End Function\r\n"))
             return "the script host rejected the script";
         return nullptr;
     }},
};

// Times the first step after a take: every iteration takes the names into a
// fresh work list (not timed), then applies the step once, as a user does
// after taking files. list_MiB is the resident memory with the list before
// the last step.
void runFirstStep(benchmark::State& state, const Step& step) {
    for (auto _ : state) {
        state.PauseTiming();
        auto engine = std::make_unique<Engine>();
        if (const char* reason = step.configure(*engine)) {
            state.SkipWithError(reason);
            return;
        }
        state.counters["list_MiB"] = double(residentMiB());
        state.ResumeTiming();
        if (!engine->driver.ApplyStep(step.kind))
            state.SkipWithError("the step failed");
        state.PauseTiming();
        engine.reset();
        state.ResumeTiming();
    }
    state.counters["peak_MiB"] = double(peakMiB());
    state.SetItemsProcessed(state.iterations() * entryCount());
}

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

// Runs the step of the named benchmark once and writes the new names.
int writeOutput(const char* stepName, const char* path) {
    const auto step = std::find_if(std::begin(steps), std::end(steps),
                                   [&](const Step& s) { return std::strcmp(s.name, stepName) == 0; });
    if (step == std::end(steps)) {
        std::fprintf(stderr, "no step %s\n", stepName);
        return 2;
    }
    Engine engine;
    if (const char* reason = step->configure(engine)) {
        std::fprintf(stderr, "%s: %s\n", stepName, reason);
        return 1;
    }
    if (!engine.driver.ApplyStep(step->kind)) {
        std::fprintf(stderr, "%s: the step failed\n", stepName);
        return 1;
    }
    std::ofstream out(path, std::ios::binary);
    for (int i = 0; i < engine.work.count(); ++i)
        out << engine.work.currentName(i).toStdString() << '\n';
    return out ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--write-names") == 0)
        return writeNames(argv[2]);
    if (argc == 4 && std::strcmp(argv[1], "--write-output") == 0)
        return writeOutput(argv[2], argv[3]);
    for (const Step& step : steps)
        benchmark::RegisterBenchmark(step.name, runFirstStep, step)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
