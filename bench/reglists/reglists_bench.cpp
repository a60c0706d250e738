// The data file of a heavy user: 10 register pages of each of the six kinds
// with 1,000 items each (60,000 items, about 380,000 keys). Start-up reads
// the file and the six current pages; a page switch writes one list and
// reads another; shut-down writes the changed lists and saves once.

#include "engine/reglists/registeredlists.h"
#include "engine/text/inidocument.h"
#include "engine/text/storedtext.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int ItemsPerPage = 1000;

// The data file, written once for all benchmarks.
class DataFile {
public:
    static const QString& path() {
        static DataFile file;
        return file.path_;
    }

private:
    DataFile() {
        path_ = dir_.filePath(QStringLiteral("KALDRO.dat"));
        IniDocument data;
        data.writeInteger(QStringLiteral("Version"), QStringLiteral("No"), 52);
        for (int page = 0; page < RegisterPageCount; ++page) {
            QList<RegisteredItem> macros, replaces, filters, regulars, scripts;
            QList<RegisteredProcedure> procedures;
            for (int i = 1; i <= ItemsPerPage; ++i) {
                const QString n = QString::number(i);
                macros.append(
                    {QStringLiteral("連番 ") + n, {QStringLiteral("/N_/C<1,1,3>"), QStringLiteral(".txt")}});
                replaces.append({QStringLiteral("置換 ") + n,
                                 {QStringLiteral("abc*"), QStringLiteral("xyz"), QStringLiteral("FiaL00")}});
                filters.append({QStringLiteral("フィルタ ") + n,
                                {QStringLiteral("大文字 ⇒ 小文字 > 左空白除去"), QStringLiteral("BA9Ko")}});
                regulars.append(
                    {QStringLiteral("正規 ") + n, {QStringLiteral("s/(\\d+)/<$1>/g"), QStringLiteral("F")}});
                scripts.append(
                    {QStringLiteral("スクリプト") + n,
                     {QStringLiteral("スクリプト") + n + QStringLiteral(".vbs"), QStringLiteral("FCP")}});
                procedures.append(
                    {QStringLiteral("手順 ") + n,
                     {{StepMacro, QStringLiteral("/N"), QStringLiteral(".txt"), QString(), QString()},
                      {StepReplace, QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("FU-L00"),
                       QStringLiteral("備考")}}});
            }
            WriteRegisteredItems(RegMacro, data, RegSection(RegMacro, page), macros);
            WriteRegisteredItems(RegReplace, data, RegSection(RegReplace, page), replaces);
            WriteRegisteredItems(RegFilter, data, RegSection(RegFilter, page), filters);
            WriteRegisteredItems(RegRegular, data, RegSection(RegRegular, page), regulars);
            WriteRegisteredItems(RegScript, data, RegSection(RegScript, page), scripts);
            WriteMultiR(data, RegSection(RegMulti, page), procedures);
        }
        data.save(path_);
    }

    QTemporaryDir dir_;
    QString path_;
};

// Start-up: the whole file read, then the six current pages into the lists.
void BM_StartupRead(benchmark::State& state) {
    const QString& path = DataFile::path();
    for (auto _ : state) {
        RegisteredLists lists;
        IniDocument data;
        data.load(path);
        for (int kind = 0; kind < RegKindCount; ++kind)
            lists.read(kind, data, lists.CurrentSection(kind), false);
        benchmark::DoNotOptimize(lists.list(RegMulti).count());
    }
}
BENCHMARK(BM_StartupRead)->Unit(benchmark::kMillisecond);

// Only the six current sections read from a file already in memory.
void BM_ReadSixSections(benchmark::State& state) {
    IniDocument data;
    data.load(DataFile::path());
    RegisteredLists lists;
    for (auto _ : state) {
        for (int kind = 0; kind < RegKindCount; ++kind)
            lists.read(kind, data, lists.CurrentSection(kind), false);
        benchmark::DoNotOptimize(lists.list(RegMulti).count());
    }
}
BENCHMARK(BM_ReadSixSections)->Unit(benchmark::kMillisecond);

// A page switch of a changed list: the file read, the list written, the
// file saved, the new page read.
void BM_PageSwitchWithWrite(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("KALDRO.dat"));
    QFile::copy(DataFile::path(), path);
    RegisteredLists lists;
    lists.setDataPath(path);
    lists.read(RegReplace, lists.CurrentSection(RegReplace), false);
    int page = 0;
    for (auto _ : state) {
        lists.list(RegReplace).setChanged(true);
        page = (page + 1) % RegisterPageCount;
        lists.switchPage(RegReplace, page);
    }
}
BENCHMARK(BM_PageSwitchWithWrite)->Unit(benchmark::kMillisecond);

// Shut-down with all six lists changed: one read, six sections written, one save.
void BM_ShutdownWriteAll(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("KALDRO.dat"));
    QFile::copy(DataFile::path(), path);
    RegisteredLists lists;
    {
        IniDocument data;
        data.load(path);
        for (int kind = 0; kind < RegKindCount; ++kind)
            lists.read(kind, data, lists.CurrentSection(kind), false);
    }
    for (auto _ : state) {
        IniDocument data;
        data.load(path);
        for (int kind = 0; kind < RegKindCount; ++kind) {
            lists.list(kind).setChanged(true);
            lists.write(kind, data);
        }
        data.save(path);
    }
}
BENCHMARK(BM_ShutdownWriteAll)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
