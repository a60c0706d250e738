// Checking and executing 100,000 renames through the Rename page of the main
// window (offscreen): the page's check button, its result list, "実 行" and
// the work list rebuilt afterwards (the File page's new listing of the
// folder fills it once read, after the window has returned: it is waited
// for untimed, so that it does not run into the next round);
// against the same check and run through the engine alone, as
// kaldro_pipeline does them. Each round runs the engine and then the page,
// so that both see the machine in the same state; the counters give the
// check and the execution apart, what the page adds to the engine's whole
// time in percent (best against best, and the median over the rounds with
// the bounds it has with 95% confidence), and the File page's listing of the
// renamed folder on its own. KALDRO_BENCH_ROUNDS sets the number of rounds
// (24 by default): more rounds narrow the median's bounds.
//
// A plan in which every name collides shows what the page's list costs with
// 100,000 findings, against the engine's check of the same plan; and the
// window's progress display is measured over a loop of 100,000 steps.
//
// Each run renames a fresh folder of empty files f0000001.txt ... to
// g0000001.txt ...; making the folder (and writing it out), taking it into
// the work list and planning the names are not timed. The counters are the
// best of the runs, as compare_rename.sh counts them: the machine's other
// work only ever adds.

#include "engine/exec/execcheck.h"
#include "engine/exec/execrun.h"
#include "engine/listing/filelist.h"
#include "engine/progress/progress.h"
#include "engine/take/worktake.h"
#include "engine/text/appdirs.h"
#include "engine/worklist/worklist.h"
#include "mainwindow/formmain.h"
#include "mainwindow/kaldroapplication.h"
#include "mainwindow/mainglobals.h"
#include "pages/checklistview.h"
#include "pages/renamepage.h"
#include "tests/support/formcontrols.h"
#include "views/filepage.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int EntryCount = 100000;

// A fresh folder of EntryCount empty files.
std::unique_ptr<QTemporaryDir> makeFolder() {
    auto dir = std::make_unique<QTemporaryDir>();
    for (int i = 1; i <= EntryCount; ++i) {
        const QString name = QStringLiteral("f%1.txt").arg(i, 7, 10, QChar(u'0'));
        const int fd =
            ::open(QFile::encodeName(dir->filePath(name)).constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd >= 0)
            ::close(fd);
    }
    // The journal of the new folder (and of the folder removed before it)
    // is written out before the clock runs.
    ::sync();
    return dir;
}

// The plan: every "f" at the start becomes "g"; or every name the same one.
void planNames(WorkListState& work, bool collide = false) {
    work.WorkAppendLevel([&](int index) {
        return collide ? QStringLiteral("same.txt") : u'g' + work.currentName(index).mid(1);
    });
}

int renamedCount(const QString& folder) {
    return int(QDir(folder).entryList({QStringLiteral("g*.txt")}, QDir::Files).size());
}

double elapsedMs(QElapsedTimer& timer) {
    return double(timer.nsecsElapsed()) / 1e6;
}

// The best (shortest) time of the runs so far; 0 before the first.
void keepBest(double& best, double ms) {
    if (best == 0 || ms < best)
        best = ms;
}

// The work list of a folder, taken as kaldro_pipeline takes it.
struct EngineList {
    explicit EngineList(const QString& folder, bool collide = false) {
        FileListEnvironment listing;
        files.OpenFolder(folder + u'/', FolderOpenMode::Folder, false, listing);
        WorkTakeSelection(work, files, WorkTakeMode::Folder, listing.filter, false, progress);
        planNames(work, collide);
        options.folderText = folder;
    }
    WorkListState work{QStringLiteral("en_US")};
    FileListState files{QStringLiteral("en_US")};
    ExecListState exec;
    ExecOptions options;
    NullProgress progress;
};

// The main window, made once: its settings live in a folder of their own.
struct Window {
    Window() {
        setExeDirOverride(exeDir.path());
        form = std::make_unique<TFormMain>();
        form->MessageReporter = [](const QString&) {};
        form->resize(1000, 700);
        form->show();
        QCoreApplication::processEvents();
    }
    // Takes the folder into the work list from the File page, plans the
    // names and shows the Rename page.
    void take(const QString& folder, bool collide = false) {
        FilePage* page = form->filePage();
        page->OpenFolder(folder + u'/', FolderOpenMode::Folder, false);
        page->setTakeMode(int(WorkTakeMode::Folder));
        page->ButtonFileSelClick(false);
        planNames(form->workList(), collide);
        formControl<QTabWidget>(*form, "PageControlMain")->setCurrentIndex(PageRename);
        QCoreApplication::processEvents();
    }
    QTemporaryDir exeDir;
    std::unique_ptr<TFormMain> form;
};

