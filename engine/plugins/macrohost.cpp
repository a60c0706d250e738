#include "engine/plugins/macrohost.h"

#include "engine/text/paths.h"
#include "engine/worklist/worklist.h"

#include <utility>

namespace {

bool isCommandLetter(QChar c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

// Forgets the texts of the last call, which pointed at the converter's locals.
void clearTexts(MACPLUGINPARAM& block) {
    block.param = nullptr;
    block.folder = nullptr;
    block.fileName = nullptr;
    block.name = nullptr;
}

// How the shared binding reads a macro plug-in's table.
struct MacroPluginKind {
    using Record = TMACPLUGIN;
    using Table = MACPLUGINTABLE;
    using Entry = MACPLUGINPROC;
    static constexpr PluginKind kind = PluginKind::Macro;
    static constexpr const char* entryName = KALDRO_MAC_ENTRY;

    // Only the settings dialog is optional.
    static bool complete(const Table& table) {
        return table.macInit && table.macGetInfo && table.macParamDialog && table.macExecute &&
               table.macFinish;
    }
    static void take(Record& record, const Table& table) {
        record.macInit = table.macInit;
        record.macGetInfo = table.macGetInfo;
        record.macSetup = table.macSetup;
        record.macParamDialog = table.macParamDialog;
        record.macExecute = table.macExecute;
        record.macFinish = table.macFinish;
    }
    static PLUGININITPROC init(const Record& record) { return record.macInit; }
    static PLUGINGETINFOPROC getInfo(const Record& record) { return record.macGetInfo; }
    static PLUGINFINISHPROC finish(const Record& record) { return record.macFinish; }
};

using MacroBinding = PluginBinding<MacroPluginKind>;

} // namespace

MacroHost::MacroHost(const WorkListState& work)
    : work_(work) {}

MacroHost::~MacroHost() {
    MacroFree(false);
}

QStringList MacroHost::MacroLoad(const PluginEnvironment& environment) {
    MacroFree(false);
    environment_ = environment;
    return MacroBinding::loadAll(MacroPlugins, environment_);
}

bool MacroHost::MacroLoadPlugin(const QString& fileName, QString* refusal) {
    return MacroBinding::load(MacroPlugins, environment_, fileName, refusal);
}

bool MacroHost::bindPlugin(const QString& fileName, MACPLUGINPROC entry, QString* refusal) {
    return entry && MacroBinding::bind(MacroPlugins, environment_, fileName, PluginLibrary(), entry, refusal);
}

void MacroHost::unloadPlugin(int position) {
    if (position < 0 || position >= int(MacroPlugins.size()))
        return;
    // Calls into the removed plug-in go with it.
    const TMACPLUGIN* gone = MacroPlugins[size_t(position)].get();
    for (auto& tokens : MacroTokens) {
        std::erase_if(tokens, [gone](const MacroToken& token) {
            return token.kind == MacroToken::Kind::Call && token.call.plugin == gone;
        });
    }
    MacroBinding::unload(MacroPlugins, position);
}

void MacroHost::MacroFree(bool keepPlugins) {
    for (auto& tokens : MacroTokens)
        tokens.clear();
    if (keepPlugins)
        return;
    MacroBinding::unloadAll(MacroPlugins);
    MacroLetters.fill(MacroLetter());
}

int MacroHost::MacroLetterSlot(QChar letter) {
    if (letter >= u'A' && letter <= u'Z')
        return 2 * (letter.unicode() - u'A');
    if (letter >= u'a' && letter <= u'z')
        return 2 * (letter.unicode() - u'a') + 1;
    return -1;
}

int MacroHost::pluginPosition(const QString& fileName) const {
    for (size_t i = 0; i < MacroPlugins.size(); ++i) {
        if (MacroPlugins[i]->fileName == fileName)
            return int(i);
    }
    return -1;
}

const TMACPLUGINEXEC* MacroHost::boundFunction(int slot, int* pluginNo) const {
    if (slot < 0 || slot >= LetterCount)
        return nullptr;
    const MacroLetter& letter = MacroLetters[size_t(slot)];
    const int position = pluginPosition(letter.fileName);
    if (position < 0)
        return nullptr;
    const TMACPLUGIN& plugin = *MacroPlugins[size_t(position)];
    if (letter.number < 0 || letter.number >= int(plugin.functions.size()))
        return nullptr;
    if (pluginNo)
        *pluginNo = position;
    return &plugin.functions[size_t(letter.number)];
}

std::optional<QString> MacroHost::paramDialog(int slot, const QString& itemText, PLUGINBOUNDS bounds) const {
    int pluginNo = -1;
    const TMACPLUGINEXEC* function = boundFunction(slot, &pluginNo);
    if (!function)
        return std::nullopt;
    MACPLUGINCOMMAND command{};
    command.index = function->number;
    command.letter = slot % 2 == 0 ? char16_t(u'A' + slot / 2) : char16_t(u'a' + slot / 2);
    command.itemText = pluginText(itemText);
    const char16_t* result = MacroPlugins[size_t(pluginNo)]->macParamDialog(&command, &bounds);
    if (!result)
        return std::nullopt;
    return pluginResultText(result);
}

void MacroHost::appendLiteral(int listNo, const QString& text) {
    MacroToken token;
    token.text = text;
    MacroTokens[size_t(listNo)].push_back(std::move(token));
}

void MacroHost::MacroParse(const QString& format, int listNo) {
    if (listNo == 2) {
        MacroToken marker;
        marker.kind = MacroToken::Kind::KeepExtension;
        marker.text = QStringLiteral(" ");
        MacroTokens[1].push_back(std::move(marker));
        return;
    }
    if (listNo != 0 && listNo != 1)
        return;

    QString rest = format;
    while (!rest.isEmpty()) {
        const qsizetype slash = rest.indexOf(u'/');
        if (slash < 0) {
            appendLiteral(listNo, rest);
            break;
        }
        if (slash > 0) {
            appendLiteral(listNo, rest.left(slash));
            rest.remove(0, slash);
            continue;
        }
        if (rest.size() == 1) {
            appendLiteral(listNo, rest);
            break;
        }
        const QChar next = rest.at(1);
        if (next == u'/') {
            appendLiteral(listNo, QStringLiteral("/"));
            rest.remove(0, 2);
            continue;
        }
        if (!isCommandLetter(next)) {
            // The unit after the "/" is read in the next pass.
            appendLiteral(listNo, QStringLiteral("/"));
            rest.remove(0, 1);
            continue;
        }
        int pluginNo = -1;
        const TMACPLUGINEXEC* function = boundFunction(MacroLetterSlot(next), &pluginNo);
        if (!function || !function->enabled()) {
            // Unbound, not loaded or disabled: the command stays text.
            appendLiteral(listNo, rest.left(2));
            rest.remove(0, 2);
            continue;
        }
        MacroToken call;
        call.kind = MacroToken::Kind::Call;
        call.call.plugin = MacroPlugins[size_t(pluginNo)].get();
        call.call.functionNo = function->number;
        call.call.param = MacroParseParam(rest);
        MacroTokens[size_t(listNo)].push_back(std::move(call));
    }
}

QString MacroHost::MacroParseParam(QString& rest) {
    rest.remove(0, 2);
    if (!rest.startsWith(u'<'))
        return QString();
    QString param;
    bool quoted = false;
    for (qsizetype i = 1; i < rest.size(); ++i) {
        const QChar c = rest.at(i);
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < rest.size() && rest.at(i + 1) == u'"') {
                    // A doubled quote inside a quoted run stands for one.
                    ++i;
                } else {
                    quoted = false;
                }
            }
            param.append(c);
            continue;
        }
        if (c == u'>') {
            rest.remove(0, i + 1);
            return param;
        }
        if (c == u'"')
            quoted = true;
        param.append(c);
    }
    // No unquoted ">": only the "<" goes, the rest is format text.
    rest.remove(0, 1);
    return QString();
}

