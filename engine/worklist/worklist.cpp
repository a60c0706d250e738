#include "engine/worklist/worklist.h"

#include "engine/text/collation.h"
#include "engine/text/paths.h"
#include "engine/worklist/blockmove.h"
#include "engine/worklist/nameblock.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

const QString NewNameCaption = QStringLiteral("更新ファイル名");
constexpr int LagColumnStep = 21;
} // namespace

// The name histories of all entries, level by level: per level one
// reference for each entry slot, and the names that level brought in, kept
// one after another in chunks that belong to the level. A level that keeps
// the name of the level below copies its reference, so an unchanged name
// costs 8 bytes a level and a new one its characters and a length; dropping
// the top levels frees their names at once. A level's chunks double in size
// up to a huge page, so that a few names take little memory and a million
// take few blocks.
class WorkNameHistory {
public:
    // Bit 63: the level is marked changed. Bits 40 to 62: the level whose
    // chunks hold the name. Bits 0 to 39: the chunk (from bit 24) and the
    // position in it, or DiskName for the entry's name on disk.
    using Ref = quint64;
    static constexpr Ref Changed = Ref(1) << 63;
    static constexpr Ref DiskName = (Ref(1) << 40) - 1;
    // Units of a level's first chunk of names and of its largest (a longer
    // name gets a chunk of its own).
    static constexpr qsizetype ChunkUnits = 64 * 1024;
    static constexpr qsizetype LargestChunkUnits = NameBlock::HugePage / sizeof(char16_t);

    Ref ref(int level, quint32 slot) const { return levels_[static_cast<size_t>(level)].refs[slot]; }
    void setRef(int level, quint32 slot, Ref ref) { levels_[static_cast<size_t>(level)].refs[slot] = ref; }
    static bool changed(Ref ref) { return (ref & Changed) != 0; }
    static bool sameName(Ref a, Ref b) { return (a & ~Changed) == (b & ~Changed); }
    // The level whose chunks hold the name (0 for the disk name).
    static int holder(Ref ref) { return static_cast<int>((ref >> 40) & 0x7FFFFF); }

    // A new slot whose every level holds the disk name, unchanged.
    quint32 addSlot() {
        for (Level& level : levels_)
            level.refs.push_back(DiskName);
        return slots_++;
    }
    // Room for `count` slots in every level.
    void reserveSlots(size_t count) {
        for (Level& level : levels_)
            level.refs.reserve(count);
    }
    // No slots any more; the number of levels stays.
    void clearSlots() {
        for (Level& level : levels_)
            level = Level{};
        slots_ = 0;
    }
    // No slots and level 0 alone.
    void reset() {
        levels_.clear();
        slots_ = 0;
        addLevel();
    }
    // A new top level holding the disk names, unchanged.
    void addLevel() { levels_.push_back(detachedLevel()); }
    void dropTopLevels(int count) { levels_.resize(levels_.size() - static_cast<size_t>(count)); }

    // One level: a reference per slot, and the names it brought in.
    struct Level {
        std::vector<Ref> refs; // by slot
        std::vector<NameBlock> chunks;
        qsizetype used = 0;     // units used in the last chunk
        qsizetype capacity = 0; // units of the last chunk

        // Keeps `name` in this level's chunks; the reference to it, for a
        // level at `index`.
        Ref store(int index, QStringView name, bool changed) {
            const auto length = static_cast<quint64>(name.size());
            const qsizetype need = name.size() + (length < 0x8000 ? 1 : 2);
            if (chunks.empty() || used + need > capacity) {
                const int doublings = static_cast<int>(std::min<size_t>(chunks.size(), 8));
                capacity = std::max(std::min(ChunkUnits << doublings, LargestChunkUnits), need);
                chunks.emplace_back(static_cast<size_t>(capacity));
                used = 0;
            }
            char16_t* out = chunks.back().data() + used;
            if (length < 0x8000) {
                *out++ = static_cast<char16_t>(length);
            } else {
                *out++ = static_cast<char16_t>(0x8000 | (length >> 16));
                *out++ = static_cast<char16_t>(length & 0xFFFF);
            }
            std::copy(name.utf16(), name.utf16() + name.size(), out);
            const Ref position = (Ref(chunks.size() - 1) << 24) | Ref(used);
            used += need;
            return (Ref(index) << 40) | position | (changed ? Changed : 0);
        }
    };

