/*
 * Keeps the date/attribute list: one row per checked work-list entry, with each file time split
 * into a date cell and a time cell, plus an attribute cell. DtatImport reads file times from disk
 * into the work list (once per work-list reset) and then builds the rows, each linked to its entry
 * by workIndex and path. The editing calls (picker and attribute-editor keys, column set and
 * unify, external-editor lines, attribute letters) change cells, mostly through setCell, which
 * marks the row Edited. DtatWriteBack copies changed rows into their work entries and sets the
 * entries' change flags. DtatFollowWorkList re-links rows after the work list changes and drops
 * rows whose path has left it.
 */
#include "engine/worklist/dtatlist.h"

#include "engine/fs/filesystem.h"
#include "engine/progress/progress.h"
#include "engine/worklist/externallines.h"

#include <QHash>

#include <algorithm>

namespace {

// The text form of every date cell; DtatIsUnreadDate counts any date cell not in this form as
// unread.
const QString DateFormat = QStringLiteral("yyyy/MM/dd");
const QString TimeFormat = QStringLiteral("HH:mm:ss");

// A four-letter attribute text: each position its letter ("SHRA") or "-".
bool isAttributeText(const QString& text) {
    // Each position may hold only its own letter, so "S-R-" passes and "HS--" fails.
    static constexpr char16_t letters[] = u"SHRA";
    if (text.size() != 4)
        return false;
    for (int i = 0; i < 4; ++i) {
        if (text.at(i) != letters[i] && text.at(i) != u'-')
            return false;
    }
    return true;
}

// A picker's value as the text of its cell; empty when it holds no valid value.
QString pickerText(int subItem, const QDateTime& value) {
    if (DtatIsTimeItem(subItem))
        return value.time().isValid() ? value.time().toString(TimeFormat) : QString();
    return value.date().isValid() ? value.date().toString(DateFormat) : QString();
}

// A line from the external editor as the text of a date or time cell: the
// program's formats, with leading zeros optional; empty when it is neither.
QString editorLineText(int subItem, const QString& line) {
    const QString text = line.trimmed();
    if (DtatIsTimeItem(subItem)) {
        // "H:m:s" also takes unpadded fields, so "9:5:0" is stored as "09:05:00"; "yyyy/M/d" does
        // the same for month and day.
        const QTime time = QTime::fromString(text, QStringLiteral("H:m:s"));
        return time.isValid() ? time.toString(TimeFormat) : QString();
    }
    const QDate date = QDate::fromString(text, QStringLiteral("yyyy/M/d"));
    return date.isValid() ? date.toString(DateFormat) : QString();
}

// Adds the letters of `letters` (a four-letter attribute text) to `attributes`.
QString mergedAttributes(const QString& attributes, const QString& letters) {
    static constexpr char16_t names[] = u"SHRA";
    // Merging only adds letters and never clears one: "-H--" merged with "S--A" gives "SH-A". A
    // current value that is not a valid attribute text counts as "----".
    QString merged = isAttributeText(attributes) ? attributes : QStringLiteral("----");
    for (int i = 0; i < 4; ++i) {
        // A letters text shorter than four adds nothing at the missing positions.
        if (i < letters.size() && letters.at(i) != u'-')
            merged[i] = QChar(names[i]);
    }
    return merged;
}

// A select-check record standing for one row that takes part in the cycle.
struct CycleRecord {
    // Copied from the row's selection; only `state` is carried back to the row afterwards.
    bool selected = false;
    // The row's tick as CycleChecked or CycleUnchecked; CycleSelectCheckRecords reads and changes
    // it through the pointers.
    int state = CycleUnchecked;
};

} // namespace

bool DtatIsUnreadDate(const QString& dateText) {
    // Any text not exactly in DateFormat, the empty text included, counts as unread.
    return !QDate::fromString(dateText, DateFormat).isValid();
}

QString* TLISTDATADTAT::field(int subItem) {
    // Shares the const switch; the cast is sound because *this is non-const here.
    return const_cast<QString*>(std::as_const(*this).field(subItem));
}

