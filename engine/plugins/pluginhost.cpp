/*
 * Implements the plug-in helpers that the three hosts share. File names are built from a kind
 * prefix and a ".so" or ".~so" suffix, and discovery filters and sorts a folder's regular files by
 * those names. PluginDiscover feeds both PluginPreload, which opens libraries quietly ahead of
 * time, and the bindings, which open them again through PluginLibrary::open so that failures are
 * logged then. The init and getInfo helpers point the plug-in at host-owned texts and buffers that
 * stay alive through each callback.
 */
#include "engine/plugins/pluginhost.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <dlfcn.h>
#include <utility>

namespace {

constexpr QLatin1StringView EnabledSuffix(".so");
constexpr QLatin1StringView DisabledSuffix(".~so");
// RTLD_NOW resolves every symbol inside dlopen, so a library with an unresolved symbol fails to
// load instead of failing at its first call; RTLD_LOCAL keeps its symbols out of later lookups by
// other libraries.
constexpr int LoadFlags = RTLD_NOW | RTLD_LOCAL;

// An absolute path keeps the loader from searching anywhere else.
QByteArray absoluteNativePath(const QString& path) {
    return QFile::encodeName(QFileInfo(path).absoluteFilePath());
}

} // namespace

Q_LOGGING_CATEGORY(lcPluginLoad, "kaldro.plugins.load")

QString pluginPrefix(PluginKind kind) {
    // Archive, and any value outside the enum, falls through to "arc_".
    switch (kind) {
    case PluginKind::Macro:
        return QStringLiteral("mac_");
    case PluginKind::Filter:
        return QStringLiteral("fil_");
    case PluginKind::Archive:
        break;
    }
    return QStringLiteral("arc_");
}

QString PluginFileName(PluginKind kind, const QString& base) {
    return pluginPrefix(kind) + base + EnabledSuffix;
}

QString PluginBaseName(const QString& fileName) {
    // The extension is stripped before the prefix, so "fil_KALDRO.~so" becomes "fil_KALDRO" and
    // then "KALDRO"; a name with no known prefix keeps its module name.
    QString base = PluginModuleName(fileName);
    for (const PluginKind kind : {PluginKind::Macro, PluginKind::Filter, PluginKind::Archive}) {
        const QString prefix = pluginPrefix(kind);
        if (base.startsWith(prefix))
            return base.mid(prefix.size());
    }
    return base;
}

QString PluginModuleName(const QString& fileName) {
    if (fileName.endsWith(DisabledSuffix))
        return fileName.chopped(DisabledSuffix.size());
    if (fileName.endsWith(EnabledSuffix))
        return fileName.chopped(EnabledSuffix.size());
    return fileName;
}

QString PluginDisabledFileName(const QString& fileName) {
    if (!fileName.endsWith(EnabledSuffix))
        return fileName;
    return fileName.chopped(EnabledSuffix.size()) + DisabledSuffix;
}

QString PluginEnabledFileName(const QString& fileName) {
    if (!fileName.endsWith(DisabledSuffix))
        return fileName;
    return fileName.chopped(DisabledSuffix.size()) + EnabledSuffix;
}

QString PluginStandardFileName(PluginKind kind) {
    // With no standard archive name, bind never moves an archive record to the front.
    if (kind == PluginKind::Archive)
        return QString();
    return PluginFileName(kind, QStringLiteral("KALDRO"));
}

QStringList PluginDiscover(const QString& dir, PluginKind kind, bool disabled) {
    const QString prefix = pluginPrefix(kind);
    const QLatin1StringView suffix = disabled ? DisabledSuffix : EnabledSuffix;
    QStringList names;
    const QDir folder(dir);
    // Regular files only: opening a FIFO or a device to load it could block.
    const QFileInfoList entries = folder.entryInfoList(QDir::Files | QDir::Hidden, QDir::NoSort);
    for (const QFileInfo& info : entries) {
        const QString name = info.fileName();
        // The name must hold both prefix and suffix, though the base between them may be empty
        // ("mac_.so" passes).
        if (name.size() >= prefix.size() + suffix.size() && name.startsWith(prefix) && name.endsWith(suffix))
            names.append(name);
    }
    // Case-folded order first, then binary order to break ties: "Abc.so" and "abc.so" fold equal,
    // and 'A' sorts below 'a', so "Abc.so" comes first.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int folded = a.toCaseFolded().compare(b.toCaseFolded());
        return folded != 0 ? folded < 0 : a < b;
    });
    return names;
}

PluginLibrary::~PluginLibrary() {
    reset();
}

PluginLibrary::PluginLibrary(PluginLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)) {}

