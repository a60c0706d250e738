#include "engine/plugins/filterhost.h"

#include "engine/text/paths.h"
#include "engine/worklist/worklist.h"

#include <utility>

namespace {

// Forgets the texts of the last call, which pointed at the converter's locals.
void clearTexts(FILPLUGINPARAM& block) {
    block.delimiters = nullptr;
    block.folder = nullptr;
    block.fileName = nullptr;
    block.name = nullptr;
}

NamePart chosenPart(char16_t letter) {
    if (letter == u'F')
        return NamePart::Base;
    if (letter == u'E')
        return NamePart::Extension;
    return NamePart::Whole;
}

} // namespace

FilterHost::FilterHost(const WorkListState& work)
    : work_(work) {}

FilterHost::~FilterHost() {
    FilterFree(false);
}

void FilterHost::FilterLoad(const PluginEnvironment& environment) {
    FilterFree(false);
    environment_ = environment;
    if (environment_.pluginDir.isEmpty())
        return;
    for (const QString& fileName : PluginDiscover(environment_.pluginDir, PluginKind::Filter))
        FilterLoadPlugin(fileName);
}

bool FilterHost::FilterLoadPlugin(const QString& fileName) {
    void* entry = nullptr;
    PluginLibrary library = PluginLoadEntry(environment_.pluginDir, fileName, KALDRO_FIL_ENTRY, &entry);
    if (!entry)
        return false;
    return bind(fileName, std::move(library), reinterpret_cast<FILPLUGINPROC>(entry));
}

bool FilterHost::bindPlugin(const QString& fileName, FILPLUGINPROC entry) {
    return entry && bind(fileName, PluginLibrary(), entry);
}

bool FilterHost::bind(const QString& fileName, PluginLibrary library, FILPLUGINPROC entry) {
    PluginBuffer<KALDRO_PLUGIN_NAME_UNITS> nameBuffer;
    PluginBuffer<KALDRO_PLUGIN_INFO_UNITS> infoBuffer;
    FILPLUGINTABLE table{};
    table.nameBuffer = nameBuffer.data();
    table.infoBuffer = infoBuffer.data();
    if (entry(&table) != KALDRO_PLUGIN_RESULT)
        return false;
    // Only the settings dialog is optional; a plug-in without one of the
    // other callbacks cannot be called safely.
    if (!table.filInit || !table.filGetInfo || !table.filExecute || !table.filFinish)
        return false;

    auto plugin = std::make_unique<TFILPLUGIN>();
    plugin->fileName = fileName;
    plugin->name = nameBuffer.text();
    plugin->info = infoBuffer.text();
    plugin->module = std::move(library);
    plugin->filInit = table.filInit;
    plugin->filGetInfo = table.filGetInfo;
    plugin->filSetup = table.filSetup;
    plugin->filExecute = table.filExecute;
    plugin->filFinish = table.filFinish;
    TFILPLUGIN& record = PluginInsert(FilterPlugins, PluginKind::Filter, std::move(plugin));
    PluginCallInit(record.filInit, environment_, fileName);
    record.functions = PluginReadFunctions<FILPLUGINPARAM>(record.filGetInfo, table.count);
    return true;
}

void FilterHost::release(std::unique_ptr<TFILPLUGIN> plugin) {
    plugin->functions.clear();
    plugin->filFinish();
    plugin->module.reset();
}

void FilterHost::unloadPlugin(int position) {
    if (position < 0 || position >= int(FilterPlugins.size()))
        return;
    TFILPLUGIN* gone = FilterPlugins[size_t(position)].get();
    std::erase_if(FilterSteps, [gone](const FilterStep& step) { return step.plugin == gone; });
    std::unique_ptr<TFILPLUGIN> plugin = std::move(FilterPlugins[size_t(position)]);
    FilterPlugins.erase(FilterPlugins.begin() + position);
    release(std::move(plugin));
}

void FilterHost::FilterFree(bool keepPlugins) {
    FilterSteps.clear();
    if (keepPlugins)
        return;
    for (auto& plugin : FilterPlugins)
        release(std::move(plugin));
    FilterPlugins.clear();
}

bool FilterHost::parseChainItem(const QString& item, QString* base, int* number) {
    // A base name may itself contain "-": the number follows the last one.
    const qsizetype dash = item.lastIndexOf(u'-');
    if (dash < 0)
        return false;
    const QStringView digits = QStringView(item).mid(dash + 1);
    if (digits.isEmpty() || digits.size() > 9)
        return false;
    int value = 0;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return false;
        value = value * 10 + (c.unicode() - u'0');
    }
    *base = item.left(dash);
    *number = value;
    return true;
}

int FilterHost::pluginPosition(const QString& base) const {
    const QString fileName = PluginFileName(PluginKind::Filter, base);
    for (size_t i = 0; i < FilterPlugins.size(); ++i) {
        if (FilterPlugins[i]->fileName.compare(fileName, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

void FilterHost::FilterSet(const QString& chain, const QString& options) {
    for (const QString& item : chain.split(u'>', Qt::SkipEmptyParts)) {
        QString base;
        int number = 0;
        if (!parseChainItem(item, &base, &number))
            continue;
        const int position = pluginPosition(base);
        if (position < 0)
            continue;
        TFILPLUGIN* plugin = FilterPlugins[size_t(position)].get();
        if (number >= int(plugin->functions.size()))
            continue;
        FilterSteps.push_back(FilterStep{plugin, number});
    }
    for (int i = 0; i < OptionCount; ++i)
        FilOptions[size_t(i)] = i < options.size() ? options.at(i).unicode() : u'\0';
}

QString FilterHost::FilterConvert(int index, const QString& folderText, bool archiveFlag) {
    if (index < 0) {
        runCounter_ = index + 1;
        return QString();
    }
    if (index >= work_.count())
        return QString();

    ++runCounter_;
    for (auto& plugin : FilterPlugins) {
        for (TFILPLUGINEXEC& filter : plugin->functions) {
            if (filter.param)
                filter.param->callCount = 0;
        }
    }

    const TLISTDATAWORK& entry = work_.at(index);
    const QString& name = work_.currentName(index);
    const NamePart part = chosenPart(FilOptions[0]);
    QString text = namePart(name, part);
    const QString folder = archiveFlag ? folderText : ParentDir(entry.path);
    const QString fileName = fileNamePart(entry.path);

    for (const FilterStep& step : FilterSteps) {
        TFILPLUGINEXEC& filter = step.plugin->functions[size_t(step.number)];
        if (!filter.param)
            continue;
        FILPLUGINPARAM& block = *filter.param;
        block.index = filter.number;
        for (int i = 0; i < OptionCount; ++i)
            block.options[i] = FilOptions[size_t(i)];
        block.delimiters = pluginText(delimiter_);
        block.folder = pluginText(folder);
        block.fileName = pluginText(fileName);
        block.name = pluginText(text);
        block.archive = archiveFlag ? 1 : 0;
        block.groupStart = entry.groupMark == 3 ? 1 : 0;
        block.sequence = runCounter_;
        ++block.callCount;
        QString result = pluginResultText(step.plugin->filExecute(&block));
        clearTexts(block);
        text = std::move(result);
    }
    return replaceNamePart(name, part, text);
}
