#include "views/filepagemodel.h"

#include "views/worklistviewicons.h"

namespace {

std::vector<QString> plainCaptions() {
    std::vector<QString> captions;
    for (int column = 0; column < FileListModel::ColumnCount; ++column)
        captions.push_back(FileListModel::plainCaption(column));
    return captions;
}

} // namespace

FileListModel::FileListModel(FileListState& files, QObject* parent)
    : CaptionTableModel(plainCaptions(), &FileListModel::columnAlignment, files.count(), parent)
    , files_(files) {
    connect(&files_, &FileListState::fileListChanged, this, &FileListModel::onFileListChanged);
}

QString FileListModel::plainCaption(int column) {
    switch (column) {
    case ColumnName:
        return QStringLiteral("ファイル名");
    case ColumnExtension:
        return QStringLiteral("拡張子");
    case ColumnSize:
        return QStringLiteral("サイズ");
    case ColumnModified:
        return QStringLiteral("更新日時");
    case ColumnAttributes:
        return QStringLiteral("属性");
    default:
        return {};
    }
}

Qt::Alignment FileListModel::columnAlignment(int column) {
    switch (column) {
    case ColumnSize:
        return Qt::AlignRight | Qt::AlignVCenter;
    case ColumnAttributes:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

QVariant FileListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= files_.count())
        return {};
    const TLISTDATAFILE& row = files_.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case ColumnName:
            return row.name;
        case ColumnExtension:
            return row.extension;
        case ColumnSize:
            return row.size.text();
        case ColumnModified:
            return row.modified.text();
        case ColumnAttributes:
            return row.attributes.text();
        default:
            return {};
        }
    case Qt::DecorationRole:
        if (index.column() == ColumnIcon && row.kind == EntryKind::Folder)
            return DirFileImage(SubFolderImage);
        return {};
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(columnAlignment(index.column()));
    case ArchiveIndexRole:
        return row.archiveIndex;
    default:
        return {};
    }
}

void FileListModel::resetCaptions() {
    for (int column = ColumnName; column <= ColumnModified; ++column)
        setCaption(column, plainCaption(column));
}

void FileListModel::onFileListChanged() {
    beginResetModel();
    shownRows_ = files_.count();
    endResetModel();
}