    // Keeps `name` in the chunks of `level`; the reference to it.
    Ref store(int level, QStringView name, bool changed) {
        return levels_[static_cast<size_t>(level)].store(level, name, changed);
    }
    // A level outside the history, every slot holding the disk name; it
    // becomes the top level with push.
    Level detachedLevel() const {
        Level level;
        level.refs.assign(slots_, DiskName);
        return level;
    }
    void push(Level&& level) { levels_.push_back(std::move(level)); }
    // Takes the names of level 0 out of the history, for freeing elsewhere,
    // and makes every slot of it refer to the disk name, unchanged.
    Level takeBottomNames() {
        Level& bottom = levels_.front();
        Level names;
        names.chunks = std::move(bottom.chunks);
        bottom.chunks.clear();
        bottom.used = 0;
        bottom.capacity = 0;
        std::fill(bottom.refs.begin(), bottom.refs.end(), DiskName);
        return names;
    }
    // Takes the top `count` levels out of the history, for freeing elsewhere.
    std::vector<Level> takeTopLevels(int count) {
        const auto first = levels_.end() - count;
        std::vector<Level> taken(std::make_move_iterator(first), std::make_move_iterator(levels_.end()));
        levels_.erase(first, levels_.end());
        return taken;
    }

    // The name a reference stands for.
    QStringView name(Ref ref, QStringView diskName) const {
        const Ref position = ref & DiskName;
        if (position == DiskName)
            return diskName;
        const Level& level = levels_[static_cast<size_t>(holder(ref))];
        const char16_t* at = level.chunks[static_cast<size_t>(position >> 24)].data() + (position & 0xFFFFFF);
        qsizetype length = *at++;
        if (length & 0x8000)
            length = ((length & 0x7FFF) << 16) | *at++;
        return QStringView(at, length);
    }

private:
    std::vector<Level> levels_;
    quint32 slots_ = 0;
};

QString FormatSizeText(qint64 bytes) {
    return PackedText::fromSize(bytes).text();
}

WorkListUpdate::WorkListUpdate(WorkListState& state)
    : state_(state) {
    ++state_.batchDepth_;
}

WorkListUpdate::~WorkListUpdate() {
    if (--state_.batchDepth_ == 0 && state_.pending_) {
        const WorkListState::Changes changes = state_.pending_;
        state_.pending_ = {};
        emit state_.workListChanged(changes);
    }
}

WorkListState::WorkListState(const QString& collationLocale, QObject* parent)
    : QObject(parent)
    , names_(std::make_unique<WorkNameHistory>())
    , collation_(std::make_unique<NameCollation>(collationLocale)) {
    names_->reset();
}

WorkListState::~WorkListState() = default;

QString WorkListState::currentName(int index) const {
    const TLISTDATAWORK& e = at(index);
    return levelName(e, currentLevel(e, historyStep_));
}

QStringView WorkListState::currentNameView(int index) const {
    const TLISTDATAWORK& e = at(index);
    return names_->name(names_->ref(currentLevel(e, historyStep_), e.historySlot), e.diskName());
}

bool WorkListState::currentChanged(int index) const {
    const TLISTDATAWORK& e = at(index);
    return levelChanged(e, currentLevel(e, historyStep_));
}

bool WorkListState::levelChanged(const TLISTDATAWORK& entry, int level) const {
    return WorkNameHistory::changed(names_->ref(level, entry.historySlot));
}