const QString* TLISTDATADTAT::field(int subItem) const {
    // Sub-item 0 and anything above 9 have no text cell; setCell and DtatColumnTexts check for the
    // null result.
    switch (subItem) {
    case 1:
        return &path;
    case 2:
        return &createdDate;
    case 3:
        return &createdTime;
    case 4:
        return &modifiedDate;
    case 5:
        return &modifiedTime;
    case 6:
        return &accessedDate;
    case 7:
        return &accessedTime;
    case 8:
        return &attributes;
    case 9:
        return &message;
    default:
        return nullptr;
    }
}

DtatListState::DtatListState(WorkListState& work, QObject* parent)
    : QObject(parent)
    , work_(work) {
    connect(&work_, &WorkListState::workListChanged, this, [this](WorkListState::Changes changes) {
        // A reset makes the next DtatImport read file times from disk again.
        if (changes & WorkListState::Reset)
            timesRead_ = false;
        // A change of membership, order or reset can move or remove entries, so the rows are
        // re-linked.
        if (changes & (WorkListState::Membership | WorkListState::Order | WorkListState::Reset))
            DtatFollowWorkList();
    });
}

int DtatListState::rowState(int row) const {
    // -1 for a row out of range; otherwise one of four states combining lock and tick.
    if (!validRow(row))
        return -1;
    const bool ticked = at(row).ticked;
    if (rowLocked(row))
        return ticked ? DtatStateLockedTicked : DtatStateLockedUnticked;
    return ticked ? DtatStateTicked : DtatStateUnticked;
}

bool DtatListState::rowLocked(int row) const {
    // Folders are locked only while in date mode, which DtatImport sets.
    return validRow(row) && dateMode_ && at(row).kind == EntryKind::Folder;
}

bool DtatListState::rowActive(int row) const {
    // Active rows (ticked and not locked) are the ones the column operations change.
    return validRow(row) && at(row).ticked && !rowLocked(row);
}

bool DtatListState::DtatToggleTick(int row) {
    if (!validRow(row) || rowLocked(row))
        return false;
    TLISTDATADTAT& r = this->row(row);
    r.ticked = !r.ticked;
    return true;
}

int DtatListState::DtatCycleSelectCheck(int cycle) {
    // Only unlocked rows take part; `records` and `rows` stay parallel, so index k leads back to
    // the list row.
    std::vector<CycleRecord> records;
    std::vector<int> rows;
    for (int i = 0; i < count(); ++i) {
        if (rowLocked(i))
            continue;
        records.push_back(CycleRecord{at(i).selected, at(i).ticked ? CycleChecked : CycleUnchecked});
        rows.push_back(i);
    }
    // The pointers are taken only after `records` is complete, so no later push_back can move the
    // records under them.
    std::vector<CycleRecord*> pointers;
    pointers.reserve(records.size());
    for (CycleRecord& record : records)
        pointers.push_back(&record);
    const int next = CycleSelectCheckRecords(cycle, pointers);
    for (size_t k = 0; k < rows.size(); ++k)
        row(rows[k]).ticked = records[k].state == CycleChecked;
    return next;
}

DtatListState::~DtatListState() = default;

