#include "engine/listing/filelist.h"

#include "engine/fs/filesystem.h"
#include "engine/parallel/parallel.h"
#include "engine/plugins/archost.h"
#include "engine/progress/progress.h"
#include "engine/text/collation.h"
#include "engine/text/paths.h"

#include <QHash>

#include <algorithm>
#include <string>
#include <thread>

namespace {

const QString FolderSize = QStringLiteral("<DIR>");

// Units of the character that starts at `at`: 2 for a surrogate pair, else 1.
qsizetype charLength(const QString& text, qsizetype at) {
    if (at + 1 < text.size() && text.at(at).isHighSurrogate() && text.at(at + 1).isLowSurrogate())
        return 2;
    return 1;
}

// "*" matches any run of characters, "?" exactly one character; both
// texts are case-folded already.
bool globMatch(const QString& pattern, const QString& name) {
    qsizetype p = 0;
    qsizetype n = 0;
    qsizetype starP = -1;
    qsizetype starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern.at(p) == u'*') {
            starP = p++;
            starN = n;
            continue;
        }
        if (p < pattern.size() && pattern.at(p) == u'?') {
            ++p;
            n += charLength(name, n);
            continue;
        }
        if (p < pattern.size() && pattern.at(p) == name.at(n)) {
            ++p;
            ++n;
            continue;
        }
        if (starP < 0)
            return false;
        // Let the last "*" take one more character and try again from there.
        p = starP + 1;
        starN += charLength(name, starN);
        n = starN;
    }
    while (p < pattern.size() && pattern.at(p) == u'*')
        ++p;
    return p == pattern.size();
}

// The folder of a path with exactly one trailing "/": empty and "." levels
// dropped, the root "/" for an empty path.
QStringList pathLevels(const QString& path) {
    QStringList levels;
    for (const QString& part : path.split(u'/')) {
        if (!part.isEmpty() && part != u".")
            levels.append(part);
    }
    return levels;
}

// The listed folder of an OpenFolder path: "/" and every level, with its
// trailing "/".
QString listedFolder(const QStringList& levels) {
    return levels.isEmpty() ? QStringLiteral("/") : u'/' + levels.join(u'/') + u'/';
}

// The extension texts of one folder's rows: a folder holds few
// extensions, and its rows share the text of each.
class ExtensionTexts {
public:
    QString text(QStringView extension) {
        for (const QString& known : known_) {
            if (known == extension)
                return known;
        }
        if (known_.size() >= 64)
            return extension.toString();
        known_.push_back(extension.toString());
        return known_.back();
    }

private:
    std::vector<QString> known_;
};

// Fills the row of a listed entry, whose texts it takes over.
void fillRow(TLISTDATAFILE* r, FileSystem::Entry& entry, ExtensionTexts& extensions) {
    if (entry.isFolder) {
        r->kind = EntryKind::Folder;
        r->name = std::move(entry.name);
        r->size = FolderSize;
    } else {
        r->kind = EntryKind::File;
        const qsizetype dot = extensionDot(entry.name);
        if (dot >= 0)
            r->extension = extensions.text(QStringView(entry.name).mid(dot));
        r->name = std::move(entry.name);
        if (dot >= 0)
            r->name.truncate(dot);
        r->size = PackedText::fromSize(entry.size);
    }
    r->modified = entry.modifiedText;
    r->attributes = entry.attributes;
}

bool waitLettingEventsThrough(std::chrono::milliseconds duration, ProgressSink* progress) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + duration;
    for (Clock::time_point now = Clock::now(); now < end; now = Clock::now()) {
        // Lets waiting events through, paced by the sink; the user may cancel.
        if (progress && progress->cancelRequested())
            return false;
        std::this_thread::sleep_for(std::min<Clock::duration>(end - now, std::chrono::milliseconds(10)));
    }
    return true;
}

} // namespace

// ---------------------------------------------------------------------------
// Masks

