#pragma once

// What the three plug-in hosts (macro, filter, archive) share: the file-name
// rules of plug-in libraries, discovery in the program folder, the dlopen
// handle, and the safe reading and passing of UTF-16 texts.

#include "kaldroplugin.h"

#include <QDir>
#include <QLoggingCategory>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

enum class PluginKind { Macro, Filter, Archive };

// Plug-in files that do not load (the loader's own message) and libraries
// without the entry point of their kind: for developers, on stderr unless
// the category is switched off. The user is not told about such files.
Q_DECLARE_LOGGING_CATEGORY(lcPluginLoad)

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

    // Loads the library at `path`; on failure the result is not loaded,
    // `error` (when given) holds the loader's message and the failure is
    // logged (lcPluginLoad).
    static PluginLibrary open(const QString& path, QString* error = nullptr);
    // Loads the library at `path` as open does, without any message.
    static PluginLibrary openQuietly(const QString& path);

    bool isLoaded() const { return handle_ != nullptr; }
    void* handle() const { return handle_; }
    // The address of an exported symbol, or null.
    void* symbol(const char* name) const;
    // Closes the library now.
    void reset();

private:
    void* handle_ = nullptr;
};

// Loads every enabled plug-in library of each kind in `dir`, without
// messages. Loading maps and relocates a library with the ones it needs,
// which a helper thread can do while the window is still being built; the
// binding's own open then finds the library loaded and only takes a
// reference, and reports what does not load. Dropping the result releases
// the libraries that no host has bound meanwhile.
std::vector<PluginLibrary> PluginPreload(const QString& dir);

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
// `text` lives unchanged; never null (an empty text gives ""). Only named
// texts are taken: the text must outlive the plug-in's call.
const char16_t* pluginText(const QString& text);
const char16_t* pluginText(QString&&) = delete;

// The count of one more call with a parameter block, whose count the plug-in
// may have changed: it stops at the largest value instead of overflowing.
constexpr int32_t PluginNextCallCount(int32_t count) {
    return count < INT32_MAX ? count + 1 : count;
}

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
    using ParamBlock = Block;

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

// ---- Binding ------------------------------------------------------------------

// The most functions (or filters) a plug-in may report. The host asks for and
// keeps a record of every one, so a plug-in that reports more is refused.
inline constexpr int PluginFunctionLimit = 10000;

// What every host record holds besides its callbacks.
struct PluginRecord {
    QString fileName; // as found, e.g. "fil_KALDRO.so"
    QString name;     // display name
    QString info;     // information text
    PluginLibrary module;
};

// The message for a plug-in refused because of the function count it reported.
QString PluginCountRefusal(const QString& fileName, int count);

// The host buffers that a table points to while the entry point fills it.
struct PluginTableTexts {
    PluginBuffer<KALDRO_PLUGIN_NAME_UNITS> name;
    PluginBuffer<KALDRO_PLUGIN_INFO_UNITS> info;
    PluginBuffer<KALDRO_ARC_EXT_UNITS> extension; // for tables with an extBuffer
};