bool DtatListState::DtatImport(bool dateMode, ProgressSink& progress) {
    // Set before the list is built, since rowLocked depends on it.
    dateMode_ = dateMode;
    bool cancelled = false;
    // A cancelled pass leaves timesRead_ false, so the next import reads the times again.
    if (!timesRead_) {
        progress.setLabel(QStringLiteral("ファイル日時取得"));
        ProgressScope scope(progress, work_.count());
        WorkListUpdate batch(work_);
        for (int i = 0; i < work_.count(); ++i) {
            if (progress.cancelRequested()) {
                cancelled = true;
                break;
            }
            TLISTDATAWORK& entry = work_.entry(i);
            FileSystem::Times times;
            // Archive entries hold their inner path: there is nothing on disk to read.
            if (entry.path.startsWith(u'/') && FileSystem::readTimes(entry.path, times)) {
                // A time the user already changed keeps its new text. A file
                // system that records no creation time leaves the text unread.
                if (times.created && entry.createdChanged == 0)
                    entry.created = FileSystem::formatLocalTime(*times.created);
                // Unlike the creation time, the access time is always taken when the user has not
                // changed it.
                if (entry.accessedChanged == 0)
                    entry.accessed = FileSystem::formatLocalTime(times.accessed);
            }
            progress.step(i + 1);
        }
        // Sent even after a cancel, since the entries before it may already have changed.
        work_.notifyChanged(WorkListState::ChangeFlags);
        if (!cancelled)
            timesRead_ = true;
    }

    // The list is rebuilt from scratch: earlier edits on it are lost.
    DtatClear(true);
    progress.setLabel(QStringLiteral("ファイル日時属性取込"));
    ProgressScope scope(progress, work_.count());
    for (int i = 0; i < work_.count(); ++i) {
        if (progress.cancelRequested()) {
            cancelled = true;
            break;
        }
        const TLISTDATAWORK& entry = work_.at(i);
        // Only checked work entries become rows; workIndex and path let workEntry find the entry
        // again later.
        if (entry.state == WorkStateChecked) {
            auto r = std::make_unique<TLISTDATADTAT>();
            r->ticked = true;
            r->status = DtatStatusUnchanged;
            r->kind = entry.kind;
            r->workIndex = i;
            r->path = entry.path;
            r->createdDate = datePart(entry.created);
            r->createdTime = timePart(entry.created);
            r->modifiedDate = datePart(entry.modified);
            r->modifiedTime = timePart(entry.modified);
            r->accessedDate = datePart(entry.accessed);
            r->accessedTime = timePart(entry.accessed);
            r->attributes = entry.attributes;
            list_.push_back(std::move(r));
        }
        progress.step(i + 1);
    }
    emit dtatListChanged();
    // False when either pass was cancelled; the list then holds only the rows built before the
    // cancel.
    return !cancelled;
}

void DtatListState::DtatClear(bool keepList) {
    // shrink_to_fit also releases the memory; the signal is sent only when keepList is true.
    list_.clear();
    list_.shrink_to_fit();
    if (keepList)
        emit dtatListChanged();
}

int DtatListState::DtatStoreSelection(const QList<WorkRowRange>& selection) {
    return StoreRowSelection(list_, selection);
}

bool DtatListState::DtatAttrEditCommit(int row, const QString& editorText) {
    // The editor text must be a full four-letter attribute text. True only when the cell changed;
    // unlike setCell, the row's status and tick are left alone.
    if (!validRow(row) || !isAttributeText(editorText))
        return false;
    TLISTDATADTAT& r = this->row(row);
    if (r.attributes == editorText)
        return false;
    r.attributes = editorText;
    return true;
}

bool DtatListState::DtatDateEditCommit(int row, int subItem, const QDateTime& value) {
    if (!validRow(row) || !DtatIsDateTimeItem(subItem))
        return false;
    const QString text = pickerText(subItem, value);
    QString* cell = this->row(row).field(subItem);
    // An empty text means the picker held no valid value; it and an unchanged text leave the cell
    // as it was.
    if (text.isEmpty() || *cell == text)
        return false;
    *cell = text;
    return true;
}

DtatAttrTyping DtatAttrTyped(const QString& text, int caret, QChar typed) {
    static const QString letters = QStringLiteral("SHRA");
    DtatAttrTyping result;
    // The text is padded or cut to exactly four positions with '-'.
    result.text = text.leftJustified(4, u'-', true);
    const qsizetype letter = letters.indexOf(typed.toUpper());
    int place = -1;
    // A letter (either case) sets its own position whatever the caret: typing 'r' in "----" gives
    // "--R-" with the caret at 3.
    if (letter >= 0) {
        place = int(letter);
        result.text[place] = letters.at(place);
    } else if ((typed == u' ' || typed == u'-') && caret >= 0 && caret < 4) {
        place = caret;
        const bool toggleOn = typed == u' ' && result.text.at(place) == u'-';
        result.text[place] = toggleOn ? letters.at(place) : QChar(u'-');
    }
    // Any other character, or a space or '-' with the caret outside 0..3, is not handled.
    if (place < 0)
        return DtatAttrTyping{};
    result.handled = true;
    result.caret = place + 1;
    return result;
}