quint8 FileFilter::excludedAttributes() const {
    quint8 excluded = 0;
    if (!system)
        excluded |= FileSystem::System;
    if (!hidden)
        excluded |= FileSystem::Hidden;
    if (!readOnly)
        excluded |= FileSystem::ReadOnly;
    if (!archive)
        excluded |= FileSystem::Archive;
    return excluded;
}

FileMask::FileMask(const QString& mask) {
    for (const QString& piece : mask.split(u';')) {
        // An empty piece names nothing (searching the folder itself finds no entry).
        if (!piece.isEmpty())
            pieces_.push_back(piece.toCaseFolded());
    }
}

bool FileMask::matchesFolded(int piece, const QString& foldedName) const {
    const QString& pattern = pieces_[static_cast<size_t>(piece)];
    if (globMatch(pattern, foldedName))
        return true;
    // A trailing ".*" also matches a name without any dot: "*.*" matches
    // every name, "readme.*" matches "readme".
    return pattern.endsWith(QStringLiteral(".*")) && !foldedName.contains(u'.') &&
           globMatch(pattern.chopped(2), foldedName);
}

bool FileMask::matchesEveryName(int piece) const {
    const QString& pattern = pieces_[static_cast<size_t>(piece)];
    return pattern == u"*" || pattern == u"*.*";
}

