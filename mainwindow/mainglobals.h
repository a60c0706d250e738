#pragma once

// Constants of the main window shared by its pages and dialogs.

#include "engine/convert/stepdriver.h"

#include <QStringView>

#include <array>

// The suffix of a register page's section name: "" for page 0, then "1" to "9".
inline constexpr std::array<QStringView, 10> PageSuffix{u"",  u"1", u"2", u"3", u"4",
                                                        u"5", u"6", u"7", u"8", u"9"};

// Page indexes of PageControlMain.
enum MainPageIndex : int {
    PageFile = 0,
    PageMacro = 1,
    PageReplace = 2,
    PageFilter = 3,
    PageRegular = 4,
    PageScript = 5,
    PageMulti = 6,
    PagePropaty = 7,
    PageRename = 8,
    MainPageCount = 9,
};

// The pending one-shot idle action (TFormMain::IdleAction).
enum IdleActionKind : int {
    IdleNone = 0,
    IdleForeground = 1,
    IdleFileCount = 2,
    IdleFocusPage = 5,
};

// Items of the selection mode box ComboBoxFileSel.
inline constexpr std::array<QStringView, 3> FileSelItems{u"ファイル単位", u"フォルダ単位", u"サブフォルダ"};

// The program's name: the window title and the names of its files.
inline constexpr QStringView ProgramTitle = u"KALDRO";
