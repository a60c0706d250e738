// kaldro_pipeline: the engine without windows, for measuring and testing.
// It takes every file of a folder into the work list, applies conversion
// steps in order, checks the plan and carries it out, as the program does
// between its File page and its Rename page.
//
//   kaldro_pipeline FOLDER [STEP ...] [--check] [--execute] [--subfolders]
//                   [--copy DIR | --dummy DIR] [--prefix TEXT] [--chksjis N]
//
// Steps, each run as a recorded step of a combined procedure with the same
// option letters:
//   --replace SEARCH REPLACEMENT REPOPTIONS
//   --regex COMMAND TARGET          (TARGET: F base name, E extension, B whole name;
//                                    a COMMAND starting "s/" substitutes, any other transliterates)
//   --filter CHAIN FILOPTIONS       (the filters get the default word delimiters of option
//                                    "Delimiter", as in the window)
//   --macro FORMAT EXTFORMAT        (EXTFORMAT "*" keeps the extension)
//   --script FILE SCROPTIONS        (letter 2 "A" one call for all entries, else one per entry)
// Macro letters A to Z, then a to z, call the functions of the macro
// plug-ins beside this program in their order.
//
// --check prints one line per execution entry,
// state<TAB>status<TAB>sourcePath<TAB>newName<TAB>message, then "passed",
// "failed" or "cancelled" (Ctrl+C). --execute runs the execution after a
// passed check and prints "executed" or "failed". --timings writes the time
// of each phase (take, steps, check, execute) to stderr, with the longest
// time it went without offering to let events through and the peak
// resident memory of the process so far and now. Exit status: 0 when
// the last result is passed or executed, 1 otherwise, 2 for bad arguments.
// Plug-in files beside the tool that do not load are named on stderr with
// the loader's reason.

#include "engine/convert/converter.h"
#include "engine/convert/scriptconverter.h"
#include "engine/exec/execlist.h"
#include "engine/listing/filelist.h"
#include "engine/plugins/filterhost.h"
#include "engine/plugins/macrohost.h"
#include "engine/progress/progress.h"
#include "engine/session/enginesession.h"
#include "engine/take/worktake.h"
#include "engine/text/textcodec.h"
#include "engine/worklist/worklist.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int ExitDone = 0;
constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;

void usage(const char* problem) {
    std::fprintf(stderr,
                 "kaldro_pipeline: %s\n"
                 "usage: kaldro_pipeline FOLDER [STEP ...] [--check] [--execute] [--subfolders]\n"
                 "                       [--copy DIR | --dummy DIR] [--prefix TEXT] [--chksjis N]\n"
                 "steps: --replace SEARCH REPLACEMENT REPOPTIONS | --regex COMMAND TARGET |\n"
                 "       --filter CHAIN FILOPTIONS | --macro FORMAT EXTFORMAT | --script FILE SCROPTIONS\n",
                 problem);
}

volatile std::sig_atomic_t interrupted = 0;

void onInterrupt(int) {
    interrupted = 1;
}

// Shows nothing; Ctrl+C is the cancel request. It notes the longest time
// between two of the engine's offers to let events through (a window
// would not answer for that long), from the start of a phase.
class InterruptProgress : public NullProgress {
public:
    InterruptProgress() { sinceOffer_.start(); }
    bool cancelRequested() override {
        longestGap_ = std::max(longestGap_, sinceOffer_.restart());
        return interrupted != 0;
    }
    // The longest gap since the last call, which starts the next phase.
    qint64 takeLongestGap() {
        const qint64 gap = std::max(longestGap_, sinceOffer_.restart());
        longestGap_ = 0;
        return gap;
    }

private:
    QElapsedTimer sinceOffer_;
    qint64 longestGap_ = 0;
};

struct Step {
    QString kind; // "replace", "regex", "filter", "macro", "script"
    QStringList arguments;
};

