#include "pages/grouptrees.h"

#include "engine/plugins/filterhost.h"
#include "engine/text/inidocument.h"

#include <algorithm>

namespace {

const QString FilterSection = QStringLiteral("Filter");
const QString RegularSection = QStringLiteral("Regular");

// Reads the groups of a section; `readItem` turns an item's value into the
// group's items. A count beyond the keys the section holds cannot be met:
// it is bounded by them, so a damaged file reads quickly.
template <typename Group, typename ItemReader>
QList<Group> readGroups(const IniDocument& data, const QString& section, ItemReader readItem) {
    const int keys = int(data.keys(section).size());
    const int groups = std::clamp(data.readInteger(section, QStringLiteral("Count"), 0), 0, keys);
    QList<Group> tree;
    for (int g = 1; g <= groups; ++g) {
        const QString prefix = QStringLiteral("G%1").arg(g);
        Group group;
        group.text = data.readString(section, prefix + QStringLiteral("Name"));
        const int items = std::clamp(data.readInteger(section, prefix + QStringLiteral("Count"), 0), 0, keys);
        for (int i = 1; i <= items; ++i)
            readItem(data.readString(section, prefix + QStringLiteral("Item%1").arg(i)), group.items);
        tree.append(group);
    }
    return tree;
}

int numberOr0(const QString& text) {
    bool ok = false;
    const int number = text.toInt(&ok);
    return ok ? number : 0;
}

} // namespace

FilterTree ReadFilterSection(const IniDocument& data, FilterHost& host) {
    return readGroups<FilterTreeGroup>(data, FilterSection, [&](const QString& value, auto& items) {
        const qsizetype first = value.indexOf(u',');
        const qsizetype last = value.lastIndexOf(u',');
        const int pluginNumber = numberOr0(first < 0 ? value : value.left(first));
        const int number = numberOr0(value.mid(last + 1));
        const QString base = data.readString(FilterSection, QStringLiteral("DLL-%1").arg(pluginNumber));
        if (base.isEmpty())
            return;
        FilterTreeItem item;
        item.text = first < last ? value.mid(first + 1, last - first - 1) : QString();
        item.plugin = host.pluginPosition(base);
        item.number = number;
        items.append(item);
        if (item.plugin < 0)
            return;
        auto& functions = host.FilterPlugins[size_t(item.plugin)]->functions;
        if (number >= 0 && number < int(functions.size()))
            functions[size_t(number)].enable();
    });
}

RegularPartTree ReadRegularSection(const IniDocument& data) {
    return readGroups<RegularPartGroup>(data, RegularSection, [](const QString& value, auto& items) {
        RegularPart part;
        const QChar last = value.isEmpty() ? QChar() : value.back();
        part.slot = last >= u'0' && last <= u'2' ? last.unicode() - u'0' : 0;
        part.text = value.left(std::max<qsizetype>(0, value.size() - 2));
        items.append(part);
    });
}
