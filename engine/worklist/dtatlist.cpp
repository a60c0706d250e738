#include "engine/worklist/dtatlist.h"

#include "engine/fs/filesystem.h"
#include "engine/progress/progress.h"

#include <algorithm>

namespace {

const QString DateFormat = QStringLiteral("yyyy/MM/dd");
const QString TimeFormat = QStringLiteral("HH:mm:ss");

// A four-letter attribute text: each position its letter ("SHRA") or "-".
bool isAttributeText(const QString& text) {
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

} // namespace

QString* TLISTDATADTAT::field(int subItem) {
    return const_cast<QString*>(std::as_const(*this).field(subItem));
}

const QString* TLISTDATADTAT::field(int subItem) const {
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
        if (changes & WorkListState::Reset)
            timesRead_ = false;
    });
}

DtatListState::~DtatListState() = default;

bool DtatListState::DtatImport(bool dateMode, ProgressSink& progress) {
    bool cancelled = false;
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
                if (entry.accessedChanged == 0)
                    entry.accessed = FileSystem::formatLocalTime(times.accessed);
            }
            progress.step(i + 1);
        }
        work_.notifyChanged(WorkListState::ChangeFlags);
        if (!cancelled)
            timesRead_ = true;
    }

    DtatClear(true);
    progress.setLabel(QStringLiteral("ファイル日時属性取込"));
    ProgressScope scope(progress, work_.count());
    for (int i = 0; i < work_.count(); ++i) {
        if (progress.cancelRequested()) {
            cancelled = true;
            break;
        }
        const TLISTDATAWORK& entry = work_.at(i);
        if (entry.state == WorkStateChecked) {
            auto r = std::make_unique<TLISTDATADTAT>();
            r->state = (dateMode && entry.kind == 1) ? 4 : 1;
            r->status = -1;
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
    return !cancelled;
}

void DtatListState::DtatClear(bool keepList) {
    list_.clear();
    list_.shrink_to_fit();
    if (keepList)
        emit dtatListChanged();
}

int DtatListState::DtatStoreSelection(const QList<WorkRowRange>& selection) {
    return StoreRowSelection(list_, selection);
}

bool DtatListState::DtatAttrEditCommit(int row, const QString& editorText) {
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
    if (text.isEmpty() || *cell == text)
        return false;
    *cell = text;
    return true;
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
        if (DtatAttrEditCommit(row, editorText))
            result.changedRow = row;
        result.action = DtatEditKeyResult::Move;
        result.row = neighbour;
        result.text = at(neighbour).attributes;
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
        if (!validRow(row) || !validRow(neighbour) || !DtatIsDateTimeItem(subItem))
            return result;
        if (DtatDateEditCommit(row, subItem, value))
            result.changedRow = row;
        result.row = neighbour;
        const TLISTDATADTAT& next = at(neighbour);
        if (next.kind == 1) {
            // Folders have no editable times: the picker closes on them.
            result.action = DtatEditKeyResult::Close;
            return result;
        }
        result.action = DtatEditKeyResult::Move;
        const int dateItem = DtatIsTimeItem(subItem) ? subItem - 1 : subItem;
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
    r.message.clear();
    // Editing ticks the row; a folder row raised for date mode stays raised,
    // so that leaving date mode brings it back to a plain tick.
    r.state = r.state >= 3 ? 4 : 1;
    r.status = 0;
}

TLISTDATAWORK* DtatListState::workEntry(const TLISTDATADTAT& row) {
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
    r.status = -1;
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
        TLISTDATAWORK* entry = r.status != -1 ? workEntry(r) : nullptr;
        if (entry) {
            bool any = false;
            auto take = [&](QString& text, int& flag, const QString& value) {
                if (text == value)
                    return;
                text = value;
                flag = 1;
                any = true;
            };
            take(entry->created, entry->createdChanged, r.createdDate + u' ' + r.createdTime);
            take(entry->modified, entry->modifiedChanged, r.modifiedDate + u' ' + r.modifiedTime);
            take(entry->accessed, entry->accessedChanged, r.accessedDate + u' ' + r.accessedTime);
            take(entry->attributes, entry->attributesChanged, r.attributes);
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
