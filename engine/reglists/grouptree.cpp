#include "engine/reglists/grouptree.h"

#include "engine/plugins/filterhost.h"
#include "engine/plugins/macrohost.h"
#include "engine/reglists/storedcounts.h"
#include "engine/text/inidocument.h"
#include "engine/text/storedtext.h"

#include <algorithm>
#include <vector>

namespace {

const QString CountKey = QStringLiteral("Count");

QString groupKey(int group, const QString& rest) {
    return u'G' + QString::number(group) + rest;
}

// Non-negative decimal digits only.
std::optional<int> decimal(QStringView text) {
    if (text.isEmpty() ||
        !std::all_of(text.begin(), text.end(), [](QChar c) { return c.isDigit() && c.unicode() < 0x80; }))
        return std::nullopt;
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

QString trimBlanks(const QString& text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text.at(start) == u' ')
        ++start;
    while (end > start && text.at(end - 1) == u' ')
        --end;
    return text.mid(start, end - start);
}

} // namespace

QString FilterItemLabel(const QString& text) {
    return trimBlanks(StripControlChars(text).remove(QStringLiteral(" > ")));
}

GroupTree::GroupTree(GroupTreeKind kind, QObject* parent)
    : QAbstractItemModel(parent)
    , kind_(kind) {}

QList<GroupTreeGroup> GroupTree::groups() const {
    QList<GroupTreeGroup> copy;
    copy.reserve(qsizetype(groups_.size()));
    for (const auto& group : groups_)
        copy.append(*group);
    return copy;
}

void GroupTree::setGroups(const QList<GroupTreeGroup>& groups) {
    beginResetModel();
    groups_.clear();
    for (const GroupTreeGroup& group : groups)
        groups_.push_back(std::make_unique<GroupTreeGroup>(group));
    endResetModel();
}

const GroupTreeItem& GroupTree::item(const QModelIndex& node) const {
    return groups_.at(size_t(groupOf(node)))->items.at(node.row());
}

int GroupTree::groupOf(const QModelIndex& node) const {
    const auto* owner = static_cast<const GroupTreeGroup*>(node.internalPointer());
    if (!owner)
        return -1;
    const auto found = std::find_if(groups_.begin(), groups_.end(),
                                    [owner](const auto& group) { return group.get() == owner; });
    return found == groups_.end() ? -1 : int(found - groups_.begin());
}

// ---- editing ------------------------------------------------------------------

QString GroupTree::editText(const QModelIndex& node) const {
    if (!node.isValid())
        return QString();
    if (isGroup(node)) {
        const QString& text = groups_.at(size_t(node.row()))->text;
        return text.size() < 2 ? QString() : text.mid(1, text.size() - 2);
    }
    const QString& text = item(node).text;
    if (kind_ == GroupTreeKind::Macro)
        return text.size() < 4 ? QString() : text.chopped(4);
    return text;
}

QModelIndex GroupTree::addGroup(const QString& name) {
    const int row = int(groups_.size());
    beginInsertRows(QModelIndex(), row, row);
    auto group = std::make_unique<GroupTreeGroup>();
    group->text = u'[' + StripControlChars(name) + u']';
    groups_.push_back(std::move(group));
    endInsertRows();
    return groupIndex(row);
}

QModelIndex GroupTree::addItem(int group, const GroupTreeItem& item) {
    QList<GroupTreeItem>& items = groups_.at(size_t(group))->items;
    const int row = int(items.size());
    beginInsertRows(groupIndex(group), row, row);
    items.append(item);
    endInsertRows();
    return itemIndex(group, row);
}

