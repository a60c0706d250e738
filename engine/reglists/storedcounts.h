#pragma once

// How far the numbered keys of a data-file section go, so that the stored
// counts ("Count", "G{g}Count", "Count{i}") are taken only as far as there
// are keys for them: a damaged count makes no items that are not there, and
// every item that is there is read.

#include "engine/reglists/regkinds.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

class IniDocument;

// The counts a reader takes from a section: the number of top-level nodes
// (groups, items, procedures) and, for each of them, the number of nodes
// under it (a group's items, a procedure's steps; none for the flat lists).
// A stored count is taken only as far as there are keys for it: up to the
// highest number the keys give (keys are compared without case, numbers
// count only in the form the writers give them: decimal, without sign or
// leading zero). Numbers without keys between them read as empty nodes, but
// all the nodes of a section together are no more than its keys, so that a
// few keys with huge numbers cannot make millions of empty nodes.
struct SectionCounts {
    int top = 0;
    std::vector<int> under; // under[i - 1] for top-level node i
    // A stored count claimed more than is taken.
    bool over = false;

    int below(int number) const { return under.empty() ? 0 : under.at(size_t(number - 1)); }
};

// What a key of a group tree or registered list section stands for, as the
// readers take it (keys without case, numbers only in the form the writers
// give them).
struct NumberedKey {
    enum Role {
        Other,    // no key of the layout
        Count,    // "Count"
        SubCount, // the count of a top-level node's nodes: G{g}Count, Count{i}
        Node,     // a value of a top-level node or of a node under it
    };
    Role role = Other;
    int top = 0;   // the top-level node's number (from 1)
    int under = 0; // the number of the node under it, 0 for its own keys
    // The upper-case letter of the key's field: C, F, E, B, A, O, P of the
    // list items (R{i}C ...), N, F, P of a script (N{i} ...), A to D of a
    // procedure's step (R{i}-{j}a ...), N for a group's G{g}Name and I for
    // its G{g}Item{i}; 0 for a procedure's R{i} and a step's R{i}-{j}.
    char16_t letter = 0;
};
NumberedKey GroupTreeKey(QStringView key);
NumberedKey RegisteredListKey(int kind, QStringView key);

// A group tree section: G{g}Name and G{g}Item{i} keys (G{g}Count makes no
// group on its own).
SectionCounts GroupTreeCounts(const IniDocument& data, const QString& section);
// A registered list section of a kind: the item keys of its layout (for the
// combined procedures R{i} and the step keys R{i}-{j}, R{i}-{j}a to d).
SectionCounts RegisteredListCounts(int kind, const IniDocument& data, const QString& section);

// Lowers every count of the group trees and of the registered lists on all
// register pages that claims more than is taken to what is taken; the
// document then reads as before, with the counts agreeing. Returns the
// sections changed.
QStringList FitStoredCounts(IniDocument& data);
