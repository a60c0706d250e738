#pragma once

// What the macro registration edits, without widgets: one row per function
// of every loaded macro plug-in, the 52 command letters (slots A, a, B, b,
// ... z, as in MacroLetters) and the command tree of the Macro page.
//
// A function row has a letter or none. A row with a letter shows a box:
// ticked (the function is enabled) exactly when the tree holds an item with
// its letter; a row without a letter shows none. A letter belongs to at most
// one row and shows the box of its row. Every operation keeps this so.
//
// "保存" is apply() (parameter blocks and the letter table of the host) and
// write() (section "Macro" of the data file).

#include "engine/plugins/macrohost.h"
#include "engine/reglists/grouptree.h"

#include <QList>
#include <QString>

#include <array>
#include <vector>

class IniDocument;

class MacroRegistration {
public:
    static constexpr int LetterCount = MacroHost::LetterCount;

    struct Row {
        int plugin = 0;   // position in MacroPlugins
        int function = 0; // function number within the plug-in
        int slot = -1;    // its letter's slot, -1 without a letter
        bool ticked = false;
    };

    enum class Toggle { Refused, Ticked, Unticked };

    // The rows of the host's plug-ins with the letters of MacroLetters: a
    // letter whose plug-in is not loaded, whose function number is outside
    // its plug-in or whose function already has a letter shows as free.
    explicit MacroRegistration(MacroHost& host);

    MacroHost& host() const { return host_; }
    GroupTree& tree() { return tree_; }
    const GroupTree& tree() const { return tree_; }

    int rowCount() const { return int(rows_.size()); }
    const Row& row(int row) const { return rows_.at(size_t(row)); }
    const TMACPLUGIN& plugin(int row) const;
    const TMACPLUGINEXEC& function(int row) const;
    // True for the first row of its plug-in (which shows the plug-in's texts).
    bool firstOfPlugin(int row) const;
    // The row bound to a letter slot, -1 when the letter is free.
    int rowOfSlot(int slot) const { return slotRows_.at(size_t(slot)); }
    // The state of a row's box and of a letter's box: -1 none, 0 empty, 1 ticked.
    int state(int row) const;
    int slotState(int slot) const;

    // The letter of a slot (A for 0, a for 1, B for 2 ...).
    static QChar slotLetter(int slot);
    // The tree item of a row: its function's name + "(/" + letter + ")".
    QString itemText(int row) const;

    // Copies the Macro page's tree in: groups as they are, items whose letter
    // belongs to a row under the last group, ticking that row; items of free
    // letters are left out. A letter may have items in several groups.
    void copyIn(const QList<GroupTreeGroup>& pageTree);

    // Ticks or unticks a row. A row without a letter, and ticking while no
    // tree node is selected, are refused. Ticking adds the function's item at
    // the end of the selected group (or of the selected item's group) and
    // gives its index in `added`; unticking deletes the items of its letter.
    Toggle toggle(int row, const QModelIndex& selected, QModelIndex* added = nullptr);
    // Gives a row a letter slot (-1: takes its letter away). A row that had
    // none gets an empty box; the tree item of the old letter takes the new
    // one, or is deleted when the row loses its letter. A letter taken from
    // another row frees that row first. False when nothing changed.
    bool setLetter(int row, int slot);
    // Binds a letter slot to a row (-1: frees the letter). The row takes the
    // letter and the letter's box; the row that had the letter loses it; the
    // tree item of the letter is renamed after the new function, or deleted
    // when the letter is freed. False when nothing changed.
    bool setFunction(int slot, int row);
    // The letters a row may take: the free ones and its own, in slot order.
    QList<int> lettersFor(int row) const;
    // The rows a letter may take: rows without a letter and its own row.
    QList<int> rowsFor(int slot) const;
    // The text that offers a row among others: the function's name, followed
    // by its plug-in's name where a function of another plug-in has the
    // same name.
    QString choiceText(int row) const;

    // Delete on a tree node: an item, unticking its row when it was the
    // letter's last item; a group only when it has no items. False when
    // nothing was deleted.
    bool deleteNode(const QModelIndex& node);

    // The ticked functions get a parameter block, every other one loses its
    // block; MacroLetters becomes the letters of the rows.
    void apply();
    // Section "Macro": the tree, then "DLL-" + X for the upper-case letter X
    // and "DLL_" + X for the lower-case letter x of every bound letter, each
    // = the plug-in's base name + "," + the function number.
    void write(IniDocument& data) const;

private:
    // The tree items whose letter is the slot's, in tree order.
    QList<QModelIndex> itemsOfSlot(int slot) const;
    void deleteItemsOfSlot(int slot);

    MacroHost& host_;
    GroupTree tree_{GroupTreeKind::Macro};
    std::vector<Row> rows_;
    std::array<int, LetterCount> slotRows_{};
};
