#include "engine/exec/execcheck.h"

#include "engine/fs/filesystem.h"
#include "engine/parallel/parallel.h"
#include "engine/plugins/archost.h"
#include "engine/progress/progress.h"
#include "engine/text/folding.h"
#include "engine/text/paths.h"
#include "engine/worklist/worklist.h"
#include "platform/unicode/unicode.h"

#include <QHash>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <array>
#include <atomic>
#include <future>
#include <limits>
#include <memory>
#include <numeric>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <utility>

namespace {

// How the check runs, from the Rename page's choices and ChkSJIS.
enum class CheckMode {
    Changed = 0,          // changed entries
    Checked = 1,          // checked entries (copy with "チェック選択")
    ArchiveSort = 2,      // every archive entry
    ArchiveSjis = 3,      // archive, Shift-JIS check of unchanged checked entries too
    ArchiveSortSjis = 5,  // every archive entry, Shift-JIS check
    CopySjis = 10,        // copy of changed entries, Shift-JIS check
    RenameSjis = 13,      // rename in place, Shift-JIS check of unchanged checked entries too
    CopyCheckedSjis = 14, // copy of checked entries, Shift-JIS check
};

enum class PathKind {
    Target,    // where an entry's name is carried out
    Source,    // an entry's current path (forced-change check)
    Archive,   // a name inside the archive that stays
    Unchanged, // an archive entry that keeps its name (sorted archive rename)
};

// Entries and paths are checked in chunks of this many, on several threads.
constexpr std::size_t EntryChunk = 2048;

// One string of the sorted path list: equal paths (without regard to case)
// meet as neighbours, so that each check is one pass. The list is ordered by
// a hash of the case-folded path first: equal paths still meet, and most
// comparisons of the sort end at the hash instead of running along a folder
// that all paths share. Paths are compared folded as they go, never folded
// into copies.
//
// An item views its path in a text held elsewhere, which must stay as it is
// while the list is in use: the paths of the entries and the names of the
// work list, which the check leaves unchanged, the texts the check keeps
// its target paths in, and the archive's names, which it keeps as long as
// the list. Two items per entry of a large list: they are kept small, and
// a new one is left unwritten (see PathList) until it is filled.
// The entry number, the kind and the mark share one word: a list of more
// entries than the number holds would not fit in memory anyway.
struct PathItem {
    size_t hash;
    const QChar* units;
    qint32 length;
    qint32 index : 29; // the execution entry, -1 for archive names and places not filled
    quint32 kindBits : 2;
    quint32 removed : 1;

    QStringView path() const { return QStringView(units, length); }
    void setPath(QStringView text) {
        units = text.data();
        length = static_cast<qint32>(text.size());
    }
    PathKind kind() const { return static_cast<PathKind>(kindBits); }
    void setKind(PathKind kind) { kindBits = static_cast<quint32>(kind) & 3u; }
};
static_assert(sizeof(PathItem) == 24);

PathItem makeItem(QStringView path, PathKind kind, int index) {
    PathItem item;
    item.setPath(path);
    item.hash = HashCaseFolded(path);
    item.setKind(kind);
    item.index = index;
    item.removed = false;
    return item;
}

// Gives new items no value: the items of a large list are written in
// chunks on several threads, each touching its own part of the fresh
// memory first, instead of this thread clearing all of it beforehand.
template <typename T> class UnwrittenAllocator : public std::allocator<T> {
public:
    template <typename U> struct rebind { using other = UnwrittenAllocator<U>; };
    using std::allocator<T>::allocator;
    template <typename U> void construct(U* place) noexcept {
        static_assert(std::is_trivially_default_constructible_v<U>);
        ::new (static_cast<void*>(place)) U;
    }
    template <typename U, typename... Args> void construct(U* place, Args&&... args) {
        ::new (static_cast<void*>(place)) U(std::forward<Args>(args)...);
    }
};

using PathList = std::vector<PathItem, UnwrittenAllocator<PathItem>>;

bool samePath(const PathItem& a, const PathItem& b) {
    return a.hash == b.hash && EqualCaseFolded(a.path(), b.path());
}

bool pathLess(const PathItem& a, const PathItem& b) {
    if (a.hash != b.hash)
        return a.hash < b.hash;
    if (const int folded = CompareCaseFolded(a.path(), b.path()); folded != 0)
        return folded < 0;
    if (a.kindBits != b.kindBits)
        return a.kindBits < b.kindBits;
    return a.index < b.index;
}

std::u16string_view units(QStringView text) {
    return {reinterpret_cast<const char16_t*>(text.constData()), static_cast<size_t>(text.size())};
}

QString codeText(char16_t unit) {
    return QStringLiteral("U+%1").arg(int(unit), 4, 16, QLatin1Char('0')).toUpper();
}

// The NFC or Shift-JIS finding for a name, empty when it has none. The
// Shift-JIS list names each character that does not survive a round trip
// through CP932 once; a surrogate pair is one character.
QString sjisFinding(QStringView name) {
    const std::u16string_view view = units(name);
    const std::u16string normal = DivuNormalize(view);
    if (normal != view) {
        QString message = QStringLiteral("NFC非正規化");
        if (normal.size() < view.size())
            message += QStringLiteral("( サロゲートペア )");
        return message;
    }
    QString list;
    std::vector<char32_t> seen;
    for (size_t i = 0; i < view.size(); ++i) {
        const char16_t unit = view[i];
        char32_t point = unit;
        size_t length = 1;
        if (QChar::isHighSurrogate(unit) && i + 1 < view.size() && QChar::isLowSurrogate(view[i + 1])) {
            point = QChar::surrogateToUcs4(unit, view[i + 1]);
            length = 2;
        } else if (unit < 0x80 || IsSjisDisplayable(unit)) {
            continue;
        }
        if (std::find(seen.begin(), seen.end(), point) == seen.end()) {
            seen.push_back(point);
            list += QStringView(view.data() + i, static_cast<qsizetype>(length));
            list += u' ';
        }
        i += length - 1;
    }
    if (list.isEmpty())
        return QString();
    return QStringLiteral("ShiftJIS表示不可( ") + list + u')';
}

// The units of a name that cannot be written to disk (NUL, lone surrogates,
// the escapes of names that were not valid UTF-8), each as "U+XXXX".
void addUnwritable(QStringView name, QStringList& list) {
    const qsizetype length = name.size();
    for (qsizetype i = 0; i < length; ++i) {
        const char16_t unit = name[i].unicode();
        if (QChar::isHighSurrogate(unit) && i + 1 < length && QChar::isLowSurrogate(name[i + 1].unicode())) {
            ++i;
            continue;
        }
        if (unit == 0 || QChar::isSurrogate(unit)) {
            const QString code = codeText(unit);
            if (!list.contains(code))
                list.append(code);
        }
    }
}

// The forbidden-character finding for a new name, empty when it has none.
// level 1 rename in place (a name is one path component), 2 copy ("\\" opens a
// sub-folder), 3 archive ("\\" and "/" open sub-folders). The characters the
// file system refuses are ASCII; their full-width forms are other characters
// and always allowed. Path components that are empty, "." or ".." would leave
// or miss the intended folder and count as forbidden too.
// Whether a text holds none of the characters a finding is about: the
// forbidden ones (delimiters among them), NUL and surrogates (which hold
// the escapes of names that are not UTF-8). Most names are plain.
bool plainText(QStringView text) {
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        if (unit < 0x80) {
            switch (unit) {
            case u'\0':
            case u'\\':
            case u'/':
            case u':':
            case u'*':
            case u'?':
            case u'"':
            case u'<':
            case u'>':
            case u'|':
                return false;
            default:
                continue;
            }
        }
        if (QChar::isSurrogate(unit))
            return false;
    }
    return true;
}

