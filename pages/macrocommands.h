#pragma once

// The command tree of the Macro page: groups ("[" + name + "]") of items
// whose text ends with the command in parentheses ("連番(/C)"). The data
// file's group tree "Macro" fills it at start-up.

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

struct MacroCommandGroup {
    QString text; // "[" + name + "]", as stored
    QStringList items;
};
using MacroCommandTree = QList<MacroCommandGroup>;

// The letter slot (MacroHost::MacroLetterSlot) of a command item: its text
// must end with "(/" + a letter A-Z or a-z + ")"; -1 otherwise.
int MacroCommandSlot(QStringView itemText);
