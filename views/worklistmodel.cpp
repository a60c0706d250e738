#include "views/worklistmodel.h"

#include "views/worklistviewicons.h"

#include <array>

namespace {

const std::array<QString, WorkListModel::ColumnCount>& fixedCaptions() {
    static const std::array<QString, WorkListModel::ColumnCount> captions{
        QString(),
        QString(),
        QStringLiteral("ファイルパス"),
        QStringLiteral("サイズ"),
        QStringLiteral("作成日時"),
        QStringLiteral("更新日時"),
        QStringLiteral("アクセス日時"),
        QStringLiteral("属性"),
        QString(),
        QString(),
    };
    return captions;
}

std::vector<QString> startCaptions(const WorkListState& work) {
    std::vector<QString> captions(fixedCaptions().begin(), fixedCaptions().end());
    captions[WorkListModel::ColumnName] = work.WorkColumnCaption();
    return captions;
}

} // namespace

WorkListModel::WorkListModel(WorkListState& work, QObject* parent)
    : CaptionTableModel(startCaptions(work), &WorkListModel::columnAlignment, work.count(), parent)
    , work_(work) {
    connect(&work_, &WorkListState::workListChanged, this, &WorkListModel::onWorkListChanged);
}

Qt::Alignment WorkListModel::columnAlignment(int column) {
    switch (column) {
    case ColumnSize:
        return Qt::AlignRight | Qt::AlignVCenter;
    case ColumnKind:
    case ColumnAttributes:
    case ColumnMark:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

QVariant WorkListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= work_.count())
        return {};
    const TLISTDATAWORK& e = work_.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        switch (index.column()) {
        case ColumnState:
            return e.lag > 0 ? QStringLiteral("-%1").arg(e.lag) : QString();
        case ColumnPath:
            return e.path;
        case ColumnSize:
            return e.size.text();
        case ColumnCreated:
            return e.created.text();
        case ColumnModified:
            return e.modified.text();
        case ColumnAccessed:
            return e.accessed.text();
        case ColumnAttributes:
            return e.attributes.text();
        case ColumnName:
            return work_.currentName(index.row());
        default:
            return {};
        }
    case Qt::DecorationRole:
        switch (index.column()) {
        case ColumnKind:
            return e.kind == EntryKind::Folder ? EditImage(1) : QVariant();
        case ColumnMark:
            return e.groupMark == 3 ? EditImage(3) : QVariant();
        default:
            return {};
        }
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(columnAlignment(index.column()));
    case StateRole:
        return e.state;
    case StatusRole:
        return e.status;
    case ArchiveIndexRole:
        return e.archiveIndex;
    default:
        return {};
    }
}

QString WorkListModel::plainCaption(int column) const {
    if (column == ColumnName)
        return work_.WorkColumnCaption();
    return fixedCaptions()[size_t(column)];
}

void WorkListModel::resetCaptions() {
    for (int column = ColumnPath; column <= ColumnAccessed; ++column)
        setCaption(column, plainCaption(column));
    setCaption(ColumnName, plainCaption(ColumnName));
}

void WorkListModel::onWorkListChanged(WorkListState::Changes changes) {
    if (changes & (WorkListState::Membership | WorkListState::Order | WorkListState::Reset)) {
        // The records have already changed: one reset stands for all of it.
        beginResetModel();
        shownRows_ = work_.count();
        endResetModel();
        emit rowsReplaced();
    } else if (shownRows_ > 0 && (changes & (WorkListState::Names | WorkListState::Checks |
                                             WorkListState::ChangeFlags | WorkListState::Status))) {
        emit dataChanged(index(0, 0), index(shownRows_ - 1, ColumnCount - 1));
    }
    if (changes & WorkListState::SortMarkers)
        resetCaptions();
    if (changes & WorkListState::Counters) {
        setCaption(ColumnName, plainCaption(ColumnName));
        emit countersChanged();
    }
}
