#include "engine/exec/execrun.h"

#include "engine/fs/filesystem.h"
#include "engine/plugins/archost.h"
#include "engine/progress/progress.h"
#include "engine/text/paths.h"
#include "engine/worklist/worklist.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace {

class Runner {
public:
    Runner(ExecListState& exec, const WorkListState& work, ProgressSink& progress)
        : exec_(exec)
        , work_(work)
        , options_(exec.options)
        , progress_(progress) {}

    ExecRunResult run(quint64 workRevision, const ExecTargets& targets, ArcHost* arcHost);

private:
    TLISTDATAEXEC& entry(int index) { return exec_.at(index); }
    int count() const { return exec_.count(); }
    // The work list is the one the check saw (the run checks its revision).
    QStringView newName(const TLISTDATAEXEC& e) const { return work_.currentNameView(e.workIndex); }
    QString targetPath(const TLISTDATAEXEC& e) const { return ExecTargetPath(e, newName(e), options_); }

    bool fail(int index, const QString& message) {
        TLISTDATAEXEC& e = entry(index);
        if (e.status != FindingError || e.message.isEmpty())
            ++failedCount_;
        e.status = FindingError;
        e.message = message;
        if (failedRow_ < 0 || index < failedRow_)
            failedRow_ = index;
        return false;
    }
    // Something on disk changed: a rename, a new file or folder, a write.
    template <class Done> Done changed(Done done) {
        if (done)
            diskChanged_ = true;
        return done;
    }
    void stepped(int index) {
        progress_.step(index + 1);
        listen();
    }
    // Lets the window repaint. The busy level of the run refuses the user's
    // cancel; only the program's end asks a run to stop.
    void listen() {
        if (progress_.cancelRequested())
            stopping_ = true;
    }
    // Ends the run where it stands (the entries not reached keep their plan).
    bool stop() {
        stopped_ = true;
        return false;
    }

    bool preflight();
    bool ExecRename(bool forced, const QString& prefix);
    bool renameThroughTemporaryNames(FileSystem::FolderRenamer& renamer, const QString& prefix);
    bool moveBack(FileSystem::FolderRenamer& renamer, int index, const QString& original,
                  const QString& failure);
    std::vector<int> renameOrder();
    bool ensureFolder(const QString& folder);
    bool makeCopyPath(int index, QString& path);
    template <class CopyOne> bool copyEach(const QString& label, CopyOne copyOne);
    bool ExecDummyCopy();
    bool ExecCopy();
    bool ExecCopyFileTime(int index, const QString& targetPath, const FileSystem::Times* read = nullptr);
    QString realPath(const TLISTDATAEXEC& e) const;
    bool ExecSetFileTime();
    bool ExecSetAttr();
    QString archiveChange(const ArcHost* arcHost, const QString& archive) const;
    bool archiveRename(ArcHost* arcHost);

    ExecListState& exec_;
    const WorkListState& work_;
    const ExecOptions& options_;
    ProgressSink& progress_;
    int failedRow_ = -1;
    int failedCount_ = 0;
    bool diskChanged_ = false;
    bool namesRan_ = false;
    bool stopping_ = false; // the program is ending: stop at the next entry
    bool stopped_ = false;
    QSet<QString> knownFolders_;   // folders known to exist
    QSet<QString> createdFolders_; // folders this run created
};

bool renames(const TLISTDATAEXEC& e) {
    return e.state == ExecStateRun && e.nameChanged;
}

// No entry may want the current name of an entry that stays where it is:
// that name stays taken, and with temporary names the run would stop halfway
// with every entry moved aside. Checked before anything on disk changes (the
// user may have unticked rows after the check).
bool Runner::preflight() {
    QSet<QString> stayingExact;
    QSet<QString> stayingKeys;
    for (const auto& e : exec_.ExecList) {
        if (!renames(*e)) {
            stayingExact.insert(e->sourcePath);
            stayingKeys.insert(e->sourcePath.toCaseFolded());
        }
    }
    if (stayingExact.isEmpty())
        return true;
    QSet<QString> movingExact;
    for (const auto& e : exec_.ExecList) {
        if (renames(*e))
            movingExact.insert(e->sourcePath);
    }
    for (int i = 0; i < count(); ++i) {
        const TLISTDATAEXEC& e = entry(i);
        if (!renames(e))
            continue;
        const QString target = targetPath(e);
        const bool blocked =
            stayingExact.contains(target) || (stayingKeys.contains(target.toCaseFolded()) &&
                                              !movingExact.contains(target) && FileSystem::exists(target));
        if (blocked)
            return fail(i, QStringLiteral("リネーム失敗"));
    }
    return true;
}

