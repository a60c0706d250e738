// Start-up of the main window until it is shown (offscreen): the plug-ins
// of the build loaded, the settings and a data file with 1,000 registered
// items read, the last folder listed. Beside it the first switch to another
// page, which builds the pages the start leaves out.

#include "engine/reglists/regsections.h"
#include "engine/text/appdirs.h"
#include "engine/text/inidocument.h"
#include "engine/text/storedtext.h"
#include "mainwindow/formmain.h"
#include "mainwindow/kaldroapplication.h"
#include "mainwindow/mainglobals.h"

#include <QDir>
#include <QFile>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr int RegisteredItems = 1000;

// A program folder of its own: links to the built plug-ins, a data file
// with registered items spread over the six kinds' first pages and, when
// asked, that many combined procedures of one step on the first page.
struct ProgramFolder {
    QTemporaryDir dir;
    int plugins = 0;

    explicit ProgramFolder(int procedures = 0) {
        const QDir bin(QStringLiteral(KALDRO_BIN_DIR));
        for (const QString& name : bin.entryList({QStringLiteral("*_*.so")}, QDir::Files)) {
            if (QFile::link(bin.filePath(name), QDir(dir.path()).filePath(name)))
                ++plugins;
        }
        IniDocument data;
        data.writeString(QStringLiteral("Version"), QStringLiteral("No"), QStringLiteral("52"));
        const int perKind = RegisteredItems / 4;
        for (int i = 1; i <= perKind; ++i) {
            const QString n = QString::number(i);
            data.writeString(QStringLiteral("MacroR"), u'R' + n + u'C',
                             EscapeText(QStringLiteral("連番 ") + n));
            data.writeString(QStringLiteral("MacroR"), u'R' + n + u'F',
                             EscapeText(QStringLiteral("/N_/n<1,1,3>")));
            data.writeString(QStringLiteral("MacroR"), u'R' + n + u'E', EscapeText(QStringLiteral(".txt")));
            data.writeString(QStringLiteral("ReplaceR"), u'R' + n + u'C',
                             EscapeText(QStringLiteral("置換 ") + n));
            data.writeString(QStringLiteral("ReplaceR"), u'R' + n + u'B', EscapeText(QStringLiteral("abc*")));
            data.writeString(QStringLiteral("ReplaceR"), u'R' + n + u'A', EscapeText(QStringLiteral("xyz")));
            data.writeString(QStringLiteral("ReplaceR"), u'R' + n + u'O', QStringLiteral("FiaL00"));
            data.writeString(QStringLiteral("FilterR"), u'R' + n + u'C',
                             EscapeText(QStringLiteral("フィルタ ") + n));
            data.writeString(QStringLiteral("FilterR"), u'R' + n + u'F',
                             EscapeText(QStringLiteral("KALDRO-01 > KALDRO-03")));
            data.writeString(QStringLiteral("FilterR"), u'R' + n + u'P', QStringLiteral("FA9KO"));
            data.writeString(QStringLiteral("RegularR"), u'R' + n + u'C',
                             EscapeText(QStringLiteral("正規 ") + n));
            data.writeString(QStringLiteral("RegularR"), u'R' + n + u'P',
                             EscapeText(QStringLiteral("s/(\\d+)/[$1]/g")));
            data.writeString(QStringLiteral("RegularR"), u'R' + n + u'O', QStringLiteral("F"));
        }
        for (const char* section : {"MacroR", "ReplaceR", "FilterR", "RegularR"})
            data.writeString(QString::fromLatin1(section), QStringLiteral("Count"), QString::number(perKind));
        QList<RegisteredProcedure> multi;
        multi.reserve(procedures);
        for (int i = 1; i <= procedures; ++i)
            multi.append({QStringLiteral("手順 ") + QString::number(i),
                          {{StepReplace, QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("FU-L00"),
                            QStringLiteral("備考")}}});
        if (procedures > 0)
            WriteMultiR(data, QStringLiteral("MultiR"), multi);
        data.save(QDir(dir.path()).filePath(QStringLiteral("KALDRO.dat")));
    }
};

// The start with a data file of state.range(0) combined procedures.
void BM_StartupToShown(benchmark::State& state) {
    ProgramFolder folder(int(state.range(0)));
    setExeDirOverride(folder.dir.path());
    for (auto _ : state) {
        auto form = std::make_unique<TFormMain>();
        form->show();
        if (!QTest::qWaitForWindowExposed(form.get()))
            state.SkipWithError("the window was not shown");
        state.PauseTiming();
        form->close();
        form.reset();
        // The next start reads the settings this one wrote.
        state.ResumeTiming();
    }
    state.counters["plugins"] = folder.plugins;
    setExeDirOverride(QString());
}
BENCHMARK(BM_StartupToShown)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_StartupToShown)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(2);

// The first switch from the File page to the Macro page of a shown window,
// until the page has been drawn.
void BM_FirstPageSwitch(benchmark::State& state) {
    ProgramFolder folder;
    setExeDirOverride(folder.dir.path());
    for (auto _ : state) {
        state.PauseTiming();
        auto form = std::make_unique<TFormMain>();
        form->show();
        if (!QTest::qWaitForWindowExposed(form.get()))
            state.SkipWithError("the window was not shown");
        auto* pages = form->findChild<QTabWidget*>(QStringLiteral("PageControlMain"));
        state.ResumeTiming();
        pages->setCurrentIndex(PageMacro);
        pages->repaint();
        state.PauseTiming();
        form->close();
        form.reset();
        state.ResumeTiming();
    }
    setExeDirOverride(QString());
}
BENCHMARK(BM_FirstPageSwitch)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    KaldroApplication app(argc, argv);
    SetupJapanese(app);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
