// kaldro_pipeline: the engine without windows, for measuring and testing.
// It takes every file of a folder into the work list, applies conversion
// steps in order, checks the plan and carries it out, as the program does
// between its File page and its Rename page.
//
//   kaldro_pipeline FOLDER [STEP ...] [--check] [--execute] [--subfolders]
//                   [--copy DIR | --dummy DIR] [--prefix TEXT] [--chksjis N]
//
// Steps:
//   --replace SEARCH REPLACEMENT REPOPTIONS
//   --regex COMMAND TARGET          (TARGET: F base name, E extension, B whole name)
//   --filter CHAIN FILOPTIONS
//   --macro FORMAT EXTFORMAT        (EXTFORMAT "*" keeps the extension)
//   --script FILE SCROPTIONS
// Macro letters A to Z, then a to z, call the functions of the macro
// plug-ins beside this program in their order.
//
// --check prints one line per execution entry,
// state<TAB>status<TAB>sourcePath<TAB>newName<TAB>message, then "passed",
// "failed" or "cancelled" (Ctrl+C). --execute runs the execution after a
// passed check and prints "executed" or "failed". --timings writes the time
// of each phase (take, steps, check, execute) to stderr. Exit status: 0 when
// the last result is passed or executed, 1 otherwise, 2 for bad arguments.

#include "engine/plugins/archost.h"
#include "engine/convert/convert.h"
#include "engine/exec/execcheck.h"
#include "engine/exec/execrun.h"
#include "engine/listing/filelist.h"
#include "engine/plugins/filterhost.h"
#include "engine/plugins/macrohost.h"
#include "engine/progress/progress.h"
#include "engine/convert/regularconverter.h"
#include "engine/convert/replaceconverter.h"
#include "engine/convert/scriptconverter.h"
#include "engine/convert/stepdriver.h"
#include "engine/text/textcodec.h"
#include "engine/worklist/worklist.h"
#include "engine/worklist/worktake.h"
#include "platform/vbscript/scripthost.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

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