QString forbiddenFinding(QStringView name, const QString& sourcePath, int level) {
    if (name.isEmpty())
        return QStringLiteral("ファイル名なし");
    // A plain name that is no "." or ".." has no finding; nor has a plain
    // source name, the only other text looked at.
    if (plainText(name) && name != u"." && name != u".." &&
        (level != 1 || plainText(QStringView(sourcePath).mid(sourcePath.lastIndexOf(u'/') + 1))))
        return QString();
    static constexpr char16_t order[] = {u'\\', u'/', u':', u'*', u'?', u'"', u'<', u'>', u'|'};
    bool found[std::size(order)] = {};
    const auto isDelimiter = [level](char16_t unit) {
        return (level >= 2 && unit == u'\\') || (level == 3 && unit == u'/');
    };
    bool dot = false;
    bool dotDot = false;
    QString emptyAt; // the delimiters that bound an empty component
    const qsizetype length = name.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i <= length; ++i) {
        const char16_t unit = i < length ? name[i].unicode() : u'\0';
        if (i < length && !isDelimiter(unit)) {
            for (size_t k = 0; k < std::size(order); ++k) {
                if (unit == order[k])
                    found[k] = true;
            }
            continue;
        }
        const QStringView component = name.mid(start, i - start);
        if (component.isEmpty() && length > 0) {
            const char16_t delimiter = i < length ? unit : name[i - 1].unicode();
            if (!emptyAt.contains(QChar(delimiter)))
                emptyAt += QChar(delimiter);
        } else if (component == u"..") {
            dotDot = true;
        } else if (component == u".") {
            dot = true;
        }
        start = i + 1;
    }
    QStringList list;
    for (size_t k = 0; k < std::size(order); ++k) {
        const bool allowed = (order[k] == u'\\' && level >= 2) || (order[k] == u'/' && level == 3);
        if (found[k] && !allowed)
            list.append(QString(QChar(order[k])));
    }
    for (const QChar delimiter : std::as_const(emptyAt)) {
        if (!list.contains(QString(delimiter)))
            list.append(QString(delimiter));
    }
    if (dotDot)
        list.append(QStringLiteral(".."));
    if (dot)
        list.append(QStringLiteral("."));
    addUnwritable(name, list);
    if (level == 1)
        addUnwritable(QStringView(sourcePath).mid(sourcePath.lastIndexOf(u'/') + 1), list);
    if (list.isEmpty())
        return QString();
    QString message = QStringLiteral("使用禁止文字( ");
    for (const QString& item : std::as_const(list))
        message += item + u' ';
    return message + u')';
}

// The finding for a name that keeps its characters but cannot be written to
// disk (a copy keeps the name of a file whose name was not UTF-8).
QString unwritableFinding(QStringView name) {
    QStringList list;
    addUnwritable(name, list);
    if (list.isEmpty())
        return QString();
    return QStringLiteral("使用禁止文字( ") + list.join(u' ') + QStringLiteral(" )");
}

// The finding for a name longer than file systems hold, empty when it fits.
QString lengthFinding(QStringView name) {
    const qsizetype bytes = FileSystem::nameBytes(name);
    if (bytes <= FileSystem::NameMax)
        return QString();
    return QStringLiteral("ファイル名長超過( %1バイト )").arg(bytes);
}

// The length finding for every folder and name a new name makes: the name
// itself in place, each part between "\\" of a copy's new name.
QString lengthFinding(QStringView name, int level) {
    if (level != 2)
        return lengthFinding(name);
    for (const QStringView part : name.split(u'\\')) {
        QString message = lengthFinding(part);
        if (!message.isEmpty())
            return message;
    }
    return QString();
}

// The finding for a copy's path longer than the kernel takes, empty when it
// fits: the copy would stop half-way, after making the folders on the way.
QString pathLengthFinding(const QString& path) {
    const qsizetype bytes = FileSystem::nameBytes(path);
    if (bytes <= FileSystem::PathMax)
        return QString();
    return QStringLiteral("パス長超過( %1バイト )").arg(bytes);
}

const QString& duplicateMessage() {
    static const QString text = QStringLiteral("ファイル名重複");
    return text;
}
const QString& existMessage() {
    static const QString text = QStringLiteral("同名ファイル存在");
    return text;
}

class Checker {
public:
    Checker(ExecListState& exec, WorkListState& work, const ExecOptions& options, ProgressSink& progress,
            const ArcHost* arcHost, const ExecArcWait& wait)
        : exec_(exec)
        , work_(work)
        , options_(options)
        , progress_(progress)
        , arcHost_(arcHost)
        , wait_(wait) {}

    ExecCheckResult run();

private:
    TLISTDATAEXEC& entry(int index) { return exec_.at(index); }
    int count() const { return exec_.count(); }
    // The new name of execution entry i, as its work entry holds it (the
    // check changes no names).
    QStringView newName(int index) { return work_.currentNameView(entry(index).workIndex); }

    bool stopRequested() {
        if (!cancelled_ && progress_.cancelRequested())
            cancelled_ = true;
        return cancelled_;
    }
    // Lets the window answer (the sink paces it) also after a request to
    // stop, which it notes.
    void letEventsThrough() {
        if (progress_.cancelRequested())
            cancelled_ = true;
    }
    template <typename Result> Result await(std::future<Result>& future);
    void label(const QString& text) { progress_.setLabel(text); }

    template <typename Body> void inChunks(size_t n, size_t chunk, bool step, bool skip, Body body);
    template <typename Body> void forEachEntry(Body body);
    std::unique_ptr<TLISTDATAEXEC> makeEntry(CheckMode mode, int i);
    void build(CheckMode mode, bool& dates, bool& attributes, bool& rename);
    void addPaths(PathList&& items);
    template <typename Visit> void forEachGroup(Visit visit);
    int markTargetsTakenBy(PathKind kind);