QString WorkListState::levelName(const TLISTDATAWORK& entry, int level) const {
    const WorkNameHistory::Ref ref = names_->ref(level, entry.historySlot);
    return names_->name(ref, entry.diskName()).toString();
}

WorkHistoryLevel WorkListState::historyLevel(int index, int level) const {
    const TLISTDATAWORK& e = at(index);
    return WorkHistoryLevel{levelName(e, level), levelChanged(e, level)};
}

QList<WorkHistoryLevel> WorkListState::history(int index) const {
    QList<WorkHistoryLevel> levels;
    levels.reserve(levelCount());
    for (int level = 0; level < levelCount(); ++level)
        levels.append(historyLevel(index, level));
    return levels;
}

bool WorkListState::levelSharesName(int index, int level) const {
    const quint32 slot = at(index).historySlot;
    return level > 0 && WorkNameHistory::sameName(names_->ref(level, slot), names_->ref(level - 1, slot));
}

void WorkListState::notifyChanged(Changes changes) {
    if (!changes)
        return;
    if (changes & (Membership | Order | Names | Checks | ChangeFlags | Reset))
        ++revision_;
    WorkListUpdate update(*this);
    pending_ |= changes;
}

void WorkListState::revertLevelZero(TLISTDATAWORK& entry) {
    names_->setRef(0, entry.historySlot, WorkNameHistory::DiskName);
}

void WorkListState::clearStatusUnlessChanged(TLISTDATAWORK& entry) {
    if (!entry.hasChangeFlag())
        entry.status = WorkStatusUnchanged;
}

void WorkListState::WorkAdd(const QString& folder, EntryKind kind, int archiveIndex, const QString& name,
                            const PackedText& size, const PackedText& modified, const PackedText& attributes,
                            bool folderExclusion) {
    WorkAddEntry(
        WorkMakeEntry(folder, kind, archiveIndex, name, {}, size, modified, attributes, folderExclusion));
}

std::unique_ptr<TLISTDATAWORK>
WorkListState::WorkMakeEntry(const QString& folder, EntryKind kind, int archiveIndex, QStringView name,
                             QStringView extension, const PackedText& size, const PackedText& modified,
                             const PackedText& attributes, bool folderExclusion) {
    static const PackedText unread{QStringView(WorkUnreadTime)};
    auto e = std::make_unique<TLISTDATAWORK>();
    e->state = (kind == EntryKind::Folder && folderExclusion) ? WorkStateExcludedChecked : WorkStateChecked;
    e->kind = kind;
    e->archiveIndex = archiveIndex;
    QString path;
    path.reserve(folder.size() + name.size() + extension.size());
    path.append(folder).append(name).append(extension);
    e->setPath(std::move(path), folder.size());
    e->size = size;
    e->created = unread;
    e->modified = modified;
    e->accessed = unread;
    e->attributes = attributes;
    return e;
}

void WorkListState::WorkAddEntry(std::unique_ptr<TLISTDATAWORK> entry) {
    // Normally the list is empty and at level 0 when entries are added; an
    // entry added later still gets every level the others have.
    entry->historySlot = names_->addSlot();
    list_.push_back(std::move(entry));
    notifyChanged(Membership);
}

void WorkListState::WorkReserve(int count) {
    const auto total = static_cast<size_t>(std::max(count, 0));
    list_.reserve(total);
    names_->reserveSlots(total);
}

void WorkListState::WorkClear(bool keepList) {
    list_.clear();
    names_->clearSlots();
    if (keepList)
        notifyChanged(Membership);
}

void WorkListState::WorkReset() {
    WorkListUpdate update(*this);
    WorkClear(true);
    names_->reset();
    historyStep_ = 0;
    redoSteps_ = 0;
    pendingSteps_ = 0;
    notifyChanged(Membership | Names | Counters | Reset | SortMarkers);
}

