#pragma once

// What the three plug-in hosts (macro, filter, archive) share: the file-name
// rules of plug-in libraries, discovery in the program folder, the dlopen
// handle, and the safe reading and passing of UTF-16 texts.

#include "kaldroplugin.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

enum class PluginKind { Macro, Filter, Archive };

// Where and with what the hosts bind their plug-ins.
struct PluginEnvironment {
    QString pluginDir;          // the folder holding the plug-in libraries (ExeDir)
    QString iniPath;            // full path of the settings file, "" when none
    void* hostWindow = nullptr; // opaque handle of the main window
};

// File names of plug-ins: prefix + base + ".so" for an enabled one, ".~so"
// for a disabled one ("fil_KALDRO.so" <-> base "KALDRO").
QString pluginPrefix(PluginKind kind);
QString PluginFileName(PluginKind kind, const QString& base);
// The base name of a plug-in file: without its kind prefix and without
// ".so" or ".~so". A name without those is returned unchanged.
QString PluginBaseName(const QString& fileName);
// The file name without its extension ("fil_KALDRO.so" -> "fil_KALDRO").
QString PluginModuleName(const QString& fileName);
// "x.so" -> "x.~so" and back; other names are returned unchanged.
QString PluginDisabledFileName(const QString& fileName);
QString PluginEnabledFileName(const QString& fileName);
// The standard plug-in of a kind, which always takes position 0 of its list
// ("mac_KALDRO.so", "fil_KALDRO.so"); archives have none ("").
QString PluginStandardFileName(PluginKind kind);

// The plug-in files of a kind in `dir` (regular files, hidden ones too):
// prefix + "*.so", or prefix + "*.~so" with `disabled`. Sorted by their
// case-folded names, then binary, so that discovery is deterministic.
QStringList PluginDiscover(const QString& dir, PluginKind kind, bool disabled = false);

// A library loaded with dlopen (absolute path, RTLD_NOW | RTLD_LOCAL),
// closed when the object goes away.
class PluginLibrary {
public:
    PluginLibrary() = default;
    ~PluginLibrary();
    PluginLibrary(PluginLibrary&& other) noexcept;
    PluginLibrary& operator=(PluginLibrary&& other) noexcept;
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    // Loads the library at `path`; on failure the result is not loaded and
    // `error` (when given) holds the loader's message.
    static PluginLibrary open(const QString& path, QString* error = nullptr);

    bool isLoaded() const { return handle_ != nullptr; }
    void* handle() const { return handle_; }
    // The address of an exported symbol, or null.
    void* symbol(const char* name) const;
    // Closes the library now.
    void reset();

private:
    void* handle_ = nullptr;
};

// Loads `dir` + "/" + `fileName` and looks up `entryName`; returns an
// unloaded library (and null `entry`) when either fails.
PluginLibrary PluginLoadEntry(const QString& dir, const QString& fileName, const char* entryName,
                              void** entry);

// A host buffer of N units, zero-filled, handed to a plug-in to fill.
template <std::size_t N> struct PluginBuffer {
    char16_t units[N] = {};

    char16_t* data() { return units; }
    void clear() {
        for (char16_t& unit : units)
            unit = 0;
    }
    // The text that the plug-in wrote, read within the buffer: the last unit
    // is forced to NUL first.
    QString text() {
        units[N - 1] = 0;
        std::size_t length = 0;
        while (units[length] != 0)
            ++length;
        return QString::fromUtf16(units, qsizetype(length));
    }
};

// Reads a fixed text field of `units` units that may fill the field
// without a terminator.
QString pluginFieldText(const char16_t* field, std::size_t units);

// A text that a plug-in returned, copied at once; null counts as "".
QString pluginResultText(const char16_t* text);

// A NUL-terminated UTF-16 pointer to the text of `text`, valid while
// `text` lives unchanged; never null (an empty text gives "").
const char16_t* pluginText(const QString& text);

// Calls a plug-in's init callback with PLUGININIT for the plug-in file
// `fileName` (pluginName is the file name without extension).
void PluginCallInit(PLUGININITPROC init, const PluginEnvironment& environment, const QString& fileName);

// Asks getInfo for every index from 0 to count - 1 and returns the name and
// description of each. The two host buffers are cleared before each call and
// read within their size after it.
std::vector<std::pair<QString, QString>> PluginReadInfo(PLUGINGETINFOPROC getInfo, int count);

// Calls a plug-in's setup callback (when it has one) with the main window's
// bounds.
void PluginCallSetup(PLUGINSETUPPROC setup, PLUGINBOUNDS bounds);

// One function of a macro plug-in or one filter of a filter plug-in. The
// function is enabled exactly when it has a parameter block; blocks are
// zero-filled when allocated.
template <typename Block> struct PluginFunction {
    int number = 0;
    QString name;
    QString description;
    std::unique_ptr<Block> param;

    bool enabled() const { return param != nullptr; }
    void enable() {
        if (!param)
            param = std::make_unique<Block>();
    }
    void disable() { param.reset(); }
};

// The functions of a macro or filter plug-in as getInfo describes them
// (see PluginReadInfo), numbered from 0 and all disabled.
template <typename Block>
std::vector<PluginFunction<Block>> PluginReadFunctions(PLUGINGETINFOPROC getInfo, int count) {
    std::vector<PluginFunction<Block>> functions;
    int number = 0;
    for (auto& [name, description] : PluginReadInfo(getInfo, count)) {
        PluginFunction<Block> function;
        function.number = number++;
        function.name = std::move(name);
        function.description = std::move(description);
        functions.push_back(std::move(function));
    }
    return functions;
}

// Puts a newly bound plug-in record into its host's list: the standard
// plug-in of its kind goes to the front, every other one to the end.
// Returns the record, now owned by the list.
template <typename Record>
Record& PluginInsert(std::vector<std::unique_ptr<Record>>& plugins, PluginKind kind,
                     std::unique_ptr<Record> plugin) {
    Record& record = *plugin;
    if (record.fileName == PluginStandardFileName(kind))
        plugins.insert(plugins.begin(), std::move(plugin));
    else
        plugins.push_back(std::move(plugin));
    return record;
}
