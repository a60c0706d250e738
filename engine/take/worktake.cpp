#include "engine/take/worktake.h"

#include "engine/fs/filesystem.h"
#include "engine/parallel/parallel.h"
#include "engine/progress/progress.h"
#include "engine/worklist/worklist.h"

#include <algorithm>
#include <future>
#include <vector>

WorkTakeResult WorkTakeSelection(WorkListState& work, const FileListState& files, WorkTakeMode mode,
                                 const FileFilter& filter, bool folderExclusion, ProgressSink& progress) {
    WorkTakeResult result;
    result.archive = files.isArchive();
    if (!result.archive)
        result.folder = files.folder();
    // Inside an archive there is no sub-folder mode.
    if (result.archive && mode == WorkTakeMode::Subfolders)
        mode = WorkTakeMode::Folder;

    progress.setLabel(QStringLiteral("ファイル選択中"));
    ProgressScope scope(progress, 0);
    WorkListUpdate batch(work);

    if (mode == WorkTakeMode::Subfolders) {
        result.statusText = QStringLiteral("サブフォルダ選択");
        result.subfolders = true;
        result.cancelled = !WorkAddFolder(work, result.folder, filter, progress, result.added);
        return result;
    }

    const bool selectedOnly = mode == WorkTakeMode::Files;
    result.statusText =
        selectedOnly ? QStringLiteral("ファイル単位選択") : QStringLiteral("フォルダ単位選択");
    // The entries are made a block of rows at a time, each block in a few
    // threads, and appended one by one; events go through between entries.
    // The next block is made while one is appended. The rows stay as they
    // are meanwhile: the caller's busy state keeps off everything that could
    // relist, filter or sort the file list.
    static constexpr size_t Block = 8192;
    // Every row, or the selected ones: in mode Files their places, so that
    // taking a whole folder copies nothing beforehand.
    const FileListState::List& rows = files.FileList();
    std::vector<size_t> chosen;
    if (selectedOnly) {
        for (size_t i = 0; i < rows.size(); ++i) {
            if (rows[i]->selected)
                chosen.push_back(i);
        }
    }
    const size_t total = selectedOnly ? chosen.size() : rows.size();
    work.WorkReserve(work.count() + static_cast<int>(total));
    using Entries = std::vector<std::unique_ptr<TLISTDATAWORK>>;
    const auto makeBlock = [&rows, &chosen, selectedOnly, total, folder = result.folder,
                            archive = result.archive, folderExclusion](size_t first, Entries& made) {
        made.resize(std::min(Block, total - first));
        ForEachChunk(made.size(), 1024, [&](size_t from, size_t to) {
            for (size_t i = from; i < to; ++i) {
                const size_t at = first + i;
                const TLISTDATAFILE& row = *rows[selectedOnly ? chosen[at] : at];
                made[i] = WorkListState::WorkMakeEntry(folder, row.kind, archive ? row.archiveIndex : 0,
                                                       row.name, row.extension, row.size, row.modified,
                                                       row.attributes, folderExclusion);
            }
        });
    };
    Entries made;
    Entries next;
    if (total > 0)
        makeBlock(0, made);
    for (size_t first = 0; first < total; first += Block) {
        // Waits for its block when it ends, also when the take stops early.
        std::future<void> ahead;
        if (first + Block < total)
            ahead = RunAhead([&makeBlock, &next, first] { makeBlock(first + Block, next); });
        for (auto& entry : made) {
            work.WorkAddEntry(std::move(entry));
            progress.step(++result.added);
            if (progress.cancelRequested()) {
                result.cancelled = true;
                return result;
            }
        }
        if (ahead.valid())
            ahead.get();
        std::swap(made, next);
    }
    return result;
}

bool WorkAddFolder(WorkListState& work, const QString& folder, const FileFilter& filter,
                   ProgressSink& progress, int& taken) {
    if (progress.cancelRequested())
        return false;
    const quint8 excluded = filter.excludedAttributes();
    const FileMask mask(filter.mask);
    const bool everyName = mask.pieceCount() > 0 && mask.matchesEveryName(0);
    const int pieces = everyName ? 1 : mask.pieceCount();
    WorkListUpdate batch(work);

    // Depth first in listing order, as a recursion would visit: a folder's
    // files, then each of its sub-folders with everything below it.
    std::vector<QString> pending{folder};
    std::vector<FileSystem::Entry> entries;
    std::vector<QString> folded;
    std::vector<bool> listed;
    while (!pending.empty()) {
        const QString current = std::move(pending.back());
        pending.pop_back();
        entries.clear();
        if (!FileSystem::listFolder(current, entries))
            entries.clear(); // a folder that cannot be read contributes nothing

        // "*.*" first takes every file in order, without folding a name.
        folded.clear();
        if (!everyName) {
            for (const FileSystem::Entry& entry : entries)
                folded.push_back(entry.isFolder ? QString() : entry.name.toCaseFolded());
        }
        listed.assign(entries.size(), false);
        for (int piece = 0; piece < pieces; ++piece) {
            for (size_t i = 0; i < entries.size(); ++i) {
                const FileSystem::Entry& entry = entries[i];
                if (entry.isFolder || listed[i] || (!everyName && !mask.matchesFolded(piece, folded[i])))
                    continue;
                if (FileSystem::attributesFromText(entry.attributes) & excluded)
                    continue;
                listed[i] = true;
                work.WorkAdd(current, EntryKind::File, 0, entry.name, FormatSizeText(entry.size),
                             entry.modifiedText, entry.attributes, false);
                progress.step(++taken);
                if (progress.cancelRequested())
                    return false;
            }
        }

        // Sub-folders, hidden and read-only ones too, whatever the filter
        // says; links to folders are not followed (no loops, no escape from
        // the tree). Pushed in reverse so that the first is visited first.
        for (size_t i = entries.size(); i-- > 0;) {
            const FileSystem::Entry& entry = entries[i];
            if (entry.isFolder && !entry.isLink)
                pending.push_back(current + entry.name + u'/');
        }
        if (progress.cancelRequested())
            return false;
    }
    return true;
}