    int ExecCheckShiftJis();
    int ExecCheckChars(int level);
    int ExecCheckTimes();
    void ExecMakePathList();
    int ExecCheckDuplicate();
    int ExecCheckCopyFolders();
    int ExecCheckForce();
    void lookUpTargets(const PathList& items);
    int ExecCheckExist();
    int ExecCheckArcExist();
    int ExecCheckArcSortExist();
    bool listArchive(QStringList& names);
    int verifyArchiveIndexes(const QStringList& names);
    bool ExecCheckTempName(const QString& prefix);
    void targetsAt(const QString& path, int index, std::vector<int>& entries) const;
    void propagateBlocks();
    bool exactNameOnDisk(const QString& path);
    void waitForArchive();

    ExecListState& exec_;
    WorkListState& work_;
    ExecOptions options_;
    ProgressSink& progress_;
    const ArcHost* arcHost_;
    const ExecArcWait& wait_;
    bool cancelled_ = false;
    PathList paths_;
    std::vector<QString> pathTexts_; // the target paths of each chunk, one after another
    QStringList archiveNames_;       // the archive's entries as listed by the check
    std::vector<quint32, UnwrittenAllocator<quint32>> groupStarts_; // where each run of equal paths starts
    // Forced changes: (entry whose current name is wanted, entry that wants it).
    std::vector<std::pair<int, int>> wants_;
    QHash<QString, QSet<QString>> folderNames_;
    // Targets on disk: the entries looked up, and whether each is taken, as
    // a helper thread finds out (its paths view pathTexts_, declared before:
    // on the way out it is waited for first).
    std::vector<int> lookedUp_;
    std::vector<qint32> lookedUpEnds_; // where each one's path ends in its chunk's text
    std::future<std::vector<bool>> taken_;
};

// Runs body(from, to) over n items in chunks on several threads. Progress
// and cancel requests stay on this thread: after each chunk it works
// through itself, it lets the window answer and notes a request to stop,
// and with `step` steps to the number of items done so far. With `skip` the
// chunks not yet begun are skipped once stopped, else every chunk runs.
template <typename Body> void Checker::inChunks(size_t n, size_t chunk, bool step, bool skip, Body body) {
    const std::thread::id caller = std::this_thread::get_id();
    std::atomic<bool> stop = skip && cancelled_;
    std::atomic<int> done = 0;
    ForEachChunk(n, chunk, [&](size_t from, size_t to) {
        if (stop)
            return;
        body(from, to);
        const int finished = done += static_cast<int>(to - from);
        if (std::this_thread::get_id() != caller)
            return;
        if (step)
            progress_.step(finished);
        letEventsThrough();
        if (skip && cancelled_)
            stop = true;
    });
}

// Runs body(i) for every execution entry, stepping the progress; body
// touches entry i and nothing else that another entry's call does. Once
// stopped, the entries not yet begun are skipped.
template <typename Body> void Checker::forEachEntry(Body body) {
    inChunks(static_cast<size_t>(count()), EntryChunk, true, true, [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i)
            body(static_cast<int>(i));
    });
}

