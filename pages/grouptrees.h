#pragma once

// The group trees of the Filter and Regular-expression pages as the data
// file's sections "Filter" and "Regular" keep them: groups ("[" + name +
// "]") of items.
//
// Filter items: "p,label,f" with the plug-in number p (counted from 1; the
// key "DLL-" + p names the plug-in's base name) and the filter number f
// (from 0); the label may hold commas.
// Regular-expression parts: the part's text, "," and its slot digit (0
// search, 1 replacement, 2 options).

#include <QList>
#include <QString>

class FilterHost;
class IniDocument;

struct FilterTreeItem {
    QString text;
    int plugin = -1; // position in FilterPlugins, -1 when the plug-in is not loaded
    int number = 0;  // the filter's number within its plug-in
    bool operator==(const FilterTreeItem&) const = default;
};
struct FilterTreeGroup {
    QString text;
    QList<FilterTreeItem> items;
};
using FilterTree = QList<FilterTreeGroup>;

struct RegularPart {
    QString text; // the part, optionally followed by a blank and a description
    int slot = 0; // RegularSlot
    bool operator==(const RegularPart&) const = default;
};
struct RegularPartGroup {
    QString text;
    QList<RegularPart> items;
};
using RegularPartTree = QList<RegularPartGroup>;

// Reads section "Filter" at start-up, after the plug-ins were loaded: an
// item whose "DLL-" key is empty or missing is dropped; one whose plug-in
// is not loaded stays with plugin -1. The filters that the tree names are
// enabled.
FilterTree ReadFilterSection(const IniDocument& data, FilterHost& host);

// Reads section "Regular": the slot is the value's last character (0 when
// it is no digit from 0 to 2), the text the value without its last two
// characters. No part is dropped.
RegularPartTree ReadRegularSection(const IniDocument& data);