bool Runner::ExecRename(bool forced, const QString& prefix) {
    if (!preflight())
        return false;
    FileSystem::FolderRenamer renamer;
    if (forced)
        return renameThroughTemporaryNames(renamer, prefix);
    // Without forced changes no entry wants a name another one holds: the
    // first failure stops the run, and every entry is under its old or its
    // new name.
    progress_.setLabel(QStringLiteral("リネーム"));
    const std::vector<int> order = renameOrder();
    for (size_t k = 0; k < order.size(); ++k) {
        if (stopping_)
            return stop();
        const int i = order[k];
        TLISTDATAEXEC& e = entry(i);
        if (!changed(renamer.rename(e.sourcePath, targetPath(e))))
            return fail(i, QStringLiteral("リネーム失敗"));
        e.nameDone = true;
        stepped(static_cast<int>(k));
    }
    return true;
}

// Every entry to rename first moves aside to its temporary name (prefix +
// old name), then takes its new name. A temporary name is a name nobody
// chose, so no entry is left under one while its old name can be had:
// - a failure while moving aside moves the entries already moved back, and
//   the run stops;
// - an entry that cannot take its new name does not stop the others (none
//   of them wants its temporary name, and no rename replaces anything);
//   afterwards it goes back to its old name when that is free, else it
//   stays under its temporary name and its message names both.
// A stop asked for while the entries move aside moves them back; once they
// all are aside, the pass that gives them their new names runs to its end.
bool Runner::renameThroughTemporaryNames(FileSystem::FolderRenamer& renamer, const QString& prefix) {
    progress_.setLabel(QStringLiteral("強制変更"));
    std::vector<std::pair<int, QString>> aside; // entry, its path before the run
    const auto moveAllBack = [&] {
        for (auto back = aside.rbegin(); back != aside.rend(); ++back)
            moveBack(renamer, back->first, back->second, QStringLiteral("リネーム中止"));
    };
    for (int i = 0; i < count(); ++i) {
        TLISTDATAEXEC& e = entry(i);
        if (!renames(e))
            continue;
        if (stopping_) {
            moveAllBack();
            return stop();
        }
        const QString temporary = ExecFolderPart(e.sourcePath) + prefix + fileNamePart(e.sourcePath);
        if (!changed(renamer.rename(e.sourcePath, temporary))) {
            fail(i, QStringLiteral("仮リネーム失敗"));
            moveAllBack();
            return false;
        }
        aside.emplace_back(i, e.sourcePath);
        e.sourcePath = temporary;
        stepped(i);
    }
    progress_.setLabel(QStringLiteral("リネーム"));
    std::vector<size_t> failed;
    for (size_t k = 0; k < aside.size(); ++k) {
        const int i = aside[k].first;
        TLISTDATAEXEC& e = entry(i);
        if (changed(renamer.rename(e.sourcePath, targetPath(e)))) {
            e.nameDone = true;
        } else {
            fail(i, QStringLiteral("リネーム失敗"));
            failed.push_back(k);
        }
        stepped(i);
    }
    // The names the others left are free now, unless one of them took it
    // or it was taken from outside meanwhile.
    for (const size_t k : failed)
        moveBack(renamer, aside[k].first, aside[k].second, QStringLiteral("リネーム失敗"));
    return failed.empty();
}

// Moves an entry from its temporary name back to its path before the run.
// When that fails the entry stays where it is, and its message (failure)
// says under which name and which name it could not have back.
bool Runner::moveBack(FileSystem::FolderRenamer& renamer, int index, const QString& original,
                      const QString& failure) {
    TLISTDATAEXEC& e = entry(index);
    if (renamer.rename(e.sourcePath, original)) {
        e.sourcePath = original;
        return true;
    }
    return fail(index, QStringLiteral("%1( %2 のまま。元の名前 %3 に戻せません )")
                           .arg(failure, fileNamePart(e.sourcePath), fileNamePart(original)));
}