struct Arguments {
    QString folder;
    std::vector<Step> steps;
    bool check = false;
    bool execute = false;
    bool subfolders = false;
    bool timings = false;
    ExecCopyMode copyMode = ExecCopyMode::None;
    QString copyDestination;
    QString prefix = QStringLiteral("@");
    int chkSjis = 0;
};

// Parses the command line; false (after a message) for bad arguments.
bool parse(const QStringList& args, Arguments& out) {
    struct StepOption {
        const char* option;
        int count;
    };
    static const StepOption stepKinds[] = {
        {"--replace", 3}, {"--regex", 2}, {"--filter", 2}, {"--macro", 2}, {"--script", 2},
    };
    for (int i = 1; i < args.size(); ++i) {
        const QString& arg = args[i];
        const auto value = [&](QString& into) {
            if (i + 1 >= args.size())
                return false;
            into = args[++i];
            return true;
        };
        bool isStep = false;
        for (const StepOption& kind : stepKinds) {
            if (arg != QLatin1String(kind.option))
                continue;
            if (i + kind.count >= args.size()) {
                usage("a step lacks its arguments");
                return false;
            }
            out.steps.push_back(Step{arg.mid(2), args.mid(i + 1, kind.count)});
            i += kind.count;
            isStep = true;
        }
        if (isStep)
            continue;
        if (arg == QLatin1String("--check")) {
            out.check = true;
        } else if (arg == QLatin1String("--execute")) {
            out.execute = true;
        } else if (arg == QLatin1String("--subfolders")) {
            out.subfolders = true;
        } else if (arg == QLatin1String("--timings")) {
            out.timings = true;
        } else if (arg == QLatin1String("--copy") || arg == QLatin1String("--dummy")) {
            if (out.copyMode != ExecCopyMode::None || !value(out.copyDestination)) {
                usage("one --copy DIR or --dummy DIR");
                return false;
            }
            out.copyMode = arg == QLatin1String("--copy") ? ExecCopyMode::Copy : ExecCopyMode::Dummy;
        } else if (arg == QLatin1String("--prefix")) {
            if (!value(out.prefix)) {
                usage("--prefix needs a text");
                return false;
            }
        } else if (arg == QLatin1String("--chksjis")) {
            QString number;
            bool ok = false;
            if (value(number))
                out.chkSjis = number.toInt(&ok);
            if (!ok || out.chkSjis < 0 || out.chkSjis > 2) {
                usage("--chksjis needs 0, 1 or 2");
                return false;
            }
        } else if (arg.startsWith(QLatin1String("--")) || !out.folder.isEmpty()) {
            usage(qPrintable(QStringLiteral("unknown argument ") + arg));
            return false;
        } else {
            out.folder = arg;
        }
    }
    if (out.folder.isEmpty()) {
        usage("no folder");
        return false;
    }
    return true;
}

