#pragma once

// The settings file KALDRO.ini: window layout, options, input histories and
// the small lists of the program, kept between runs.
//
// Start-up reads the whole file into a MainSettings model (after migrating
// older formats); the main window and the pages bind the model to their
// widgets, and shut-down writes the model's keys into a fresh copy of the
// file. Keys and sections the model does not write (the dialogs' own keys,
// sections of parts not known here) stay in the file exactly as they are.

#include "engine/convert/filterstep.h"
#include "engine/reglists/regkinds.h"
#include "engine/text/paths.h"
#include "engine/text/storedtext.h"
#include "settings/appoptions.h"

#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <qnamespace.h>

#include <array>

class IniDocument;

// Current format number of section "Version", key "No".
inline constexpr int SettingsFormat = 52;

// KALDRO.ini in the program's data folder.
QString settingsFilePath();

// The Reg page's options as stored in `RegParam`: target F/E/B, then "s"
// for substitution (anything else is transliteration).
struct RegularPageParam {
    NamePart target = NamePart::Base;
    bool substitution = true;

    static RegularPageParam fromText(const QString& text);
    QString toText() const;
    bool operator==(const RegularPageParam&) const = default;
};

// Window states of key `State`.
enum WindowStateValue { WindowNormal = 0, WindowMinimised = 1, WindowMaximised = 2 };

// The main window's keys of section "Window", named after their keys, with
// their defaults. Column widths are arrays indexed by the key's number.
struct WindowSettings {
    // Bounds before maximising.
    int Top = 50;
    int Left = 50;
    int Height = 500;
    int Width = 730;
    int State = WindowNormal;
    int Split = 250;
    std::array<int, 10> WorkClm{35, 16, 250, 70, 0, 127, 0, 38, 15, 149};
    bool FldExc = false;
    int FileSplit = 200;
    std::array<int, 6> FileClm{21, 150, 60, 70, 127, 38};
    int FileFilter = 0;
    bool FileAttrD = true;
    bool FileAttrS = false;
    bool FileAttrH = false;
    bool FileAttrR = true;
    bool FileAttrA = true;
    int FileSel = 0;
    int MacSplit = 250;
    bool MacParam = false;
    std::array<int, 3> MacClm{150, 120, 80};
    QString MacExpand;
    std::array<int, 4> RepClm{150, 200, 200, 0};
    int FilSplit = 250;
    // The five filter option letters of the Filter page.
    FilterOptions FilParam;
    bool FilMulti = false;
    std::array<int, 3> FilClm{150, 250, 0};
    QString FilExpand;
    int RegSplit = 250;
    RegularPageParam RegParam;
    std::array<int, 3> RegClm{150, 250, 0};
    QString RegExpand;
    int ScrSplit = 250;
    int MltSplit = 180;
    bool MltStep = false;
    std::array<int, 6> MltClm{21, 60, 170, 170, 80, 100};
    std::array<int, 11> DTATClm{35, 16, 110, 72, 60, 72, 60, 72, 60, 40, 110};
    std::array<int, 9> ExeClm{35, 16, 208, 0, 127, 0, 38, 150, 120};
    bool ExeCopyCSel = false;
    bool ExeCopyCPath = false;
    QString ExeCopyPath;
    bool ExeArcSort = false;
    // Last conversion page used (1 to 5; 0 before any).
    int LastPage = 0;
    // The last folder (`LastFolder`), as text; the main window stores the
    // folder holding an open archive rather than the archive.
    QString Dir;

    QRect bounds() const { return QRect(Left, Top, Width, Height); }
    void setBounds(const QRect& r);

    bool operator==(const WindowSettings&) const = default;
};

// Section "Mask" as stored: all rows as name|mask|... and one tick
// character per row.
struct MaskSettings {
    QString Filter;
    QString Check = QStringLiteral("1");

    bool operator==(const MaskSettings&) const = default;
};

// One named mask of the File page's filter box.
struct MaskEntry {
    QString name;
    QString mask;
    bool operator==(const MaskEntry&) const = default;
};

// The filter text the File page starts with: the ticked pairs of `Filter`
// joined by "|" ("全てのファイル(*.*)|*.*" when `Filter` is empty).
QString maskFilterText(const MaskSettings& mask);
// The name and mask pairs of a filter text (a trailing name without mask
// gets an empty mask).
QList<MaskEntry> parseMaskFilter(const QString& filterText);

// One row of the file mask dialog.
struct MaskRow {
    QString name;
    QString mask;
    bool ticked = false;
    bool operator==(const MaskRow&) const = default;
};

