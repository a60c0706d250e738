#pragma once

// The command tree of the Macro page as the data file's section "Macro"
// keeps it: groups ("[" + name + "]") of items whose text ends with the
// command in parentheses ("連番(/C)"), and the bindings of the command
// letters to macro plug-in functions ("DLL-C" = "KALDRO,2" for the letter
// C, "DLL_" + letter for a lower-case one).

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

class IniDocument;
class MacroHost;

struct MacroCommandGroup {
    QString text; // "[" + name + "]", as stored
    QStringList items;
};
using MacroCommandTree = QList<MacroCommandGroup>;

// The letter slot (MacroHost::MacroLetterSlot) of a command item: its text
// must end with "(/" + a letter A-Z or a-z + ")"; -1 otherwise.
int MacroCommandSlot(QStringView itemText);

// Reads section "Macro" at start-up, after the plug-ins were loaded: binds
// the command letters in `host`, and returns the tree without the items
// whose letter is not bound. The functions that the tree uses are enabled.
MacroCommandTree ReadMacroSection(const IniDocument& data, MacroHost& host);