bool WorkListState::WorkAllChecked() const {
    std::atomic<bool> unchecked{false};
    ForEachChunk(list_.size(), RowChunk, [&](size_t from, size_t to) {
        if (unchecked.load(std::memory_order_relaxed))
            return;
        if (std::any_of(list_.begin() + static_cast<std::ptrdiff_t>(from),
                        list_.begin() + static_cast<std::ptrdiff_t>(to),
                        [](const auto& e) { return e->state == WorkStateUnchecked; }))
            unchecked.store(true, std::memory_order_relaxed);
    });
    return !unchecked.load();
}

int WorkListState::WorkCheckedCount() const {
    std::atomic<int> counted{0};
    ForEachChunk(list_.size(), RowChunk, [&](size_t from, size_t to) {
        const auto found = std::count_if(list_.begin() + static_cast<std::ptrdiff_t>(from),
                                         list_.begin() + static_cast<std::ptrdiff_t>(to),
                                         [](const auto& e) { return e->state != WorkStateUnchecked; });
        counted.fetch_add(static_cast<int>(found), std::memory_order_relaxed);
    });
    return counted.load();
}

void WorkListState::WorkUndo() {
    if (WorkAllChecked())
        WorkUndoGlobal();
    else
        WorkUndoItems();
}

void WorkListState::WorkUndoAll() {
    if (WorkAllChecked())
        WorkUndoAllGlobal();
    else
        WorkUndoAllItems();
}

void WorkListState::WorkRedo() {
    if (WorkAllChecked() && redoSteps_ > 0)
        WorkRedoGlobal();
    else if (pendingSteps_ > 0)
        WorkRedoItems();
}

void WorkListState::WorkUndoGlobal() {
    bool changed = false;
    if (historyStep_ > 0) {
        --historyStep_;
        ++redoSteps_;
        changed = true;
        for (auto& e : list_) {
            if (e->lag > 0) {
                // An entry undone on its own keeps its current name.
                --e->lag;
                --pendingSteps_;
            }
            if (!levelChanged(*e, currentLevel(*e, historyStep_)) && !e->hasChangeFlag())
                e->status = WorkStatusUnchanged;
        }
    } else {
        // Withdraws name edits made at level 0.
        for (auto& e : list_) {
            if (e->status == WorkStatusUnchanged)
                continue;
            revertLevelZero(*e);
            clearStatusUnlessChanged(*e);
            changed = true;
        }
    }
    if (changed)
        notifyChanged(Names | Status | Counters);
}

void WorkListState::WorkUndoItems() {
    bool changed = false;
    for (auto& e : list_) {
        if (e->state != WorkStateChecked || e->status == WorkStatusUnchanged)
            continue;
        const int c = currentLevel(*e, historyStep_);
        if (historyStep_ > 0) {
            if (!levelChanged(*e, c))
                continue; // nothing was changed up to here
            changed = true;
            if (c == 0) {
                revertLevelZero(*e);
            } else {
                ++e->lag;
                ++pendingSteps_;
                if (levelChanged(*e, c - 1))
                    continue;
            }
            clearStatusUnlessChanged(*e);
        } else if (levelChanged(*e, 0)) {
            changed = true;
            revertLevelZero(*e);
            clearStatusUnlessChanged(*e);
            pendingSteps_ -= e->lag;
            e->lag = 0;
        }
    }
    if (changed)
        notifyChanged(Names | Status | Counters);
}

void WorkListState::WorkUndoAllGlobal() {
    const bool changed = historyStep_ > 0 || pendingSteps_ > 0 ||
                         std::any_of(list_.begin(), list_.end(),
                                     [](const auto& e) { return e->status != WorkStatusUnchanged; });
    redoSteps_ += historyStep_;
    historyStep_ = 0;
    pendingSteps_ = 0;
    for (auto& e : list_) {
        e->lag = 0;
        if (e->status == WorkStatusUnchanged)
            continue;
        revertLevelZero(*e);
        clearStatusUnlessChanged(*e);
    }
    // The sort markers of the column captions go in every case.
    notifyChanged(changed ? Changes(Names | Status | Counters | SortMarkers) : Changes(SortMarkers));
}

