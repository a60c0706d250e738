/*
 * Implements the registered-list models and the object that owns them. RegisteredListModel gates
 * writing on the changed mark and provides one move routine for flat lists. RegisteredTableModel
 * keeps one row per item, with the name in column 0 and the values after it. RegisteredTreeModel
 * packs each node's level and ancestor rows into the index's internal id, so it needs no node
 * objects. RegisteredLists builds the models and ties them to the data file at dataPath_: a page
 * switch first writes the marked list, then loads the file again and reads the new section.
 */
#include "engine/reglists/registeredlists.h"

#include "engine/text/inidocument.h"
#include "engine/text/storedtext.h"

namespace {

// Tree indexes carry their place in the internal id: bits 0-1 the level
// (0 item, 1 child of an item, 2 child of a step), bits 2-31 the item's row,
// bits 32-63 the step's row.
static_assert(sizeof(quintptr) == 8, "tree indexes need 64-bit internal ids");
// The two low bits of an id hold the level, so masking with 3 gives 0, 1 or 2.
constexpr quintptr LevelMask = 3;
// Thirty bits for the item row keep it in bits 2-31, clear of the step row that starts at bit 32.
constexpr quintptr RowMask = (quintptr(1) << 30) - 1;

// A level-1 node under item row r gets id r*4+1; for example item 5 gives 21, and shifting right
// by 2 recovers 5 for parent().
quintptr childId(int itemRow) {
    return (quintptr(itemRow) << 2) | 1;
}

// For example item 2, step 3 gives (3<<32) + 8 + 2. The step row is kept so that parent() can
// rebuild the step node's own index.
quintptr grandchildId(int itemRow, int stepRow) {
    return (quintptr(stepRow) << 32) | (quintptr(itemRow) << 2) | 2;
}

// Top-level indexes carry id 0 and so read as level 0.
int levelOf(const QModelIndex& index) {
    return int(index.internalId() & LevelMask);
}

// Only meaningful for levels 1 and 2; a top-level index yields 0 here.
int itemRowOf(const QModelIndex& index) {
    return int((index.internalId() >> 2) & RowMask);
}

// Only meaningful for level 2, the one level that stores a step row.
int stepRowOf(const QModelIndex& index) {
    return int(index.internalId() >> 32);
}

// Whether moveRows may move `count` top-level rows from `sourceRow` to
// before `destinationChild` in a list of `size` rows.
bool validTopMove(const QModelIndex& sourceParent, int sourceRow, int count,
                  const QModelIndex& destinationParent, int destinationChild, qsizetype size) {
    // A destination from sourceRow through sourceRow+count would leave the order as it is, and
    // beginMoveRows refuses it. With sourceRow 2 and count 2, destinations 2, 3 and 4 are
    // rejected, while 1 and 5 pass.
    return !sourceParent.isValid() && !destinationParent.isValid() && count > 0 && sourceRow >= 0 &&
           sourceRow + count <= size && destinationChild >= 0 && destinationChild <= size &&
           (destinationChild < sourceRow || destinationChild > sourceRow + count);
}

// The loader's reason, when it gives one, goes on a second line under the fixed message.
QString openError(const QString& reason) {
    return reason.isEmpty() ? QStringLiteral("データファイルを読み込めませんでした。")
                            : QStringLiteral("データファイルを読み込めませんでした。\n") + reason;
}

} // namespace

// ---- RegisteredListModel ----------------------------------------------------

RegisteredListModel::RegisteredListModel(int kind, QObject* parent)
    : QAbstractItemModel(parent)
    , kind_(kind) {}

// An unmarked list leaves the section untouched. Writing does not clear the mark, so a later write
// writes the section again.
bool RegisteredListModel::write(IniDocument& data, const QString& section) const {
    if (!changed_)
        return false;
    writeSection(data, section);
    return true;
}

