// ExecCheck over growing work lists, to show how it scales: a plan that
// permutes 70% of the names in cycles (forced changes, temporary names) and
// moves the rest to new names. The entries lie in a folder that does not
// exist, so the existence tests cost one failing lstat each and the figures
// show the check's own work. The run on real files is compare_rename.sh.

#include "engine/exec/execcheck.h"
#include "engine/progress/progress.h"
#include "engine/worklist/worklist.h"

#include <benchmark/benchmark.h>

#include <QHash>
#include <QRandomGenerator>
#include <QString>

#include <algorithm>
#include <numeric>
#include <vector>

namespace {

const QString Folder = QStringLiteral("/nonexistent-kaldro-bench");

QString name(int index) {
    return QStringLiteral("f%1.txt").arg(index, 7, 10, QLatin1Char('0'));
}

void fill(WorkListState& work, int count) {
    WorkListUpdate update(work);
    for (int i = 0; i < count; ++i)
        work.WorkAdd(Folder + u'/', -1, 0, name(i), QStringLiteral("1"), QString(), QStringLiteral("----"),
                     false);
    QRandomGenerator random(42);
    const int permuted = count * 7 / 10;
    std::vector<int> targets(static_cast<size_t>(permuted));
    std::iota(targets.begin(), targets.end(), 0);
    std::shuffle(targets.begin(), targets.end(), random);
    work.WorkAppendLevel([&](int index) {
        return index < permuted ? name(targets[static_cast<size_t>(index)])
                                : QStringLiteral("new-") + name(index);
    });
}

void BM_ExecCheck(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    WorkListState work(QStringLiteral("en_US"));
    fill(work, count);
    ExecListState exec;
    NullProgress progress;
    ExecOptions options;
    options.folderText = Folder;
    for (auto _ : state) {
        const ExecCheckResult result = ExecCheck(exec, work, options, progress);
        if (result.outcome != ExecCheckOutcome::Passed)
            state.SkipWithError("the check did not pass");
        benchmark::DoNotOptimize(result);
    }
    state.SetComplexityN(count);
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_ExecCheck)
    ->RangeMultiplier(2)
    ->Range(12500, 400000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);

} // namespace

BENCHMARK_MAIN();