void WorkListState::WorkUndoAllItems() {
    bool changed = false;
    for (auto& e : list_) {
        if (e->state != WorkStateChecked)
            continue;
        const bool changedAtZero = levelChanged(*e, 0);
        if (e->lag != historyStep_ || changedAtZero || e->status != WorkStatusUnchanged)
            changed = true;
        pendingSteps_ += historyStep_ - e->lag;
        e->lag = historyStep_;
        if (changedAtZero)
            revertLevelZero(*e);
        clearStatusUnlessChanged(*e);
    }
    if (changed)
        notifyChanged(Names | Status | Counters);
}

void WorkListState::WorkRedoGlobal() {
    if (redoSteps_ <= 0)
        return;
    ++historyStep_;
    --redoSteps_;
    for (auto& e : list_) {
        if (e->lag > 0) {
            // An entry undone on its own keeps its current name.
            ++e->lag;
            ++pendingSteps_;
        }
        if (levelChanged(*e, currentLevel(*e, historyStep_)))
            e->status = WorkStatusChanged;
    }
    notifyChanged(Names | Status | Counters);
}

void WorkListState::WorkRedoItems() {
    bool changed = false;
    for (auto& e : list_) {
        if (e->state != WorkStateChecked || e->lag <= 0)
            continue;
        changed = true;
        --e->lag;
        --pendingSteps_;
        if (levelChanged(*e, currentLevel(*e, historyStep_)))
            e->status = WorkStatusChanged;
    }
    if (changed)
        notifyChanged(Names | Status | Counters);
}

void WorkListState::WorkRevertEntry(int index) {
    if (index < 0 || index >= count())
        return;
    TLISTDATAWORK& e = entry(index);
    if (e.status == WorkStatusUnchanged)
        return;
    if (IsCheckFinding(e.status)) {
        // A check mark goes back to what the entry's flags say.
        const bool nameChanged = levelChanged(e, currentLevel(e, historyStep_));
        e.status = (nameChanged || e.hasChangeFlag()) ? WorkStatusChanged : WorkStatusUnchanged;
        notifyChanged(Status);
        return;
    }
    // Levels above HistoryStep stay for redo.
    for (int level = 0; level <= historyStep_; ++level)
        names_->setRef(level, e.historySlot, WorkNameHistory::DiskName);
    clearStatusUnlessChanged(e);
    pendingSteps_ -= e.lag;
    e.lag = 0;
    notifyChanged(Names | Status | Counters);
}

bool WorkListState::WorkReplaceCurrentName(int index, const QString& name) {
    TLISTDATAWORK& e = entry(index);
    const int level = currentLevel(e, historyStep_);
    if (name == names_->name(names_->ref(level, e.historySlot), e.diskName()))
        return false;
    names_->setRef(level, e.historySlot, names_->store(level, name, true));
    e.status = WorkStatusChanged;
    return true;
}

void WorkListState::WorkSetDiskName(int index, QStringView name, bool everyLevel) {
    TLISTDATAWORK& e = entry(index);
    if (!everyLevel) {
        // The levels above 0 that held the old disk name keep it.
        for (int level = 1; level < levelCount(); ++level) {
            const WorkNameHistory::Ref ref = names_->ref(level, e.historySlot);
            if ((ref & WorkNameHistory::DiskName) == WorkNameHistory::DiskName)
                names_->setRef(level, e.historySlot,
                               names_->store(level, e.diskName(), WorkNameHistory::changed(ref)));
        }
    }
    e.setDiskName(name);
    for (int level = 0; level < (everyLevel ? levelCount() : 1); ++level)
        names_->setRef(level, e.historySlot, WorkNameHistory::DiskName);
}