template <typename List>
bool RegisteredListModel::moveTopRows(List& list, const QModelIndex& sourceParent, int sourceRow, int count,
                                      const QModelIndex& destinationParent, int destinationChild) {
    if (!validTopMove(sourceParent, sourceRow, count, destinationParent, destinationChild, list.size()))
        return false;
    // The notice comes before the list is touched, and the destination is given in old-list
    // positions, as Qt expects.
    beginMoveRows(QModelIndex(), sourceRow, sourceRow + count - 1, QModelIndex(), destinationChild);
    // The block is copied out before removal, because removal shifts the rows behind it.
    List block = list.mid(sourceRow, count);
    list.remove(sourceRow, count);
    // Removing the block shifts a later destination down by count. In a list of 6, moving rows 1-2
    // before 5 inserts them at 3 and 4. A destination before the source is unaffected.
    const int at = destinationChild > sourceRow ? destinationChild - count : destinationChild;
    for (int i = 0; i < count; ++i)
        list.insert(at + i, std::move(block[i]));
    endMoveRows();
    changed_ = true;
    return true;
}

// ---- RegisteredTableModel ---------------------------------------------------

RegisteredTableModel::RegisteredTableModel(int kind, QObject* parent)
    : RegisteredListModel(kind, parent) {}

// There are 1 + RegValueCount columns, so RegValueCount(kind) is the last column; the macro kind
// has no options column.
int RegisteredTableModel::optionsColumn() const {
    return kind() == RegMacro ? -1 : RegValueCount(kind());
}

int RegisteredTableModel::appendItem(const RegisteredItem& item) {
    const int row = int(items_.size());
    beginInsertRows(QModelIndex(), row, row);
    items_.append(item);
    // Values are padded with empty strings or cut to the kind's count, so every row has the same
    // number of value columns.
    items_.last().values.resize(RegValueCount(kind()));
    endInsertRows();
    setChanged(true);
    return row;
}

void RegisteredTableModel::setValues(int row, const QStringList& values) {
    RegisteredItem& item = items_[row];
    item.values = values;
    item.values.resize(RegValueCount(kind()));
    // Only the value columns are announced; the name in column 0 is unchanged.
    emit dataChanged(index(row, 1), index(row, columnCount() - 1));
    setChanged(true);
}

void RegisteredTableModel::setName(int row, const QString& name) {
    // Routed through setData so that a rename here strips control characters and sets the mark
    // only on a real change, like an in-place edit.
    setData(index(row, 0), name, Qt::EditRole);
}

void RegisteredTableModel::setItems(const QList<RegisteredItem>& items) {
    beginResetModel();
    items_ = items;
    for (RegisteredItem& item : items_)
        item.values.resize(RegValueCount(kind()));
    endResetModel();
    // The items come from a section, so the list now matches it and the mark is cleared.
    setChanged(false);
}

void RegisteredTableModel::removeItem(int row) {
    beginRemoveRows(QModelIndex(), row, row);
    items_.removeAt(row);
    endRemoveRows();
    setChanged(true);
}

void RegisteredTableModel::read(const IniDocument& data, const QString& section, bool append) {
    const QList<RegisteredItem> read = ReadRegisteredItems(kind(), data, section);
    if (!append) {
        setItems(read);
        return;
    }
    // An append with no items sends no insert notice, yet the mark is still set below.
    if (!read.isEmpty()) {
        // New rows run from the old size to the old size plus the number read, minus one.
        beginInsertRows(QModelIndex(), int(items_.size()), int(items_.size() + read.size() - 1));
        items_.append(read);
        endInsertRows();
    }
    setChanged(true);
}

void RegisteredTableModel::writeSection(IniDocument& data, const QString& section) const {
    WriteRegisteredItems(kind(), data, section, items_);
}

QModelIndex RegisteredTableModel::index(int row, int column, const QModelIndex& parent) const {
    // The list is flat: any valid parent has no children.
    if (parent.isValid() || row < 0 || row >= items_.size() || column < 0 || column >= columnCount())
        return {};
    return createIndex(row, column);
}

QModelIndex RegisteredTableModel::parent(const QModelIndex&) const {
    return {};
}

int RegisteredTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(items_.size());
}

int RegisteredTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 1 + RegValueCount(kind());
}

QVariant RegisteredTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const RegisteredItem& item = items_.at(index.row());
    // value() returns an empty string for a column past the stored values.
    return index.column() == 0 ? item.name : item.values.value(index.column() - 1);
}

bool RegisteredTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.column() != 0 || role != Qt::EditRole)
        return false;
    // The name is stored without control characters. True comes back even when nothing changed, so
    // the view accepts the edit.
    const QString name = StripControlChars(value.toString());
    RegisteredItem& item = items_[index.row()];
    if (item.name != name) {
        item.name = name;
        emit dataChanged(index, index);
        setChanged(true);
    }
    return true;
}