bool FileMask::matches(const QString& name) const {
    const QString folded = name.toCaseFolded();
    for (int i = 0; i < pieceCount(); ++i) {
        if (matchesFolded(i, folded))
            return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Sorting

FileListState::FileListState(const QString& collationLocale, QObject* parent)
    : QObject(parent)
    , collation_(std::make_unique<NameCollation>(collationLocale)) {}

FileListState::~FileListState() = default;

QStringView FileListState::sortText(const TLISTDATAFILE& row, QString& scratch) const {
    QStringView text;
    switch (sortCode_ / 2) {
    case 0:
        text = row.name;
        break;
    case 1:
        text = row.extension;
        break;
    case 2:
        scratch = SizeSortKey(row.size);
        return scratch;
    case 3:
        scratch = row.modified;
        text = scratch;
        break;
    default:
        scratch = row.attributes;
        text = scratch;
        break;
    }
    if (!text.contains(u'-'))
        return text;
    scratch = text.toString().replace(u'-', u'/');
    return scratch;
}

int FileListState::sortPrefix(const TLISTDATAFILE& row) const {
    // Files 1; folders 0 ascending and 2 descending: folders come first in
    // both directions. Inside an archive the listing order of kinds stays.
    if (archive_)
        return 0;
    static constexpr char prefixes[] = "1102";
    return prefixes[2 * (row.kind == EntryKind::Folder ? 1 : 0) + (sortCode_ & 1)];
}

int FileListState::FileListCompare(const TLISTDATAFILE& a, const TLISTDATAFILE& b) const {
    if (sortCode_ < 0) {
        // Column 0: folders first, everything else in its order, whichever direction.
        const int result = (a.kind == EntryKind::Folder ? 0 : 1) - (b.kind == EntryKind::Folder ? 0 : 1);
        return result != 0 ? result : a.sortIndex - b.sortIndex;
    }
    int result = sortPrefix(a) - sortPrefix(b);
    if (result == 0) {
        QString scratchA;
        QString scratchB;
        result = collation_->compare(sortText(a, scratchA).toString(), sortText(b, scratchB).toString());
    }
    if (sortCode_ & 1)
        result = -result;
    if (result == 0)
        result = a.sortIndex - b.sortIndex;
    return result;
}

void FileListState::FileListSort() {
    const bool byKind = sortCode_ < 0;
    const bool descending = !byKind && (sortCode_ & 1);
    for (int i = 0; i < count(); ++i)
        row(i).sortIndex = i;
    const std::vector<int> order = collation_->sortOrder(
        count(),
        [&](int index) {
            const TLISTDATAFILE& r = at(index);
            return byKind ? (r.kind == EntryKind::Folder ? 0 : 1) : sortPrefix(r);
        },
        [&](int index, QString& scratch) { return byKind ? QStringView() : sortText(at(index), scratch); },
        descending);
    List sorted;
    sorted.reserve(list_.size());
    for (int index : order)
        sorted.push_back(std::move(list_[static_cast<size_t>(index)]));
    list_ = std::move(sorted);
    emit fileListChanged();
}

// ---------------------------------------------------------------------------
// Listing

void FileListState::FileListClear(bool keepList) {
    // A new listing is made while the old rows are freed.
    release_.release(list_);
    if (keepList)
        emit fileListChanged();
}

void FileListState::OpenFolder(const QString& path, FolderOpenMode mode, bool resetWork,
                               const FileListEnvironment& environment) {
    const quint64 generation = ++generation_;
    FileListClear(true);
    archiveBusy_ = false;

    const QStringList levels = pathLevels(path);
    const bool archive = mode == FolderOpenMode::Archive && !levels.isEmpty();
    const QString folder = listedFolder(levels);

    // Coming up from a sub-folder or an archive: the level below the new
    // folder on the previous path is selected again in the tree.
    QString reselect;
    if (panelPath_.size() > folder.size() && panelPath_.startsWith(folder))
        reselect = panelPath_.mid(folder.size()).section(u'/', 0, 0);

    tree_ = FileTree();
    tree_.path.push_back(FileTreeNode{QStringLiteral("/"), PathFolderImage});
    for (const QString& level : levels)
        tree_.path.push_back(FileTreeNode{level, PathFolderImage});
    if (archive)
        tree_.path.back().image = OpenArchiveImage;

    folder_ = folder;
    archive_ = archive;
    panelPath_ = folder.size() > 1 ? folder.chopped(1) : folder;

    if (archive) {
        if (!ListArchive(panelPath_, environment, generation))
            return; // a newer OpenFolder ran while the archive was busy; its result stands
    } else {
        ListFolder(folder, reselect, environment);
    }

    if (resetWork && environment.archiveFlag && environment.work)
        environment.work->WorkReset();
    emit fileListChanged();
}

namespace {

// The rows a filter lists of a folder's entries (whose texts they take
// over), and the folder's sub-folders in the order read. Pure work on the
// entries: any thread may make them.
FolderRows makeFolderRows(const std::vector<FileSystem::Entry*>& entries, const FileFilter& filter) {
    FolderRows made;
    for (const FileSystem::Entry* entry : entries) {
        if (entry->isFolder)
            made.subFolders.push_back(FileTreeNode{entry->name, SubFolderImage});
    }

    const quint8 excluded = filter.excludedAttributes();
    const bool foldersWanted = filter.folders && !filter.subfolderMode;

    const FileMask mask(filter.mask);
    // "*.*" first lists every name in order: no name needs folding then.
    // Otherwise each name is folded once for all pieces.
    const bool everyName = mask.pieceCount() > 0 && mask.matchesEveryName(0);
    std::vector<QString> folded(everyName ? 0 : entries.size());
    // Whether the filter's attributes let an entry be listed at all.
    std::vector<char> allowed(entries.size());
    ForEachChunk(entries.size(), 4096, [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) {
            const FileSystem::Entry& entry = *entries[i];
            if (!everyName)
                folded[i] = entry.name.toCaseFolded();
            const quint8 attributes = FileSystem::attributesFromText(entry.attributes);
            // An entry with no attribute at all (and not a folder) is always listed.
            allowed[i] = (attributes == 0 && !entry.isFolder) ||
                         (!(attributes & excluded) && (!entry.isFolder || foldersWanted));
        }
    });

    // The listing holds each name once, so "already listed by an earlier
    // piece" is a mark per entry. Each piece matches on several threads;
    // what it lists is then taken in order.
    std::vector<char> listed(entries.size(), 0);
    std::vector<char> matched(everyName ? 0 : entries.size());
    std::vector<size_t> taken;
    taken.reserve(entries.size());
    const int pieces = everyName ? 1 : mask.pieceCount();
    for (int piece = 0; piece < pieces; ++piece) {
        if (!everyName) {
            ForEachChunk(entries.size(), 4096, [&](size_t from, size_t to) {
                for (size_t i = from; i < to; ++i)
                    matched[i] = !listed[i] && allowed[i] && mask.matchesFolded(piece, folded[i]);
            });
        }
        for (size_t i = 0; i < entries.size(); ++i) {
            if (everyName ? !allowed[i] : !matched[i])
                continue;
            listed[i] = 1;
            taken.push_back(i);
        }
    }

    // Folders before files, each group in the order found.
    std::stable_partition(taken.begin(), taken.end(), [&](size_t i) { return entries[i]->isFolder; });

    // The rows of a large folder are made in a few threads; each entry is
    // taken once, so its texts move into its row. The records of a chunk
    // are made one after another before the size texts: a taken work list
    // keeps the size texts long after the records are freed, and records
    // freed side by side leave room that later lists can use, where records
    // freed between kept texts would leave gaps too small for them.
    made.rows.resize(taken.size());
    ForEachChunk(taken.size(), 4096, [&](size_t from, size_t to) {
        for (size_t k = from; k < to; ++k)
            made.rows[k] = std::make_unique<TLISTDATAFILE>();
        ExtensionTexts extensions;
        for (size_t k = from; k < to; ++k)
            fillRow(made.rows[k].get(), *entries[taken[k]], extensions);
    });
    return made;
}

// Reads a folder and makes its rows; a folder that cannot be read lists
// nothing.
FolderRows readFolderRows(const QString& folder, const FileFilter& filter) {
    FileSystem::FolderEntries entries;
    FileSystem::readFolder(folder, entries);
    return makeFolderRows(entries.ordered(), filter);
}

} // namespace

FolderReadAhead::FolderReadAhead(const QString& path, const FileFilter& filter)
    : folder_(listedFolder(pathLevels(path)))
    , filter_(filter) {
    // Without a thread to be had, the folder is read when its rows are taken.
    made_ = RunAhead([folder = folder_, filter] { return readFolderRows(folder, filter); });
}

FolderReadAhead::~FolderReadAhead() {
    if (made_.valid())
        made_.wait();
}

bool FolderReadAhead::ready(std::chrono::milliseconds within) const {
    return !made_.valid() || made_.wait_for(within) != std::future_status::timeout;
}

std::chrono::milliseconds FolderReadAhead::age() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started_);
}

