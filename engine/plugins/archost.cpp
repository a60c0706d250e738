#include "engine/plugins/archost.h"

#include "engine/text/paths.h"
#include "engine/progress/progress.h"

#include <cstring>
#include <utility>

namespace {

// The plug-ins' progress callback carries no context: the sink of the rename
// under way is bound here for the duration of the call.
ProgressSink* renameProgress = nullptr;

void reportRenameProgress(int32_t done) {
    if (renameProgress)
        renameProgress->step(done);
}

class RenameProgressBinding {
public:
    explicit RenameProgressBinding(ProgressSink* sink)
        : previous_(std::exchange(renameProgress, sink)) {}
    ~RenameProgressBinding() { renameProgress = previous_; }
    RenameProgressBinding(const RenameProgressBinding&) = delete;
    RenameProgressBinding& operator=(const RenameProgressBinding&) = delete;

private:
    ProgressSink* previous_;
};

} // namespace

ArcHost::~ArcHost() {
    ArcFree();
}

void ArcHost::ArcLoad(const PluginEnvironment& environment) {
    ArcFree();
    environment_ = environment;
    if (environment_.pluginDir.isEmpty())
        return;
    for (const QString& fileName : PluginDiscover(environment_.pluginDir, PluginKind::Archive))
        ArcLoadPlugin(fileName);
}

bool ArcHost::ArcLoadPlugin(const QString& fileName) {
    void* entry = nullptr;
    PluginLibrary library = PluginLoadEntry(environment_.pluginDir, fileName, KALDRO_ARC_ENTRY, &entry);
    if (!entry)
        return false;
    return bind(fileName, std::move(library), reinterpret_cast<ARCPLUGINPROC>(entry));
}

bool ArcHost::bindPlugin(const QString& fileName, ARCPLUGINPROC entry) {
    return entry && bind(fileName, PluginLibrary(), entry);
}

bool ArcHost::bind(const QString& fileName, PluginLibrary library, ARCPLUGINPROC entry) {
    PluginBuffer<KALDRO_ARC_EXT_UNITS> extBuffer;
    PluginBuffer<KALDRO_PLUGIN_NAME_UNITS> nameBuffer;
    PluginBuffer<KALDRO_PLUGIN_INFO_UNITS> infoBuffer;
    ARCPLUGINTABLE table{};
    table.extBuffer = extBuffer.data();
    table.nameBuffer = nameBuffer.data();
    table.infoBuffer = infoBuffer.data();
    if (entry(&table) != KALDRO_PLUGIN_RESULT)
        return false;
    // Only the settings dialog is optional; a plug-in without one of the
    // other callbacks cannot be called safely.
    if (!table.arcInit || !table.arcFindFirst || !table.arcFindNext || !table.arcFindClose ||
        !table.arcRename || !table.arcFinish)
        return false;

    auto plugin = std::make_unique<TARCPLUGIN>();
    plugin->fileName = fileName;
    plugin->extension = extBuffer.text();
    plugin->name = nameBuffer.text();
    plugin->info = infoBuffer.text();
    plugin->module = std::move(library);
    plugin->arcInit = table.arcInit;
    plugin->arcSetup = table.arcSetup;
    plugin->arcFindFirst = table.arcFindFirst;
    plugin->arcFindNext = table.arcFindNext;
    plugin->arcFindClose = table.arcFindClose;
    plugin->arcRename = table.arcRename;
    plugin->arcFinish = table.arcFinish;
    ArcPlugins.push_back(std::move(plugin));
    PluginCallInit(ArcPlugins.back()->arcInit, environment_, fileName);
    return true;
}

void ArcHost::release(std::unique_ptr<TARCPLUGIN> plugin) {
    plugin->arcFinish();
    plugin->module.reset();
}

void ArcHost::unloadPlugin(int position) {
    if (position < 0 || position >= int(ArcPlugins.size()))
        return;
    std::unique_ptr<TARCPLUGIN> plugin = std::move(ArcPlugins[size_t(position)]);
    ArcPlugins.erase(ArcPlugins.begin() + position);
    release(std::move(plugin));
}

void ArcHost::ArcFree() {
    for (auto& plugin : ArcPlugins)
        release(std::move(plugin));
    ArcPlugins.clear();
}

TARCPLUGIN* ArcHost::ArcPluginFor(const QString& path) const {
    const QString extension = nameDottedExtension(fileNamePart(path));
    if (extension.isEmpty())
        return nullptr;
    for (const auto& plugin : ArcPlugins) {
        if (plugin->extension.compare(extension, Qt::CaseInsensitive) == 0)
            return plugin.get();
    }
    return nullptr;
}

bool ArcHost::ArcRename(bool sortFlag, const QString& archivePath, const std::vector<ArcRenameEntry>& entries,
                        int backupMode, ProgressSink* progress) {
    TARCPLUGIN* plugin = ArcPluginFor(archivePath);
    if (!plugin)
        return false;
    std::vector<ARCRENAMEITEM> items(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
        items[i].index = entries[i].archiveIndex;
        // An entry that is not to be executed is still passed (the sorted
        // rewrite needs every entry), but never with a name.
        items[i].newName = pluginText(entries[i].execute ? entries[i].newName : QString());
    }
    RenameProgressBinding binding(progress);
    const int32_t result = plugin->arcRename(pluginText(archivePath), int32_t(items.size()), items.data(),
                                             sortFlag ? 1 : 0, backupMode, &reportRenameProgress);
    return result == KALDRO_ARC_RENAME_OK;
}

ArcFind::ArcFind(const TARCPLUGIN& plugin)
    : plugin_(plugin) {
    data_.nameBuffer = buffer_.data();
}

ArcFind::~ArcFind() {
    close();
}

void ArcFind::prepare() {
    // Everything but `reserved`, which belongs to the plug-in while a listing is open.
    buffer_.clear();
    const int32_t reserved = data_.reserved;
    std::memset(&data_, 0, sizeof data_);
    data_.reserved = reserved;
    data_.nameBuffer = buffer_.data();
}

void ArcFind::take() {
    name_ = buffer_.text();
    size_ = data_.size;
    // The record is packed: copy the fixed fields out before reading them.
    char16_t time[KALDRO_ARC_TIME_UNITS];
    char16_t attributes[KALDRO_ARC_ATTR_UNITS];
    std::memcpy(time, reinterpret_cast<const char*>(&data_) + offsetof(ARCFINDDATA, time), sizeof time);
    std::memcpy(attributes, reinterpret_cast<const char*>(&data_) + offsetof(ARCFINDDATA, attributes),
                sizeof attributes);
    time_ = pluginFieldText(time, KALDRO_ARC_TIME_UNITS);
    attributes_ = pluginFieldText(attributes, KALDRO_ARC_ATTR_UNITS);
    folder_ = data_.kind == KALDRO_ARC_KIND_FOLDER;
}

int ArcFind::findFirst(const QString& archivePath) {
    close();
    data_.reserved = 0;
    prepare();
    const int result = plugin_.arcFindFirst(pluginText(archivePath), &data_);
    if (result == KALDRO_ARC_FOUND) {
        open_ = true;
        take();
    }
    return result;
}

bool ArcFind::findNext() {
    if (!open_)
        return false;
    prepare();
    if (plugin_.arcFindNext(&data_) != KALDRO_ARC_FOUND)
        return false;
    take();
    return true;
}

void ArcFind::close() {
    if (open_) {
        open_ = false;
        plugin_.arcFindClose(&data_);
    }
}