QVariant RegisteredTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // The row is chosen by kind() and the column by section. Empty entries are columns without a
    // caption, the last being the hidden options column.
    static const char* const captions[4][4] = {
        {"登録名", "ファイル名", "拡張子", ""},
        {"登録名", "置換前", "置換後", ""},
        {"登録名", "フィルタ", "", ""},
        {"登録名", "パターン", "", ""},
    };
    // Checked against columnCount so the table is never indexed past the kind's columns.
    if (section < 0 || section >= columnCount())
        return {};
    return QString::fromUtf8(captions[kind()][section]);
}

Qt::ItemFlags RegisteredTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (index.column() == 0)
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool RegisteredTableModel::moveRows(const QModelIndex& sourceParent, int sourceRow, int count,
                                    const QModelIndex& destinationParent, int destinationChild) {
    return moveTopRows(items_, sourceParent, sourceRow, count, destinationParent, destinationChild);
}

// ---- RegisteredTreeModel ----------------------------------------------------

RegisteredTreeModel::RegisteredTreeModel(int kind, QObject* parent)
    : RegisteredListModel(kind, parent) {}

int RegisteredTreeModel::appendScript(const RegisteredItem& item) {
    const int row = int(scripts_.size());
    beginInsertRows(QModelIndex(), row, row);
    scripts_.append(item);
    // Script names are not edited through setData, so they are stripped here and in setScript.
    scripts_.last().name = StripControlChars(item.name);
    scripts_.last().values.resize(RegValueCount(RegScript));
    endInsertRows();
    setChanged(true);
    return row;
}

void RegisteredTreeModel::setScript(int row, const RegisteredItem& item) {
    RegisteredItem& stored = scripts_[row];
    stored = item;
    stored.name = StripControlChars(item.name);
    stored.values.resize(RegValueCount(RegScript));
    const QModelIndex top = index(row, 0);
    emit dataChanged(top, top);
    // Also refreshes the value nodes under the script, rows 0 to RegValueCount(RegScript)-1.
    emit dataChanged(index(0, 0, top), index(rowCount(top) - 1, 0, top));
    setChanged(true);
}

bool RegisteredTreeModel::scriptFileValid(int row) const {
    return ScriptFileNameValid(scripts_.at(row).values.value(0));
}

int RegisteredTreeModel::appendProcedure(const RegisteredProcedure& procedure) {
    const int row = int(procedures_.size());
    beginInsertRows(QModelIndex(), row, row);
    procedures_.append(procedure);
    endInsertRows();
    setChanged(true);
    return row;
}

void RegisteredTreeModel::setProcedure(int row, const RegisteredProcedure& procedure) {
    const QModelIndex top = index(row, 0);
    RegisteredProcedure& stored = procedures_[row];
    // The old steps are removed and the new ones inserted with notices, not a plain dataChanged.
    // The step count may differ, and step nodes exist only as row positions.
    if (!stored.steps.isEmpty()) {
        beginRemoveRows(top, 0, int(stored.steps.size()) - 1);
        stored.steps.clear();
        endRemoveRows();
    }
    stored.name = procedure.name;
    emit dataChanged(top, top);
    if (!procedure.steps.isEmpty()) {
        beginInsertRows(top, 0, int(procedure.steps.size()) - 1);
        stored.steps = procedure.steps;
        endInsertRows();
    }
    setChanged(true);
}

int RegisteredTreeModel::count() const {
    return int(isScript() ? scripts_.size() : procedures_.size());
}

QString RegisteredTreeModel::name(int row) const {
    return isScript() ? scripts_.at(row).name : procedures_.at(row).name;
}

void RegisteredTreeModel::removeItem(int row) {
    beginRemoveRows(QModelIndex(), row, row);
    if (isScript())
        scripts_.removeAt(row);
    else
        procedures_.removeAt(row);
    endRemoveRows();
    setChanged(true);
}

