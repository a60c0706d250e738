#include "engine/worklist/worklist.h"

#include "engine/worklist/blockmove.h"
#include "engine/text/collation.h"
#include "engine/text/paths.h"

#include <algorithm>
#include <string>

namespace {

const QString NewNameCaption = QStringLiteral("更新ファイル名");
constexpr int LagColumnStep = 21;
} // namespace

QString FormatSizeText(qint64 bytes) {
    QString digits = QString::number(bytes < 0 ? -bytes : bytes);
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, u',');
    if (bytes < 0)
        digits.prepend(u'-');
    return digits;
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
    , collation_(std::make_unique<NameCollation>(collationLocale)) {}

WorkListState::~WorkListState() = default;

const QString& WorkListState::currentName(int index) const {
    const TLISTDATAWORK& e = at(index);
    return e.history[currentLevel(e, historyStep_)].name;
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
    entry.history[0] = WorkHistoryLevel{entry.diskName, false};
}

void WorkListState::clearStatusUnlessChanged(TLISTDATAWORK& entry) {
    if (!entry.hasChangeFlag())
        entry.status = WorkStatusUnchanged;
}

void WorkListState::WorkAdd(const QString& folder, int kind, int archiveIndex, const QString& name,
                            const QString& size, const QString& modified, const QString& attributes,
                            bool folderExclusion) {
    auto e = std::make_unique<TLISTDATAWORK>();
    e->state = (kind == 1 && folderExclusion) ? WorkStateExcludedChecked : WorkStateChecked;
    e->kind = kind;
    e->archiveIndex = archiveIndex;
    e->path = folder + name;
    e->size = size;
    static const QString unread = QString::fromUtf16(WorkUnreadTime);
    e->created = unread;
    e->modified = modified;
    e->accessed = e->created;
    e->attributes = attributes;
    e->diskName = name;
    // Normally the list is empty and at level 0 when entries are added; an
    // entry added later still gets every level the others have.
    e->history.fill(WorkHistoryLevel{name, false}, historyStep_ + redoSteps_ + 1);
    list_.push_back(std::move(e));
    notifyChanged(Membership);
}

void WorkListState::WorkClear(bool keepList) {
    list_.clear();
    if (keepList)
        notifyChanged(Membership);
}

void WorkListState::WorkReset() {
    WorkListUpdate update(*this);
    WorkClear(true);
    historyStep_ = 0;
    redoSteps_ = 0;
    pendingSteps_ = 0;
    notifyChanged(Membership | Names | Counters | Reset | SortMarkers);
}

bool WorkListState::WorkAllChecked() const {
    return std::none_of(list_.begin(), list_.end(),
                        [](const auto& e) { return e->state == WorkStateUnchecked; });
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
            if (!e->history[currentLevel(*e, historyStep_)].changed && !e->hasChangeFlag())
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
            if (!e->history[c].changed)
                continue; // nothing was changed up to here
            changed = true;
            if (c == 0) {
                revertLevelZero(*e);
            } else {
                ++e->lag;
                ++pendingSteps_;
                if (e->history[c - 1].changed)
                    continue;
            }
            clearStatusUnlessChanged(*e);
        } else if (e->history[0].changed) {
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
        if (e->lag != historyStep_ || e->history[0].changed || e->status != WorkStatusUnchanged)
            changed = true;
        pendingSteps_ += historyStep_ - e->lag;
        e->lag = historyStep_;
        if (e->history[0].changed)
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
        if (e->history[currentLevel(*e, historyStep_)].changed)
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
        if (e->history[currentLevel(*e, historyStep_)].changed)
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
        const bool nameChanged = e.history[currentLevel(e, historyStep_)].changed;
        e.status = (nameChanged || e.hasChangeFlag()) ? WorkStatusChanged : WorkStatusUnchanged;
        notifyChanged(Status);
        return;
    }
    // Levels above HistoryStep stay for redo.
    const WorkHistoryLevel disk{e.diskName, false};
    for (int level = 0; level <= historyStep_; ++level)
        e.history[level] = disk;
    clearStatusUnlessChanged(e);
    pendingSteps_ -= e.lag;
    e.lag = 0;
    notifyChanged(Names | Status | Counters);
}