DtatEditKeyResult DtatListState::DtatAttrEditKey(int row, DtatEditKey key, const QString& editorText,
                                                 int caret) {
    DtatEditKeyResult result;
    switch (key) {
    case DtatEditKey::Backspace:
    case DtatEditKey::Delete:
        // The four positions are only toggled, never removed.
        result.action = DtatEditKeyResult::Swallow;
        return result;
    case DtatEditKey::Enter:
        result.action = DtatEditKeyResult::Commit;
        return result;
    case DtatEditKey::Escape:
        result.action = DtatEditKeyResult::Cancel;
        return result;
    case DtatEditKey::Up:
    case DtatEditKey::Down: {
        result.action = DtatEditKeyResult::Swallow;
        const int neighbour = key == DtatEditKey::Up ? row - 1 : row + 1;
        if (!validRow(row) || !validRow(neighbour))
            return result; // Up on the first row, Down on the last: nothing
        // The open edit is committed before moving; changedRow tells the caller which row changed.
        if (DtatAttrEditCommit(row, editorText))
            result.changedRow = row;
        result.action = DtatEditKeyResult::Move;
        result.row = neighbour;
        result.text = at(neighbour).attributes;
        // The caret stays within the four positions on the new row.
        result.caret = std::clamp(caret, 0, 3);
        return result;
    }
    case DtatEditKey::Other:
        break;
    }
    return result;
}

DtatEditKeyResult DtatListState::DtatDateEditKey(int row, int subItem, DtatEditKey key,
                                                 const QDateTime& value) {
    DtatEditKeyResult result;
    switch (key) {
    case DtatEditKey::Enter:
        result.action = DtatEditKeyResult::Commit;
        return result;
    case DtatEditKey::Escape:
        result.action = DtatEditKeyResult::Cancel;
        return result;
    case DtatEditKey::Up:
    case DtatEditKey::Down: {
        result.action = DtatEditKeyResult::Swallow;
        const int neighbour = key == DtatEditKey::Up ? row - 1 : row + 1;
        // A column that is not a date or time column gets no move either.
        if (!validRow(row) || !validRow(neighbour) || !DtatIsDateTimeItem(subItem))
            return result;
        if (DtatDateEditCommit(row, subItem, value))
            result.changedRow = row;
        result.row = neighbour;
        const TLISTDATADTAT& next = at(neighbour);
        const int dateItem = DtatDateItemOf(subItem);
        if (next.kind == EntryKind::Folder || DtatIsUnreadDate(*next.field(dateItem))) {
            // Folders have no editable times, and a time never read is
            // never loaded into a picker: the picker closes on them.
            result.action = DtatEditKeyResult::Close;
            return result;
        }
        result.action = DtatEditKeyResult::Move;
        // The picker gets the neighbour's date, and its time only for a time column.
        result.date = QDate::fromString(*next.field(dateItem), DateFormat);
        if (DtatIsTimeItem(subItem))
            result.time = QTime::fromString(*next.field(subItem), TimeFormat);
        return result;
    }
    case DtatEditKey::Backspace:
    case DtatEditKey::Delete:
    case DtatEditKey::Other:
        break;
    }
    return result;
}

void DtatListState::DtatMarkEdited(int row) {
    if (!validRow(row))
        return;
    TLISTDATADTAT& r = this->row(row);
    // A changed row gets ticked and marked Edited with its message cleared, so DtatWriteBack takes
    // it.
    r.message.clear();
    r.ticked = true;
    r.status = DtatStatusEdited;
}

bool DtatListState::DtatHasEdits() const {
    // Counts Unreadable rows too, unlike DtatHasWritableEdits, which counts only Edited ones.
    return std::any_of(list_.begin(), list_.end(),
                       [](const auto& r) { return r->status != DtatStatusUnchanged; });
}

bool DtatListState::DtatHasWritableEdits() const {
    return std::any_of(list_.begin(), list_.end(),
                       [](const auto& r) { return r->status == DtatStatusEdited; });
}