// The result of work on a helper thread; the window answers meanwhile.
template <typename Result> Result Checker::await(std::future<Result>& future) {
    if (future.wait_for(std::chrono::seconds(0)) != std::future_status::deferred) {
        while (future.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
            letEventsThrough();
    }
    return future.get();
}

// The execution entry of work entry i, or none when the check leaves the
// entry out. Touches no other work entry than i.
std::unique_ptr<TLISTDATAEXEC> Checker::makeEntry(CheckMode mode, int i) {
    const bool everyEntry = mode == CheckMode::ArchiveSort || mode == CheckMode::ArchiveSortSjis;
    TLISTDATAWORK& w = work_.entry(i);
    const bool nameChanged = work_.currentChanged(i);
    // Marks of an earlier check go; the entry is changed again when it
    // still carries a change.
    if (IsCheckFinding(w.status))
        w.status = (w.hasChangeFlag() || nameChanged) ? WorkStatusChanged : WorkStatusUnchanged;
    if (w.state > WorkStateChecked && !everyEntry)
        return nullptr;
    const bool changed = w.status == WorkStatusChanged;
    int state = ExecStateRun;
    int status = ExecStatusRename;
    switch (mode) {
    case CheckMode::Changed:
        if (!changed)
            return nullptr;
        break;
    case CheckMode::CopySjis:
        if (!changed)
            return nullptr;
        status = nameChanged ? ExecStatusRename : ExecStatusNoRename;
        break;
    case CheckMode::Checked:
        if (w.state != WorkStateChecked)
            return nullptr;
        break;
    case CheckMode::CopyCheckedSjis:
        if (w.state != WorkStateChecked)
            return nullptr;
        status = changed && nameChanged ? ExecStatusRename : ExecStatusNoRename;
        break;
    case CheckMode::RenameSjis:
    case CheckMode::ArchiveSjis:
        if (changed) {
            status = (mode == CheckMode::ArchiveSjis || nameChanged) ? ExecStatusRename : ExecStatusNoRename;
        } else if (w.state == WorkStateChecked) {
            state = ExecStateSjisOnly;
            status = ExecStatusSjisOnly;
        } else {
            return nullptr;
        }
        break;
    case CheckMode::ArchiveSort:
        break;
    case CheckMode::ArchiveSortSjis:
        status = changed ? ExecStatusRename : ExecStatusNoRename;
        break;
    }
    auto e = std::make_unique<TLISTDATAEXEC>();
    e->state = state;
    e->status = status;
    e->kind = w.kind;
    e->archiveIndex = w.archiveIndex;
    e->sourcePath = w.path;
    e->createdChanged = w.createdChanged != 0;
    e->modifiedChanged = w.modifiedChanged != 0;
    e->accessedChanged = w.accessedChanged != 0;
    e->attributesChanged = w.attributesChanged != 0;
    e->nameChanged = nameChanged;
    e->workIndex = i;
    return e;
}

// The entries are made in chunks on several threads, each into its own
// place of the list; the places of entries left out are closed up after.
void Checker::build(CheckMode mode, bool& dates, bool& attributes, bool& rename) {
    auto& list = exec_.ExecList;
    list.resize(static_cast<size_t>(work_.count()));
    std::atomic<bool> anyDates = false;
    std::atomic<bool> anyAttributes = false;
    std::atomic<bool> anyRename = false;
    // Every entry is made, also after a request to stop: the check ends
    // with the whole list.
    inChunks(list.size(), EntryChunk, false, false, [&](size_t from, size_t to) {
        bool chunkDates = false;
        bool chunkAttributes = false;
        bool chunkRename = false;
        for (size_t i = from; i < to; ++i) {
            list[i] = makeEntry(mode, static_cast<int>(i));
            if (const TLISTDATAEXEC* e = list[i].get()) {
                chunkDates = chunkDates || e->hasTimeChange();
                chunkAttributes = chunkAttributes || e->attributesChanged;
                chunkRename = chunkRename || e->nameChanged;
            }
        }
        if (chunkDates)
            anyDates = true;
        if (chunkAttributes)
            anyAttributes = true;
        if (chunkRename)
            anyRename = true;
    });
    std::erase(list, nullptr);
    dates = dates || anyDates;
    attributes = attributes || anyAttributes;
    rename = rename || anyRename;
    work_.notifyChanged(WorkListState::Status);
}

// The list is ordered by hash first: the top bits of an item's hash tell
// the range of the list it falls in. The items are counted by range on
// several threads, moved into their ranges in place (the list is the
// largest thing the check holds: no second copy of it), and each range is
// sorted on its own, on several threads.
void Checker::addPaths(PathList&& items) {
    groupStarts_.clear();
    constexpr int RangeBits = 8;
    constexpr size_t Ranges = size_t{1} << RangeBits;
    const auto rangeOf = [](const PathItem& item) {
        return item.hash >> (std::numeric_limits<size_t>::digits - RangeBits);
    };
    if (paths_.empty()) {
        paths_ = std::move(items);
    } else {
        paths_.insert(paths_.end(), items.begin(), items.end());
        items = PathList();
    }
    const size_t n = paths_.size();
    std::vector<std::array<size_t, Ranges>> counts((n + EntryChunk - 1) / EntryChunk);
    inChunks(n, EntryChunk, false, false, [&](size_t from, size_t to) {
        std::array<size_t, Ranges>& chunk = counts[from / EntryChunk];
        chunk.fill(0);
        for (size_t k = from; k < to; ++k)
            ++chunk[rangeOf(paths_[k])];
    });
    std::array<size_t, Ranges + 1> starts{};
    for (size_t range = 0; range < Ranges; ++range) {
        size_t inRange = 0;
        for (const std::array<size_t, Ranges>& chunk : counts)
            inRange += chunk[range];
        starts[range + 1] = starts[range] + inRange;
    }
    // Each range is filled from its start: an item out of place is swapped
    // into the next free place of its own range until the place holds an
    // item that belongs there.
    std::array<size_t, Ranges> next;
    std::copy(starts.begin(), starts.end() - 1, next.begin());
    for (size_t range = 0; range < Ranges; ++range) {
        for (size_t& at = next[range]; at < starts[range + 1];) {
            const size_t home = rangeOf(paths_[at]);
            if (home == range)
                ++at;
            else
                std::swap(paths_[at], paths_[next[home]++]);
        }
        letEventsThrough();
    }
    inChunks(Ranges, 8, false, false, [&](size_t from, size_t to) {
        for (size_t range = from; range < to; ++range)
            std::sort(paths_.begin() + static_cast<std::ptrdiff_t>(starts[range]),
                      paths_.begin() + static_cast<std::ptrdiff_t>(starts[range + 1]), pathLess);
    });
}

// Calls visit(first, last) for every run of items with equal keys. The
// runs are found once for the list as it is, comparing neighbours on
// several threads.
template <typename Visit> void Checker::forEachGroup(Visit visit) {
    const size_t n = paths_.size();
    if (groupStarts_.empty() && n > 0) {
        // The runs each chunk starts are counted, then written into their
        // places of the list.
        const auto starts = [this](size_t k) { return k == 0 || !samePath(paths_[k - 1], paths_[k]); };
        std::vector<size_t> before((n + EntryChunk - 1) / EntryChunk + 1, 0);
        inChunks(n, EntryChunk, false, false, [&](size_t from, size_t to) {
            size_t found = 0;
            for (size_t k = from; k < to; ++k)
                found += starts(k) ? 1 : 0;
            before[from / EntryChunk + 1] = found;
        });
        std::partial_sum(before.begin(), before.end(), before.begin());
        groupStarts_.resize(before.back());
        inChunks(n, EntryChunk, false, false, [&](size_t from, size_t to) {
            size_t at = before[from / EntryChunk];
            for (size_t k = from; k < to; ++k) {
                if (starts(k))
                    groupStarts_[at++] = static_cast<quint32>(k);
            }
        });
    }
    for (size_t g = 0; g < groupStarts_.size(); ++g)
        visit(groupStarts_[g], g + 1 < groupStarts_.size() ? groupStarts_[g + 1] : n);
}

// Marks every target still in the list whose name is also held by a path of
// `kind` as taken by an existing file; 1 when any was marked.
int Checker::markTargetsTakenBy(PathKind kind) {
    int result = 0;
    forEachGroup([&](size_t first, size_t last) {
        if (stopRequested())
            return;
        const bool taken = std::any_of(paths_.begin() + static_cast<std::ptrdiff_t>(first),
                                       paths_.begin() + static_cast<std::ptrdiff_t>(last),
                                       [kind](const PathItem& item) { return item.kind() == kind; });
        if (!taken)
            return;
        for (size_t k = first; k < last; ++k) {
            const PathItem& item = paths_[k];
            if (item.kind() != PathKind::Target || item.removed)
                continue;
            TLISTDATAEXEC& e = entry(item.index);
            e.message = existMessage();
            e.status = FindingWarning;
            result = 1;
        }
    });
    return result;
}

int Checker::ExecCheckShiftJis() {
    if (options_.chkSjis == 0)
        return 0;
    label(QStringLiteral("ShiftJIS表示不可チェック"));
    std::atomic<int> result = 0;
    auto& list = exec_.ExecList;
    forEachEntry([&](int i) {
        std::unique_ptr<TLISTDATAEXEC>& e = list[static_cast<size_t>(i)];
        if (e->status != ExecStatusNoRename && e->status != ExecStatusSjisOnly && !e->nameChanged)
            return;
        QString message = sjisFinding(newName(i));
        if (!message.isEmpty()) {
            e->message = std::move(message);
            if (options_.chkSjis == 1) {
                e->state = ExecStateNotRun;
                e->status = FindingConflict;
            } else {
                e->status = FindingWarning;
            }
            result = 1;
        } else if (e->status == ExecStatusSjisOnly) {
            e.reset(); // listed for this check only, and it passed
        } else {
            e->status = ExecStatusRename;
        }
    });
    std::erase(list, nullptr);
    return result;
}

int Checker::ExecCheckChars(int level) {
    label(QStringLiteral("使用禁止文字チェック"));
    std::atomic<int> result = 0;
    forEachEntry([&](int i) {
        TLISTDATAEXEC& e = entry(i);
        // A copy writes every name it takes, a kept one too; archive names
        // are no names on disk.
        const QStringView name = newName(i);
        QString message;
        if (e.nameChanged)
            message = forbiddenFinding(name, e.sourcePath, level);
        else if (level == 2)
            message = unwritableFinding(name);
        else
            return;
        if (message.isEmpty() && level != 3)
            message = lengthFinding(name, e.nameChanged ? level : 1);
        if (message.isEmpty() && level == 2)
            message = pathLengthFinding(ExecTargetPath(e, name, options_));
        if (message.isEmpty())
            return;
        e.message = std::move(message);
        e.state = ExecStateNotRun;
        e.status = FindingError;
        result = 1;
    });
    return result;
}

// An edited time that the file system it is written to cannot hold would
// fail the run half-way: it is an error before anything is done. Times land
// on the copy in the copy modes, else on the entry where it is.
int Checker::ExecCheckTimes() {
    const bool copy = options_.copyMode != ExecCopyMode::None;
    QHash<QString, std::optional<FileSystem::TimeRange>> ranges;
    int result = 0;
    for (int i = 0; i < count() && !stopRequested(); ++i) {
        TLISTDATAEXEC& e = entry(i);
        if (e.kind == EntryKind::Folder || !e.hasTimeChange() || e.status == FindingError)
            continue;
        const QString folder = copy ? options_.copyDestination : ParentDir(e.sourcePath);
        auto range = ranges.constFind(folder);
        if (range == ranges.cend())
            range = ranges.insert(folder, FileSystem::timeRange(folder));
        if (!*range)
            continue;
        const TLISTDATAWORK& w = work_.at(e.workIndex);
        for (const auto& [flag, text] :
             {std::pair{e.modifiedChanged, &w.modified}, {e.accessedChanged, &w.accessed}}) {
            const std::optional<FileSystem::Time> time =
                flag ? FileSystem::parseLocalTime(text->text()) : std::nullopt;
            if (!time || (*range)->holds(*time))
                continue;
            e.message = QStringLiteral("日時範囲外( %1 )").arg(text->text());
            e.state = ExecStateNotRun;
            e.status = FindingError;
            result = 1;
            break;
        }
    }
    return result;
}

// The target paths of a chunk are written one after another into a text of
// the chunk, which their items view: a few large blocks instead of one for
// every path. A rename in place lists the current path of every renamed
// entry too, for the forced-change check.
void Checker::ExecMakePathList() {
    const bool copy = options_.folderWorkList && options_.copyMode != ExecCopyMode::None;
    const bool sources = options_.folderWorkList && !copy;
    const size_t n = static_cast<size_t>(count());
    PathList items(sources ? 2 * n : n);
    pathTexts_.assign((n + EntryChunk - 1) / EntryChunk, QString());
    inChunks(n, EntryChunk, false, false, [&](size_t from, size_t to) {
        QString& text = pathTexts_[from / EntryChunk];
        std::vector<qsizetype> ends(to - from, -1); // where each entry's target ends in the text
        for (size_t i = from; i < to; ++i) {
            const TLISTDATAEXEC& e = entry(static_cast<int>(i));
            if (e.status != FindingError && (copy || e.nameChanged)) {
                text += ExecTargetPath(e, newName(static_cast<int>(i)), options_);
                ends[i - from] = text.size();
            }
        }
        text.squeeze(); // the room the appends left goes before anything views the text
        qsizetype start = 0;
        for (size_t i = from; i < to; ++i) {
            PathItem& item = items[i];
            const qsizetype end = ends[i - from];
            item.index = end < 0 ? -1 : static_cast<int>(i);
            if (end < 0)
                continue;
            item.setPath(QStringView(text).mid(start, end - start));
            item.setKind(PathKind::Target);
            item.removed = false;
            start = end;
        }
    });
    // The targets are looked up on disk as soon as they are known; their
    // hashes and the sources are made meanwhile.
    if (options_.folderWorkList)
        lookUpTargets(items);
    inChunks(n, EntryChunk, false, false, [&](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) {
            if (items[i].index >= 0)
                items[i].hash = HashCaseFolded(items[i].path());
        }
        for (size_t i = from; sources && i < to; ++i) {
            const TLISTDATAEXEC& e = entry(static_cast<int>(i));
            if (e.nameChanged)
                items[n + i] = makeItem(e.sourcePath, PathKind::Source, static_cast<int>(i));
            else
                items[n + i].index = -1;
        }
    });
    std::erase_if(items, [](const PathItem& item) { return item.index < 0; });
    addPaths(std::move(items));
}