// The entries to rename without forced changes, in the order to rename
// them. No entry wants a name another one still holds, so any order gives
// the same result: the entries of a folder are renamed in the order the folder is read, in
// which the file system finds them one after another (on a large folder
// markedly faster than the order of their names). Folders follow each
// other as their entries come in the list.
std::vector<int> Runner::renameOrder() {
    // Lets the window repaint while the entries are gathered and their
    // folders read.
    const std::function<void()> pause = [this] { listen(); };
    constexpr size_t PauseEvery = 4096;
    std::vector<int> order;
    order.reserve(static_cast<size_t>(count()));
    for (int i = 0; i < count(); ++i) {
        if (static_cast<size_t>(i) % PauseEvery == 0)
            pause();
        if (renames(exec_.at(i)))
            order.push_back(i);
    }
    std::vector<QStringView> names;
    names.reserve(order.size());
    std::vector<int> group;
    for (size_t first = 0; first < order.size();) {
        const QString& path = exec_.at(order[first]).sourcePath;
        const QStringView folder = QStringView(path).left(path.lastIndexOf(u'/') + 1);
        names.clear();
        size_t last = first;
        while (last < order.size()) {
            const QString& other = exec_.at(order[last]).sourcePath;
            if (!QStringView(other).startsWith(folder) || other.lastIndexOf(u'/') + 1 != folder.size())
                break;
            names.push_back(QStringView(other).sliced(folder.size()));
            if (++last % PauseEvery == 0)
                pause();
        }
        const std::vector<size_t> placed = FileSystem::readOrder(folder.toString(), names, pause);
        group.assign(order.begin() + static_cast<std::ptrdiff_t>(first),
                     order.begin() + static_cast<std::ptrdiff_t>(last));
        for (size_t k = first; k < last; ++k)
            order[k] = group[placed[k - first]];
        first = last;
    }
    return order;
}

// Creates a folder with every missing level and remembers the levels it made.
bool Runner::ensureFolder(const QString& folder) {
    if (knownFolders_.contains(folder))
        return true;
    QStringList missing;
    for (QString level = folder; !level.isEmpty() && !FileSystem::exists(level);) {
        missing.append(level);
        const QString parent = ParentDir(level);
        if (parent == level)
            break;
        level = parent;
    }
    if (!FileSystem::createFolderPath(folder))
        return false;
    if (!missing.isEmpty())
        diskChanged_ = true;
    for (const QString& level : std::as_const(missing))
        createdFolders_.insert(level);
    knownFolders_.insert(folder);
    return true;
}

// The copy path of an entry, with the folders it needs.
bool Runner::makeCopyPath(int index, QString& path) {
    const TLISTDATAEXEC& e = entry(index);
    if (options_.copyKeepPath && !ensureFolder(ExecCopyFolder(e, options_)))
        return fail(index, QStringLiteral("ディレクトリ作成失敗"));
    path = targetPath(e);
    if (e.nameChanged && newName(e).contains(u'\\') && !ensureFolder(ParentDir(path)))
        return fail(index, QStringLiteral("ディレクトリ作成失敗"));
    return true;
}

// Gives the target the source's times: those read before the copy when
// given (reading the source for the copy may move its access time), else
// the source's times now.
bool Runner::ExecCopyFileTime(int index, const QString& targetPath, const FileSystem::Times* read) {
    const TLISTDATAEXEC& e = entry(index);
    FileSystem::Times times;
    if (read)
        times = *read;
    else if (!FileSystem::readTimes(e.sourcePath, times))
        return fail(index, QStringLiteral("ファイル時刻取得失敗"));
    // The creation time of a new file cannot be set on Linux: the copy keeps
    // its own.
    FileSystem::TimeChange change;
    change.modified = times.modified;
    change.accessed = times.accessed;
    if (!FileSystem::writeTimes(targetPath, change))
        return fail(index, QStringLiteral("ファイル時刻設定失敗"));
    return true;
}

// Runs copyOne(index, entry, copy path) for every entry to run, once the
// folders of its copy path exist; an entry it copies has its name done.
template <class CopyOne> bool Runner::copyEach(const QString& label, CopyOne copyOne) {
    progress_.setLabel(label);
    for (int i = 0; i < count(); ++i) {
        TLISTDATAEXEC& e = entry(i);
        if (e.state != ExecStateRun)
            continue;
        if (stopping_)
            return stop();
        QString path;
        if (!makeCopyPath(i, path) || !copyOne(i, e, path))
            return false;
        e.nameDone = true;
        stepped(i);
    }
    return true;
}

