/*
 * Holds the state of the macro registration dialog: one row per function of every macro plug-in,
 * the letter each row holds, its tick, and the dialog's own group tree. A row's slot and slotRows_
 * of that slot always name each other. Each change of a letter or function rewrites or deletes the
 * tree items that carry the letter. copyIn fills the dialog; apply and write hand the result to
 * the host and to the stored section.
 */
#include "engine/reglists/macroregistration.h"

#include "engine/reglists/grouptreesync.h"
#include "engine/text/inidocument.h"

// Rows run plug-in by plug-in, so firstRows[p] + bound->number gives a function's row. If two
// letters are bound to one function, only the first in slot order (A, a, B, b, ...) keeps it: with
// A and a on one function, the row holds slot 0.
MacroRegistration::MacroRegistration(MacroHost& host)
    : host_(host) {
    slotRows_.fill(-1);
    std::vector<int> firstRows;
    for (int p = 0; p < int(host_.MacroPlugins.size()); ++p) {
        firstRows.push_back(int(rows_.size()));
        for (int f = 0; f < int(host_.MacroPlugins[size_t(p)]->functions.size()); ++f)
            rows_.push_back(Row{p, f, -1, false});
    }
    for (int slot = 0; slot < LetterCount; ++slot) {
        int plugin = -1;
        const TMACPLUGINEXEC* bound = host_.boundFunction(slot, &plugin);
        if (!bound)
            continue;
        const int row = firstRows[size_t(plugin)] + bound->number;
        if (rows_[size_t(row)].slot >= 0)
            continue;
        rows_[size_t(row)].slot = slot;
        slotRows_[size_t(slot)] = row;
    }
}

const TMACPLUGIN& MacroRegistration::plugin(int row) const {
    return *host_.MacroPlugins.at(size_t(rows_.at(size_t(row)).plugin));
}

const TMACPLUGINEXEC& MacroRegistration::function(int row) const {
    return plugin(row).functions.at(size_t(rows_.at(size_t(row)).function));
}

bool MacroRegistration::firstOfPlugin(int row) const {
    return rows_.at(size_t(row)).function == 0;
}

// -1 for a row without a letter, which can't be ticked; otherwise 1 when ticked, 0 when not.
int MacroRegistration::state(int row) const {
    const Row& r = rows_.at(size_t(row));
    return r.slot < 0 ? -1 : (r.ticked ? 1 : 0);
}

int MacroRegistration::slotState(int slot) const {
    const int row = rowOfSlot(slot);
    return row < 0 ? -1 : state(row);
}

// Even slots are upper case and odd slots lower case: slot 0 is 'A', 1 is 'a', 3 is 'b', 4 is 'C'.
QChar MacroRegistration::slotLetter(int slot) {
    return QChar(slot % 2 == 0 ? u'A' + slot / 2 : u'a' + slot / 2);
}

// Called only for rows that hold a letter: toggle checks for one, and setFunction sets it first.
QString MacroRegistration::itemText(int row) const {
    const int slot = rows_.at(size_t(row)).slot;
    return function(row).name + QStringLiteral("(/") + slotLetter(slot) + u')';
}

// A row is ticked when some copied item carries its letter. Items whose letter has no row stay out
// of the dialog's tree.
void MacroRegistration::copyIn(const QList<GroupTreeGroup>& pageTree) {
    const GroupTreeCopy copy = CopyMacroTreeIn(pageTree, [&](int slot) { return rowOfSlot(slot); });
    for (int row = 0; row < rowCount(); ++row)
        rows_[size_t(row)].ticked = copy.rows.contains(row);
    tree_.setGroups(copy.groups);
}

// Unticking removes every item with this row's letter. Ticking needs a node of this tree to be
// selected. The new item goes last in the selected group, or in the group of the selected item.
MacroRegistration::Toggle MacroRegistration::toggle(int row, const QModelIndex& selected,
                                                    QModelIndex* added) {
    Row& r = rows_.at(size_t(row));
    if (r.slot < 0)
        return Toggle::Refused;
    if (r.ticked) {
        r.ticked = false;
        deleteItemsOfSlot(r.slot);
        return Toggle::Unticked;
    }
    if (!selected.isValid() || selected.model() != &tree_)
        return Toggle::Refused;
    const int group = GroupTree::isGroup(selected) ? selected.row() : selected.parent().row();
    r.ticked = true;
    const QModelIndex item = tree_.addItem(group, GroupTreeItem{itemText(row), -1, -1});
    if (added)
        *added = item;
    return Toggle::Ticked;
}

// A letter held by another row is taken from it first, which unticks that row and deletes its
// items. Dropping the letter (slot -1) does the same to this row. Moving the letter keeps each
// item's label and gives it the new letter, and the tick stays.
bool MacroRegistration::setLetter(int row, int slot) {
    Row& r = rows_.at(size_t(row));
    const int old = r.slot;
    if (old == slot)
        return false;
    if (slot >= 0 && slotRows_[size_t(slot)] >= 0)
        setLetter(slotRows_[size_t(slot)], -1);
    if (old >= 0)
        slotRows_[size_t(old)] = -1;
    r.slot = slot;
    if (slot < 0) {
        r.ticked = false;
        deleteItemsOfSlot(old);
        return true;
    }
    slotRows_[size_t(slot)] = row;
    if (old >= 0) {
        // The items keep their labels and take the new letter.
        for (const QModelIndex& item : itemsOfSlot(old)) {
            tree_.setItem(
                item,
                GroupTreeItem{tree_.editText(item) + QStringLiteral("(/") + slotLetter(slot) + u')', -1, -1});
        }
    }
    return true;
}