int Checker::ExecCheckDuplicate() {
    label(QStringLiteral("ファイル名重複チェック"));
    int result = 0;
    int position = 0;
    forEachGroup([&](size_t first, size_t last) {
        int listed = 0;
        int targets = 0;
        for (size_t k = first; k < last; ++k) {
            if (paths_[k].kind() == PathKind::Target) {
                ++listed;
                targets += paths_[k].removed ? 0 : 1;
            }
        }
        if (listed == 0 || stopRequested())
            return; // the current paths of entries, no targets
        position += listed;
        progress_.step(std::min(position, count()));
        if (targets < 2)
            return;
        for (size_t k = first; k < last; ++k) {
            PathItem& item = paths_[k];
            if (item.kind() != PathKind::Target || item.removed)
                continue;
            TLISTDATAEXEC& e = entry(item.index);
            e.message = duplicateMessage();
            if (options_.folderWorkList) {
                e.state = ExecStateNotRun;
                e.status = FindingError;
            } else {
                e.status = FindingWarning;
            }
            item.removed = true;
        }
        result = 1;
    });
    return result;
}

// A copy creates the folders between the destination and each target. A
// folder the copy needs where another copy of this run makes a file ("x"
// beside "x\\z"), or where a file already lies in the destination, would
// stop the copy half-way: both are findings before anything is copied.
int Checker::ExecCheckCopyFolders() {
    QString root = options_.copyDestination;
    while (root.size() > 1 && root.endsWith(u'/'))
        root.chop(1);
    const bool dummy = options_.copyMode == ExecCopyMode::Dummy;
    // The files this run makes (a dummy copy of a folder is a file too).
    QHash<QString, int> files;
    for (const PathItem& item : paths_) {
        if (item.kind() != PathKind::Target)
            continue;
        const TLISTDATAEXEC& e = entry(item.index);
        if (e.state == ExecStateRun && (dummy || e.kind != EntryKind::Folder))
            files.insert(item.path().toString().toCaseFolded(), item.index);
    }
    QHash<QString, bool> notFolders; // a level on disk that is something else than a folder
    int result = 0;
    for (const PathItem& item : paths_) {
        if (stopRequested())
            break;
        if (item.kind() != PathKind::Target || entry(item.index).state != ExecStateRun)
            continue;
        TLISTDATAEXEC& e = entry(item.index);
        const QStringView path = item.path();
        for (qsizetype slash = path.indexOf(u'/', root.size() + 1); slash > 0;
             slash = path.indexOf(u'/', slash + 1)) {
            const QString level = path.left(slash).toString();
            const auto made = files.constFind(level.toCaseFolded());
            if (made != files.cend()) {
                for (TLISTDATAEXEC* blocked : {&e, &entry(*made)}) {
                    blocked->message = duplicateMessage();
                    blocked->state = ExecStateNotRun;
                    blocked->status = FindingError;
                }
                result = 1;
                break;
            }
            auto onDisk = notFolders.constFind(level);
            if (onDisk == notFolders.cend())
                onDisk = notFolders.insert(level, FileSystem::exists(level) && !FileSystem::isFolder(level));
            if (*onDisk) {
                e.message = existMessage();
                e.state = ExecStateNotRun;
                e.status = FindingConflict;
                result = 1;
                break;
            }
        }
    }
    return result;
}