// Made by the first benchmark that needs it and closed by main() while the
// application still exists.
std::unique_ptr<Window>& shownWindow() {
    static std::unique_ptr<Window> shown;
    return shown;
}

Window& window() {
    std::unique_ptr<Window>& shown = shownWindow();
    if (!shown)
        shown = std::make_unique<Window>();
    return *shown;
}

// The best times of check and execute, and the whole of each round.
struct CheckExecuteTimes {
    double check = 0;
    double execute = 0;
    std::vector<double> rounds;
    double total() const { return check + execute; }
};

// One check and execution through the engine alone; false when it did not
// rename every file.
bool engineRound(CheckExecuteTimes& best) {
    const auto folder = makeFolder();
    EngineList list(folder->path());
    QElapsedTimer timer;
    timer.start();
    const ExecCheckResult checked = ExecCheck(list.exec, list.work, list.options, list.progress);
    const double check = elapsedMs(timer);
    keepBest(best.check, check);
    timer.restart();
    const ExecRunResult run = ExecRun(list.exec, list.work, ExecTargets{false, false, true}, list.progress);
    keepBest(best.execute, elapsedMs(timer));
    best.rounds.push_back(check + elapsedMs(timer));
    return checked.outcome == ExecCheckOutcome::Passed && run.ok &&
           renamedCount(folder->path()) == EntryCount;
}

// The same through the Rename page of the window.
bool pageRound(CheckExecuteTimes& best, double& take) {
    Window& shown = window();
    RenamePage* page = shown.form->renamePage();
    const auto folder = makeFolder();
    QElapsedTimer timer;
    timer.start();
    shown.take(folder->path());
    keepBest(take, elapsedMs(timer));

    timer.restart();
    page->ButtonExeCheckClick(page->ButtonExeCheck);
    QCoreApplication::processEvents(); // the result list is painted
    const double check = elapsedMs(timer);
    keepBest(best.check, check);
    const bool passed = page->checkPhase() == RenamePage::CheckPhase::Passed;
    timer.restart();
    page->ButtonExeClick();
    QCoreApplication::processEvents(); // the File page and the work list are painted
    keepBest(best.execute, elapsedMs(timer));
    best.rounds.push_back(check + elapsedMs(timer));
    QDeadlineTimer listed(60000);
    while (shown.form->fileList().count() != EntryCount && !listed.hasExpired()) {
        QThread::msleep(5);
        QCoreApplication::processEvents();
    }
    return passed && renamedCount(folder->path()) == EntryCount;
}

// Rounds of the engine and the page: KALDRO_BENCH_ROUNDS, else 24.
benchmark::IterationCount checkExecuteRounds() {
    bool ok = false;
    const int rounds = qEnvironmentVariableIntValue("KALDRO_BENCH_ROUNDS", &ok);
    return ok && rounds > 0 ? rounds : 24;
}

// The lowest and highest value the median of `sorted` may have, with 95%
// confidence whatever the values' distribution: the values ranked k-th from
// either end, for the largest k with P(Binomial(n, 1/2) < k) <= 2.5% (the
// least and the greatest below 6 values).
struct MedianBounds {
    double low = 0;
    double high = 0;
};

MedianBounds medianBounds(const std::vector<double>& sorted) {
    if (sorted.empty())
        return {};
    const std::size_t n = sorted.size();
    std::size_t k = 0;
    double term = std::pow(0.5, double(n)); // P(Binomial = k)
    double atMost = term;                    // P(Binomial <= k)
    while (atMost <= 0.025 && k < n / 2) {
        ++k;
        term *= double(n - k + 1) / double(k);
        atMost += term;
    }
    const std::size_t outside = k > 0 ? k - 1 : 0;
    return {sorted[outside], sorted[n - 1 - outside]};
}