QString MacroHost::MacroConvert(int index, const QString& folderText, bool archiveFlag) {
    if (index < 0) {
        runCounter_ = index + 1;
        return QString();
    }
    if (index >= work_.count())
        return QString();

    ++runCounter_;
    for (auto& plugin : MacroPlugins) {
        for (TMACPLUGINEXEC& function : plugin->functions) {
            if (function.param)
                function.param->callCount = 0;
        }
    }

    const TLISTDATAWORK& entry = work_.at(index);
    const QString name = work_.peekCurrentName(index);
    nameText_.assign(reinterpret_cast<const char16_t*>(name.constData()), static_cast<size_t>(name.size()));
    // The folder and the name on disk, made for the first call that needs them.
    bool located = false;
    const auto locate = [&] {
        if (located)
            return;
        located = true;
        const QStringView path = entry.path;
        const qsizetype slash = path.lastIndexOf(u'/');
        // As ParentDir: the delimiter is kept only where the folder is the root.
        const QStringView folder = archiveFlag  ? QStringView(folderText)
                                   : slash < 0  ? QStringView()
                                   : slash == 0 ? path.left(1)
                                                : path.left(slash);
        // Entries of one folder follow each other: its text is mostly there.
        if (QStringView(folderText_.data(), static_cast<qsizetype>(folderText_.size())) != folder)
            folderText_.assign(reinterpret_cast<const char16_t*>(folder.utf16()),
                               static_cast<size_t>(folder.size()));
        const QStringView fileName = path.mid(slash + 1);
        fileNameText_.assign(reinterpret_cast<const char16_t*>(fileName.utf16()),
                             static_cast<size_t>(fileName.size()));
    };

    // The function of a call token when it may still be called.
    const auto callable = [](const CnvData& call) -> std::pair<TMACPLUGIN*, TMACPLUGINEXEC*> {
        TMACPLUGIN* plugin = call.plugin;
        if (!plugin || call.functionNo < 0 || call.functionNo >= int(plugin->functions.size()))
            return {nullptr, nullptr};
        TMACPLUGINEXEC* function = &plugin->functions[size_t(call.functionNo)];
        return function->param ? std::pair{plugin, function} : std::pair<TMACPLUGIN*, TMACPLUGINEXEC*>{};
    };

    if (runCounter_ == 0) {
        // A preview: every call of the formats is announced first.
        for (const auto& tokens : MacroTokens) {
            for (const MacroToken& token : tokens) {
                if (token.kind != MacroToken::Kind::Call)
                    continue;
                if (TMACPLUGIN* plugin = callable(token.call).first)
                    plugin->macExecute(nullptr);
            }
        }
    }

    // The name list straight into the result, the extension list into a
    // text kept for the next entry; then name "." extension.
    result_.resize(0);
    result_.reserve(name.size() + 32);
    extension_.resize(0);
    for (size_t listNo = 0; listNo < MacroTokens.size(); ++listNo) {
        QString& out = listNo == 0 ? result_ : extension_;
        for (const MacroToken& token : MacroTokens[listNo]) {
            switch (token.kind) {
            case MacroToken::Kind::Literal:
                out += token.text;
                break;
            case MacroToken::Kind::KeepExtension: {
                const qsizetype dot = extensionDot(name);
                if (dot >= 0)
                    out += QStringView(name).mid(dot + 1);
                break;
            }
            case MacroToken::Kind::Call: {
                const auto [plugin, function] = callable(token.call);
                if (!function)
                    break;
                locate();
                MACPLUGINPARAM& block = *function->param;
                block.index = function->number;
                block.param = pluginText(token.call.param);
                block.folder = folderText_.c_str();
                block.fileName = fileNameText_.c_str();
                block.name = nameText_.c_str();
                block.archive = archiveFlag ? 1 : 0;
                block.groupStart = entry.groupMark == 3 ? 1 : 0;
                block.sequence = runCounter_;
                block.callCount = PluginNextCallCount(block.callCount);
                if (const char16_t* text = plugin->macExecute(&block))
                    out += QStringView(text);
                clearTexts(block);
                break;
            }
            }
        }
    }
    if (!extension_.isEmpty())
        result_.append(u'.').append(extension_);
    return result_;
}