QString absolute(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// The engine without a window, and the plug-ins bound when a step first needs them.
struct Engine {
    explicit Engine(const PluginEnvironment& environment)
        : session(EngineSessionSetup{environment, QString(), nullptr}) {
        session.setProgress(&progress);
    }

    // Loads the macro plug-ins and binds their functions to the letters.
    void loadMacros() {
        if (macrosLoaded)
            return;
        macrosLoaded = true;
        MacroHost& macros = session.macros();
        macros.MacroLoad(session.pluginEnvironment());
        QString letters;
        for (char16_t c = u'A'; c <= u'Z'; ++c)
            letters += QChar(c);
        for (char16_t c = u'a'; c <= u'z'; ++c)
            letters += QChar(c);
        int next = 0;
        for (auto& plugin : macros.MacroPlugins) {
            for (auto& function : plugin->functions) {
                if (next >= letters.size())
                    return;
                function.enable();
                macros.MacroLetters[size_t(MacroHost::MacroLetterSlot(letters[next++]))] = {plugin->fileName,
                                                                                            function.number};
            }
        }
    }
    void loadFilters() {
        if (filtersLoaded)
            return;
        filtersLoaded = true;
        FilterHost& filters = session.filters();
        filters.FilterLoad(session.pluginEnvironment());
        for (auto& plugin : filters.FilterPlugins) {
            for (auto& function : plugin->functions)
                function.enable();
        }
    }

    InterruptProgress progress;
    EngineSession session;
    bool macrosLoaded = false;
    bool filtersLoaded = false;
};

// Applies one step; false (after a message) when it cannot run, failed or
// was cancelled (Ctrl+C between two entries: the step adds no level).
bool applyStep(Engine& engine, const Step& step, int& exitCode) {
    const QStringList& a = step.arguments;
    ConvertStep record;
    if (step.kind == QLatin1String("replace")) {
        record = ConvertStep{StepReplace, a[0], a[1], a[2]};
    } else if (step.kind == QLatin1String("regex")) {
        record = ConvertStep{StepRegular, a[0], QString(), a[1]};
    } else if (step.kind == QLatin1String("filter")) {
        engine.loadFilters();
        record = ConvertStep{StepFilter, QString(), a[0], a[1]};
    } else if (step.kind == QLatin1String("macro")) {
        engine.loadMacros();
        const QString extension = a[1] == QLatin1String("*") ? QString() : u'.' + a[1];
        record = ConvertStep{StepMacro, a[0], extension, QString()};
    } else {
        QFile file(a[0]);
        if (!file.open(QIODevice::ReadOnly)) {
            usage(qPrintable(QStringLiteral("cannot read the script ") + a[0]));
            exitCode = ExitUsage;
            return false;
        }
        record = ConvertStep{StepScript, decodeText(file.readAll()), QString(), a[1]};
    }
    StepResult result;
    try {
        result = engine.session.ApplyStep(record);
    } catch (const ConvertError& e) {
        // The step met a limit on one name and left every name as it was.
        std::fprintf(stderr, "kaldro_pipeline: %s\n", e.what());
        return false;
    } catch (const ScriptException& e) {
        // A per-entry script that met its limits ends the step at that entry.
        std::fprintf(stderr, "kaldro_pipeline: the %s step stopped: %s\n", qPrintable(step.kind), e.what());
        return false;
    }
    if (result)
        return true;
    if (record.kind == StepScript && engine.session.script().lastError().isCompileError) {
        usage(qPrintable(QStringLiteral("the script was rejected: ") + a[0]));
        exitCode = ExitUsage;
    } else if (result.cancelled) {
        std::fprintf(stderr, "kaldro_pipeline: the %s step was cancelled\n", qPrintable(step.kind));
    } else {
        std::fprintf(stderr, "kaldro_pipeline: the %s step failed\n", qPrintable(step.kind));
    }
    return false;
}

void printEntries(const ExecListState& exec, const WorkListState& work) {
    std::string out;
    for (const auto& e : exec.ExecList) {
        out += std::to_string(e->state);
        out += '\t';
        out += std::to_string(e->status);
        out += '\t';
        out += e->sourcePath.toStdString();
        out += '\t';
        out += ExecNewName(work, *e).toStdString();
        out += '\t';
        out += e->message.toStdString();
        out += '\n';
        if (out.size() > (1 << 16)) {
            std::fwrite(out.data(), 1, out.size(), stdout);
            out.clear();
        }
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
}

// A memory figure of this process in MiB from /proc/self/status ("VmHWM"
// the peak so far, "VmRSS" now); -1 where the system does not tell.
long long memoryMiB(const char* key) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong() / 1024;
    }
    return -1;
}