void GroupTree::renameNode(const QModelIndex& node, const QString& text) {
    if (!node.isValid())
        return;
    const QString clean = StripControlChars(text);
    if (isGroup(node)) {
        groups_.at(size_t(node.row()))->text = u'[' + clean + u']';
    } else {
        GroupTreeItem& target = groups_.at(size_t(groupOf(node)))->items[node.row()];
        switch (kind_) {
        case GroupTreeKind::Macro:
            target.text = clean + (target.text.size() < 4 ? QString() : target.text.right(4));
            break;
        case GroupTreeKind::Filter:
            target.text = FilterItemLabel(clean);
            break;
        case GroupTreeKind::Regular:
            target.text = clean;
            break;
        }
    }
    emit dataChanged(node, node);
}

void GroupTree::setItem(const QModelIndex& node, const GroupTreeItem& item) {
    if (!node.isValid() || isGroup(node))
        return;
    groups_.at(size_t(groupOf(node)))->items[node.row()] = item;
    emit dataChanged(node, node);
}

bool GroupTree::deleteNode(const QModelIndex& node) {
    if (!node.isValid())
        return false;
    if (isGroup(node)) {
        if (!groups_.at(size_t(node.row()))->items.isEmpty())
            return false;
        beginRemoveRows(QModelIndex(), node.row(), node.row());
        groups_.erase(groups_.begin() + node.row());
        endRemoveRows();
        return true;
    }
    const int group = groupOf(node);
    beginRemoveRows(groupIndex(group), node.row(), node.row());
    groups_.at(size_t(group))->items.removeAt(node.row());
    endRemoveRows();
    return true;
}

QModelIndex GroupTree::dropNode(const QModelIndex& dragged, const QModelIndex& target) {
    if (!dragged.isValid() || !target.isValid() || dragged.model() != this || target.model() != this)
        return {};
    if (isGroup(dragged)) {
        // At or after the dragged group, or before it: either way the
        // group ends up at the target's position.
        if (!isGroup(target) || target.row() == dragged.row())
            return {};
        return moveGroup(dragged.row(), target.row());
    }
    const int group = groupOf(dragged);
    const int row = dragged.row();
    if (isGroup(target)) {
        if (target.row() == group && row == 0)
            return {};
        return moveItem(group, row, target.row(), 0);
    }
    const int targetGroup = groupOf(target);
    if (targetGroup == group)
        return target.row() == row ? QModelIndex() : moveItem(group, row, group, target.row());
    return moveItem(group, row, targetGroup, target.row() + 1);
}

QModelIndex GroupTree::moveGroup(int from, int to) {
    beginMoveRows(QModelIndex(), from, from, QModelIndex(), to > from ? to + 1 : to);
    auto moved = std::move(groups_[size_t(from)]);
    groups_.erase(groups_.begin() + from);
    groups_.insert(groups_.begin() + to, std::move(moved));
    endMoveRows();
    return groupIndex(to);
}

QModelIndex GroupTree::moveItem(int fromGroup, int from, int toGroup, int to) {
    const int destination = fromGroup == toGroup && to > from ? to + 1 : to;
    beginMoveRows(groupIndex(fromGroup), from, from, groupIndex(toGroup), destination);
    GroupTreeItem moved = groups_.at(size_t(fromGroup))->items.takeAt(from);
    groups_.at(size_t(toGroup))->items.insert(to, std::move(moved));
    endMoveRows();
    return itemIndex(toGroup, to);
}

// ---- expansion ----------------------------------------------------------------

QString GroupTree::expansionText() const {
    QString text;
    text.reserve(qsizetype(groups_.size()));
    for (const auto& group : groups_)
        text += group->expanded ? u'-' : u'+';
    return text;
}

void GroupTree::setExpansionText(const QString& text) {
    const size_t count = std::min(size_t(text.size()), groups_.size());
    for (size_t i = 0; i < count; ++i)
        groups_[i]->expanded = text.at(qsizetype(i)) == u'-';
    if (count > 0)
        emit expansionChanged();
}

// ---- storage ------------------------------------------------------------------