void WorkListState::WorkAdoptDiskNames() {
    // The old levels and the names of level 0 are freed on a helper: a
    // million names in each take a while to give back, and nothing refers
    // to them any more. Level 0 keeps its references, each now the disk
    // name.
    std::vector<WorkNameHistory::Level> dropped = names_->takeTopLevels(levelCount() - 1);
    dropped.push_back(names_->takeBottomNames());
    droppedLevels_.releaseWhole(std::move(dropped));
    ForEachChunk(list_.size(), RowChunk, [this](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) {
            TLISTDATAWORK& e = *list_[i];
            e.lag = 0;
            e.status = e.hasChangeFlag() ? WorkStatusChanged : WorkStatusUnchanged;
        }
    });
    historyStep_ = 0;
    redoSteps_ = 0;
    pendingSteps_ = 0;
    notifyChanged(Names | Status | Counters | SortMarkers);
}

void WorkListState::WorkCommitHistory() {
    if (redoSteps_ == 0 && pendingSteps_ == 0)
        return;
    names_->dropTopLevels(redoSteps_);
    for (auto& e : list_) {
        if (e->lag > 0) {
            const int b = historyStep_ - e->lag;
            const WorkNameHistory::Ref kept = names_->ref(b, e->historySlot);
            for (int level = b + 1; level <= historyStep_; ++level)
                names_->setRef(level, e->historySlot, kept);
            e->lag = 0;
        }
    }
    redoSteps_ = 0;
    pendingSteps_ = 0;
    notifyChanged(Counters);
}

void WorkListState::WorkAppendLevel(const std::function<QString(int index)>& convert) {
    // The new level is made beside the history first, from the current
    // names (which collapsing the history leaves as they are): a converter
    // that throws leaves the work list as it was.
    const int level = historyStep_ + 1; // its place once the redo levels are gone
    WorkNameHistory::Level next = names_->detachedLevel();
    struct Converting {
        bool& flag;
        explicit Converting(bool& converting)
            : flag(converting) {
            flag = true;
        }
        ~Converting() { flag = false; }
    } converting(converting_);
    for (int i = 0; i < count(); ++i) {
        const TLISTDATAWORK& e = at(i);
        const WorkNameHistory::Ref current = names_->ref(currentLevel(e, historyStep_), e.historySlot);
        next.refs[e.historySlot] = current;
        if (e.state != WorkStateChecked)
            continue;
        const QString name = convert(i);
        const QStringView old = names_->name(current, e.diskName());
        // A converter mostly hands back the very text it read when it
        // changes nothing.
        if ((name.constData() == old.data() && name.size() == old.size()) || name == old)
            continue;
        next.refs[e.historySlot] = next.store(level, name, true);
    }
    WorkListUpdate update(*this);
    WorkCommitHistory();
    names_->push(std::move(next));
    // The entries whose name the new level holds are the changed ones.
    for (auto& e : list_) {
        if (WorkNameHistory::holder(names_->ref(level, e->historySlot)) == level)
            e->status = WorkStatusChanged;
    }
    ++historyStep_;
    notifyChanged(Names | Status | Counters);
}

QString WorkListState::peekCurrentName(int index) const {
    const TLISTDATAWORK& e = at(index);
    const QStringView name =
        names_->name(names_->ref(currentLevel(e, historyStep_), e.historySlot), e.diskName());
    if (!converting_)
        return name.toString();
    return QString::fromRawData(reinterpret_cast<const QChar*>(name.utf16()), name.size());
}

QString WorkListState::WorkColumnCaption() const {
    QString caption = NewNameCaption;
    const bool more = redoSteps_ > 0 || pendingSteps_ > 0;
    if (historyStep_ == 0 && !more)
        return caption;
    caption += u" ( ";
    if (historyStep_ > 0)
        caption += QString::number(historyStep_);
    if (more) {
        caption += u'-';
        if (redoSteps_ > 0)
            caption += QString::number(redoSteps_);
        if (pendingSteps_ > 0)
            caption += u'*';
    }
    caption += u" )";
    return caption;
}