void RegisteredTreeModel::read(const IniDocument& data, const QString& section, bool append) {
    if (!append)
        beginResetModel();
    // Taken before the list grows, so the inserted range starts at the old count.
    const int first = count();
    int added = 0;
    if (isScript()) {
        QList<RegisteredItem> read = ReadScriptR(data, section);
        added = int(read.size());
        // Insert notices only when appending with items; a replacing read is covered by the reset
        // begun above.
        if (append && added)
            beginInsertRows(QModelIndex(), first, first + added - 1);
        if (append)
            scripts_.append(std::move(read));
        else
            scripts_ = std::move(read);
    } else {
        QList<RegisteredProcedure> read = ReadMultiR(data, section);
        added = int(read.size());
        if (append && added)
            beginInsertRows(QModelIndex(), first, first + added - 1);
        if (append)
            procedures_.append(std::move(read));
        else
            procedures_ = std::move(read);
    }
    if (!append)
        endResetModel();
    else if (added)
        endInsertRows();
    // A replacing read clears the mark; an appending one sets it, even when it added nothing.
    setChanged(append);
}

void RegisteredTreeModel::writeSection(IniDocument& data, const QString& section) const {
    if (isScript())
        WriteRegisteredItems(RegScript, data, section, scripts_);
    else
        WriteMultiR(data, section, procedures_);
}

QModelIndex RegisteredTreeModel::index(int row, int column, const QModelIndex& parent) const {
    // rowCount(parent) also returns 0 under a level-2 parent, so no index is made below the fourth
    // level.
    if (row < 0 || column != 0 || row >= rowCount(parent))
        return {};
    if (!parent.isValid())
        return createIndex(row, 0, quintptr(0));
    if (levelOf(parent) == 0)
        return createIndex(row, 0, childId(parent.row()));
    // The parent is a step node: its item row comes from its id and its own row is the step row.
    return createIndex(row, 0, grandchildId(itemRowOf(parent), parent.row()));
}

QModelIndex RegisteredTreeModel::parent(const QModelIndex& index) const {
    if (!index.isValid())
        return {};
    switch (levelOf(index)) {
    case 1:
        return createIndex(itemRowOf(index), 0, quintptr(0));
    case 2:
        // The parent of a field is its step node, rebuilt with the step row as its row and the
        // item row in its id.
        return createIndex(stepRowOf(index), 0, childId(itemRowOf(index)));
    default:
        return {};
    }
}

int RegisteredTreeModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid())
        return count();
    if (parent.column() != 0)
        return 0;
    switch (levelOf(parent)) {
    case 0:
        // A script has one child per value; a procedure has one child per step.
        return isScript() ? RegValueCount(RegScript) : int(procedures_.at(parent.row()).steps.size());
    case 1:
        // Each step has four children: format 1, format 2, options and remark.
        return isScript() ? 0 : 4;
    default:
        return 0;
    }
}

int RegisteredTreeModel::columnCount(const QModelIndex&) const {
    return 1;
}

QString RegisteredTreeModel::nodeText(const QModelIndex& index) const {
    switch (levelOf(index)) {
    case 0:
        return name(index.row());
    case 1:
        if (isScript())
            return scripts_.at(itemRowOf(index)).values.value(index.row());
        return StepKindWord(procedures_.at(itemRowOf(index)).steps.at(index.row()).kind);
    default: {
        const RegisteredStep& step = procedures_.at(itemRowOf(index)).steps.at(stepRowOf(index));
        // The field order matches the four rows that rowCount gives a step.
        const QString* fields[] = {&step.format1, &step.format2, &step.options, &step.remark};
        return *fields[index.row()];
    }
    }
}

QVariant RegisteredTreeModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    // Only top-level script items can be faulty; this drives both the tooltip and
    // ScriptFileErrorRole.
    const bool faulty = isScript() && levelOf(index) == 0 && !scriptFileValid(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return nodeText(index);
    case Qt::ToolTipRole:
        if (faulty)
            return QStringLiteral("スクリプトファイル名が正しくありません: ") +
                   scripts_.at(index.row()).values.value(0);
        return {};
    case ScriptFileErrorRole:
        return faulty;
    default:
        return {};
    }
}