// True when the folder of `path` holds an entry of exactly that name (not one
// that only differs in letter case).
bool Checker::exactNameOnDisk(const QString& path) {
    const QString folder = ParentDir(path);
    auto found = folderNames_.find(folder);
    if (found == folderNames_.end()) {
        std::vector<FileSystem::Entry> entries;
        QSet<QString> names;
        if (FileSystem::listFolder(folder.isEmpty() ? QStringLiteral(".") : folder, entries)) {
            for (const FileSystem::Entry& listed : entries)
                names.insert(listed.name);
        }
        found = folderNames_.insert(folder, names);
    }
    return found->contains(fileNamePart(path));
}

int Checker::ExecCheckForce() {
    label(QStringLiteral("強制変更チェック"));
    int result = 0;
    int position = 0;
    forEachGroup([&](size_t first, size_t last) {
        if (stopRequested())
            return;
        for (size_t t = first; t < last; ++t) {
            PathItem& target = paths_[t];
            if (target.kind() != PathKind::Target || target.removed)
                continue;
            progress_.step(std::min(++position, count()));
            // The entry whose current name is wanted: the one at exactly that
            // path; failing that the only one whose path differs in letter case
            // alone, unless the folder also holds the exact name (a file
            // system that tells case apart holds both, and the exact one is
            // no entry that moves away).
            int candidates = 0;
            size_t source = last;
            for (size_t s = first; s < last; ++s) {
                const PathItem& item = paths_[s];
                if (item.kind() != PathKind::Source || item.removed)
                    continue;
                ++candidates;
                if (item.path() == target.path()) {
                    source = s;
                    break;
                }
                if (candidates == 1)
                    source = s;
            }
            if (source == last)
                continue;
            if (paths_[source].path() != target.path() &&
                (candidates != 1 || exactNameOnDisk(target.path().toString())))
                continue;
            const int s = paths_[source].index;
            const int t2 = target.index;
            target.removed = true;
            paths_[source].removed = true;
            if (s == t2)
                continue; // a change of letter case only
            TLISTDATAEXEC& wanted = entry(s);
            TLISTDATAEXEC& wanting = entry(t2);
            wants_.emplace_back(s, t2);
            if (IsCheckFinding(wanting.status)) {
                wanting.state = ExecStateNotRun;
                continue;
            }
            wanting.message = QStringLiteral("強制変更");
            wanting.status = FindingForced;
            if (wanted.state == ExecStateNotRun)
                wanting.state = ExecStateNotRun;
            result = 2;
        }
    });
    progress_.step(count());
    return result;
}

// Starts looking up on disk every target among the first count() items (a
// place not filled has entry -1), on a helper thread, so that reading the folders
// overlaps the work up to ExecCheckExist, which only takes targets out of
// the list. One read per folder instead of one lookup per target; a name
// taken after this read is still refused by the rename, which never
// replaces.
void Checker::lookUpTargets(const PathList& items) {
    if (cancelled_)
        return;
    // The lookup reads each path from its chunk's text: a target's path
    // starts where the one before it in the same chunk ends.
    lookedUp_.reserve(static_cast<size_t>(count()));
    lookedUpEnds_.reserve(static_cast<size_t>(count()));
    for (size_t i = 0; i < static_cast<size_t>(count()); ++i) {
        if (i % EntryChunk == 0)
            letEventsThrough();
        const PathItem& item = items[i];
        if (item.index < 0)
            continue;
        const QString& text = pathTexts_[i / EntryChunk];
        lookedUp_.push_back(item.index);
        lookedUpEnds_.push_back(static_cast<qint32>(item.units - text.constData()) + item.length);
    }
    const auto pathAt = [this](size_t k) {
        const size_t chunk = static_cast<size_t>(lookedUp_[k]) / EntryChunk;
        const bool first = k == 0 || static_cast<size_t>(lookedUp_[k - 1]) / EntryChunk != chunk;
        const qint32 start = first ? 0 : lookedUpEnds_[k - 1];
        return QStringView(pathTexts_[chunk]).sliced(start, lookedUpEnds_[k] - start);
    };
    taken_ = RunAhead([this, pathAt] { return FileSystem::existing(lookedUp_.size(), pathAt); });
}

int Checker::ExecCheckExist() {
    label(QStringLiteral("同名ファイル存在チェック"));
    // Waited for even when stopped: the lookup's paths view the check's texts.
    const std::vector<bool> answers = taken_.valid() ? await(taken_) : std::vector<bool>();
    if (stopRequested())
        return 0;
    std::vector<char> taken(static_cast<size_t>(count()), 0);
    for (size_t k = 0; k < lookedUp_.size(); ++k)
        taken[static_cast<size_t>(lookedUp_[k])] = answers[k] ? 1 : 0;
    int result = 0;
    int position = 0;
    for (const PathItem& item : paths_) {
        if (item.kind() != PathKind::Target || item.removed)
            continue;
        progress_.step(std::min(++position, count()));
        if (static_cast<size_t>(position) % EntryChunk == 0)
            letEventsThrough();
        if (!taken[static_cast<size_t>(item.index)])
            continue;
        TLISTDATAEXEC& e = entry(item.index);
        e.message = existMessage();
        e.state = ExecStateNotRun;
        e.status = FindingConflict;
        result = 1;
    }
    return result;
}

void Checker::waitForArchive() {
    constexpr std::chrono::milliseconds pause{1000};
    if (wait_) {
        wait_(pause);
        return;
    }
    // Sleep in short slices and let events through, so that a cancel
    // request ends the wait.
    const auto end = std::chrono::steady_clock::now() + pause;
    while (std::chrono::steady_clock::now() < end && !stopRequested())
        QThread::msleep(30);
}

