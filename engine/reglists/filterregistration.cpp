#include "engine/reglists/filterregistration.h"

#include "engine/text/inidocument.h"

FilterRegistration::FilterRegistration(FilterHost& host)
    : host_(host) {
    for (int p = 0; p < int(host_.FilterPlugins.size()); ++p) {
        firstRows_.push_back(int(rows_.size()));
        for (int f = 0; f < int(host_.FilterPlugins[size_t(p)]->functions.size()); ++f)
            rows_.push_back(Row{p, f, false});
    }
}

const TFILPLUGIN& FilterRegistration::plugin(int row) const {
    return *host_.FilterPlugins.at(size_t(rows_.at(size_t(row)).plugin));
}

const TFILPLUGINEXEC& FilterRegistration::filter(int row) const {
    return plugin(row).functions.at(size_t(rows_.at(size_t(row)).filter));
}

bool FilterRegistration::firstOfPlugin(int row) const {
    return rows_.at(size_t(row)).filter == 0;
}

int FilterRegistration::rowOf(int plugin, int filter) const {
    if (plugin < 0 || plugin >= int(host_.FilterPlugins.size()) || filter < 0 ||
        filter >= int(host_.FilterPlugins[size_t(plugin)]->functions.size()))
        return -1;
    return firstRows_[size_t(plugin)] + filter;
}

QString FilterRegistration::caption(int row) const {
    const Row& r = rows_.at(size_t(row));
    return QStringLiteral("%1-%2").arg(r.plugin + 1).arg(r.filter + 1, 2, 10, QChar(u'0'));
}

void FilterRegistration::copyIn(const QList<GroupTreeGroup>& pageTree) {
    for (Row& row : rows_)
        row.ticked = false;
    const int loaded = int(host_.FilterPlugins.size());
    QList<GroupTreeGroup> groups;
    for (const GroupTreeGroup& group : pageTree) {
        GroupTreeGroup copy{group.text, {}, group.expanded};
        for (GroupTreeItem item : group.items) {
            const int position = !item.plugin.isEmpty()     ? host_.pluginPosition(item.plugin)
                                 : item.stateIndex < loaded ? item.stateIndex
                                                            : -1;
            if (position >= 0)
                item.plugin = PluginBaseName(host_.FilterPlugins[size_t(position)]->fileName);
            const int row = rowOf(position, item.imageIndex);
            if (row >= 0) {
                rows_[size_t(row)].ticked = true;
                item.stateIndex = position;
            } else {
                if (item.plugin.isEmpty())
                    continue;
                item.stateIndex = -1;
            }
            copy.items.append(item);
        }
        groups.append(copy);
    }
    tree_.setGroups(groups);
}

FilterRegistration::Toggle FilterRegistration::toggle(int row, const QModelIndex& selected,
                                                      QModelIndex* added) {
    Row& r = rows_.at(size_t(row));
    if (r.ticked) {
        r.ticked = false;
        // From the last: deleting an item moves only the items after it.
        const QList<QModelIndex> items = itemsOf(r.plugin, r.filter);
        for (auto item = items.crbegin(); item != items.crend(); ++item)
            tree_.deleteNode(*item);
        return Toggle::Unticked;
    }
    if (!selected.isValid() || selected.model() != &tree_)
        return Toggle::Refused;
    const int group = GroupTree::isGroup(selected) ? selected.row() : selected.parent().row();
    r.ticked = true;
    const QModelIndex item = tree_.addItem(
        group, GroupTreeItem{filter(row).name, r.plugin, r.filter, PluginBaseName(plugin(row).fileName)});
    if (added)
        *added = item;
    return Toggle::Ticked;
}

bool FilterRegistration::deleteNode(const QModelIndex& node) {
    if (!node.isValid())
        return false;
    const bool item = !GroupTree::isGroup(node);
    const int plugin = item ? tree_.item(node).stateIndex : -1;
    const int filter = item ? tree_.item(node).imageIndex : -1;
    if (!tree_.deleteNode(node))
        return false;
    const int row = item ? rowOf(plugin, filter) : -1;
    if (row >= 0 && itemsOf(plugin, filter).isEmpty())
        rows_[size_t(row)].ticked = false;
    return true;
}

void FilterRegistration::apply() {
    for (const Row& row : rows_) {
        TFILPLUGINEXEC& filter = host_.FilterPlugins[size_t(row.plugin)]->functions[size_t(row.filter)];
        if (row.ticked)
            filter.enable();
        else
            filter.disable();
    }
}

void FilterRegistration::write(IniDocument& data) const {
    const QString section = GroupTreeSection(GroupTreeKind::Filter);
    // Every loaded plug-in has its number, whether it offers filters or not;
    // the missing plug-ins of unbound items are numbered after them.
    const int loaded = int(host_.FilterPlugins.size());
    QStringList missing;
    auto numberOf = [&](const GroupTreeItem& item) {
        if (item.stateIndex >= 0)
            return item.stateIndex + 1;
        const int position = host_.pluginPosition(item.plugin);
        if (position >= 0)
            return position + 1;
        for (int i = 0; i < missing.size(); ++i) {
            if (missing[i].compare(item.plugin, Qt::CaseInsensitive) == 0)
                return loaded + i + 1;
        }
        missing.append(item.plugin);
        return loaded + int(missing.size());
    };
    tree_.write(data, section,
                [&](const GroupTreeItem& item) { return FilterTreeItemValue(item, numberOf(item)); });
    for (int position = 0; position < loaded; ++position)
        data.writeString(section, QStringLiteral("DLL-") + QString::number(position + 1),
                         PluginBaseName(host_.FilterPlugins[size_t(position)]->fileName));
    for (int i = 0; i < missing.size(); ++i)
        data.writeString(section, QStringLiteral("DLL-") + QString::number(loaded + i + 1), missing[i]);
}

QList<QModelIndex> FilterRegistration::itemsOf(int plugin, int filter) const {
    QList<QModelIndex> found;
    for (int g = 0; g < tree_.groupCount(); ++g) {
        const QList<GroupTreeItem>& items = tree_.group(g).items;
        for (int i = 0; i < items.size(); ++i) {
            if (items[i].stateIndex == plugin && items[i].imageIndex == filter)
                found.append(tree_.itemIndex(g, i));
        }
    }
    return found;
}