// Writes the time since the last call to stderr when asked to, with the
// longest time the phase went without offering to let events through and
// the peak memory so far.
class PhaseClock {
public:
    PhaseClock(bool enabled, InterruptProgress& progress)
        : enabled_(enabled)
        , progress_(progress) {
        timer_.start();
        progress_.takeLongestGap();
    }
    void phase(const char* name) {
        const qint64 gap = progress_.takeLongestGap();
        if (enabled_)
            std::fprintf(stderr, "%s: %.1f ms (longest gap %lld ms, peak %lld MiB, now %lld MiB)\n", name,
                         double(timer_.nsecsElapsed()) / 1e6, static_cast<long long>(gap), memoryMiB("VmHWM"),
                         memoryMiB("VmRSS"));
        timer_.restart();
    }

private:
    bool enabled_;
    InterruptProgress& progress_;
    QElapsedTimer timer_;
};

int run(const Arguments& args) {
    Engine engine(PluginEnvironment{QCoreApplication::applicationDirPath(), QString(), nullptr});
    PhaseClock clock(args.timings, engine.progress);
    EngineSession& session = engine.session;
    const QString folder = absolute(args.folder);
    if (!QFileInfo(folder).isDir()) {
        usage(qPrintable(QStringLiteral("not a folder: ") + args.folder));
        return ExitUsage;
    }

    // Every file of the folder (and of its sub-folders), as the File page takes them.
    FileListState& files = session.files();
    FileListEnvironment listing;
    listing.filter.folders = false;
    listing.filter.subfolderMode = args.subfolders;
    listing.progress = &engine.progress;
    files.OpenFolder(folder + u'/', FolderOpenMode::Folder, false, listing);
    const WorkTakeResult taken = WorkTakeSelection(
        session.work(), files, args.subfolders ? WorkTakeMode::Subfolders : WorkTakeMode::Folder,
        listing.filter, false, engine.progress);
    if (taken.cancelled)
        return ExitFailed;
    // Nothing shows the rows: the work list keeps what it needs of them.
    files.FileListClear(true);
    session.setWorkSource(folder, false);
    clock.phase("take");

    for (const Step& step : args.steps) {
        int exitCode = ExitFailed;
        if (!applyStep(engine, step, exitCode))
            return exitCode;
    }
    clock.phase("steps");
    if (!args.check && !args.execute)
        return ExitDone;

    ExecOptions options;
    options.copyMode = args.copyMode;
    options.copyCheckedOnly = true; // every taken file is copied
    options.copyKeepPath = args.subfolders;
    options.copyDestination =
        args.copyMode == ExecCopyMode::None ? QString() : absolute(args.copyDestination);
    options.forcePrefix = args.prefix;
    options.chkSjis = args.chkSjis;
    const ExecCheckResult checked = session.Check(options);
    clock.phase("check");
    if (args.check)
        printEntries(session.exec(), session.work());
    const bool passed =
        checked.outcome == ExecCheckOutcome::Passed || checked.outcome == ExecCheckOutcome::NothingListed;
    if (args.check) {
        const char* word = passed                                        ? "passed"
                           : checked.outcome == ExecCheckOutcome::Failed ? "failed"
                                                                         : "cancelled";
        std::printf("%s\n", word);
    }
    if (!args.execute)
        return passed ? ExitDone : ExitFailed;
    if (!passed) {
        if (!args.check)
            std::printf("failed\n");
        return ExitFailed;
    }
    if (checked.outcome == ExecCheckOutcome::NothingListed) {
        std::printf("executed\n");
        return ExitDone;
    }
    const ExecRunResult result =
        session.Execute(ExecTargets{checked.datesEnabled, checked.attributesEnabled, checked.renameEnabled});
    clock.phase("execute");
    if (!result.ok && result.row >= 0) {
        const TLISTDATAEXEC& e = session.exec().at(result.row);
        std::fprintf(stderr, "kaldro_pipeline: %s: %s\n", qPrintable(e.sourcePath), qPrintable(e.message));
    }
    std::printf("%s\n", result.ok ? "executed" : "failed");
    return result.ok ? ExitDone : ExitFailed;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    Arguments args;
    if (!parse(QCoreApplication::arguments(), args))
        return ExitUsage;
    std::signal(SIGINT, onInterrupt);
    const int code = run(args);
    std::fflush(stdout);
    return code;
}