bool Runner::ExecDummyCopy() {
    return copyEach(QStringLiteral("ダミーコピー"),
                    [this](int i, const TLISTDATAEXEC& e, const QString& path) {
                        // Never over an existing file: the dummy is a new file or nothing.
                        if (!changed(FileSystem::createEmptyFile(path)))
                            return fail(i, QStringLiteral("ファイル作成失敗"));
                        if (e.kind != EntryKind::Folder && !ExecCopyFileTime(i, path))
                            return false;
                        FileSystem::copyAttributes(e.sourcePath, path);
                        return true;
                    });
}

bool Runner::ExecCopy() {
    return copyEach(QStringLiteral("コピー"), [this](int i, const TLISTDATAEXEC& e, const QString& path) {
        if (e.kind == EntryKind::Folder) {
            // A folder is copied empty. One that this run already made (for
            // a new name with "\\" in it) is this copy's folder.
            const FileSystem::Status made = changed(FileSystem::createFolder(path));
            if (!made && !(made.error == FileSystem::Error::Exists && createdFolders_.contains(path)))
                return fail(i, QStringLiteral("ディレクトリコピー失敗"));
            createdFolders_.insert(path);
            knownFolders_.insert(path);
            FileSystem::copyAttributes(e.sourcePath, path);
            return true;
        }
        FileSystem::Times before;
        const bool read = FileSystem::readTimes(e.sourcePath, before).ok();
        if (!changed(FileSystem::copyFile(e.sourcePath, path)))
            return fail(i, QStringLiteral("ファイルコピー失敗"));
        return ExecCopyFileTime(i, path, read ? &before : nullptr);
    });
}

// Where a time or attribute edit lands: the copy or the new name when the
// name step ran for the entry, else the entry where it is.
QString Runner::realPath(const TLISTDATAEXEC& e) const {
    if (!namesRan_)
        return e.sourcePath;
    if (options_.copyMode != ExecCopyMode::None)
        return targetPath(e);
    return e.nameChanged ? targetPath(e) : e.sourcePath;
}

bool Runner::ExecSetFileTime() {
    progress_.setLabel(QStringLiteral("ファイル日時変更"));
    const QString failed = QStringLiteral("日時変更失敗");
    for (int i = 0; i < count(); ++i) {
        TLISTDATAEXEC& e = entry(i);
        if (e.state != ExecStateRun || e.kind == EntryKind::Folder || !e.hasTimeChange())
            continue;
        if (stopping_)
            return stop();
        // Only the edited times are written; a text that is no time fails.
        FileSystem::TimeChange change;
        const auto take = [&](bool flag, const QString& text, std::optional<FileSystem::Time>& into) {
            if (!flag)
                return true;
            into = FileSystem::parseLocalTime(text);
            return into.has_value();
        };
        const TLISTDATAWORK& w = work_.at(e.workIndex);
        if (!take(e.createdChanged, w.created, change.created) ||
            !take(e.modifiedChanged, w.modified, change.modified) ||
            !take(e.accessedChanged, w.accessed, change.accessed))
            return fail(i, failed);
        if (!changed(FileSystem::writeTimes(realPath(e), change)))
            return fail(i, failed);
        e.timesDone = true;
        stepped(i);
    }
    return true;
}

bool Runner::ExecSetAttr() {
    progress_.setLabel(QStringLiteral("ファイル属性変更"));
    for (int i = 0; i < count(); ++i) {
        TLISTDATAEXEC& e = entry(i);
        if (e.state != ExecStateRun || !e.attributesChanged)
            continue;
        if (stopping_)
            return stop();
        if (!changed(FileSystem::writeAttributes(
                realPath(e), FileSystem::attributesFromText(work_.at(e.workIndex).attributes.text()))))
            return fail(i, QStringLiteral("属性変更失敗"));
        e.attributesDone = true;
        stepped(i);
    }
    return true;
}

