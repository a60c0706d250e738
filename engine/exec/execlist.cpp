/*
 * Implements the execution list's housekeeping and the path rules that map an execution entry to
 * where its change lands. ExecTargetPath builds on ExecCopyFolder, which builds on ExecFolderPart
 * and the trimmed destination. ExecNewName reads the name through ExecWorkEntry, which checks that
 * the work index is still in range.
 */
#include "engine/exec/execlist.h"

#include "engine/fs/filesystem.h"
#include "engine/text/paths.h"

#include <algorithm>

void ExecListState::ExecClear(bool keepList) {
    // Both forms end with an empty list: the list object itself lives as long
    // as this state, so shut-down only differs in not being reused.
    Q_UNUSED(keepList);
    released_.release(ExecList);
    checked = false;
    options = ExecOptions{};
    revision = 0;
    forced = false;
    // The archive snapshot goes with the check, so a later run cannot rename an archive the
    // cleared check had listed.
    archive.reset();
    ranNames = false;
}

int ExecListState::ExecStoreSelection(const QList<WorkRowRange>& selection) {
    for (auto& entry : ExecList)
        entry->selected = false;
    int first = -1;
    for (const WorkRowRange& range : selection) {
        // Ranges are clipped to the list: on 5 entries the range 3..10 selects rows 3 and 4, and a
        // range wholly outside the list selects nothing.
        const int from = std::max(range.first, 0);
        const int to = std::min(range.last, count() - 1);
        for (int row = from; row <= to; ++row)
            at(row).selected = true;
        // The first row is the lowest start of any non-empty range, whatever order the ranges come
        // in.
        if (from <= to && (first < 0 || from < first))
            first = from;
    }
    return first;
}

QString ExecUsablePrefix(const QString& prefix) {
    static const QString fallback = QStringLiteral("@");
    if (prefix.isEmpty() || prefix.contains(QLatin1String("..")) || !FileSystem::isEncodableName(prefix))
        return fallback;
    for (const QChar c : prefix) {
        const char16_t unit = c.unicode();
        if (unit < 0x20 || unit == 0x7F)
            return fallback;
        switch (unit) {
        case u'\\':
        case u'/':
        case u':':
        case u'*':
        case u'?':
        case u'"':
        case u'<':
        case u'>':
        case u'|':
            return fallback;
        default:
            break;
        }
    }
    return prefix;
}

QString ExecFolderPart(const QString& path) {
    // Without a delimiter lastIndexOf gives -1, so left(0) yields "".
    return path.left(path.lastIndexOf(u'/') + 1);
}

namespace {

// The destination without a trailing delimiter (the root keeps it).
QString destinationFolder(const QString& destination) {
    QString folder = destination;
    // Stops at one character, so "///" becomes "/" and the root keeps its delimiter.
    while (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    return folder;
}

} // namespace

QString ExecCopyFolder(const TLISTDATAEXEC& entry, const ExecOptions& options) {
    const QString destination = destinationFolder(options.copyDestination);
    if (!options.copyKeepPath)
        return destination;
    QString base = options.folderText;
    if (!base.endsWith(u'/'))
        base += u'/';
    const QString folder = ExecFolderPart(entry.sourcePath);
    // An entry directly in FolderText has no sub-path, so it lands in the destination itself, like
    // an entry outside it.
    if (!folder.startsWith(base) || folder.size() == base.size())
        return destination;
    // With base "/w/" and folder "/w/a/b/", mid(3, 3) gives "a/b", which is joined below the
    // destination.
    return joinPath(destination, folder.mid(base.size(), folder.size() - base.size() - 1));
}

const TLISTDATAWORK* ExecWorkEntry(const WorkListState& work, const TLISTDATAEXEC& entry) {
    if (entry.workIndex < 0 || entry.workIndex >= work.count())
        return nullptr;
    return &work.at(entry.workIndex);
}

QString ExecNewName(const WorkListState& work, const TLISTDATAEXEC& entry) {
    return ExecWorkEntry(work, entry) ? work.currentName(entry.workIndex) : QString();
}

QString ExecTargetPath(const TLISTDATAEXEC& entry, QStringView newName, const ExecOptions& options) {
    if (!options.folderWorkList)
        return newName.toString();
    if (options.copyMode == ExecCopyMode::None) {
        const QStringView folder = QStringView(entry.sourcePath).left(entry.sourcePath.lastIndexOf(u'/') + 1);
        QString path;
        path.reserve(folder.size() + newName.size());
        return path.append(folder).append(newName);
    }
    // "\\" in a new name opens a sub-folder; in a name left as it is on disk
    // it is an ordinary character.
    QString name = newName.toString();
    if (entry.nameChanged)
        name.replace(u'\\', u'/');
    return joinPath(ExecCopyFolder(entry, options), name);
}