std::unique_ptr<FolderReadAhead> FolderReadAhead::abandon() {
    std::unique_ptr<FolderReadAhead> running(new FolderReadAhead);
    running->folder_ = folder_;
    running->filter_ = filter_;
    running->made_ = std::move(made_);
    std::promise<FolderRows> nothing;
    nothing.set_value(FolderRows());
    made_ = nothing.get_future();
    return running;
}

bool FolderReadAhead::take(const QString& folder, const FileFilter& filter, FolderRows& rows) {
    if (folder != folder_ || !(filter == filter_) || !made_.valid())
        return false;
    rows = made_.get();
    return true;
}

void FileListState::ListFolder(const QString& folder, const QString& reselect,
                               const FileListEnvironment& environment) {
    FolderRows made;
    FolderReadAhead* ahead = environment.readAhead;
    if (!ahead || !ahead->take(folder, environment.filter, made))
        made = readFolderRows(folder, environment.filter);
    std::vector<FileTreeNode> subFolders = std::move(made.subFolders);
    list_ = std::move(made.rows);
    if (environment.progress)
        environment.progress->step(count());

    // Archive files of the folder: one node per plug-in that serves them.
    std::vector<FileTreeNode> archives;
    if (environment.arcHost) {
        for (const auto& plugin : environment.arcHost->ArcPlugins) {
            if (plugin->extension.isEmpty())
                continue;
            for (const auto& r : list_) {
                if (r->kind != EntryKind::Folder &&
                    r->extension.compare(plugin->extension, Qt::CaseInsensitive) == 0)
                    archives.push_back(FileTreeNode{r->fileName(), ArchiveFileImage});
            }
        }
    }

    auto byText = [this](const FileTreeNode& a, const FileTreeNode& b) {
        return collation_->compare(a.text, b.text) < 0;
    };
    std::stable_sort(subFolders.begin(), subFolders.end(), byText);
    std::stable_sort(archives.begin(), archives.end(), byText);
    tree_.children = std::move(subFolders);
    tree_.children.insert(tree_.children.end(), archives.begin(), archives.end());
    if (!reselect.isEmpty()) {
        for (size_t i = 0; i < tree_.children.size(); ++i) {
            if (tree_.children[i].text == reselect) {
                tree_.selectedChild = static_cast<int>(i);
                break;
            }
        }
    }
}