// Entries are handed to the plug-in by their numbers in the listing the
// check saw. The archive is listed again right before it is written: when
// it changed since the check (another listing, or its file written to or
// replaced), the numbers may name other entries, and nothing is renamed.
// Where the check could not list it, each number must still name its entry.
// Empty when the archive is as checked, else the message for the entries.
QString Runner::archiveChange(const ArcHost* arcHost, const QString& archive) const {
    const TARCPLUGIN* plugin = arcHost ? arcHost->ArcPluginFor(archive) : nullptr;
    if (!plugin)
        return QString(); // the rename reports the missing plug-in
    ArcSnapshot now;
    ArcFind find(*plugin);
    if (!FileSystem::readStamp(archive, now.file) || find.findFirst(archive) != KALDRO_ARC_FOUND)
        return QStringLiteral("リネーム失敗");
    find.readRest(now.entries);
    const QString changed = QStringLiteral("アーカイブ内容変更");
    if (exec_.archive)
        return now == *exec_.archive ? QString() : changed;
    for (const auto& e : exec_.ExecList) {
        const int index = e->archiveIndex;
        if (index < 0 || index >= static_cast<int>(now.entries.size()) ||
            now.entries[static_cast<size_t>(index)].name != e->sourcePath)
            return changed;
    }
    return QString();
}

bool Runner::archiveRename(ArcHost* arcHost) {
    progress_.setLabel(QStringLiteral("アーカイブリネーム"));
    std::vector<ArcRenameEntry> items;
    items.reserve(static_cast<size_t>(count()));
    for (const auto& e : exec_.ExecList)
        items.push_back(ArcRenameEntry{e->archiveIndex, newName(*e).toString(), e->state == ExecStateRun});
    QString archive = options_.folderText;
    while (archive.size() > 1 && archive.endsWith(u'/'))
        archive.chop(1);
    QString failure = archiveChange(arcHost, archive);
    if (failure.isEmpty() && arcHost &&
        arcHost->ArcRename(options_.archiveSort, archive, items, options_.arcBackup, &progress_)) {
        diskChanged_ = true;
        for (auto& e : exec_.ExecList)
            e->nameDone = e->state == ExecStateRun;
        return true;
    }
    // The archive is renamed as a whole or not at all: every entry it was
    // to rename is marked.
    if (failure.isEmpty())
        failure = QStringLiteral("リネーム失敗");
    for (int i = 0; i < count(); ++i) {
        if (entry(i).state == ExecStateRun)
            fail(i, failure);
    }
    return false;
}

ExecRunResult Runner::run(quint64 workRevision, const ExecTargets& targets, ArcHost* arcHost) {
    ExecRunResult result;
    exec_.ranNames = false;
    for (auto& e : exec_.ExecList) {
        e->nameDone = false;
        e->timesDone = false;
        e->attributesDone = false;
    }
    if (!exec_.checked)
        return result;
    // The plan was checked against the work list as it was then; a list that
    // changed since has other names or entries than the plan says.
    if (workRevision != exec_.revision) {
        result.stale = true;
        return result;
    }
    ProgressScope scope(progress_, count());
    const auto finish = [&](bool ok) {
        result.ok = ok;
        result.row = failedRow_;
        result.failed = failedCount_;
        result.diskChanged = diskChanged_;
        result.stopped = stopped_;
        return result;
    };
    if (targets.names) {
        bool ok = false;
        if (!options_.folderWorkList)
            ok = archiveRename(arcHost);
        else if (options_.copyMode == ExecCopyMode::Dummy)
            ok = ExecDummyCopy();
        else if (options_.copyMode == ExecCopyMode::Copy)
            ok = ExecCopy();
        else
            ok = ExecRename(exec_.forced, ExecUsablePrefix(options_.forcePrefix));
        if (!ok)
            return finish(false);
        namesRan_ = true;
        exec_.ranNames = true;
    }
    if (stopping_)
        return finish(stop());
    // Times and attributes belong to files on disk, never to archive entries.
    if (options_.folderWorkList && targets.dates) {
        if (!ExecSetFileTime())
            return finish(false);
    }
    if (stopping_)
        return finish(stop());
    if (options_.folderWorkList && targets.attributes) {
        if (!ExecSetAttr())
            return finish(false);
    }
    return finish(true);
}

} // namespace

