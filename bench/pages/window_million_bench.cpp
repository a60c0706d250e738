// A whole job through the main window (offscreen) at N entries: open a folder
// of N empty files on the File page, take them all, ten Replace steps, sort
// the work list by its new names, check and execute on the Rename page, and
// scroll the work list and the File page from top to bottom, and wait for
// the File page's listing of the renamed folder; each phase
// through the window's own handlers, as the buttons run them. Beside it, the
// engine's own execution of the same plan (the Rename page's target).
//
// For each phase it prints the time, the longest the window went without
// answering (a 10 ms timer notes the longest gap between its ticks; the
// phase's own paint counts), and the peak memory so far.
//
//   window_million_bench [N]     (default 100000; one N per process, so
//                                  that the peak memory is this job's)
//
// The files are made in a fresh folder under $TMPDIR (or /tmp) and removed
// afterwards; making them is not timed.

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
#include "pages/renamepage.h"
#include "pages/replacepage.h"
#include "tests/support/formcontrols.h"
#include "views/filepage.h"
#include "views/worklistmodel.h"
#include "views/worklistview.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int StepCount = 10;

// A fresh folder of `count` empty files f0000001.txt ...
std::unique_ptr<QTemporaryDir> makeFolder(int count) {
    auto dir = std::make_unique<QTemporaryDir>();
    const QByteArray base = QFile::encodeName(dir->path());
    const int folder = ::open(base.constData(), O_RDONLY | O_DIRECTORY);
    char name[32];
    for (int i = 1; i <= count; ++i) {
        std::snprintf(name, sizeof name, "f%07d.txt", i);
        const int fd = ::openat(folder, name, O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd >= 0)
            ::close(fd);
    }
    ::syncfs(folder);
    ::close(folder);
    return dir;
}

int countStartingWith(const QString& folder, QChar first) {
    return int(QDir(folder).entryList({QString(first) + u'*'}, QDir::Files).size());
}

double peakMegabytes() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// The longest time the event loop went without a pass, from a timer that
// ticks every 10 ms whenever events go through.
class Responsiveness {
public:
    Responsiveness() {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
        timer_.start();
    }
    void restart() {
        QCoreApplication::processEvents();
        clock_.start();
        longest_ = 0;
    }
    // The longest gap since restart(), including the one up to now.
    double longestMs() {
        tick();
        return double(longest_) / 1e6;
    }

private:
    void tick() {
        longest_ = std::max(longest_, clock_.nsecsElapsed());
        clock_.start();
    }
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 longest_ = 0;
};

// Notes how long the run took to its first rename (its first step).
class FirstRenameClock : public NullProgress {
public:
    void start(int) override { timer_.start(); }
    void step(int) override {
        if (firstMs < 0)
            firstMs = double(timer_.nsecsElapsed()) / 1e6;
    }
    double firstMs = -1;

private:
    QElapsedTimer timer_;
};

struct Phase {
    const char* name;
    double ms;
    double longestGapMs;
    double peakMb;
};

class Job {
public:
    explicit Job(int count)
        : count_(count) {
        setExeDirOverride(exeDir_.path());
        form_ = std::make_unique<TFormMain>();
        form_->MessageReporter = [](const QString&) {};
        form_->resize(1000, 700);
        form_->show();
        QCoreApplication::processEvents();
    }

