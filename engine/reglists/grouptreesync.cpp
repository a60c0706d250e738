/*
 * Links the page trees to the registration dialogs and to the plug-in manager. Both copy functions
 * go through copyTreeIn, which keeps every group but only the items the dialog has a row for, and
 * collects those rows. After the manager runs, filter items follow their plug-in's file name to
 * its new position, and items left unbound can be bound again by their stored base name.
 */
#include "engine/reglists/grouptreesync.h"

#include "engine/plugins/macrohost.h"
#include "engine/plugins/pluginhost.h"
#include "engine/reglists/regkinds.h"
#include "engine/text/inidocument.h"

namespace {

// The rows list and the kept items run in the same order, one row per kept item. Two items that
// map to one row add it twice. A group keeps its text and expansion even when all its items are
// dropped.
GroupTreeCopy copyTreeIn(const QList<GroupTreeGroup>& tree,
                         const std::function<int(const GroupTreeItem& item)>& rowOf) {
    GroupTreeCopy copy;
    for (const GroupTreeGroup& group : tree) {
        GroupTreeGroup copied = group;
        copied.items.clear();
        for (const GroupTreeItem& item : group.items) {
            const int row = rowOf(item);
            if (row < 0)
                continue;
            copy.rows.append(row);
            copied.items.append(item);
        }
        copy.groups.append(copied);
    }
    return copy;
}

} // namespace

// For "Sort(/b)" the second-to-last character, 'b', is looked up.
int MacroTreeItemSlot(const QString& text) {
    if (text.size() < 2)
        return -1;
    return MacroHost::MacroLetterSlot(text.at(text.size() - 2));
}

// stateIndex 0 with imageIndex 2 gives "1-03". An unbound item (stateIndex -1) gives a key that
// starts with "0-".
QString FilterTreeItemKey(const GroupTreeItem& item) {
    return QString::number(item.stateIndex + 1) + u'-' +
           QStringLiteral("%1").arg(item.imageIndex + 1, 2, 10, QLatin1Char('0'));
}

GroupTreeCopy CopyMacroTreeIn(const QList<GroupTreeGroup>& tree,
                              const std::function<int(int slot)>& rowOfSlot) {
    return copyTreeIn(tree, [&rowOfSlot](const GroupTreeItem& item) {
        const int slot = MacroTreeItemSlot(item.text);
        return slot < 0 ? -1 : rowOfSlot(slot);
    });
}

GroupTreeCopy CopyFilterTreeIn(const QList<GroupTreeGroup>& tree,
                               const std::function<int(const QString& key)>& rowOfKey) {
    return copyTreeIn(tree,
                      [&rowOfKey](const GroupTreeItem& item) { return rowOfKey(FilterTreeItemKey(item)); });
}

bool RemapFilterTreePlugins(QList<GroupTreeGroup>& tree, const QStringList& before,
                            const QStringList& after) {
    bool changed = false;
    for (GroupTreeGroup& group : tree) {
        for (GroupTreeItem& item : group.items) {
            // An item already at -1 maps to -1 again and does not count as a change.
            const int position = item.stateIndex >= 0 && item.stateIndex < before.size()
                                     ? int(after.indexOf(before.at(item.stateIndex)))
                                     : -1;
            if (position != item.stateIndex) {
                item.stateIndex = position;
                changed = true;
            }
        }
    }
    return changed;
}

bool RebindFilterTreePlugins(QList<GroupTreeGroup>& tree, FilterHost& host) {
    bool changed = false;
    for (GroupTreeGroup& group : tree) {
        for (GroupTreeItem& item : group.items) {
            // Bound items are skipped, and so are items without a base name or filter number.
            if (item.stateIndex >= 0 || item.plugin.isEmpty() || item.imageIndex < 0)
                continue;
            const int position = BindFilterTreeItem(host, item.plugin, item.imageIndex);
            if (position < 0)
                continue;
            item.stateIndex = position;
            changed = true;
        }
    }
    return changed;
}