// Shows nothing; Ctrl+C is the cancel request.
class InterruptProgress : public NullProgress {
public:
    bool cancelRequested() override { return interrupted != 0; }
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
    struct StepKind {
        const char* option;
        int count;
    };
    static const StepKind stepKinds[] = {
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
        for (const StepKind& kind : stepKinds) {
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

// The letter at `position` of an option text, "-" where it is missing.
QChar letter(const QString& options, int position) {
    return position < options.size() ? options[position] : QChar(u'-');
}

int digit(const QString& options, int position) {
    const QChar c = letter(options, position);
    return c.isDigit() ? c.digitValue() : 0;
}

// The engine's state: the work list, every converter over it, the file list
// and the execution list.
struct Engine {
    explicit Engine(const PluginEnvironment& environment)
        : environment(environment)
        , replace(work)
        , regular(work)
        , script(work, host)
        , macros(work)
        , filters(work)
        , driver(
              work, MakeConvertTable(macros, replace, filters, regular, script),
              [this](int index) { return script.ScriptConvertArray(index); }, progress) {}

    // Loads the macro plug-ins and binds their functions to the letters.
    void loadMacros() {
        if (macrosLoaded)
            return;
        macrosLoaded = true;
        macros.MacroLoad(environment);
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
        filters.FilterLoad(environment);
        for (auto& plugin : filters.FilterPlugins) {
            for (auto& function : plugin->functions)
                function.enable();
        }
    }

    PluginEnvironment environment;
    WorkListState work;
    InterruptProgress progress;
    ScriptHost host;
    ReplaceConverter replace;
    RegularConverter regular;
    ScriptConverter script;
    MacroHost macros;
    FilterHost filters;
    StepDriver driver;
    ArcHost arcHost;
    ExecListState exec;
    bool macrosLoaded = false;
    bool filtersLoaded = false;
};

// Applies one step; false (after a message) when it cannot run.
bool applyStep(Engine& engine, const Step& step, int& exitCode) {
    const QStringList& a = step.arguments;
    if (step.kind == QLatin1String("replace")) {
        const QString& options = a[2];
        const QChar target = letter(options, 0);
        const QChar position = letter(options, 3);
        const int where = position == u'L'   ? ReplaceFromLeft
                          : position == u'R' ? ReplaceFromRight
                          : position == u'l' ? ReplaceLeftEnd
                                             : ReplaceRightEnd;
        engine.replace.ReplaceFree(true);
        engine.replace.ReplaceSet(a[0], a[1], target == u'F', target == u'E', letter(options, 1) == u'U',
                                  letter(options, 2) == u'O', where, digit(options, 4), digit(options, 5));
        return engine.driver.ApplyStep(ckReplace);
    }
    if (step.kind == QLatin1String("regex")) {
        const QString command = a[0].trimmed();
        // "tr" followed by its delimiter is a transliteration; anything else a substitution.
        const bool transliterate =
            command.startsWith(QLatin1String("tr")) && command.size() > 2 && !command[2].isLetterOrNumber();
        engine.regular.RegularSet(a[1] == QLatin1String("F"), a[1] == QLatin1String("E"), a[0],
                                  !transliterate);
        return engine.driver.ApplyStep(ckRegular);
    }
    if (step.kind == QLatin1String("filter")) {
        engine.loadFilters();
        engine.filters.FilterFree(true);
        engine.filters.FilterSet(a[0], a[1]);
        return engine.driver.ApplyStep(ckFilter);
    }
    if (step.kind == QLatin1String("macro")) {
        engine.loadMacros();
        engine.macros.MacroFree(true);
        engine.macros.MacroParse(a[0], 0);
        if (a[1] == QLatin1String("*"))
            engine.macros.MacroParse(QString(), 2);
        else
            engine.macros.MacroParse(a[1], 1);
        return engine.driver.ApplyStep(ckMacro);
    }
    // script
    QFile file(a[0]);
    if (!file.open(QIODevice::ReadOnly)) {
        usage(qPrintable(QStringLiteral("cannot read the script ") + a[0]));
        exitCode = ExitUsage;
        return false;
    }
    const QString text = decodeText(file.readAll());
    const QString& options = a[1];
    const QChar target = letter(options, 0);
    const bool batch = letter(options, 1) != u'C';
    const QChar path = letter(options, 2);
    const int pathMode = path == u'P' ? ScriptFullPath : path == u'p' ? ScriptFolderPath : ScriptNoPath;
    if (!engine.script.ScriptSet(target == u'F', target == u'E', batch, pathMode, text)) {
        usage(qPrintable(QStringLiteral("the script was rejected: ") + a[0]));
        exitCode = ExitUsage;
        return false;
    }
    return engine.driver.ApplyStep(batch ? ckScriptBatch : ckScript);
}

void printEntries(const ExecListState& exec) {
    std::string out;
    for (const auto& e : exec.ExecList) {
        out += std::to_string(e->state);
        out += '\t';
        out += std::to_string(e->status);
        out += '\t';
        out += e->sourcePath.toStdString();
        out += '\t';
        out += e->newName.toStdString();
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

// Writes the time since the last call to stderr when asked to.
class PhaseClock {
public:
    explicit PhaseClock(bool enabled)
        : enabled_(enabled) {
        timer_.start();
    }
    void phase(const char* name) {
        if (enabled_)
            std::fprintf(stderr, "%s: %.1f ms\n", name, double(timer_.nsecsElapsed()) / 1e6);
        timer_.restart();
    }

private:
    bool enabled_;
    QElapsedTimer timer_;
};

int run(const Arguments& args) {
    PhaseClock clock(args.timings);
    Engine engine(PluginEnvironment{QCoreApplication::applicationDirPath(), QString(), nullptr});
    const QString folder = absolute(args.folder);
    if (!QFileInfo(folder).isDir()) {
        usage(qPrintable(QStringLiteral("not a folder: ") + args.folder));
        return ExitUsage;
    }

    // Every file of the folder (and of its sub-folders), as the File page takes them.
    FileListState files;
    FileListEnvironment listing;
    listing.filter.folders = false;
    listing.filter.subfolderMode = args.subfolders;
    listing.progress = &engine.progress;
    files.OpenFolder(folder + u'/', -1, false, listing);
    const WorkTakeResult taken = WorkTakeSelection(
        engine.work, files, args.subfolders ? WorkTakeMode::Subfolders : WorkTakeMode::Folder, listing.filter,
        false, engine.progress);
    if (taken.cancelled)
        return ExitFailed;
    engine.driver.setWorkSource(folder, false);
    clock.phase("take");

    for (const Step& step : args.steps) {
        int exitCode = ExitFailed;
        if (!applyStep(engine, step, exitCode)) {
            if (exitCode == ExitFailed)
                std::fprintf(stderr, "kaldro_pipeline: the %s step failed\n", qPrintable(step.kind));
            return exitCode;
        }
    }
    clock.phase("steps");
    if (!args.check && !args.execute)
        return ExitDone;

    ExecOptions options;
    options.folderText = folder;
    options.copyMode = args.copyMode;
    options.copyCheckedOnly = true; // every taken file is copied
    options.copyKeepPath = args.subfolders;
    options.copyDestination =
        args.copyMode == ExecCopyMode::None ? QString() : absolute(args.copyDestination);
    options.forcePrefix = args.prefix;
    options.chkSjis = args.chkSjis;
    const ExecCheckResult checked =
        ExecCheck(engine.exec, engine.work, options, engine.progress, &engine.arcHost);
    clock.phase("check");
    if (args.check)
        printEntries(engine.exec);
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
        ExecRun(engine.exec, engine.work,
                ExecTargets{checked.datesEnabled, checked.attributesEnabled, checked.renameEnabled},
                engine.progress, &engine.arcHost);
    clock.phase("execute");
    if (!result.ok && result.row >= 0) {
        const TLISTDATAEXEC& e = engine.exec.at(result.row);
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
