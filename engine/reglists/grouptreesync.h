#pragma once

// How the group trees of the Macro and Filter pages meet the registration
// dialogs (the items copied into a dialog's tree) and follow the plug-in
// manager (filter items stay with their plug-in when positions change).

#include "engine/reglists/grouptree.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class FilterHost;
class IniDocument;

// The letter slot (MacroHost::MacroLetterSlot) of a macro tree item: its
// letter is the second-to-last character of the text, taken only from a
// text of two or more characters and only when it is A-Z or a-z; -1
// otherwise.
int MacroTreeItemSlot(const QString& text);

// The key by which a filter tree item is found among the filter
// registration dialog's rows: plug-in number + 1, "-", filter number + 1 in
// two digits at least ("1-03").
QString FilterTreeItemKey(const GroupTreeItem& item);

// A tree as a registration dialog receives it, and the dialog's rows the
// copied items stand for (to be ticked there).
struct GroupTreeCopy {
    QList<GroupTreeGroup> groups;
    QList<int> rows;
};

// Every group is copied; an item only when its letter slot has a row in the
// dialog (rowOfSlot gives it, or -1).
GroupTreeCopy CopyMacroTreeIn(const QList<GroupTreeGroup>& tree,
                              const std::function<int(int slot)>& rowOfSlot);
// Every group is copied; an item only when its key (FilterTreeItemKey) has a
// row in the dialog (rowOfKey gives it, or -1).
GroupTreeCopy CopyFilterTreeIn(const QList<GroupTreeGroup>& tree,
                               const std::function<int(const QString& key)>& rowOfKey);

// After the plug-in manager: `before` and `after` are the file names of the
// filter plug-ins in position order when it opened and after it saved. An
// item follows its plug-in to the plug-in's new position; an item of a
// plug-in no longer loaded, or with a position that named no plug-in,
// points at none (-1). Returns whether any item changed.
bool RemapFilterTreePlugins(QList<GroupTreeGroup>& tree, const QStringList& before, const QStringList& after);

// An item that points at no plug-in but names one that is loaded now (a
// plug-in the manager brought back) is bound to it again, as a start would
// bind it: its plug-in's position, and its filter enabled. An item whose
// plug-in has no such filter stays unbound. Returns whether any item changed.
bool RebindFilterTreePlugins(QList<GroupTreeGroup>& tree, FilterHost& host);