PluginLibrary& PluginLibrary::operator=(PluginLibrary&& other) noexcept {
    // Without this guard, a self-move would close the handle and then store the closed one.
    if (this != &other) {
        reset();
        handle_ = std::exchange(other.handle_, nullptr);
    }
    return *this;
}

PluginLibrary PluginLibrary::open(const QString& path, QString* error) {
    PluginLibrary library;
    const QByteArray native = absoluteNativePath(path);
    library.handle_ = dlopen(native.constData(), LoadFlags);
    if (!library.handle_) {
        // dlerror may return null; the message then stays empty.
        const char* message = dlerror();
        const QString text = message ? QString::fromLocal8Bit(message) : QString();
        qCWarning(lcPluginLoad, "%s does not load: %s", native.constData(), qPrintable(text));
        if (error)
            *error = text;
    }
    return library;
}

PluginLibrary PluginLibrary::openQuietly(const QString& path) {
    PluginLibrary library;
    library.handle_ = dlopen(absoluteNativePath(path).constData(), LoadFlags);
    // Reading dlerror here clears the pending message, so a later dlerror does not report this
    // failure.
    if (!library.handle_)
        dlerror(); // the binding reports the failure when it opens the file itself
    return library;
}

std::vector<PluginLibrary> PluginPreload(const QString& dir) {
    std::vector<PluginLibrary> libraries;
    // An empty QDir path would mean the current directory, so nothing is loaded instead.
    if (dir.isEmpty())
        return libraries;
    const QDir folder(dir);
    for (const PluginKind kind : {PluginKind::Macro, PluginKind::Filter, PluginKind::Archive}) {
        for (const QString& fileName : PluginDiscover(dir, kind)) {
            PluginLibrary library = PluginLibrary::openQuietly(folder.filePath(fileName));
            if (library.isLoaded())
                libraries.push_back(std::move(library));
        }
    }
    return libraries;
}

void* PluginLibrary::symbol(const char* name) const {
    return handle_ ? dlsym(handle_, name) : nullptr;
}

void PluginLibrary::reset() {
    if (handle_)
        dlclose(std::exchange(handle_, nullptr));
}

QString pluginFieldText(const char16_t* field, std::size_t units) {
    std::size_t length = 0;
    // Reading stops at the first NUL or after `units` units: a 4-unit field holding "abcd" gives
    // "abcd" without reading past the field.
    while (length < units && field[length] != 0)
        ++length;
    return QString::fromUtf16(field, qsizetype(length));
}

QString pluginResultText(const char16_t* text) {
    return text ? QString::fromUtf16(text) : QString();
}

const char16_t* pluginText(const QString& text) {
    // A static array, so the pointer for an empty text stays valid after the call.
    static const char16_t empty[1] = {0};
    if (text.isEmpty())
        return empty;
    return reinterpret_cast<const char16_t*>(text.utf16());
}

QString PluginCountRefusal(const QString& fileName, int count) {
    return QStringLiteral("プラグイン %1 は関数の数 %2 を報告したため読み込みません (上限 %3)")
        .arg(fileName)
        .arg(count)
        .arg(PluginFunctionLimit);
}

void PluginCallInit(PLUGININITPROC init, const PluginEnvironment& environment, const QString& fileName) {
    // The module name is a local, so its pointer stays valid until init returns.
    const QString moduleName = PluginModuleName(fileName);
    PLUGININIT data{};
    data.hostWindow = environment.hostWindow;
    data.iniPath = pluginText(environment.iniPath);
    data.pluginName = pluginText(moduleName);
    init(&data);
}

std::vector<std::pair<QString, QString>> PluginReadInfo(PLUGINGETINFOPROC getInfo, int count) {
    std::vector<std::pair<QString, QString>> texts;
    PluginBuffer<KALDRO_PLUGIN_NAME_UNITS> name;
    PluginBuffer<KALDRO_PLUGIN_INFO_UNITS> description;
    for (int index = 0; index < count; ++index) {
        // Clearing before each index keeps one function's text from showing up for a later index
        // that the plug-in leaves unwritten.
        name.clear();
        description.clear();
        PLUGININFO info{};
        info.index = index;
        info.nameBuffer = name.data();
        info.descBuffer = description.data();
        getInfo(&info);
        texts.emplace_back(name.text(), description.text());
    }
    return texts;
}

void PluginCallSetup(PLUGINSETUPPROC setup, PLUGINBOUNDS bounds) {
    // A null setup means the plug-in has no settings dialog; the bounds copy lives through the
    // call.
    if (setup)
        setup(&bounds);
}