bool FileListState::ListArchive(const QString& archivePath, const FileListEnvironment& environment,
                                quint64 generation) {
    for (int retries = 0;;) {
        // Looked up on every attempt: the plug-ins may change while events go through.
        const TARCPLUGIN* plugin =
            environment.arcHost ? environment.arcHost->ArcPluginFor(archivePath) : nullptr;
        if (!plugin)
            return true;
        ArcFind find(*plugin);
        const int result = find.findFirst(archivePath);
        if (result == KALDRO_ARC_BUSY && retries < ArchiveBusyRetries) {
            ++retries;
            const bool waited = environment.wait
                                    ? environment.wait(ArchiveBusyWait)
                                    : waitLettingEventsThrough(ArchiveBusyWait, environment.progress);
            if (generation != generation_)
                return false;
            if (!waited) {
                // The user stopped waiting: the archive stays busy, no rows.
                archiveBusy_ = true;
                return true;
            }
            continue;
        }
        if (result != KALDRO_ARC_FOUND) {
            // Still busy after every retry, or nothing to list: no rows.
            archiveBusy_ = result == KALDRO_ARC_BUSY;
            return true;
        }
        int index = 0;
        do {
            auto r = std::make_unique<TLISTDATAFILE>();
            r->archiveIndex = index++;
            if (find.isFolder()) {
                r->kind = EntryKind::Folder;
                r->name = find.name();
                r->size = FolderSize;
            } else {
                r->kind = EntryKind::File;
                r->name = nameBase(find.name());
                r->extension = nameDottedExtension(find.name());
                r->size = FormatSizeText(find.size());
            }
            r->modified = find.time();
            r->attributes = find.attributes();
            list_.push_back(std::move(r));
            if (environment.progress)
                environment.progress->step(count());
        } while (find.findNext());
        return true;
    }
}

// ---------------------------------------------------------------------------
// Selection

int FileListState::FileListStoreSelection(const QList<WorkRowRange>& selection, int focusedRow) {
    const int first = StoreRowSelection(list_, selection);
    StoreRowFocus(list_, focusedRow);
    return first;
}

QList<WorkRowRange> FileListState::FileListRestoreSelection(int* focusedRow) const {
    return RestoreRowSelection(list_, focusedRow);
}

QList<WorkRowRange> FileListState::FileListSelectNames(const QStringList& paths) {
    // How many times each name of the listed folder was handed in; a row
    // takes one of them.
    QHash<QString, int> wanted;
    for (QString path : paths) {
        while (path.size() > 1 && path.endsWith(u'/'))
            path.chop(1);
        const QString parent = ParentDir(path);
        if (parent.isEmpty() || (parent.size() > 1 ? parent + u'/' : parent) != folder_)
            continue; // not in the listed folder
        const QString name = fileNamePart(path);
        if (!name.isEmpty())
            ++wanted[name];
    }
    for (auto& r : list_) {
        r->selected = false;
        const auto found = wanted.find(r->fileName());
        if (found != wanted.end() && found.value() > 0) {
            r->selected = true;
            --found.value();
        }
    }
    return FileListRestoreSelection();
}
