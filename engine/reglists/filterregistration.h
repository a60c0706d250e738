#pragma once

// What the filter registration edits, without widgets: one row per filter
// of every loaded filter plug-in and the filter tree of the Filter page.
// A row is ticked (the filter is enabled) exactly when the tree holds an
// item of its filter. Items that name no filter of a loaded plug-in (their
// plug-in is missing this run) stay in the tree, unbound (stateIndex -1),
// with their plug-in's base name, so that they work again once it is back.
//
// "保存" is apply() (parameter blocks) and write() (section "Filter").

#include "engine/plugins/filterhost.h"
#include "engine/reglists/grouptree.h"

#include <QList>
#include <QString>

#include <vector>

class IniDocument;

class FilterRegistration {
public:
    struct Row {
        int plugin = 0; // position in FilterPlugins
        int filter = 0; // filter number within the plug-in
        bool ticked = false;
    };

    enum class Toggle { Refused, Ticked, Unticked };

    explicit FilterRegistration(FilterHost& host);

    FilterHost& host() const { return host_; }
    GroupTree& tree() { return tree_; }
    const GroupTree& tree() const { return tree_; }

    int rowCount() const { return int(rows_.size()); }
    const Row& row(int row) const { return rows_.at(size_t(row)); }
    const TFILPLUGIN& plugin(int row) const;
    const TFILPLUGINEXEC& filter(int row) const;
    bool firstOfPlugin(int row) const;
    // The row of a filter, -1 when the plug-in or the filter does not exist.
    int rowOf(int plugin, int filter) const;
    // The caption that identifies a row: "%d-%02d" of plug-in and filter + 1.
    QString caption(int row) const;

    // Copies the Filter page's tree in. An item finds its plug-in by its base
    // name (by its position when it has none): an item of an existing filter
    // ticks that row; other items stay unbound; an item with neither a
    // loaded plug-in nor a base name is left out. A filter may have items in
    // several groups.
    void copyIn(const QList<GroupTreeGroup>& pageTree);

    // Ticks or unticks a row; ticking needs a selected tree node and adds the
    // filter's item at the end of its group; unticking deletes the items of
    // the filter.
    Toggle toggle(int row, const QModelIndex& selected, QModelIndex* added = nullptr);
    // Delete on a tree node: an item, unticking its row when it was the
    // filter's last item; a group only when it has no items.
    bool deleteNode(const QModelIndex& node);

    // The ticked filters get a parameter block, every other one loses it.
    void apply();
    // Section "Filter": the tree, then "DLL-" + (position + 1) = base name for
    // every loaded plug-in, and further numbers for the plug-ins of unbound
    // items that are not loaded.
    void write(IniDocument& data) const;

private:
    // The tree items of a filter, in tree order.
    QList<QModelIndex> itemsOf(int plugin, int filter) const;

    FilterHost& host_;
    GroupTree tree_{GroupTreeKind::Filter};
    std::vector<Row> rows_;
    std::vector<int> firstRows_; // the first row of each plug-in
};