void GroupTree::read(const IniDocument& data, const QString& section, const ItemReader& reader) {
    // The counts go only as far as there are keys for the groups and their
    // items: a damaged count makes no empty groups or items, and takes none
    // of the real ones away.
    const SectionCounts counts = GroupTreeCounts(data, section);
    const int count = counts.top;
    // The values are found in one walk over the section (of a key read
    // twice the first one counts, as for a lookup), then handed to the
    // reader in tree order. Node n of group g: its name for n = 0, else
    // item n; a value that is not there stays empty.
    std::vector<qsizetype> firstNode(static_cast<size_t>(count));
    qsizetype nodes = 0;
    for (int g = 1; g <= count; ++g) {
        firstNode[size_t(g - 1)] = nodes;
        nodes += 1 + counts.below(g);
    }
    std::vector<QStringView> values(static_cast<size_t>(nodes));
    std::vector<bool> found(static_cast<size_t>(nodes));
    data.forEachEntry(section, [&](QStringView key, QStringView value) {
        const NumberedKey at = GroupTreeKey(key);
        if (at.role != NumberedKey::Node || at.top > count || at.under > counts.below(at.top))
            return;
        const size_t node = size_t(firstNode[size_t(at.top - 1)] + at.under);
        if (!found[node]) {
            found[node] = true;
            values[node] = value;
        }
    });
    QList<GroupTreeGroup> read;
    read.reserve(count);
    for (int g = 1; g <= count; ++g) {
        const size_t first = size_t(firstNode[size_t(g - 1)]);
        GroupTreeGroup group;
        group.text = values[first].toString();
        const int items = counts.below(g);
        for (int i = 1; i <= items; ++i) {
            if (std::optional<GroupTreeItem> item = reader(values[first + size_t(i)].toString()))
                group.items.append(std::move(*item));
        }
        read.append(std::move(group));
    }
    setGroups(read);
}

void GroupTree::write(IniDocument& data, const QString& section, const ItemWriter& writer) const {
    data.eraseSection(section);
    int g = 0;
    for (const auto& group : groups_) {
        ++g;
        data.writeString(section, groupKey(g, QStringLiteral("Name")), group->text);
        int i = 0;
        for (const GroupTreeItem& item : group->items)
            data.writeString(section, groupKey(g, QStringLiteral("Item") + QString::number(++i)),
                             writer(item));
        if (i > 0)
            data.writeInteger(section, groupKey(g, CountKey), i);
    }
    data.writeInteger(section, CountKey, g);
}

// ---- model --------------------------------------------------------------------

QModelIndex GroupTree::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0 || row >= rowCount(parent))
        return {};
    if (!parent.isValid())
        return createIndex(row, 0, nullptr);
    return createIndex(row, 0, groups_.at(size_t(parent.row())).get());
}

QModelIndex GroupTree::parent(const QModelIndex& index) const {
    const int group = index.isValid() ? groupOf(index) : -1;
    return group < 0 ? QModelIndex() : createIndex(group, 0, nullptr);
}

int GroupTree::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid())
        return int(groups_.size());
    if (!isGroup(parent) || parent.column() != 0)
        return 0;
    return int(groups_.at(size_t(parent.row()))->items.size());
}

int GroupTree::columnCount(const QModelIndex&) const {
    return 1;
}

QVariant GroupTree::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    if (role == GroupTreeUnboundRole)
        return kind_ == GroupTreeKind::Filter && !isGroup(index) && item(index).stateIndex < 0;
    if (role != Qt::DisplayRole)
        return {};
    return isGroup(index) ? groups_.at(size_t(index.row()))->text : item(index).text;
}

Qt::ItemFlags GroupTree::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (!isGroup(index))
        flags |= Qt::ItemNeverHasChildren;
    return flags;
}

// ---- the three item kinds -----------------------------------------------------

QString MacroTreeItemValue(const GroupTreeItem& item) {
    return item.text;
}

QString FilterTreeItemValue(const GroupTreeItem& item, int pluginNumber) {
    return QString::number(pluginNumber) + u',' + item.text + u',' + QString::number(item.imageIndex);
}