void WorkListState::WorkCommitHistory() {
    if (redoSteps_ == 0 && pendingSteps_ == 0)
        return;
    for (auto& e : list_) {
        e->history.resize(e->history.size() - redoSteps_);
        if (e->lag > 0) {
            const int b = historyStep_ - e->lag;
            const WorkHistoryLevel kept = e->history[b];
            for (int level = b + 1; level <= historyStep_; ++level)
                e->history[level] = kept;
            e->lag = 0;
        }
    }
    redoSteps_ = 0;
    pendingSteps_ = 0;
    notifyChanged(Counters);
}

void WorkListState::WorkAppendLevel(const std::function<QString(int index)>& convert) {
    WorkListUpdate update(*this);
    WorkCommitHistory();
    const int h = historyStep_;
    for (int i = 0; i < count(); ++i) {
        TLISTDATAWORK& e = entry(i);
        WorkHistoryLevel next = e.history[h];
        if (e.state == WorkStateChecked) {
            QString name = convert(i);
            if (name != next.name) {
                next = WorkHistoryLevel{std::move(name), true};
                e.status = WorkStatusChanged;
            }
        }
        e.history.append(std::move(next));
    }
    ++historyStep_;
    notifyChanged(Names | Status | Counters);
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

QString WorkListState::sortKey(const TLISTDATAWORK& entry) const {
    const int k = sortCode_ / 2;
    QString key;
    switch (k) {
    case 0:
        key = entry.path;
        break;
    case 1:
        key = entry.size;
        break;
    case 2:
        key = entry.created;
        break;
    case 3:
        key = entry.modified;
        break;
    case 4:
        key = entry.accessed;
        break;
    default:
        key = entry.history[currentLevel(entry, historyStep_)].name;
        break;
    }
    if (k == 1) {
        // Sizes are written with "," between digit groups: without them and
        // padded to one width, the keys order by the byte count.
        key.remove(u',');
        key.remove(QStringLiteral("<DIR>"));
        return key.rightJustified(30, u'0');
    }
    return key.replace(u'-', u'/');
}

int WorkListState::sortPrefix(const TLISTDATAWORK& entry, bool archiveFlag) const {
    if (archiveFlag)
        return 0;
    // Files 1; folders 0 ascending and 2 descending: folders come first in
    // both directions.
    static constexpr char prefixes[] = "1102";
    const int folder = entry.kind == 1 ? 1 : 0;
    const int descending = sortCode_ & 1;
    return prefixes[2 * folder + descending];
}

int WorkListState::WorkListCompare(const TLISTDATAWORK& a, const TLISTDATAWORK& b, bool archiveFlag) const {
    int result = sortPrefix(a, archiveFlag) - sortPrefix(b, archiveFlag);
    if (result == 0)
        result = collation_->compare(sortKey(a), sortKey(b));
    if (sortCode_ & 1)
        result = -result;
    if (result == 0)
        result = a.sortIndex - b.sortIndex;
    return result;
}

void WorkListState::WorkSort(bool archiveFlag) {
    std::vector<NameSortKey> keys;
    keys.reserve(list_.size());
    for (int i = 0; i < count(); ++i) {
        TLISTDATAWORK& e = entry(i);
        e.sortIndex = i;
        keys.push_back(NameSortKey{sortPrefix(e, archiveFlag), collation_->key(sortKey(e))});
    }
    const bool descending = sortCode_ & 1;
    List sorted;
    sorted.reserve(list_.size());
    for (int index : NameSortOrder(keys, descending))
        sorted.push_back(std::move(list_[static_cast<size_t>(index)]));
    list_ = std::move(sorted);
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
    const QString& name = currentName(index);
    if (editLvf && at(index).kind == -1) {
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
    const QString& current = e.history[level].name;
    QString text = editorText;
    if (editLvf && e.kind == -1) {
        const qsizetype dot = extensionDot(current);
        if (dot >= 0)
            text += current.mid(dot);
    }
    if (text == current)
        return false;
    e.history[level] = WorkHistoryLevel{text, true};
    e.state = WorkStateChecked;
    e.status = WorkStatusChanged;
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
