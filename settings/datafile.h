#pragma once

// The data file KALDRO.dat (registered lists and group trees) and the
// start-up and shut-down sequences of both program files.
//
// Start-up (the main window's creation):
//   StartupFiles files = openStartupFiles(settingsFilePath(), dataFilePath());
//   MainSettings settings = readSettings(files.settings);
//   ... apply the window, mask, folder, tool, option and page settings ...
//   readDataAtStartup(files.data, settings, hooks);
//   lastFolder = resolveLastFolder(settings.window.Dir);
// Shut-down (the main window's close):
//   CloseSave result = saveFilesAtClose(settingsPath, settings, dataPath, writers);
//
// The sections of the trees and the registered lists are read and written
// by their owners through the hooks; a section nobody reads or writes stays
// in the file as it is.

#include "settings/settingsfile.h"

#include "engine/reglists/regkinds.h"
#include "engine/reglists/regsections.h"
#include "engine/text/inidocument.h"

#include <QDate>
#include <QString>

#include <array>
#include <functional>

// Current format number of the data file's section "Version", key "No".
inline constexpr int DataFormat = 52;

// KALDRO.dat in the program's data folder.
QString dataFilePath();

// The copy "KALDRO.dat.___" beside the data file: the temporary file of an
// interrupted save.
QString dataLeftoverPath(const QString& dataPath);

enum class DataLeftover {
    None,    // there was no leftover copy
    Deleted, // the data file exists: the leftover was deleted
    Renamed, // the data file was missing: the leftover became the data file
    Kept,    // the leftover could not be deleted or renamed and stays
};

// Deals with a leftover copy before the data file is opened (beside the
// target of a data file reached through a symbolic link).
DataLeftover cleanDataLeftover(const QString& dataPath, QString* error = nullptr);

// Brings an older data document to the current format: only the format
// number changes (the save writes UTF-16). Returns true when it must be saved.
bool migrateDataDocument(IniDocument& data);

// The data-file section of a kind's register page: the kind's base name
// ("MacroR", "ReplaceR", "FilterR", "RegularR", "ScriptR", "MultiR"), then
// the page digit for pages 1 to 9.
QString registeredListSection(int kind, int page);

// The group trees of the Macro, Filter and Reg pages, in sections "Macro",
// "Filter" and "Regular" (GroupTreeKind: engine/reglists/regkinds.h).
QString groupTreeSection(GroupTreeKind kind);

// The input histories, in the order the pages use them.
enum class HistoryKind { Macro, Replace, Regular, Exec };

// The name a stored file is kept under when it cannot be read as it is:
// beside it, with the date ("KALDRO.ini.2026-12-14.bak"), and from the
// second one on a number ("KALDRO.ini.2026-12-14-2.bak").
QString keptFileName(const QString& path, const QDate& date, int number = 1);

// Both files as start-up opened, cleaned up and migrated them.
struct StartupFiles {
    IniDocument settings;
    IniDocument data;
    DataLeftover leftover = DataLeftover::None;
    // Empty when all went well; otherwise one text for the user, shown once.
    // Nothing stored is lost without a word:
    // - a file that cannot be read at all (a read error; a folder, FIFO or
    //   device in its place; a size far beyond any such file) is left as it
    //   is on disk, never replaced by a migrated empty one or written
    //   through, and reads as empty (the data file as the starter data);
    // - a file whose contents are not a settings file at all is kept aside
    //   under its dated name (keptFileName; copied when it is reached
    //   through a symbolic link) and the program starts from the defaults
    //   (the data file from the starter data), saved in its place;
    // - a file that is damaged in parts (halves of characters included) is
    //   copied aside under its dated name, what could be read is kept and
    //   saved back without the damage.
    QString problems;
    // The files kept aside, for the message.
    QStringList kept;
    // The items of the table lists (RegMacro to RegRegular) on the register
    // pages the settings file shows, read from the migrated data file
    // (ReadRegisteredItems), each with the section it was read from.
    struct ListRead {
        QString section;
        QList<RegisteredItem> items;
    };
    std::array<ListRead, RegScript> lists;
};

// The starter data file installed beside the program: the content of a
// fresh user's data file (KALDRO.starter.dat in the program's folder).
QString starterDataFilePath();

// Opens the settings file, cleans up the data file's leftover copy,
// migrates the settings file, then opens and migrates the data file; each
// migrated (or cleaned) file is saved at once. With `starterPath` given, a
// data file that is missing with no leftover copy in its place, or of which
// nothing could be read, starts from the starter file's content, saved at
// once as the user's data file where the file may be written.
// `today` dates the names of files kept aside.
StartupFiles openStartupFiles(const QString& settingsPath, const QString& dataPath,
                              const QString& starterPath = QString(),
                              const QDate& today = QDate::currentDate());

// The readers that start-up calls in its fixed order. Each hook is
// optional; a missing one leaves its sections unread.
struct DataReadHooks {
    // Fills a group tree from its section, then applies the tree's stored
    // expansion text (`MacExpand`, `FilExpand`, `RegExpand`).
    std::function<void(GroupTreeKind kind, const IniDocument& data, const QString& expansion)> readGroupTree;
    // Puts a history of `MainSettings::histories` into its combo box(es).
    std::function<void(HistoryKind kind)> applyHistory;
    // Fills the kind's registered list from the section of its current page.
    std::function<void(int regKind, const IniDocument& data, const QString& section)> readRegisteredList;
};

// Reads the data file in its order, interleaved with the settings'
// histories: macro tree, macro history, macro list, replace history,
// replace list, filter tree, filter list, regex tree, regex history, regex,
// script and combined lists, copy-destination history.
void readDataAtStartup(const IniDocument& data, const MainSettings& settings, const DataReadHooks& hooks);

// Writes one kind's registered list into `section` (erasing it first) when
// the list changed since it was read, and returns whether it wrote.
using RegListWriter = std::function<bool(IniDocument& data, const QString& section)>;
using RegListWriters = std::array<RegListWriter, RegKindCount>;

// The shut-down writes: the settings file (writeSettingsAtClose on a fresh
// copy), then the registered lists that changed, in kind order, into a
// fresh copy of the data file, saved once and only when a list was written
// (an unchanged run leaves the data file's bytes alone). Each file is saved
// atomically and on its own: a failure of one does not stop the other.
// A file found damaged now is kept aside first, as at start-up (`today`
// dates its name). A folder, FIFO or device in a file's place is neither
// read nor written: like a file that cannot be read, it is not saved.
struct CloseSave {
    // The empty text, or one message naming every failure and every file
    // kept aside.
    QString message;
    // False when a file that had something to take in was not saved (it
    // could not be read or written): what the window holds is then only in
    // memory.
    bool saved = true;
};
CloseSave saveFilesAtClose(const QString& settingsPath, const MainSettings& settings, const QString& dataPath,
                           const RegListWriters& writers, const QDate& today = QDate::currentDate());