    void run() {
        std::fprintf(stderr, "N=%d: making the folder...\n", count_);
        const auto folder = makeFolder(count_);
        const QString path = folder->path() + u'/';
        FilePage* filePage = form_->filePage();
        ReplacePage* replace = form_->replacePage();
        RenamePage* rename = form_->renamePage();
        auto* pages = formControl<QTabWidget>(*form_, "PageControlMain");
        auto* workView = formControl<WorkListView>(*form_, "ListViewWork");

        timed("open", [&] { filePage->OpenFolder(path, FolderOpenMode::Folder, true); });
        filePage->setTakeMode(int(WorkTakeMode::Folder));
        timed("take", [&] { filePage->ButtonFileSel->click(); });
        timed("scroll files", [&] { scrollThrough(filePage->ListViewFile); });

        pages->setCurrentIndex(PageReplace);
        QCoreApplication::processEvents();
        std::vector<double> steps;
        for (int i = 0; i < StepCount; ++i) {
            replace->EditRep1->setText(QString(QChar(u'f' + i)));
            replace->EditRep2->setText(QString(QChar(u'f' + i + 1)));
            replace->ButtonRep->click(); // the preview
            // The first step's figures, and the last's (its peak is the one
            // the sort starts from).
            const char* name = i == 0 ? "step" : (i == StepCount - 1 ? "last step" : nullptr);
            steps.push_back(timed(name, [&] { replace->ButtonRep->click(); }));
        }
        std::sort(steps.begin(), steps.end());
        const QChar last = QChar(u'f' + StepCount);
        timed("sort", [&] { workView->ListViewWorkColumnClick(WorkListModel::ColumnName, true); });
        timed("scroll work", [&] { scrollThrough(workView); });

        pages->setCurrentIndex(PageRename);
        QCoreApplication::processEvents();
        timed("check", [&] { rename->ButtonExeCheck->click(); });
        const bool passed = rename->checkPhase() == RenamePage::CheckPhase::Passed;
        timed("execute", [&] { rename->ButtonExeClick(); });
        // The File page's new listing comes once read, in the event loop.
        timed("relist", [&] {
            while (form_->fileList().count() != count_)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        });
        const int renamed = countStartingWith(folder->path(), last);

        std::printf("N=%d  steps: median %.1f ms, longest %.1f ms; check %s, %d of %d renamed\n", count_,
                    steps[steps.size() / 2], steps.back(), passed ? "passed" : "FAILED", renamed, count_);
        for (const Phase& phase : phases_)
            std::printf("  %-13s %9.1f ms   longest gap %8.1f ms   peak %7.1f MB\n", phase.name, phase.ms,
                        phase.longestGapMs, phase.peakMb);
        std::fflush(stdout);
    }

    // The engine alone: the same folder checked and renamed f -> g, as
    // kaldro_pipeline does it.
    void runEngine() {
        const auto folder = makeFolder(count_);
        FileListEnvironment listing;
        FileListState files{QStringLiteral("en_US")};
        WorkListState work{QStringLiteral("en_US")};
        ExecListState exec;
        ExecOptions options;
        NullProgress progress;
        files.OpenFolder(folder->path() + u'/', FolderOpenMode::Folder, false, listing);
        WorkTakeSelection(work, files, WorkTakeMode::Folder, listing.filter, false, progress);
        work.WorkAppendLevel([&](int index) { return u'g' + work.currentName(index).mid(1); });
        options.folderText = folder->path();
        QElapsedTimer timer;
        timer.start();
        ExecCheck(exec, work, options, progress);
        const double check = double(timer.nsecsElapsed()) / 1e6;
        FirstRenameClock clock;
        timer.restart();
        const ExecRunResult run = ExecRun(exec, work, ExecTargets{false, false, true}, clock);
        const double execute = double(timer.nsecsElapsed()) / 1e6;
        std::printf("  engine check %9.1f ms   engine execute %9.1f ms (%s), first rename after %.1f ms\n",
                    check, execute, run.ok ? "ok" : "FAILED", clock.firstMs);
        std::fflush(stdout);
    }

private:
    // Runs a phase and the paint that follows it; a null name leaves it
    // out of the table.
    template <typename F> double timed(const char* name, F phase) {
        responsiveness_.restart();
        QElapsedTimer timer;
        timer.start();
        phase();
        QCoreApplication::processEvents();
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        if (name)
            phases_.push_back({name, ms, responsiveness_.longestMs(), peakMegabytes()});
        return ms;
    }

    // Moves from the top to the bottom of a list in twenty jumps, painting each
    // view (the longest gap is the slowest jump).
    static void scrollThrough(QTableView* view) {
        QScrollBar* bar = view->verticalScrollBar();
        bar->setValue(0);
        const int pages = 20;
        for (int i = 1; i <= pages; ++i) {
            bar->setValue(int(qint64(bar->maximum()) * i / pages));
            QCoreApplication::processEvents();
        }
    }

    int count_;
    QTemporaryDir exeDir_;
    std::unique_ptr<TFormMain> form_;
    Responsiveness responsiveness_;
    std::vector<Phase> phases_;
};

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    KaldroApplication app(argc, argv);
    SetupJapanese(app);
    const int count = argc > 1 ? std::atoi(argv[1]) : 100000;
    if (count <= 0)
        return 2;
    {
        Job job(count);
        job.run();
        job.runEngine();
    }
    return 0;
}
