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

// How the shared binding reads a filter plug-in's table.
struct FilterPluginKind {
    using Record = TFILPLUGIN;
    using Table = FILPLUGINTABLE;
    using Entry = FILPLUGINPROC;
    static constexpr PluginKind kind = PluginKind::Filter;
    static constexpr const char* entryName = KALDRO_FIL_ENTRY;

    // Only the settings dialog is optional.
    static bool complete(const Table& table) {
        return table.filInit && table.filGetInfo && table.filExecute && table.filFinish;
    }
    static void take(Record& record, const Table& table) {
        record.filInit = table.filInit;
        record.filGetInfo = table.filGetInfo;
        record.filSetup = table.filSetup;
        record.filExecute = table.filExecute;
        record.filFinish = table.filFinish;
    }
    static PLUGININITPROC init(const Record& record) { return record.filInit; }
    static PLUGINGETINFOPROC getInfo(const Record& record) { return record.filGetInfo; }
    static PLUGINFINISHPROC finish(const Record& record) { return record.filFinish; }
};

using FilterBinding = PluginBinding<FilterPluginKind>;

} // namespace

FilterHost::FilterHost(const WorkListState& work)
    : work_(work) {}

FilterHost::~FilterHost() {
    FilterFree(false);
}

QStringList FilterHost::FilterLoad(const PluginEnvironment& environment) {
    FilterFree(false);
    environment_ = environment;
    return FilterBinding::loadAll(FilterPlugins, environment_);
}

bool FilterHost::FilterLoadPlugin(const QString& fileName, QString* refusal) {
    return FilterBinding::load(FilterPlugins, environment_, fileName, refusal);
}

bool FilterHost::bindPlugin(const QString& fileName, FILPLUGINPROC entry, QString* refusal) {
    return entry &&
           FilterBinding::bind(FilterPlugins, environment_, fileName, PluginLibrary(), entry, refusal);
}

void FilterHost::unloadPlugin(int position) {
    if (position < 0 || position >= int(FilterPlugins.size()))
        return;
    const TFILPLUGIN* gone = FilterPlugins[size_t(position)].get();
    std::erase_if(FilterSteps, [gone](const FilterStep& step) { return step.plugin == gone; });
    FilterBinding::unload(FilterPlugins, position);
}

void FilterHost::FilterFree(bool keepPlugins) {
    FilterSteps.clear();
    if (keepPlugins)
        return;
    FilterBinding::unloadAll(FilterPlugins);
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
    // A missing letter reads as "-", which every filter takes as "not set".
    for (int i = 0; i < OptionCount; ++i)
        FilOptions[size_t(i)] = i < options.size() ? options.at(i).unicode() : u'-';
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
    const QString name = work_.peekCurrentName(index);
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
        block.callCount = PluginNextCallCount(block.callCount);
        QString result = pluginResultText(step.plugin->filExecute(&block));
        clearTexts(block);
        text = std::move(result);
    }
    return replaceNamePart(name, part, text);
}