ExecRunResult ExecRun(ExecListState& exec, const WorkListState& work, const ExecTargets& targets,
                      ProgressSink& progress, ArcHost* arcHost) {
    Runner runner(exec, work, progress);
    return runner.run(work.revision(), targets, arcHost);
}

namespace {

// The change flags of what the run wrote for the entry are no longer pending.
void clearWritten(TLISTDATAWORK& w, const TLISTDATAEXEC& e) {
    if (e.timesDone) {
        w.createdChanged = 0;
        w.modifiedChanged = 0;
        w.accessedChanged = 0;
    }
    if (e.attributesDone)
        w.attributesChanged = 0;
}

// The status the marks give: 0 while a name or a change flag is pending, else -1.
void statusFromMarks(WorkListState& work, int index) {
    TLISTDATAWORK& w = work.entry(index);
    const int level = WorkListState::currentLevel(w, work.HistoryStep());
    const bool named = level >= 0 && level < work.levelCount() && work.currentChanged(index);
    w.status = named || w.hasChangeFlag() ? WorkStatusChanged : WorkStatusUnchanged;
}

// The execution entry of every work entry (null for entries not listed).
// `pause` runs every few thousand records: the records lie apart in memory,
// and a million of them take long enough for the window to want a repaint.
template <typename Entry, typename Exec>
std::vector<Entry*> plannedEntries(const WorkListState& work, Exec& exec,
                                   const std::function<void()>& pause = {}) {
    constexpr size_t PauseEvery = 4096;
    std::vector<Entry*> planned(static_cast<size_t>(work.count()), nullptr);
    for (size_t k = 0; k < exec.ExecList.size(); ++k) {
        if (pause && k % PauseEvery == 0)
            pause();
        const auto& e = exec.ExecList[k];
        if (e->workIndex >= 0 && e->workIndex < work.count())
            planned[static_cast<size_t>(e->workIndex)] = e.get();
    }
    return planned;
}

bool didAnything(const TLISTDATAEXEC* e) {
    return e && (e->nameDone || e->timesDone || e->attributesDone);
}

} // namespace

