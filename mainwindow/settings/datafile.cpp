#include "mainwindow/settings/datafile.h"

#include "engine/text/appdirs.h"
#include "engine/text/paths.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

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

} // namespace

QString dataFilePath() {
    return joinPath(DataDir(), QStringLiteral("KALDRO.dat"));
}

QString dataLeftoverPath(const QString& dataPath) {
    return dataPath + QStringLiteral(".___");
}

DataLeftover cleanDataLeftover(const QString& dataPath, QString* error) {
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

StartupFiles openStartupFiles(const QString& settingsPath, const QString& dataPath, const QString& starterPath) {
    StartupFiles files;
    QStringList problems;
    QString error;

    // A file that exists but cannot be read is never replaced by a
    // migrated empty one: it is read as empty and left on disk.
    const bool settingsRead = files.settings.load(settingsPath, &error);
    if (!settingsRead)
        problems.append(withReason(QStringLiteral("設定ファイルを読み込めませんでした。"), error));

    files.leftover = cleanDataLeftover(dataPath);

    error.clear();
    if (settingsRead && migrateSettings(files.settings) && !files.settings.save(settingsPath, &error))
        problems.append(
            withReason(QStringLiteral("設定ファイルを新しい形式で保存できませんでした。"), error));

    error.clear();
    const bool fromStarter = !starterPath.isEmpty() && files.leftover != DataLeftover::Kept &&
                             !pathExists(dataPath) && QFileInfo(starterPath).isFile();
    if (!files.data.load(fromStarter ? starterPath : dataPath, &error))
        problems.append(withReason(QStringLiteral("データファイルを読み込めませんでした。"), error));
    else if ((migrateDataDocument(files.data) || fromStarter) && !files.data.save(dataPath, &error))
        problems.append(
            withReason(QStringLiteral("データファイルを新しい形式で保存できませんでした。"), error));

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

QString saveFilesAtClose(const QString& settingsPath, const MainSettings& settings, const QString& dataPath,
                         const RegListWriters& writers) {
    QStringList problems;
    QString error;

    // Each writer works on a fresh copy, so what a dialog saved during the
    // run stays. A copy that cannot be read is not saved over the file.
    IniDocument ini;
    if (!ini.load(settingsPath, &error)) {
        problems.append(
            withReason(QStringLiteral("設定ファイルを読み込めないため、保存しませんでした。"), error));
    } else {
        writeSettingsAtClose(ini, settings);
        if (!ini.save(settingsPath, &error))
            problems.append(withReason(QStringLiteral("設定ファイルを保存できませんでした。"), error));
    }

    error.clear();
    IniDocument data;
    const bool dataRead = data.load(dataPath, &error);
    bool wrote = false;
    for (int kind = 0; kind < RegKindCount; ++kind)
        if (writers[kind] && writers[kind](data, settings.pages.currentSection(kind)))
            wrote = true;
    if (wrote) {
        if (!dataRead)
            problems.append(
                withReason(QStringLiteral("データファイルを読み込めないため、保存しませんでした。"), error));
        else if (!data.save(dataPath, &error))
            problems.append(withReason(QStringLiteral("データファイルを保存できませんでした。"), error));
    }
    return problems.join(QStringLiteral("\n\n"));
}