// Discovery, binding and unloading of one kind of plug-in, for the list of
// records of its host. Kind describes the kind:
//   Record               the host record, a PluginRecord with the callbacks
//   Table, Entry         the table and the entry point's type
//   kind, entryName      the kind (file-name prefix) and the entry point's name
//   complete(table)      whether every callback that the host calls is set
//   take(record, table)  copies the callbacks into the record
//   init(record), finish(record)
// A table with a count describes functions: the record gets its `functions`
// through getInfo(record) (see PluginReadFunctions). A table with an
// extBuffer gives the record its `extension`.
template <typename Kind> struct PluginBinding {
    using Record = typename Kind::Record;
    using Entry = typename Kind::Entry;
    using List = std::vector<std::unique_ptr<Record>>;

    // Binds every plug-in file of the kind in the environment's folder, in
    // discovery order (none when the folder is empty); returns the refusals
    // to show to the user.
    static QStringList loadAll(List& plugins, const PluginEnvironment& environment) {
        QStringList refusals;
        if (environment.pluginDir.isEmpty())
            return refusals;
        for (const QString& fileName : PluginDiscover(environment.pluginDir, Kind::kind)) {
            QString refusal;
            if (!load(plugins, environment, fileName, &refusal) && !refusal.isEmpty())
                refusals.append(refusal);
        }
        return refusals;
    }

    // Loads one library of the environment's folder and binds it (see bind).
    static bool load(List& plugins, const PluginEnvironment& environment, const QString& fileName,
                     QString* refusal) {
        PluginLibrary library = PluginLibrary::open(QDir(environment.pluginDir).filePath(fileName));
        if (!library.isLoaded())
            return false;
        const auto entry = reinterpret_cast<Entry>(library.symbol(Kind::entryName));
        if (!entry) {
            qCWarning(lcPluginLoad, "%s has no entry point %s", qPrintable(fileName), Kind::entryName);
            return false;
        }
        return bind(plugins, environment, fileName, std::move(library), entry, refusal);
    }

    // Calls the entry point with a table whose buffers are host buffers and
    // nothing else is set, checks what it filled, and puts the new record
    // into the list: the standard plug-in of the kind goes to the front,
    // every other one to the end. Then init is called and the functions are
    // read. A plug-in that answers anything but KALDRO_PLUGIN_RESULT or lacks
    // a callback is left out silently; one that reports a function count
    // outside 0 to PluginFunctionLimit is left out with a message in
    // `refusal` (when given). The library is closed when it is left out.
    static bool bind(List& plugins, const PluginEnvironment& environment, const QString& fileName,
                     PluginLibrary library, Entry entry, QString* refusal) {
        PluginTableTexts texts;
        typename Kind::Table table{};
        table.nameBuffer = texts.name.data();
        table.infoBuffer = texts.info.data();
        if constexpr (requires { table.extBuffer; })
            table.extBuffer = texts.extension.data();
        if (entry(&table) != KALDRO_PLUGIN_RESULT || !Kind::complete(table))
            return false;
        if constexpr (requires { table.count; }) {
            if (table.count < 0 || table.count > PluginFunctionLimit) {
                if (refusal)
                    *refusal = PluginCountRefusal(fileName, table.count);
                return false;
            }
        }

        auto plugin = std::make_unique<Record>();
        plugin->fileName = fileName;
        plugin->name = texts.name.text();
        plugin->info = texts.info.text();
        if constexpr (requires { table.extBuffer; })
            plugin->extension = texts.extension.text();
        plugin->module = std::move(library);
        Kind::take(*plugin, table);

        Record& record = *plugin;
        const QString standard = PluginStandardFileName(Kind::kind);
        if (!standard.isEmpty() && fileName == standard)
            plugins.insert(plugins.begin(), std::move(plugin));
        else
            plugins.push_back(std::move(plugin));
        PluginCallInit(Kind::init(record), environment, fileName);
        if constexpr (requires { table.count; }) {
            using Block = typename decltype(record.functions)::value_type::ParamBlock;
            record.functions = PluginReadFunctions<Block>(Kind::getInfo(record), table.count);
        }
        return true;
    }

    // Unloads the plug-in at `position` and removes it from the list; the
    // later ones move up. A position outside the list does nothing.
    static void unload(List& plugins, int position) {
        if (position < 0 || position >= int(plugins.size()))
            return;
        std::unique_ptr<Record> plugin = std::move(plugins[std::size_t(position)]);
        plugins.erase(plugins.begin() + position);
        release(*plugin);
    }

    // Unloads every plug-in in list order and empties the list.
    static void unloadAll(List& plugins) {
        for (auto& plugin : plugins)
            release(*plugin);
        plugins.clear();
    }

private:
    // Frees the functions and their blocks, calls finish and closes the library.
    static void release(Record& plugin) {
        if constexpr (requires { plugin.functions; })
            plugin.functions.clear();
        Kind::finish(plugin)();
        plugin.module.reset();
    }
};