void BM_CheckExecuteEngineThenPage(benchmark::State& state) {
    CheckExecuteTimes engine;
    CheckExecuteTimes page;
    double take = 0;
    // The engine and the page take turns going first, so that neither always
    // runs on a disk still busy with the other's folder.
    bool pageFirst = false;
    for (auto _ : state) {
        if (pageFirst && !pageRound(page, take))
            state.SkipWithError("the page did not rename every file");
        if (!engineRound(engine))
            state.SkipWithError("the engine did not rename every file");
        if (!pageFirst && !pageRound(page, take))
            state.SkipWithError("the page did not rename every file");
        pageFirst = !pageFirst;
    }
    state.counters["engine_check_ms"] = engine.check;
    state.counters["engine_execute_ms"] = engine.execute;
    state.counters["page_check_ms"] = page.check;
    state.counters["page_execute_ms"] = page.execute;
    // What the page adds to the engine's check and execution together:
    // best against best, and the median of what it adds in each round
    // (the engine and the page one after the other, on a machine in the
    // same state: the renames' own time drifts by tens of percent over a
    // run on a shared machine).
    state.counters["page_adds_pct"] = engine.total() > 0 ? 100.0 * (page.total() / engine.total() - 1.0) : 0;
    std::vector<double> added;
    for (std::size_t i = 0; i < engine.rounds.size() && i < page.rounds.size(); ++i)
        added.push_back(100.0 * (page.rounds[i] / engine.rounds[i] - 1.0));
    std::sort(added.begin(), added.end());
    state.counters["page_adds_median_pct"] =
        added.empty() ? 0 : (added[(added.size() - 1) / 2] + added[added.size() / 2]) / 2;
    // The spread of the rounds: the quarter below and the quarter above.
    state.counters["page_adds_q1_pct"] = added.empty() ? 0 : added[added.size() / 4];
    state.counters["page_adds_q3_pct"] = added.empty() ? 0 : added[(3 * added.size()) / 4];
    // How far the median itself may be off: the rounds that bound it with
    // 95% confidence. More rounds narrow it.
    const MedianBounds bounds = medianBounds(added);
    state.counters["page_adds_median_low_pct"] = bounds.low;
    state.counters["page_adds_median_high_pct"] = bounds.high;
    // Taking the folder from the File page and planning the names.
    state.counters["page_take_ms"] = take;
}
BENCHMARK(BM_CheckExecuteEngineThenPage)->Unit(benchmark::kMillisecond)->Iterations(checkExecuteRounds());

// The part of "実 行" that the File page's listing of the renamed folder takes.
void BM_FilePageListsTheFolderAgain(benchmark::State& state) {
    Window& shown = window();
    const auto folder = makeFolder();
    for (auto _ : state) {
        shown.form->filePage()->OpenFolder(folder->path() + u'/', FolderOpenMode::Folder, false);
        QCoreApplication::processEvents();
    }
    state.counters["rows"] = shown.form->fileList().count();
}
BENCHMARK(BM_FilePageListsTheFolderAgain)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_EngineCheckFindings(benchmark::State& state) {
    const auto folder = makeFolder();
    EngineList list(folder->path(), true);
    for (auto _ : state) {
        const ExecCheckResult checked = ExecCheck(list.exec, list.work, list.options, list.progress);
        if (checked.outcome != ExecCheckOutcome::Failed)
            state.SkipWithError("the check did not fail");
    }
}
BENCHMARK(BM_EngineCheckFindings)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PageCheckShowsFindings(benchmark::State& state) {
    Window& shown = window();
    RenamePage* page = shown.form->renamePage();
    const auto folder = makeFolder();
    shown.take(folder->path(), true);
    for (auto _ : state) {
        page->ButtonExeCheckClick(page->ButtonExeCheck);
        QCoreApplication::processEvents();
        page->ListViewExec->scrollToBottom();
        page->ListViewExec->viewport()->repaint();

        state.PauseTiming();
        if (page->execModel()->rowCount() != EntryCount ||
            page->checkPhase() != RenamePage::CheckPhase::Failed)
            state.SkipWithError("the page did not show every finding");
        state.ResumeTiming();
    }
    state.counters["findings"] = page->execModel()->rowCount();
}
BENCHMARK(BM_PageCheckShowsFindings)->Unit(benchmark::kMillisecond)->Iterations(5);

// The window's progress display over a loop of 100,000 entries of about 5
// microseconds of work each that asks for a cancel request after every
// entry, as the checks do. The counter is the time spent showing the
// progress and letting events through.
void BM_WindowProgressOfALongLoop(benchmark::State& state) {
    Window& shown = window();
    ProgressSink& progress = shown.form->progress();
    double shownMs = 0;
    for (auto _ : state) {
        const BusyGuard busy(shown.form->busyState(), BusyLevel::Check);
        const ProgressScope scope(progress, EntryCount);
        QElapsedTimer timer;
        for (int i = 0; i < EntryCount; ++i) {
            timer.start();
            while (timer.nsecsElapsed() < 5000) {
            }
            timer.start();
            progress.step(i + 1);
            benchmark::DoNotOptimize(progress.cancelRequested());
            shownMs += double(timer.nsecsElapsed()) / 1e6;
        }
    }
    state.counters["progress_ms"] = shownMs / double(state.iterations());
}
BENCHMARK(BM_WindowProgressOfALongLoop)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    KaldroApplication app(argc, argv);
    SetupJapanese(app);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    shownWindow().reset();
    return 0;
}