// Lists the archive again: the name of every entry, by its number. False
// when the archive could not be listed (no plug-in, busy on every try).
bool Checker::listArchive(QStringList& names) {
    QString archive = options_.folderText;
    while (archive.size() > 1 && archive.endsWith(u'/'))
        archive.chop(1);
    const TARCPLUGIN* plugin = arcHost_ ? arcHost_->ArcPluginFor(archive) : nullptr;
    if (!plugin || stopRequested())
        return false;
    // The file is looked at before it is listed: a change after that shows
    // at the run.
    ArcSnapshot snapshot;
    ArcFind find(*plugin);
    bool stamped = false;
    int answer = KALDRO_ARC_BUSY;
    for (int tries = 0; tries <= 10; ++tries) {
        if (tries > 0) {
            waitForArchive();
            if (stopRequested())
                break;
        }
        stamped = FileSystem::readStamp(archive, snapshot.file).ok();
        answer = find.findFirst(archive);
        if (answer != KALDRO_ARC_BUSY)
            break;
    }
    if (answer != KALDRO_ARC_FOUND)
        return false;
    find.readRest(snapshot.entries);
    for (const ArcListedEntry& listed : snapshot.entries)
        names.append(listed.name);
    // What the run compares the archive with before it writes.
    if (stamped)
        exec_.archive = std::move(snapshot);
    return true;
}

// Entries are addressed by their number in the listing the work list was
// taken from: an archive changed since (entries reordered or removed) would
// get the wrong entry renamed. Every entry whose number no longer names its
// path is an error; 1 when any was found.
int Checker::verifyArchiveIndexes(const QStringList& names) {
    int result = 0;
    for (int i = 0; i < count(); ++i) {
        TLISTDATAEXEC& e = entry(i);
        if (e.archiveIndex >= 0 && e.archiveIndex < names.size() && names.at(e.archiveIndex) == e.sourcePath)
            continue;
        e.message = QStringLiteral("アーカイブ内容変更");
        e.state = ExecStateNotRun;
        e.status = FindingError;
        result = 1;
    }
    return result;
}

int Checker::ExecCheckArcExist() {
    QStringList& listed = archiveNames_;
    const bool found = listArchive(listed);
    if (found) {
        // The names that stay: every archive entry that is not renamed here.
        QSet<int> renamed;
        for (int i = 0; i < count(); ++i) {
            const TLISTDATAEXEC& e = entry(i);
            if (e.nameChanged && e.state == ExecStateRun)
                renamed.insert(e.archiveIndex);
        }
        PathList names;
        for (int number = 0; number < listed.size(); ++number) {
            if (!renamed.contains(number))
                names.push_back(makeItem(archiveNames_.at(number), PathKind::Archive, -1));
        }
        addPaths(std::move(names));
    }
    label(existMessage() + QStringLiteral("チェック"));
    const int taken = markTargetsTakenBy(PathKind::Archive);
    // An entry the archive no longer has at its number is an error, whatever
    // else was found for it.
    return taken | (found ? verifyArchiveIndexes(listed) : 0);
}

int Checker::ExecCheckArcSortExist() {
    QStringList listed;
    const bool found = listArchive(listed);
    label(existMessage() + QStringLiteral("チェック"));
    PathList kept;
    for (int i = 0; i < count(); ++i) {
        const TLISTDATAEXEC& e = entry(i);
        if (e.status != FindingError && !e.nameChanged)
            kept.push_back(makeItem(newName(i), PathKind::Unchanged, i));
    }
    addPaths(std::move(kept));
    const int taken = markTargetsTakenBy(PathKind::Unchanged);
    return taken | (found ? verifyArchiveIndexes(listed) : 0);
}

bool Checker::ExecCheckTempName(const QString& prefix) {
    label(QStringLiteral("仮リネームチェック"));
    bool taken = false;
    auto fail = [&](TLISTDATAEXEC& e, bool tooLong) {
        e.message =
            tooLong ? QStringLiteral("強制変更失敗( ファイル名長超過 )") : QStringLiteral("強制変更失敗");
        e.state = ExecStateNotRun;
        e.status = FindingWarning;
        taken = true;
    };
    // Each entry's temporary name and what it meets, found in chunks on
    // several threads.
    struct Temporary {
        bool used = false; // the entry passes through this temporary name
        QString path;
        bool tooLong = false;
        std::vector<int> wanting; // the other entries whose target it is
    };
    std::vector<Temporary> found(static_cast<size_t>(count()));
    forEachEntry([&](int i) {
        const TLISTDATAEXEC& e = entry(i);
        // Only entries that are renamed pass through a temporary name.
        if (!e.nameChanged || e.status == FindingError || e.status == FindingConflict)
            return;
        const qsizetype slash = e.sourcePath.lastIndexOf(u'/');
        QString temporary;
        temporary.reserve(e.sourcePath.size() + prefix.size());
        temporary.append(QStringView(e.sourcePath).left(slash + 1));
        temporary.append(prefix);
        temporary.append(QStringView(e.sourcePath).mid(slash + 1));
        if (EqualCaseFolded(temporary, e.sourcePath))
            return;
        Temporary& t = found[static_cast<size_t>(i)];
        t.used = true;
        // A temporary name longer than the file system holds fails like a
        // taken one; a shorter prefix helps both.
        t.tooLong = FileSystem::nameBytes(QStringView(temporary).mid(slash + 1)) > FileSystem::NameMax;
        if (!t.tooLong)
            targetsAt(temporary, i, t.wanting);
        t.path = std::move(temporary);
    });
    if (cancelled_)
        return taken;
    // Decided in the order of the entries: the target of an entry that
    // failed before no longer stands in the way of a temporary name (it is
    // not renamed in the second pass).
    std::vector<QString> temporaries;
    std::vector<int> indexes;
    for (int i = 0; i < count(); ++i) {
        Temporary& t = found[static_cast<size_t>(i)];
        if (!t.used)
            continue;
        const bool wanted = std::any_of(t.wanting.begin(), t.wanting.end(), [this](int other) {
            const TLISTDATAEXEC& e = entry(other);
            return e.state == ExecStateRun && e.nameChanged;
        });
        if (t.tooLong || wanted) {
            fail(entry(i), t.tooLong);
            continue;
        }
        temporaries.push_back(std::move(t.path));
        indexes.push_back(i);
    }
    auto lookup = RunAhead([&temporaries] { return FileSystem::existing(temporaries); });
    const std::vector<bool> existing = await(lookup);
    for (size_t k = 0; k < indexes.size(); ++k) {
        if (existing[k])
            fail(entry(indexes[k]), false);
    }
    return taken;
}

// The other entries than `index` whose target is this path (a temporary
// name there would stand in their way in the second pass).
void Checker::targetsAt(const QString& path, int index, std::vector<int>& entries) const {
    // The list is ordered by hash first: the items of this hash, and among
    // them the ones of this path.
    const size_t hash = HashCaseFolded(path);
    auto it = std::partition_point(paths_.begin(), paths_.end(),
                                   [hash](const PathItem& item) { return item.hash < hash; });
    for (; it != paths_.end() && it->hash == hash; ++it) {
        if (it->kind() == PathKind::Target && it->index != index && EqualCaseFolded(it->path(), path))
            entries.push_back(it->index);
    }
}

