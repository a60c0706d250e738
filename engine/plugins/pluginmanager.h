#pragma once

// Enabling and disabling plug-ins while the program runs. A plug-in file in
// the plug-in folder is enabled when its name ends in ".so" and disabled when
// it ends in ".~so"; the hosts only load ".so" files.
//
// The rows of each kind: first the loaded plug-ins in list order (ticked),
// then the disabled files of the folder (unticked). apply() disables every
// unticked loaded plug-in (renamed to ".~so", then unloaded; the later ones
// move up) and enables every ticked disabled file (renamed to ".so", then
// bound: the standard plug-in at the front, any other at the end). A file
// that cannot be renamed is left as it is, loaded or not, and named in a
// warning; the other changes still apply.

#include "engine/fs/filesystem.h"
#include "engine/plugins/pluginhost.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <vector>

class ArcHost;
class FilterHost;
class MacroHost;

struct PluginManagerRow {
    QString fileName; // as on disk: ".so" when loaded, ".~so" when disabled
    QString name;     // display name ("" for a disabled file)
    QString info;     // information text ("" for a disabled file)
    bool loaded = false;
    bool ticked = false;
};

// What apply() did, by kind (PluginKind as index).
struct PluginManagerResult {
    // The file names of the loaded plug-ins before, by their position then.
    std::array<QStringList, 3> before;
    // The plug-ins disabled (their ".so" names) and enabled (their new ".so" names).
    std::array<QStringList, 3> disabled;
    std::array<QStringList, 3> enabled;
    // One text per file that could not be renamed or plug-in that was refused.
    QStringList warnings;
};

class PluginManager {
public:
    // Renames without replacing (FileSystem::rename); tests replace it.
    using Rename = std::function<FileSystem::Status(const QString& from, const QString& to)>;

    // The rows of the three kinds from the hosts and the disabled files of
    // the macro host's plug-in folder.
    PluginManager(MacroHost& macros, FilterHost& filters, ArcHost& archives);

    static constexpr int KindCount = 3;
    static int kindIndex(PluginKind kind) { return int(kind); }

    std::vector<PluginManagerRow>& rows(PluginKind kind) { return rows_[size_t(kindIndex(kind))]; }
    const std::vector<PluginManagerRow>& rows(PluginKind kind) const {
        return rows_[size_t(kindIndex(kind))];
    }
    // Whether any row's tick differs from its state on disk.
    bool changed() const;

    // Applies the ticks: macro, then filter, then archive plug-ins. The rows
    // then show what is true afterwards.
    PluginManagerResult apply();

    Rename rename = [](const QString& from, const QString& to) { return FileSystem::rename(from, to); };

private:
    void applyKind(PluginKind kind, PluginManagerResult& result);
    void unload(PluginKind kind, int position);
    bool load(PluginKind kind, const QString& fileName, QString* refusal);

    MacroHost& macros_;
    FilterHost& filters_;
    ArcHost& archives_;
    QString folder_;
    std::array<std::vector<PluginManagerRow>, KindCount> rows_;
};

// The warning for a plug-in file that could not be renamed.
QString PluginRenameWarning(const QString& fileName, const QString& newName, FileSystem::Status status);
