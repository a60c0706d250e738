#pragma once

// The kinds of registered lists and group trees, and the data-file sections
// that hold them.

#include <QString>

// The registered lists: one per conversion page, in page order.
enum RegKind : int {
    RegMacro = 0,
    RegReplace = 1,
    RegFilter = 2,
    RegRegular = 3,
    RegScript = 4,
    RegMulti = 5,
};

inline constexpr int RegKindCount = 6;
// Every kind keeps its items on ten register pages (0 to 9).
inline constexpr int RegisterPageCount = 10;

// The section base name of a kind ("MacroR", "ReplaceR", "FilterR",
// "RegularR", "ScriptR", "MultiR").
QString RegSectionBase(int kind);
// The section of a kind's register page: the base name, followed by the
// page digit for pages 1 to 9 ("MacroR", "MacroR1", ... "MacroR9").
QString RegSection(int kind, int page);
// The kind word of the page names dialog's caption ("マクロ" ... "複合処理").
QString RegKindWord(int kind);

// An entry of the register page names (PageNames): a flag character, then
// the page's name. Any flag other than "0" switches the page on; an empty
// entry is a page switched off without a name.
struct PageNameEntry {
    bool on = false;
    QString name;
};
PageNameEntry ParsePageName(const QString& entry);
// The stored entry: "1" or "0", then the name.
QString PageNameText(bool on, const QString& name);

// The group trees of the Macro, Filter and Reg pages, in sections "Macro",
// "Filter" and "Regular".
enum class GroupTreeKind { Macro, Filter, Regular };
inline constexpr int GroupTreeKindCount = 3;
QString GroupTreeSection(GroupTreeKind kind);