// An entry that wants the current name of an entry that does not run cannot
// run either (the name stays taken), and so on along every chain.
void Checker::propagateBlocks() {
    std::vector<int> pending;
    for (const auto& [wanted, wanting] : wants_) {
        if (entry(wanted).state != ExecStateRun)
            pending.push_back(wanted);
    }
    if (pending.empty())
        return;
    QHash<int, int> wantedBy; // entry -> the entry that wants its name
    for (const auto& [wanted, wanting] : wants_)
        wantedBy.insert(wanted, wanting);
    while (!pending.empty()) {
        const int blocked = pending.back();
        pending.pop_back();
        const auto next = wantedBy.constFind(blocked);
        if (next == wantedBy.cend())
            continue;
        TLISTDATAEXEC& wanting = entry(*next);
        if (wanting.state == ExecStateNotRun)
            continue;
        wanting.state = ExecStateNotRun;
        pending.push_back(*next);
    }
}

ExecCheckResult Checker::run() {
    ExecCheckResult result;
    exec_.ExecClear(true);
    const bool copy = options_.folderWorkList && options_.copyMode != ExecCopyMode::None;
    const bool sjis = options_.chkSjis != 0;
    CheckMode mode;
    bool rename = false;
    bool sjisOnly = false;
    if (copy) {
        mode = options_.copyCheckedOnly ? (sjis ? CheckMode::CopyCheckedSjis : CheckMode::Checked)
                                        : (sjis ? CheckMode::CopySjis : CheckMode::Changed);
        rename = true;
    } else if (options_.folderWorkList) {
        mode = sjis ? CheckMode::RenameSjis : CheckMode::Changed;
        sjisOnly = sjis;
    } else if (options_.archiveSort) {
        mode = sjis ? CheckMode::ArchiveSortSjis : CheckMode::ArchiveSort;
        rename = true;
    } else {
        mode = sjis ? CheckMode::ArchiveSjis : CheckMode::Changed;
        sjisOnly = sjis;
    }
    const QString prefix = ExecUsablePrefix(options_.forcePrefix);
    options_.forcePrefix = prefix;
    result.prefix = prefix;
    if (copy && !FileSystem::isFolder(options_.copyDestination))
        options_.copyDestination = options_.folderText;
    result.copyDestination = options_.copyDestination;

    bool dates = false;
    bool attributes = false;
    build(mode, dates, attributes, rename);
    if (exec_.ExecList.empty())
        return result;
    // Times and attributes are file-system matters: an archive gets neither.
    if (!options_.folderWorkList) {
        dates = false;
        attributes = false;
    }
    result.datesEnabled = dates;
    result.attributesEnabled = attributes;
    result.renameEnabled = rename;

    bool failed = false;
    bool forced = false;
    bool prefixTaken = false;
    if (rename || sjisOnly) {
        ProgressScope scope(progress_, count());
        if (copy) {
            failed |= ExecCheckShiftJis() != 0;
            failed |= ExecCheckChars(2) != 0;
            failed |= ExecCheckTimes() != 0;
            ExecMakePathList();
            failed |= ExecCheckDuplicate() != 0;
            failed |= ExecCheckCopyFolders() != 0;
            failed |= ExecCheckExist() != 0;
        } else if (options_.folderWorkList) {
            failed |= ExecCheckShiftJis() != 0;
            progress_.start(count());
            failed |= ExecCheckChars(1) != 0;
            failed |= ExecCheckTimes() != 0;
            ExecMakePathList();
            failed |= ExecCheckDuplicate() != 0;
            const int force = ExecCheckForce();
            const int combined = force | ExecCheckExist();
            result.forceEnabled = combined >= 2;
            failed |= (combined & 1) != 0;
            if (combined >= 2) {
                forced = true;
                prefixTaken = ExecCheckTempName(prefix);
                if (prefixTaken) {
                    for (auto& e : exec_.ExecList) {
                        if (e->status == FindingForced)
                            e->state = ExecStateNotRun;
                    }
                }
                failed |= prefixTaken;
            }
            propagateBlocks();
        } else {
            failed |= ExecCheckShiftJis() != 0;
            progress_.start(count());
            failed |= ExecCheckChars(3) != 0;
            ExecMakePathList();
            failed |= ExecCheckDuplicate() != 0;
            failed |= (options_.archiveSort ? ExecCheckArcSortExist() : ExecCheckArcExist()) != 0;
        }
        paths_.clear();
        groupStarts_.clear();
        pathTexts_.clear();
        if (exec_.ExecList.empty())
            return result;
    } else if (dates) {
        ProgressScope scope(progress_, count());
        failed |= ExecCheckTimes() != 0;
    }

    if (failed || cancelled_) {
        for (const auto& e : exec_.ExecList) {
            if (e->state == ExecStateNotRun && e->workIndex >= 0 && e->workIndex < work_.count())
                work_.entry(e->workIndex).status = e->status;
        }
        work_.notifyChanged(WorkListState::Status);
    }
    if (failed || forced || cancelled_) {
        for (const int wanted : {FindingError, FindingConflict, FindingWarning, FindingForced}) {
            const auto found = std::find_if(exec_.ExecList.begin(), exec_.ExecList.end(),
                                            [wanted](const auto& e) { return e->status == wanted; });
            if (found != exec_.ExecList.end()) {
                result.row = static_cast<int>(found - exec_.ExecList.begin());
                break;
            }
        }
    }
    if (cancelled_) {
        result.outcome = ExecCheckOutcome::Cancelled;
        return result;
    }
    if (failed) {
        result.outcome = ExecCheckOutcome::Failed;
        const auto& list = exec_.ExecList;
        if (!options_.folderWorkList && options_.archiveSort)
            result.ignoreEnabled = std::none_of(list.begin(), list.end(),
                                                [](const auto& e) { return e->state == ExecStateNotRun; });
        else
            result.ignoreEnabled =
                std::any_of(list.begin(), list.end(), [](const auto& e) { return e->state == ExecStateRun; });
        result.focusPrefix = prefixTaken;
    } else {
        result.outcome = ExecCheckOutcome::Passed;
    }
    exec_.checked = true;
    exec_.options = options_;
    exec_.revision = work_.revision();
    exec_.forced = forced;
    return result;
}

} // namespace

ExecCheckResult ExecCheck(ExecListState& exec, WorkListState& work, const ExecOptions& options,
                          ProgressSink& progress, const ArcHost* arcHost, const ExecArcWait& wait) {
    Checker checker(exec, work, options, progress, arcHost, wait);
    return checker.run();
}