Qt::ItemFlags RegisteredTreeModel::flags(const QModelIndex& index) const {
    // No node is editable in place; tree items change through setScript and setProcedure.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

bool RegisteredTreeModel::moveRows(const QModelIndex& sourceParent, int sourceRow, int count,
                                   const QModelIndex& destinationParent, int destinationChild) {
    // Only top-level rows move; validTopMove refuses any valid parent.
    if (isScript())
        return moveTopRows(scripts_, sourceParent, sourceRow, count, destinationParent, destinationChild);
    return moveTopRows(procedures_, sourceParent, sourceRow, count, destinationParent, destinationChild);
}

// ---- RegisteredLists --------------------------------------------------------

RegisteredLists::RegisteredLists(QObject* parent)
    : QObject(parent) {
    // Each kind value from RegMacro through RegRegular gets a table; the two tree kinds are set
    // separately below.
    for (int kind = RegMacro; kind <= RegRegular; ++kind)
        lists_[size_t(kind)] = std::make_unique<RegisteredTableModel>(kind);
    lists_[RegScript] = std::make_unique<RegisteredTreeModel>(RegScript);
    lists_[RegMulti] = std::make_unique<RegisteredTreeModel>(RegMulti);
}

RegisteredLists::~RegisteredLists() = default;

RegisteredListModel& RegisteredLists::list(int kind) const {
    return *lists_.at(size_t(kind));
}

RegisteredTableModel& RegisteredLists::table(int kind) const {
    // Unchecked cast: the caller must pass a kind whose model is a table.
    return static_cast<RegisteredTableModel&>(list(kind));
}

RegisteredTreeModel& RegisteredLists::tree(int kind) const {
    return static_cast<RegisteredTreeModel&>(list(kind));
}

void RegisteredLists::setCurrentPages(const std::array<int, RegKindCount>& pages) {
    for (size_t kind = 0; kind < pages.size(); ++kind)
        currentPages_[kind] = pages[kind] >= 0 && pages[kind] < RegisterPageCount ? pages[kind] : 0;
}

void RegisteredLists::read(int kind, const IniDocument& data, const QString& section, bool append) {
    list(kind).read(data, section, append);
    emit reloaded(kind);
}

void RegisteredLists::setRead(int kind, const QList<RegisteredItem>& items) {
    table(kind).setItems(items);
    emit reloaded(kind);
}

bool RegisteredLists::read(int kind, const QString& section, bool append, QString* error) {
    IniDocument data;
    QString reason;
    // The list is read only after the file has loaded, so a failed load leaves it as it was.
    if (!data.load(dataPath_, &reason)) {
        if (error)
            *error = openError(reason);
        return false;
    }
    read(kind, data, section, append);
    return true;
}

bool RegisteredLists::write(int kind, IniDocument& data) const {
    return list(kind).write(data, CurrentSection(kind));
}

bool RegisteredLists::write(int kind, QString* error) const {
    // An unmarked list needs no write; the file is not touched and the call counts as a success.
    if (!list(kind).changed())
        return true;
    IniDocument data;
    QString reason;
    // A file that cannot be read is not saved over.
    if (!data.load(dataPath_, &reason)) {
        if (error)
            *error = openError(reason);
        return false;
    }
    // The mark was checked above, so this always writes; the mark stays set after the save.
    write(kind, data);
    if (!data.save(dataPath_, &reason)) {
        if (error)
            *error = reason.isEmpty() ? QStringLiteral("データファイルを保存できませんでした。")
                                      : QStringLiteral("データファイルを保存できませんでした。\n") + reason;
        return false;
    }
    return true;
}

QString RegisteredLists::switchPage(int kind, int page) {
    // An out-of-range page changes nothing and gives the same empty text as a success.
    if (page < 0 || page >= RegisterPageCount)
        return QString();
    QString error;
    // The marked list is saved first, so its edits reach the file before the replacing read
    // discards them.
    if (!write(kind, &error))
        return error + QStringLiteral("\nページを切り替えませんでした。");
    IniDocument data;
    QString reason;
    // The file is loaded again after the write, so the new page is read from what was just saved.
    if (!data.load(dataPath_, &reason))
        return openError(reason) + QStringLiteral("\nページを切り替えませんでした。");
    // Set before reading, because CurrentSection takes the page from currentPages_; it changes
    // only after both steps succeed.
    currentPages_[size_t(kind)] = page;
    read(kind, data, CurrentSection(kind), false);
    return QString();
}

QString RegisteredLists::copyFromPage(int kind, int page) {
    if (page < 0 || page >= RegisterPageCount)
        return QString();
    QString error;
    // The appending read marks the list, and the current page stays as it was. The copied items
    // therefore go into the current section on the next write.
    if (!read(kind, RegSection(kind, page), true, &error))
        return error;
    return QString();
}
