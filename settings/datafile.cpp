#include "settings/datafile.h"

#include "engine/fs/filesystem.h"
#include "engine/reglists/storedcounts.h"
#include "engine/text/appdirs.h"
#include "engine/text/paths.h"
#include "engine/text/textcodec.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <sys/stat.h>

namespace {

const QString VersionSection = QStringLiteral("Version");
const QString VersionKey = QStringLiteral("No");

bool pathExists(const QString& path) {
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

QString withReason(const QString& message, const QString& reason) {
    return reason.isEmpty() ? message : message + u'\n' + reason;
}

// Keeps the file at `path` under its first free dated name: the file itself
// (moved) or a copy of it. Returns the kept path, or "" with `error` set.
QString keepAside(const QString& path, const QDate& today, bool copy, QString* error) {
    constexpr int Tries = 100;
    for (int number = 1; number <= Tries; ++number) {
        const QString kept = keptFileName(path, today, number);
        const FileSystem::Status status =
            copy ? FileSystem::copyFile(path, kept) : FileSystem::rename(path, kept);
        if (status)
            return kept;
        if (status.error != FileSystem::Error::Exists) {
            *error = kept + QStringLiteral(": ") + systemErrorText(status.code);
            return QString();
        }
    }
    *error = keptFileName(path, today, Tries) + QStringLiteral(": ") + systemErrorText(EEXIST);
    return QString();
}

// One stored file as a reader or a writer finds it.
struct StoredFile {
    bool usable = false;  // the document may be saved over the file
    bool rewrite = false; // the file was damaged: save what was read at once
    bool nothing = false; // the file is there, but nothing of it could be read
    QString kept;         // where the file was kept aside, or ""
    QString problem;      // the message for the user, or ""
};

// Loads a stored file (`what` names it for the user: "設定ファイル", "データ
// ファイル"); damaged contents are kept aside before anything is saved over
// them. With `fitCounts` (the data file), counts that claim more items than
// the file holds are damage too: they are lowered to what the keys show
// (FitStoredCounts), so the saved copy reads as this run read it.
StoredFile loadStoredFile(IniDocument& doc, const QString& path, const QString& what, const QDate& today,
                          bool fitCounts = false) {
    StoredFile file;
    QString error;
    IniContent content = IniContent::Intact;
    if (!doc.load(path, &error, &content)) {
        file.nothing = true;
        file.problem = withReason(
            what + QStringLiteral("を読み込めませんでした。このファイルには保存しません。"), error);
        return file;
    }
    const bool countsFitted = fitCounts && !FitStoredCounts(doc).isEmpty();
    if (content == IniContent::Intact && !countsFitted) {
        file.usable = true;
        return file;
    }
    const bool unreadable = content == IniContent::Unreadable;
    file.nothing = unreadable;
    // A file that holds nothing readable is moved aside; of a damaged one a
    // copy is kept, and the readable rest goes on. A file reached through a
    // symbolic link is always copied: the link stays, and what replaces the
    // file is written through it into the link's target.
    file.kept = keepAside(path, today, !unreadable || QFileInfo(path).isSymLink(), &error);
    if (file.kept.isEmpty()) {
        file.problem =
            withReason(what + QStringLiteral("を正しく読み取れず、元のファイルを残すこともできませんでした。"
                                             "このファイルには保存しません。"),
                       error);
        return file;
    }
    file.usable = true;
    file.rewrite = true;
    const QString finding =
        unreadable ? QStringLiteral("を読み取れなかったため、既定の状態で始めます。")
        : content == IniContent::Damaged
            ? QStringLiteral("の一部を読み取れませんでした。読み取れた内容で続けます。")
            : QStringLiteral("の項目数の一部が実際にある項目と合いませんでした。実際にある項目で続けます。");
    file.problem = what + finding + QStringLiteral("元のファイルは次の名前で残しました。\n") + file.kept;
    return file;
}

} // namespace

QString keptFileName(const QString& path, const QDate& date, int number) {
    QString name = path + u'.' + date.toString(QStringLiteral("yyyy-MM-dd"));
    if (number > 1)
        name += u'-' + QString::number(number);
    return name + QStringLiteral(".bak");
}

QString dataFilePath() {
    return joinPath(DataDir(), QStringLiteral("KALDRO.dat"));
}

QString dataLeftoverPath(const QString& dataPath) {
    return dataPath + QStringLiteral(".___");
}

DataLeftover cleanDataLeftover(const QString& linkedPath, QString* error) {
    // A data file reached through a symbolic link is saved beside the
    // link's target, and so is the copy an interrupted save leaves.
    const QString target = fileTargetPath(linkedPath);
    const QString dataPath = target.isEmpty() ? linkedPath : target;
    const QString leftover = dataLeftoverPath(dataPath);
    if (!pathExists(leftover))
        return DataLeftover::None;
    if (QFileInfo(leftover).isDir()) {
        if (error)
            *error = leftover + QStringLiteral(": is a folder");
        return DataLeftover::Kept;
    }
    QFile file(leftover);
    if (pathExists(dataPath)) {
        if (file.remove())
            return DataLeftover::Deleted;
    } else if (file.rename(dataPath)) {
        return DataLeftover::Renamed;
    }
    if (error)
        *error = leftover + QStringLiteral(": ") + file.errorString();
    return DataLeftover::Kept;
}

bool migrateDataDocument(IniDocument& data) {
    if (data.readInteger(VersionSection, VersionKey, 3) >= DataFormat)
        return false;
    data.writeInteger(VersionSection, VersionKey, DataFormat);
    return true;
}

QString registeredListSection(int kind, int page) {
    RegisterPages pages;
    pages.CurrentPage.at(kind) = page;
    return pages.currentSection(kind);
}

QString groupTreeSection(GroupTreeKind kind) {
    return GroupTreeSection(kind);
}

QString starterDataFilePath() {
    return joinPath(ExeDir(), QStringLiteral("KALDRO.starter.dat"));
}

StartupFiles openStartupFiles(const QString& settingsPath, const QString& dataPath,
                              const QString& starterPath, const QDate& today) {
    StartupFiles files;
    QStringList problems;
    QString error;
    const auto note = [&](const StoredFile& file) {
        if (!file.problem.isEmpty())
            problems.append(file.problem);
        if (!file.kept.isEmpty())
            files.kept.append(file.kept);
    };

    // A file that exists but cannot be read is never replaced by a
    // migrated empty one: it is read as empty and left on disk.
    const StoredFile settings =
        loadStoredFile(files.settings, settingsPath, QStringLiteral("設定ファイル"), today);
    note(settings);

    files.leftover = cleanDataLeftover(dataPath);

    const bool settingsMigrated = settings.usable && migrateSettings(files.settings);
    if ((settingsMigrated || settings.rewrite) && !files.settings.save(settingsPath, &error))
        problems.append(
            withReason(QStringLiteral("設定ファイルを新しい形式で保存できませんでした。"), error));

    error.clear();
    // The starter data stands in for a data file that is missing (with no
    // leftover copy to take its place), and for one of which nothing could
    // be read. It is looked for only then: a start with its data file does
    // not touch it.
    const auto starterThere = [&] { return !starterPath.isEmpty() && QFileInfo(starterPath).isFile(); };
    StoredFile data;
    bool fromStarter = false;
    if (files.leftover != DataLeftover::Kept && !QFileInfo::exists(dataPath) && starterThere()) {
        data.usable = true;
        fromStarter = true;
    } else {
        data = loadStoredFile(files.data, dataPath, QStringLiteral("データファイル"), today, true);
        fromStarter = data.nothing && starterThere();
    }
    if (fromStarter && !files.data.load(starterPath, &error)) {
        files.data.clear();
        if (data.problem.isEmpty()) {
            data.usable = false;
            data.problem = withReason(QStringLiteral("データファイルを読み込めませんでした。"), error);
        }
    }
    error.clear();
    note(data);
    const bool dataMigrated = data.usable && migrateDataDocument(files.data);
    if ((dataMigrated || data.rewrite || (fromStarter && data.usable)) && !files.data.save(dataPath, &error))
        problems.append(
            withReason(QStringLiteral("データファイルを新しい形式で保存できませんでした。"), error));

    // The lists with many items are read here too, off the window's thread.
    const RegisterPages pages = readPages(files.settings);
    for (int kind = RegMacro; kind < RegScript; ++kind) {
        StartupFiles::ListRead& list = files.lists.at(size_t(kind));
        list.section = pages.currentSection(kind);
        list.items = ReadRegisteredItems(kind, files.data, list.section);
    }

    files.problems = problems.join(QStringLiteral("\n\n"));
    return files;
}

void readDataAtStartup(const IniDocument& data, const MainSettings& settings, const DataReadHooks& hooks) {
    const WindowSettings& w = settings.window;
    auto tree = [&](GroupTreeKind kind, const QString& expansion) {
        if (hooks.readGroupTree)
            hooks.readGroupTree(kind, data, expansion);
    };
    auto history = [&](HistoryKind kind) {
        if (hooks.applyHistory)
            hooks.applyHistory(kind);
    };
    auto list = [&](int kind) {
        if (hooks.readRegisteredList)
            hooks.readRegisteredList(kind, data, settings.pages.currentSection(kind));
    };
    tree(GroupTreeKind::Macro, w.MacExpand);
    history(HistoryKind::Macro);
    list(0);
    history(HistoryKind::Replace);
    list(1);
    tree(GroupTreeKind::Filter, w.FilExpand);
    list(2);
    tree(GroupTreeKind::Regular, w.RegExpand);
    history(HistoryKind::Regular);
    list(3);
    list(4);
    list(5);
    history(HistoryKind::Exec);
}

CloseSave saveFilesAtClose(const QString& settingsPath, const MainSettings& settings, const QString& dataPath,
                           const RegListWriters& writers, const QDate& today) {
    QStringList problems;
    QString error;
    CloseSave result;

    // Each writer works on a fresh copy, so what a dialog saved during the
    // run stays. A copy that cannot be read (a folder, FIFO or device in the
    // file's place among them) is not saved over the file.
    IniDocument ini;
    const StoredFile settingsFile = loadStoredFile(ini, settingsPath, QStringLiteral("設定ファイル"), today);
    if (!settingsFile.problem.isEmpty())
        problems.append(settingsFile.problem);
    if (settingsFile.usable) {
        writeSettingsAtClose(ini, settings);
        if (!ini.save(settingsPath, &error)) {
            problems.append(withReason(QStringLiteral("設定ファイルを保存できませんでした。"), error));
            result.saved = false;
        }
    } else {
        result.saved = false;
    }

    error.clear();
    IniDocument data;
    const StoredFile dataFile = loadStoredFile(data, dataPath, QStringLiteral("データファイル"), today, true);
    // Of a data file that turned unreadable during the run, the replacement
    // starts from the starter data, as at start.
    if (dataFile.nothing && dataFile.usable && QFileInfo(starterDataFilePath()).isFile())
        data.load(starterDataFilePath());
    bool wrote = dataFile.rewrite;
    for (int kind = 0; kind < RegKindCount; ++kind)
        if (writers[kind] && writers[kind](data, settings.pages.currentSection(kind)))
            wrote = true;
    // A file left alone because nothing was to be written needs no word.
    if (!dataFile.problem.isEmpty() && (dataFile.usable || wrote))
        problems.append(dataFile.problem);
    if (wrote && !dataFile.usable) {
        result.saved = false;
    } else if (wrote && !data.save(dataPath, &error)) {
        problems.append(withReason(QStringLiteral("データファイルを保存できませんでした。"), error));
        result.saved = false;
    }
    result.message = problems.join(QStringLiteral("\n\n"));
    return result;
}
