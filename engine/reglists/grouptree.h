#pragma once

// The two-level group trees of the Macro, Filter and Reg pages: groups at
// the top level (text "[" + name + "]", the name may be empty) and items
// under them, never deeper. The node order is the display order and the
// stored order.
//
// An item is, by tree kind:
//   macro:   text label + "(/" + letter + ")"; the letter names the function
//   filter:  text = label; stateIndex = the plug-in's position (-1 when the
//            item names no filter of a loaded plug-in: it is kept, shown
//            greyed and never run), imageIndex = the filter number, plugin =
//            the plug-in's base name, which finds the plug-in again when it
//            is loaded at another position or comes back
//   regular: text = the part; imageIndex = its slot (0 pattern,
//            1 replacement, 2 options)
//
// Stored layout of a section (texts plain, numbers decimal from 1):
//   G{g}Name = group text (brackets included), G{g}Item{i} = item value,
//   G{g}Count = items of group g (no key for a group without items),
//   ... then Count = number of groups.
// The editing routines are those of the registration dialogs; texts typed
// there lose their control characters when they are committed.

#include "engine/reglists/regkinds.h"

#include <QAbstractItemModel>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class FilterHost;
class IniDocument;
class MacroHost;

struct GroupTreeItem {
    QString text;
    int stateIndex = -1;
    int imageIndex = -1;
    QString plugin = {}; // filter items: the plug-in's base name

    bool operator==(const GroupTreeItem&) const = default;
};

struct GroupTreeGroup {
    QString text; // "[" + name + "]"
    QList<GroupTreeItem> items;
    bool expanded = false;

    bool operator==(const GroupTreeGroup&) const = default;
};

// Model role of a filter item that names no filter of a loaded plug-in
// (stateIndex -1): true for such an item.
inline constexpr int GroupTreeUnboundRole = Qt::UserRole + 1;

// The label of a filter item as typed into the edit box: control characters
// and every " > " (the separator the Filter page shows between filter names)
// removed, then the blanks at both ends.
QString FilterItemLabel(const QString& text);