QString RegularTreeItemValue(const GroupTreeItem& item) {
    return item.text + u',' + QString::number(item.imageIndex);
}

void ReadMacroTree(const IniDocument& data, MacroHost& host, GroupTree& tree) {
    const QString section = GroupTreeSection(GroupTreeKind::Macro);
    auto functionCount = [&host](int position) {
        return int(host.MacroPlugins[size_t(position)]->functions.size());
    };
    for (int letter = 0; letter < 26; ++letter) {
        for (const bool lower : {false, true}) {
            const int slot = 2 * letter + (lower ? 1 : 0);
            MacroLetter& binding = host.MacroLetters[size_t(slot)];
            binding = MacroLetter{};
            const QString key = (lower ? QStringLiteral("DLL_") : QStringLiteral("DLL-")) +
                                QChar((lower ? u'a' : u'A') + letter);
            const QString value = data.readString(section, key);
            const qsizetype comma = value.lastIndexOf(u',');
            if (comma < 0)
                continue;
            const std::optional<int> number = decimal(QStringView(value).mid(comma + 1));
            if (!number)
                continue;
            const QString fileName = PluginFileName(PluginKind::Macro, value.left(comma));
            const int position = host.pluginPosition(fileName);
            if (position >= 0 && *number >= functionCount(position))
                continue;
            binding.fileName = fileName;
            binding.number = *number;
        }
    }
    tree.read(data, section, [&](const QString& value) -> std::optional<GroupTreeItem> {
        if (value.size() < 2)
            return std::nullopt;
        const int slot = MacroHost::MacroLetterSlot(value.at(value.size() - 2));
        if (slot < 0 || host.MacroLetters[size_t(slot)].number < 0)
            return std::nullopt;
        const MacroLetter& binding = host.MacroLetters[size_t(slot)];
        const int position = host.pluginPosition(binding.fileName);
        if (position >= 0 && binding.number < functionCount(position))
            host.MacroPlugins[size_t(position)]->functions[size_t(binding.number)].enable();
        return GroupTreeItem{value, -1, -1};
    });
}

void ReadFilterTree(const IniDocument& data, FilterHost& host, GroupTree& tree) {
    const QString section = GroupTreeSection(GroupTreeKind::Filter);
    tree.read(data, section, [&](const QString& value) -> std::optional<GroupTreeItem> {
        const qsizetype first = value.indexOf(u',');
        const qsizetype last = value.lastIndexOf(u',');
        if (first < 0 || first == last)
            return std::nullopt;
        const int plugin = decimal(QStringView(value).left(first)).value_or(0);
        const int filter = decimal(QStringView(value).mid(last + 1)).value_or(0);
        const QString base = data.readString(section, QStringLiteral("DLL-") + QString::number(plugin));
        if (base.isEmpty())
            return std::nullopt;
        return GroupTreeItem{value.mid(first + 1, last - first - 1), BindFilterTreeItem(host, base, filter),
                             filter, base};
    });
}

int BindFilterTreeItem(FilterHost& host, const QString& plugin, int filter) {
    const int position = host.pluginPosition(plugin);
    if (position < 0)
        return -1;
    auto& filters = host.FilterPlugins[size_t(position)]->functions;
    if (filter >= int(filters.size()))
        return -1;
    filters[size_t(filter)].enable();
    return position;
}

void ReadRegularTree(const IniDocument& data, GroupTree& tree) {
    tree.read(data, GroupTreeSection(GroupTreeKind::Regular), [](const QString& value) {
        const QChar last = value.isEmpty() ? QChar() : value.back();
        const int slot = last >= u'0' && last <= u'2' ? last.unicode() - u'0' : 0;
        return std::optional<GroupTreeItem>(
            GroupTreeItem{value.size() < 2 ? QString() : value.chopped(2), -1, slot});
    });
}