int WorkListState::WorkColumnWidthDelta(int column0Width) const {
    if (pendingSteps_ < 1 && column0Width >= 56)
        return -LagColumnStep;
    if (pendingSteps_ >= 1 && column0Width <= 55)
        return LagColumnStep;
    return 0;
}

int WorkListState::WorkStoreSelection(const QList<WorkRowRange>& selection, int focusedRow,
                                      int* focusedIndex) {
    const int first = StoreRowSelection(list_, selection);
    const bool focusValid = StoreRowFocus(list_, focusedRow);
    if (focusedIndex)
        *focusedIndex = focusValid ? focusedRow : -1;
    return first;
}

QList<WorkRowRange> WorkListState::WorkRestoreSelection(int* focusedRow) const {
    return RestoreRowSelection(list_, focusedRow);
}

QStringView WorkListState::sortText(const TLISTDATAWORK& entry, QString& scratch) const {
    const int k = sortCode_ / 2;
    QStringView text;
    switch (k) {
    case 0:
        text = entry.path;
        break;
    case 1:
        scratch = SizeSortKey(entry.size);
        return scratch;
    case 2:
        scratch = entry.created;
        text = scratch;
        break;
    case 3:
        scratch = entry.modified;
        text = scratch;
        break;
    case 4:
        scratch = entry.accessed;
        text = scratch;
        break;
    default:
        text =
            names_->name(names_->ref(currentLevel(entry, historyStep_), entry.historySlot), entry.diskName());
        break;
    }
    if (!text.contains(u'-'))
        return text;
    scratch = text.toString().replace(u'-', u'/');
    return scratch;
}

int WorkListState::sortPrefix(const TLISTDATAWORK& entry, bool archiveFlag) const {
    if (archiveFlag)
        return 0;
    // Files 1; folders 0 ascending and 2 descending: folders come first in
    // both directions.
    static constexpr char prefixes[] = "1102";
    const int folder = entry.kind == EntryKind::Folder ? 1 : 0;
    const int descending = sortCode_ & 1;
    return prefixes[2 * folder + descending];
}

int WorkListState::WorkListCompare(const TLISTDATAWORK& a, const TLISTDATAWORK& b, bool archiveFlag) const {
    int result = sortPrefix(a, archiveFlag) - sortPrefix(b, archiveFlag);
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

void WorkListState::WorkSort(bool archiveFlag) {
    WorkApplyOrder(WorkSortOrder(archiveFlag));
}

std::vector<int> WorkListState::WorkSortOrder(bool archiveFlag) const {
    return collation_->sortOrder(
        count(), [&](int row) { return sortPrefix(at(row), archiveFlag); },
        [&](int row, QString& scratch) { return sortText(at(row), scratch); }, sortCode_ & 1);
}

void WorkListState::WorkApplyOrder(const std::vector<int>& order) {
    ForEachChunk(list_.size(), RowChunk, [this](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i)
            list_[i]->sortIndex = static_cast<int>(i);
    });
    // The order names every entry once, so each chunk takes its entries from
    // places no other chunk touches. The entries pass through a buffer of
    // plain pointers left unwritten until the chunks fill it, and go back
    // into the list's own memory: on the window's thread no page of a new
    // list is first touched.
    const size_t n = list_.size();
    assert(order.size() == n);
    const auto moved = std::make_unique_for_overwrite<TLISTDATAWORK*[]>(n);
    ForEachChunk(n, RowChunk, [this, &order, &moved](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i)
            moved[i] = list_[static_cast<size_t>(order[i])].release();
    });
    ForEachChunk(n, RowChunk, [this, &moved](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i)
            list_[i].reset(moved[i]);
    });
    notifyChanged(Order);
}