class GroupTree : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit GroupTree(GroupTreeKind kind, QObject* parent = nullptr);

    GroupTreeKind kind() const { return kind_; }
    int groupCount() const { return int(groups_.size()); }
    const GroupTreeGroup& group(int row) const { return *groups_.at(size_t(row)); }
    // A copy of the whole tree.
    QList<GroupTreeGroup> groups() const;
    // Replaces the whole tree.
    void setGroups(const QList<GroupTreeGroup>& groups);

    QModelIndex groupIndex(int group) const { return index(group, 0); }
    QModelIndex itemIndex(int group, int item) const { return index(item, 0, groupIndex(group)); }
    static bool isGroup(const QModelIndex& node) { return node.isValid() && !node.parent().isValid(); }
    const GroupTreeItem& item(const QModelIndex& node) const;

    // --- editing ---------------------------------------------------------------
    // The text a node loads into the edit box: a group's name (its text
    // without the first and the last character), a macro item's label (its
    // text without "(/X)"), the whole text of a filter item or a part.
    QString editText(const QModelIndex& node) const;
    // "追加": a new group "[" + name + "]" after all other nodes.
    QModelIndex addGroup(const QString& name);
    // A new item at the end of a group.
    QModelIndex addItem(int group, const GroupTreeItem& item);
    // "更新": a group becomes "[" + text + "]"; a macro item keeps its
    // "(/X)" after the new label; a filter item's text has every " > "
    // removed and is trimmed; a part takes the text. Its other data stay.
    void renameNode(const QModelIndex& node, const QString& text);
    // Replaces an item's data; its text is taken as it stands.
    void setItem(const QModelIndex& node, const GroupTreeItem& item);
    // Delete: an item, or a group without items; false for a group that
    // still has items (nothing changes).
    bool deleteNode(const QModelIndex& node);
    // Moves a dragged node by the placement rules:
    //   group onto a group at or after it: before the target's next group
    //     (last when the target is the last group);
    //   group onto a group before it: before the target;
    //   group onto an item: nothing;
    //   item onto an item of its own group at or after it: before the
    //     target's next item (last when the target is the last);
    //   item onto an item of its own group before it: before the target;
    //   item onto an item of another group: right after the target;
    //   item onto a group (its own included): first item of that group.
    // Returns the moved node's new index, or an invalid index when nothing
    // moved (a drop on no node, on itself, or a group onto an item).
    QModelIndex dropNode(const QModelIndex& dragged, const QModelIndex& target);

    // --- expansion -------------------------------------------------------------
    bool isExpanded(int group) const { return groups_.at(size_t(group))->expanded; }
    void setExpanded(int group, bool expanded) { groups_.at(size_t(group))->expanded = expanded; }
    // One character per group: "-" expanded, "+" collapsed.
    QString expansionText() const;
    // "-" expands, any other character collapses, group by group while
    // both last; an empty text leaves the states as they are. Tells
    // expansionChanged() when it changed any state.
    void setExpansionText(const QString& text);

    // --- storage ---------------------------------------------------------------
    // Turns a stored item value into an item, or nothing to drop it.
    using ItemReader = std::function<std::optional<GroupTreeItem>(const QString& value)>;
    using ItemWriter = std::function<QString(const GroupTreeItem& item)>;
    // Replaces the tree by the section's groups. The counts are taken only
    // as far as there are keys for the groups and their items (see
    // storedcounts.h).
    void read(const IniDocument& data, const QString& section, const ItemReader& reader);
    // Erases the section and writes the tree.
    void write(IniDocument& data, const QString& section, const ItemWriter& writer) const;

    // --- model -----------------------------------------------------------------
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    // The stored expansion was set anew (the views show it).
    void expansionChanged();

private:
    // The group of an item index, -1 for a group index.
    int groupOf(const QModelIndex& node) const;
    QModelIndex moveGroup(int from, int to);
    QModelIndex moveItem(int fromGroup, int from, int toGroup, int to);

    GroupTreeKind kind_;
    // Groups keep their address while they move, so that an item's index
    // (which points at its group) stays right when groups are reordered.
    std::vector<std::unique_ptr<GroupTreeGroup>> groups_;
};

// The stored values of the three item kinds. A filter item is stored with
// the number of its plug-in's "DLL-" key (from 1).
QString MacroTreeItemValue(const GroupTreeItem& item);
QString FilterTreeItemValue(const GroupTreeItem& item, int pluginNumber);
QString RegularTreeItemValue(const GroupTreeItem& item);

// The readers of the three sections at start-up (the plug-ins are loaded).
// Macro: the letter bindings ("DLL-" + X, "DLL_" + x = base name + "," +
// function index) into the host's MacroLetters, then the tree; an item
// whose letter is not bound is dropped, the function of every other one
// is enabled when its plug-in is loaded.
void ReadMacroTree(const IniDocument& data, MacroHost& host, GroupTree& tree);
// Filter: the tree; an item value "p,label,f" finds its plug-in through the
// key "DLL-" + p (an item without one is dropped) by the plug-in's base
// name, and its filter is enabled; an item whose plug-in is not loaded, or
// whose plug-in has no filter f, stays with stateIndex -1.
void ReadFilterTree(const IniDocument& data, FilterHost& host, GroupTree& tree);
// Binds a filter tree item to filter `filter` of the loaded plug-in named
// `plugin`: the filter is enabled and the plug-in's position returned; -1
// (nothing enabled) when the plug-in is not loaded or has no such filter.
int BindFilterTreeItem(FilterHost& host, const QString& plugin, int filter);
// Regular: the tree; a part value is the text, "," and the slot digit (a
// slot outside 0-2 reads as 0).
void ReadRegularTree(const IniDocument& data, GroupTree& tree);
