#include "pages/macrocommands.h"

#include "engine/plugins/macrohost.h"
#include "engine/text/inidocument.h"

#include <algorithm>

namespace {

const QString MacroSection = QStringLiteral("Macro");

// "base,number" -> the binding; a value without a number after its last
// comma leaves the letter unbound.
MacroLetter parseBinding(const QString& value) {
    const qsizetype comma = value.lastIndexOf(u',');
    if (comma < 0)
        return {};
    bool ok = false;
    const int number = value.mid(comma + 1).toInt(&ok);
    if (!ok || number < 0)
        return {};
    return MacroLetter{PluginFileName(PluginKind::Macro, value.left(comma)), number};
}

} // namespace

int MacroCommandSlot(QStringView itemText) {
    const qsizetype n = itemText.size();
    if (n < 4 || itemText[n - 1] != u')' || itemText[n - 3] != u'/' || itemText[n - 4] != u'(')
        return -1;
    return MacroHost::MacroLetterSlot(itemText[n - 2]);
}

MacroCommandTree ReadMacroSection(const IniDocument& data, MacroHost& host) {
    for (QChar upper = u'A'; upper <= u'Z'; upper = QChar(upper.unicode() + 1)) {
        const QChar lower = upper.toLower();
        host.MacroLetters[size_t(MacroHost::MacroLetterSlot(upper))] =
            parseBinding(data.readString(MacroSection, QStringLiteral("DLL-") + upper));
        host.MacroLetters[size_t(MacroHost::MacroLetterSlot(lower))] =
            parseBinding(data.readString(MacroSection, QStringLiteral("DLL_") + lower));
    }

    // A count beyond the keys the section holds cannot be met: it is
    // bounded by them, so a damaged file reads quickly.
    const int keys = int(data.keys(MacroSection).size());
    const int groups = std::clamp(data.readInteger(MacroSection, QStringLiteral("Count"), 0), 0, keys);
    MacroCommandTree tree;
    for (int g = 1; g <= groups; ++g) {
        const QString prefix = QStringLiteral("G%1").arg(g);
        MacroCommandGroup group;
        group.text = data.readString(MacroSection, prefix + QStringLiteral("Name"));
        const int items =
            std::clamp(data.readInteger(MacroSection, prefix + QStringLiteral("Count"), 0), 0, keys);
        for (int i = 1; i <= items; ++i) {
            const QString item = data.readString(MacroSection, prefix + QStringLiteral("Item%1").arg(i));
            const int slot = MacroCommandSlot(item);
            if (slot < 0 || host.MacroLetters[size_t(slot)].number < 0)
                continue;
            group.items.append(item);
            const MacroLetter& letter = host.MacroLetters[size_t(slot)];
            const int position = host.pluginPosition(letter.fileName);
            if (position < 0)
                continue;
            auto& functions = host.MacroPlugins[size_t(position)]->functions;
            if (letter.number < int(functions.size()))
                functions[size_t(letter.number)].enable();
        }
        tree.append(group);
    }
    return tree;
}