bool WorkListState::WorkMoveSelection(int x, int y, int* targetRow) {
    const int n = count();
    std::vector<int> selected;
    for (int row = 0; row < n; ++row) {
        if (at(row).selected)
            selected.push_back(row);
    }
    int target = -1;
    if (x == WorkMoveToEnd) {
        if (n == 0)
            return false;
        target = y != 0 ? n - 1 : 0;
    } else if (x == WorkMoveOneRow) {
        if (selected.empty())
            return false;
        if (y == 1) {
            if (selected.front() == 0)
                return false;
            target = selected.front() - 1;
        } else {
            if (selected.back() == n - 1)
                return false;
            target = selected.back() + 1;
        }
    } else {
        target = y;
    }
    const std::vector<int> order = BlockMoveOrder(n, selected, target);
    if (order.empty())
        return false;
    List moved;
    moved.reserve(list_.size());
    for (int index : order)
        moved.push_back(std::move(list_[static_cast<size_t>(index)]));
    list_ = std::move(moved);
    if (targetRow)
        *targetRow = target;
    notifyChanged(Order);
    return true;
}

int WorkListState::WorkRemoveIf(const std::function<bool(const TLISTDATAWORK&)>& remove) {
    const auto kept =
        std::stable_partition(list_.begin(), list_.end(), [&](const auto& e) { return !remove(*e); });
    const int removed = static_cast<int>(list_.end() - kept);
    for (auto it = kept; it != list_.end(); ++it)
        pendingSteps_ -= (*it)->lag;
    list_.erase(kept, list_.end());
    if (removed > 0)
        notifyChanged(Membership | Counters);
    return removed;
}

QString WorkListState::WorkNameEditText(int index, bool editLvf) const {
    const QString name = currentName(index);
    if (editLvf && at(index).kind == EntryKind::File) {
        const qsizetype dot = extensionDot(name);
        if (dot >= 0)
            return name.left(dot);
    }
    return name;
}

bool WorkListState::WorkNameEditCommit(int index, const QString& editorText, bool editLvf) {
    if (index < 0 || index >= count())
        return false;
    TLISTDATAWORK& e = entry(index);
    if (e.state > WorkStateChecked)
        return false;
    const int level = currentLevel(e, historyStep_);
    const QString current = historyLevel(index, level).name;
    QString text = editorText;
    if (editLvf && e.kind == EntryKind::File) {
        const qsizetype dot = extensionDot(current);
        if (dot >= 0)
            text += current.mid(dot);
    }
    if (!WorkReplaceCurrentName(index, text))
        return false;
    e.state = WorkStateChecked;
    notifyChanged(Names | Checks | Status);
    return true;
}

WorkEditKeyResult WorkListState::WorkNameEditKey(int row, WorkEditKey key, bool shift,
                                                 const QString& editorText, int caretColumn, bool editLvf) {
    WorkEditKeyResult result;
    switch (key) {
    case WorkEditKey::Enter:
        result.action = WorkEditKeyResult::Commit;
        return result;
    case WorkEditKey::Escape:
        result.action = WorkEditKeyResult::Cancel;
        return result;
    case WorkEditKey::Up:
    case WorkEditKey::Down:
        break;
    case WorkEditKey::Other:
        return result;
    }
    const bool up = key == WorkEditKey::Up;
    const int neighbour = up ? row - 1 : row + 1;
    if (row < 0 || row >= count() || neighbour < 0 || neighbour >= count())
        return result;
    const bool written = WorkNameEditCommit(row, editorText, editLvf);
    result.action = WorkEditKeyResult::Move;
    result.result = written ? (up ? 1 : -1) : 0;
    result.row = neighbour;
    result.text = WorkNameEditText(neighbour, editLvf);
    result.caret = shift ? std::clamp(caretColumn, 0, static_cast<int>(result.text.size())) : 0;
    return result;
}