ExecRebuildResult ExecRebuildWorkList(WorkListState& work, ExecListState& exec, ProgressSink& progress,
                                      const QStringList& archiveNames) {
    ExecRebuildResult result;
    const ProgressScope scope(progress, work.count());
    // Lets the window repaint; a request to stop is not honoured.
    const auto stepped = [&progress](int index) {
        progress.step(index + 1);
        progress.cancelRequested();
    };
    const ExecOptions& options = exec.options;
    const bool copy = options.folderWorkList && options.copyMode != ExecCopyMode::None;
    const std::vector<TLISTDATAEXEC*> planned =
        plannedEntries<TLISTDATAEXEC>(work, exec, [&progress] { progress.cancelRequested(); });
    WorkListUpdate update(work);

    if (!exec.ranNames) {
        // Nothing was renamed or copied: names, paths, ticks and histories
        // stay as they are; only the written times and attributes are no
        // longer pending.
        result.folderText = options.folderText;
        for (int i = 0; i < work.count(); ++i) {
            stepped(i);
            const TLISTDATAEXEC* e = planned[static_cast<size_t>(i)];
            if (!didAnything(e))
                continue;
            TLISTDATAWORK& w = work.entry(i);
            clearWritten(w, *e);
            statusFromMarks(work, i);
            ++result.counted;
        }
        result.total = work.count();
        work.notifyChanged(WorkListState::ChangeFlags | WorkListState::Status);
        return result;
    }

    result.folderText = copy ? options.copyDestination : options.folderText;
    // Every entry's path takes the name it keeps; entries of a copy that
    // were not copied are removed afterwards.
    std::vector<bool> remove(static_cast<size_t>(work.count()), false);
    bool removing = false;
    for (int i = 0; i < work.count(); ++i) {
        stepped(i);
        TLISTDATAWORK& w = work.entry(i);
        TLISTDATAEXEC* e = planned[static_cast<size_t>(i)];
        if (e)
            clearWritten(w, *e);
        if (copy) {
            // The entries of a copy are the copies made; the others go.
            if (!e || !e->nameDone) {
                remove[static_cast<size_t>(i)] = true;
                removing = true;
                continue;
            }
            QString target = ExecTargetPath(*e, work.currentNameView(i), options);
            const qsizetype nameStart = target.lastIndexOf(u'/') + 1;
            w.setPath(std::move(target), nameStart);
            if (options.copyMode == ExecCopyMode::Dummy) {
                w.kind = EntryKind::File;
                w.size = QStringLiteral("0");
            }
            w.state = WorkStateChecked;
        } else {
            if (w.state <= WorkStateChecked) {
                // Entries the run carried out stay ticked; the others are
                // unticked, so that the list shows what was done.
                w.state = didAnything(e) ? WorkStateChecked : WorkStateUnchecked;
                // The record shares the entry's path: it lets go of it first,
                // so that the path changes in place instead of being copied
                // (a copy for every entry of a large list), and then shares
                // the path as it is now on disk.
                if (e) {
                    e->sourcePath.clear();
                    // A renamed entry's new name is the one the check
                    // planned (the current name of the list it checked).
                    if (e->nameDone && e->nameChanged)
                        w.setDiskName(work.currentNameView(i));
                    e->sourcePath = w.path;
                }
            }
        }
        if (w.state == WorkStateChecked)
            ++result.counted;
    }
    // Every level becomes the kept name: the history is level 0 alone.
    work.WorkAdoptDiskNames();

    if (!options.folderWorkList && !archiveNames.isEmpty()) {
        // The new listing numbers the entries anew. An entry no listed name
        // matches (the plug-in did not rename it as asked) keeps no stale
        // number: it is marked as an error and unticked.
        QHash<QString, int> listed;
        for (int k = archiveNames.size() - 1; k >= 0; --k) {
            if (!archiveNames[k].isEmpty())
                listed.insert(archiveNames[k], k);
        }
        for (int i = 0; i < work.count(); ++i) {
            TLISTDATAWORK& w = work.entry(i);
            const auto found = listed.constFind(w.path);
            if (found != listed.cend()) {
                w.archiveIndex = *found;
                continue;
            }
            if (w.state == WorkStateChecked)
                --result.counted;
            w.archiveIndex = -1;
            w.state = WorkStateUnchecked;
            w.status = FindingError;
            ++result.unmatched;
        }
    }
    if (removing) {
        QSet<const TLISTDATAWORK*> removed;
        for (int i = 0; i < work.count(); ++i) {
            if (remove[static_cast<size_t>(i)])
                removed.insert(&work.at(i));
        }
        work.WorkRemoveIf([&](const TLISTDATAWORK& w) { return removed.contains(&w); });
    }
    work.notifyChanged(WorkListState::Names | WorkListState::Checks | WorkListState::ChangeFlags |
                       WorkListState::Status);
    result.total = copy ? result.counted : work.count();
    return result;
}

ExecRebuildResult ExecRebuildAfterFailure(WorkListState& work, const ExecListState& exec) {
    ExecRebuildResult result;
    const ExecOptions& options = exec.options;
    result.folderText = options.folderText;
    result.total = work.count();
    // Copies leave their sources as they were, and an archive is renamed
    // as a whole or not at all: only a rename in place moves entries.
    if (!options.folderWorkList || options.copyMode != ExecCopyMode::None)
        return result;
    WorkListUpdate update(work);
    const std::vector<const TLISTDATAEXEC*> planned = plannedEntries<const TLISTDATAEXEC>(work, exec);
    for (int i = 0; i < work.count(); ++i) {
        const TLISTDATAEXEC* e = planned[static_cast<size_t>(i)];
        if (!e)
            continue;
        TLISTDATAWORK& w = work.entry(i);
        if (e->nameDone && e->nameChanged) {
            // Renamed: the new name is the name on disk.
            work.WorkSetDiskName(i, work.currentName(i), true);
        } else if (e->sourcePath != w.path) {
            // Left under its temporary name: that is its name on disk now,
            // and its new name is still to be carried out.
            work.WorkSetDiskName(i, QStringView(e->sourcePath).sliced(e->sourcePath.lastIndexOf(u'/') + 1),
                                 false);
        } else if (!e->timesDone && !e->attributesDone) {
            continue;
        }
        clearWritten(w, *e);
        statusFromMarks(work, i);
        ++result.counted;
    }
    work.notifyChanged(WorkListState::Names | WorkListState::ChangeFlags | WorkListState::Status);
    return result;
}