// The new row first gives up any other letter it held, along with that letter's items. It then
// takes the previous holder's tick, and every item of the slot is retitled with the new function's
// name.
bool MacroRegistration::setFunction(int slot, int row) {
    const int old = rowOfSlot(slot);
    if (old == row)
        return false;
    const bool ticked = old >= 0 && rows_[size_t(old)].ticked;
    // old is 0 or more here, because with both at -1 the call has already returned.
    if (row < 0) {
        rows_[size_t(old)].slot = -1;
        rows_[size_t(old)].ticked = false;
        slotRows_[size_t(slot)] = -1;
        deleteItemsOfSlot(slot);
        return true;
    }
    if (rows_[size_t(row)].slot >= 0)
        setLetter(row, -1);
    if (old >= 0) {
        rows_[size_t(old)].slot = -1;
        rows_[size_t(old)].ticked = false;
    }
    rows_[size_t(row)].slot = slot;
    rows_[size_t(row)].ticked = ticked;
    slotRows_[size_t(slot)] = row;
    for (const QModelIndex& item : itemsOfSlot(slot))
        tree_.setItem(item, GroupTreeItem{itemText(row), -1, -1});
    return true;
}

// The letter choices for a row: the free letters and the one the row holds.
QList<int> MacroRegistration::lettersFor(int row) const {
    QList<int> letters;
    for (int slot = 0; slot < LetterCount; ++slot) {
        if (slotRows_[size_t(slot)] < 0 || slotRows_[size_t(slot)] == row)
            letters.append(slot);
    }
    return letters;
}

// The function choices for a letter: rows without a letter and the row that holds this one.
QList<int> MacroRegistration::rowsFor(int slot) const {
    QList<int> rows;
    for (int row = 0; row < rowCount(); ++row) {
        if (rows_[size_t(row)].slot < 0 || rows_[size_t(row)].slot == slot)
            rows.append(row);
    }
    return rows;
}

// A name that a function of another plug-in shares gets this row's plug-in name in parentheses, or
// its file name when that name is empty. Same-name functions of one plug-in don't count.
QString MacroRegistration::choiceText(int row) const {
    const QString& name = function(row).name;
    for (int other = 0; other < rowCount(); ++other) {
        if (rows_[size_t(other)].plugin != rows_.at(size_t(row)).plugin && function(other).name == name) {
            const TMACPLUGIN& owner = plugin(row);
            return name + QStringLiteral(" (") + (owner.name.isEmpty() ? owner.fileName : owner.name) + u')';
        }
    }
    return name;
}

// The slot is read before the node is deleted. A group that still has items is refused. The row
// stays ticked while any other item still carries its letter.
bool MacroRegistration::deleteNode(const QModelIndex& node) {
    if (!node.isValid())
        return false;
    const int slot = GroupTree::isGroup(node) ? -1 : MacroTreeItemSlot(tree_.item(node).text);
    if (!tree_.deleteNode(node))
        return false;
    const int row = slot < 0 ? -1 : rowOfSlot(slot);
    if (row >= 0 && itemsOfSlot(slot).isEmpty())
        rows_[size_t(row)].ticked = false;
    return true;
}

// An unbound letter gets an empty MacroLetter; a bound one gets the plug-in's file name and the
// function index.
void MacroRegistration::apply() {
    for (const Row& row : rows_) {
        TMACPLUGINEXEC& function = host_.MacroPlugins[size_t(row.plugin)]->functions[size_t(row.function)];
        if (row.ticked)
            function.enable();
        else
            function.disable();
    }
    for (int slot = 0; slot < LetterCount; ++slot) {
        const int row = rowOfSlot(slot);
        host_.MacroLetters[size_t(slot)] =
            row < 0 ? MacroLetter{} : MacroLetter{plugin(row).fileName, rows_[size_t(row)].function};
    }
}

// The tree is written first because its write erases the section; letter keys written before it
// would be lost. Slot 3 ('b') is stored under "DLL_B" as base name + "," + function index.
void MacroRegistration::write(IniDocument& data) const {
    const QString section = GroupTreeSection(GroupTreeKind::Macro);
    tree_.write(data, section, MacroTreeItemValue);
    for (int slot = 0; slot < LetterCount; ++slot) {
        const int row = rowOfSlot(slot);
        if (row < 0)
            continue;
        // The lower-case letters' keys carry the letter in upper case too:
        // keys compare without case, the fourth character tells them apart.
        const QString key =
            (slot % 2 == 0 ? QStringLiteral("DLL-") : QStringLiteral("DLL_")) + QChar(u'A' + slot / 2);
        data.writeString(section, key,
                         PluginBaseName(plugin(row).fileName) + u',' +
                             QString::number(rows_[size_t(row)].function));
    }
}

// Indexes come in group and item order, which deleteItemsOfSlot walks backwards.
QList<QModelIndex> MacroRegistration::itemsOfSlot(int slot) const {
    QList<QModelIndex> found;
    for (int g = 0; g < tree_.groupCount(); ++g) {
        const QList<GroupTreeItem>& items = tree_.group(g).items;
        for (int i = 0; i < items.size(); ++i) {
            if (MacroTreeItemSlot(items[i].text) == slot)
                found.append(tree_.itemIndex(g, i));
        }
    }
    return found;
}

void MacroRegistration::deleteItemsOfSlot(int slot) {
    // From the last: deleting an item moves only the items after it.
    const QList<QModelIndex> items = itemsOfSlot(slot);
    for (auto item = items.crbegin(); item != items.crend(); ++item)
        tree_.deleteNode(*item);
}