// The rows of section "Mask" as the dialog shows them: every pair of
// `Filter` ("全てのファイル(*.*)|*.*" when empty), ticked where `Check` has
// "1" ("1" when empty); characters beyond the last row are ignored, rows
// beyond the last character stay unticked.
QList<MaskRow> maskRows(const MaskSettings& mask);
// The stored form of the rows: all of them into `Filter`, a tick
// character each into `Check`.
MaskSettings maskSettingsOf(const QList<MaskRow>& rows);
// The filter box's text: the ticked rows only, "name|mask|...".
QString maskFilterOf(const QList<MaskRow>& rows);
// Whether a typed mask cell can be stored: the stored form has no escape
// for "|", and a control character would break the line.
bool maskCellAcceptable(const QString& text);

// One external tool of section "Tool".
struct ToolSetting {
    bool Visible = true;
    QString Name;
    QString Program;
    QString Parameters;
    // Replaced in the parameters by the path of the temporary text file.
    QString Placeholder;
    bool Clipboard = false; // flag bit 0
    bool NameOnly = false;  // flag bit 1
    bool Hidden = false;    // flag bit 2

    // The tool's menu hint: program, tab, parameters, tab, placeholder.
    QString hint() const;
    // The stored flag bits.
    int flags() const;

    bool operator==(const ToolSetting&) const = default;
};

// Register pages of section "PageR".
struct RegisterPages {
    // The page shown for each kind (0 to 9).
    std::array<int, RegKindCount> CurrentPage{};
    // Index kind * 10 + page: "1" or "0" (switched on/off) + the page name.
    std::array<QString, RegKindCount* RegisterPageCount> PageNames = defaultPageNames();

    // The data-file section of the kind's current page ("MacroR", "ReplaceR3", ...).
    QString currentSection(int kind) const;

    static std::array<QString, RegKindCount * RegisterPageCount> defaultPageNames();
    bool operator==(const RegisterPages&) const = default;
};

// The input histories of the conversion pages' combo boxes (newest first).
struct InputHistories {
    ComboHistory MacroF;   // "MacroC"
    ComboHistory ReplaceB; // "ReplaceC", search texts
    ComboHistory ReplaceA; // "ReplaceC", replacements
    ComboHistory RegularP; // "RegularC"
    ComboHistory ExecC;    // "ExecC"
};

struct MainSettings {
    WindowSettings window;
    MaskSettings mask;
    // The recent folders of the File menu, newest first.
    QStringList Folders;
    QList<ToolSetting> tools;
    AppOptions options;
    RegisterPages pages;
    InputHistories histories;
};

// Brings an older settings document up to the current format (the format
// number and the old column keys); returns true when it changed and must
// be saved. A document of the current or an unknown newer format is left
// alone.
bool migrateSettings(IniDocument& settings);

// Reads every section the main window reads at start-up. Missing or
// malformed values take their defaults; counts are bounded by the keys
// present, histories keep at most 20 items, item indexes and pages outside
// their range take their defaults, the window bounds are kept within about
// a million pixels (placeOnScreens brings them onto a screen), and column
// widths and splitter positions within 0 to 65,536.
// `defaults` gives the values of missing Window keys (the window sizes some
// columns from its font); the fixed defaults unless given.
MainSettings readSettings(const IniDocument& settings, const WindowSettings& defaults = WindowSettings{});
// The register pages part of readSettings (section "PageR").
RegisterPages readPages(const IniDocument& settings);

// The shut-down write: the main window's Window keys, section "Folder",
// the histories that changed, `Dir`, the current pages ("Idx" + kind) and
// `CtrlMouse`, in that order. Nothing else is touched.
void writeSettingsAtClose(IniDocument& settings, const MainSettings& model);

// The writes of the dialogs that own these sections.
void writeToolSection(IniDocument& settings, const QList<ToolSetting>& tools);
void writeMaskSection(IniDocument& settings, const MaskSettings& mask);
void writePageNames(IniDocument& settings, const RegisterPages& pages, int kind);

// Expansion text of a group tree: one character per top-level node, "-"
// expanded and "+" collapsed.
QString expansionText(const QList<bool>& expanded);
// The states a stored expansion text gives to the first nodes ("-"
// expands, any other character collapses); apply while both last.
QList<bool> expansionStates(const QString& text);

// Window bounds that come back on a visible screen, given the available
// areas of the screens (the first being the primary one). A window that
// lies wholly on the screens (on one, or across neighbouring ones) keeps its
// bounds; otherwise it is shrunk to fit
// and moved onto the screen that shows most of it, or onto the first screen
// when none shows any of it. An empty size takes the default size.
QRect placeOnScreens(const QRect& bounds, const QList<QRect>& screens);

// The folder to open when nothing else is: the stored last folder when it
// is an existing folder, else the program's folder.
QString resolveLastFolder(const QString& dir);