bool DtatListState::setCell(int row, int subItem, const QString& text) {
    // The row is not range-checked: every caller here passes an index below count().
    QString* cell = this->row(row).field(subItem);
    if (!cell || *cell == text)
        return false;
    *cell = text;
    DtatMarkEdited(row);
    return true;
}

int DtatListState::DtatSetColumn(int subItem, const QString& text) {
    if (!DtatIsDateTimeItem(subItem))
        return 0;
    int changed = 0;
    // Only active rows change. The time cell of a row whose date is unread is skipped, since
    // DtatWriteBack would not write that time.
    for (int i = 0; i < count(); ++i) {
        if (!rowActive(i))
            continue;
        if (DtatIsTimeItem(subItem) && DtatIsUnreadDate(*at(i).field(DtatDateItemOf(subItem))))
            continue;
        if (setCell(i, subItem, text))
            ++changed;
    }
    return changed;
}

int DtatListState::DtatUnifyColumn(int subItem) {
    // The source is the first selected row in list order; -1 (rather than 0 changes) when no row
    // is selected or its date for this column is unread.
    const auto first = std::find_if(list_.begin(), list_.end(), [](const auto& r) { return r->selected; });
    if (first == list_.end() || !DtatIsDateTimeItem(subItem) ||
        DtatIsUnreadDate(*(*first)->field(DtatDateItemOf(subItem))))
        return -1;
    return DtatSetColumn(subItem, *(*first)->field(subItem));
}

QStringList DtatListState::DtatColumnTexts(int subItem) const {
    // One text per active row, in row order: the same order in which DtatApplyColumnLines maps the
    // lines back.
    QStringList texts;
    for (int i = 0; i < count(); ++i) {
        if (rowActive(i)) {
            const QString* cell = at(i).field(subItem);
            texts.append(cell ? *cell : QString());
        }
    }
    return texts;
}

int DtatListState::DtatApplyColumnLines(int subItem, const QStringList& lines) {
    if (!DtatIsDateTimeItem(subItem))
        return 0;
    int active = 0;
    for (int i = 0; i < count(); ++i) {
        if (rowActive(i))
            ++active;
    }
    // The line count, as ExternalLinesCount judges it, must equal the number of active rows, else
    // nothing changes and -1 is returned.
    if (ExternalLinesCount(lines, active) != active)
        return -1;
    int changed = 0;
    int line = 0;
    for (int i = 0; i < count() && line < active; ++i) {
        if (!rowActive(i))
            continue;
        const QString& given = lines[line++];
        const QString text = editorLineText(subItem, given);
        // A line that is not a date or time marks the row Unreadable and keeps the line in its
        // message; the cell stays as it was, and the row counts as changed.
        if (text.isEmpty()) {
            TLISTDATADTAT& r = row(i);
            r.status = DtatStatusUnreadable;
            r.message = given;
            ++changed;
            continue;
        }
        if (DtatIsTimeItem(subItem) && DtatIsUnreadDate(*at(i).field(DtatDateItemOf(subItem))))
            continue;
        if (setCell(i, subItem, text))
            ++changed;
    }
    return changed;
}

int DtatListState::DtatSetAttributes(const QString& letters, bool merge) {
    int changed = 0;
    for (int i = 0; i < count(); ++i) {
        // Unlike the column operations, this goes by the tick alone, so ticked folders locked in
        // date mode are changed too.
        if (!at(i).ticked)
            continue;
        // Without merge the letters replace the cell as given; they are not checked here.
        const QString value = merge ? mergedAttributes(at(i).attributes, letters) : letters;
        if (setCell(i, DtatAttributesItem, value))
            ++changed;
    }
    return changed;
}

int DtatListState::DtatUnifyAttributes(bool merge) {
    const auto first = std::find_if(list_.begin(), list_.end(), [](const auto& r) { return r->selected; });
    // -1 when no row is selected.
    if (first == list_.end())
        return -1;
    return DtatSetAttributes((*first)->attributes, merge);
}

TLISTDATAWORK* DtatListState::workEntry(const TLISTDATADTAT& row) {
    // Both the index and the path must match, so an index left stale by a work-list change yields
    // nullptr instead of a wrong entry.
    if (row.workIndex < 0 || row.workIndex >= work_.count())
        return nullptr;
    TLISTDATAWORK& entry = work_.entry(row.workIndex);
    return entry.path == row.path ? &entry : nullptr;
}

bool DtatListState::DtatRevertRow(int row) {
    if (!validRow(row))
        return false;
    TLISTDATADTAT& r = this->row(row);
    const TLISTDATAWORK* entry = workEntry(r);
    if (!entry)
        return false;
    r.status = DtatStatusUnchanged;
    r.createdDate = datePart(entry->created);
    r.createdTime = timePart(entry->created);
    r.modifiedDate = datePart(entry->modified);
    r.modifiedTime = timePart(entry->modified);
    r.accessedDate = datePart(entry->accessed);
    r.accessedTime = timePart(entry->accessed);
    r.attributes = entry->attributes;
    r.message.clear();
    return true;
}

int DtatListState::DtatWriteBack(ProgressSink& progress) {
    progress.setLabel(QStringLiteral("ファイル日時/属性設定"));
    ProgressScope scope(progress, count());
    WorkListUpdate batch(work_);
    int changed = 0;
    for (int k = 0; k < count(); ++k) {
        const TLISTDATADTAT& r = at(k);
        // Only rows whose status is not Unchanged, and that still match an entry, are written.
        TLISTDATAWORK* entry = r.status != DtatStatusUnchanged ? workEntry(r) : nullptr;
        if (entry) {
            bool any = false;
            // A field and its change flag are touched only when the text differs.
            auto take = [&](PackedText& text, qint8& flag, const QString& value) {
                if (text == value)
                    return;
                text = value;
                flag = 1;
                any = true;
            };
            // A time whose date was never read is no time: it is not written.
            const auto takeTime = [&](PackedText& text, qint8& flag, const QString& date,
                                      const QString& time) {
                // With an unread date the joined text does not parse as a local time, so nothing
                // is written for that time.
                const QString value = date + u' ' + time;
                if (FileSystem::parseLocalTime(value))
                    take(text, flag, value);
            };
            takeTime(entry->created, entry->createdChanged, r.createdDate, r.createdTime);
            takeTime(entry->modified, entry->modifiedChanged, r.modifiedDate, r.modifiedTime);
            takeTime(entry->accessed, entry->accessedChanged, r.accessedDate, r.accessedTime);
            take(entry->attributes, entry->attributesChanged, r.attributes);
            // The entry counts as changed only when at least one field differed.
            if (any) {
                entry->status = WorkStatusChanged;
                ++changed;
            }
        }
        progress.step(k + 1);
    }
    if (changed > 0)
        work_.notifyChanged(WorkListState::ChangeFlags | WorkListState::Status);
    return changed;
}

void DtatListState::DtatFollowWorkList() {
    if (list_.empty())
        return;
    QHash<QString, int> byPath;
    // The path index is built only on the first row whose link is stale. It is filled from the
    // end, so of two entries with the same path the lower index stays.
    const auto lookUp = [&](const QString& path) {
        if (byPath.isEmpty()) {
            byPath.reserve(work_.count());
            for (int i = work_.count() - 1; i >= 0; --i)
                byPath.insert(work_.at(i).path, i);
        }
        return byPath.value(path, -1);
    };
    const size_t before = list_.size();
    for (auto& r : list_) {
        // A link stays when its index still points at an entry with the row's path; otherwise the
        // row is looked up by path.
        const bool same =
            r->workIndex >= 0 && r->workIndex < work_.count() && work_.at(r->workIndex).path == r->path;
        if (!same)
            r->workIndex = lookUp(r->path);
    }
    // Rows whose path is no longer in the work list are dropped; the signal is sent only when some
    // were.
    std::erase_if(list_, [](const auto& r) { return r->workIndex < 0; });
    if (list_.size() != before)
        emit dtatListChanged();
}
