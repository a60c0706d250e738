#include "engine/reglists/storedcounts.h"

#include "engine/text/inidocument.h"

#include <algorithm>
#include <vector>

namespace {

const QString CountKey = QStringLiteral("Count");

// A number at `pos` written as the writers write it; advances `pos` past it.
// 0 when there is none (numbers count from 1).
int numberAt(QStringView key, qsizetype& pos) {
    const qsizetype start = pos;
    qint64 number = 0; // ten digits at most
    while (pos < key.size() && pos - start < 10 && key[pos] >= u'0' && key[pos] <= u'9') {
        number = number * 10 + (key[pos].unicode() - u'0');
        ++pos;
    }
    const qsizetype digits = pos - start;
    if (digits == 0 || digits > 9 || key[start] == u'0') {
        pos = start;
        return 0;
    }
    return int(number);
}

bool isLetter(QChar c, char16_t upper) {
    return c.unicode() == upper || c.unicode() == upper + (u'a' - u'A');
}

// The letters of a list kind's item keys (R{i}C ... or N{i} ...).
QStringView itemLetters(int kind) {
    switch (kind) {
    case RegMacro:
        return u"CFE";
    case RegReplace:
        return u"CBAO";
    case RegFilter:
        return u"CFP";
    case RegRegular:
        return u"CPO";
    default:
        return u"NFP";
    }
}

// The upper-case form of `c` when it is one of `letters` (given in upper
// case) in either case, else 0.
char16_t letterIn(QChar c, QStringView letters) {
    for (const QChar l : letters) {
        if (isLetter(c, l.unicode()))
            return l.unicode();
    }
    return 0;
}

int valueNumber(QStringView value) {
    bool ok = false;
    const int number = value.toInt(&ok);
    return ok ? number : 0;
}

// The counts as a reader takes them (see SectionCounts), found in one walk
// over the section's keys; `nested` for sections whose top-level nodes have
// nodes under them.
template <typename Parse>
SectionCounts countsOf(const IniDocument& data, const QString& section, bool nested, Parse parse) {
    // Every taken count is within the number of keys, so only numbers up to
    // it need a place of their own.
    const qsizetype keys = data.keyCount(section);
    struct Under {
        int stored = 0;
        int highest = 0;
        bool seen = false; // the first stored count of a number is the one that counts
    };
    std::vector<Under> unders;
    auto underOf = [&](int number) -> Under* {
        if (!nested || number > keys)
            return nullptr;
        if (unders.size() < size_t(number))
            unders.resize(size_t(number));
        return &unders[size_t(number - 1)];
    };
    int storedTop = 0;
    bool topSeen = false;
    int highestTop = 0;
    data.forEachEntry(section, [&](QStringView key, QStringView value) {
        const NumberedKey k = parse(key);
        switch (k.role) {
        case NumberedKey::Count:
            if (!topSeen)
                storedTop = valueNumber(value);
            topSeen = true;
            break;
        case NumberedKey::SubCount:
            if (Under* under = underOf(k.top); under && !under->seen) {
                under->stored = valueNumber(value);
                under->seen = true;
            }
            break;
        case NumberedKey::Node:
            highestTop = std::max(highestTop, k.top);
            if (k.under > 0) {
                if (Under* under = underOf(k.top))
                    under->highest = std::max(under->highest, k.under);
            }
            break;
        case NumberedKey::Other:
            break;
        }
    });

    SectionCounts counts;
    qsizetype budget = keys;
    auto take = [&](int stored, int highest) {
        const int taken = int(std::clamp<qsizetype>(stored, 0, std::min<qsizetype>(highest, budget)));
        counts.over = counts.over || stored > taken;
        budget -= taken;
        return taken;
    };
    counts.top = take(storedTop, highestTop);
    if (nested) {
        counts.under.reserve(size_t(counts.top));
        for (int i = 1; i <= counts.top; ++i) {
            const Under under = size_t(i) <= unders.size() ? unders[size_t(i - 1)] : Under{};
            counts.under.push_back(take(under.stored, under.highest));
        }
    }
    return counts;
}

QString groupCountKey(int group) {
    return u'G' + QString::number(group) + CountKey;
}

QString stepCountKey(int procedure) {
    return CountKey + QString::number(procedure);
}

// Writes the taken counts over stored ones that claim more.
void fitCounts(IniDocument& data, const QString& section, const SectionCounts& counts,
               QString (*subCountKey)(int number)) {
    if (data.readInteger(section, CountKey, 0) > counts.top)
        data.writeInteger(section, CountKey, counts.top);
    for (int i = 1; subCountKey && i <= counts.top; ++i) {
        if (data.readInteger(section, subCountKey(i), 0) > counts.below(i))
            data.writeInteger(section, subCountKey(i), counts.below(i));
    }
}

} // namespace

NumberedKey GroupTreeKey(QStringView key) {
    if (key.compare(CountKey, Qt::CaseInsensitive) == 0)
        return {NumberedKey::Count};
    if (key.isEmpty() || !isLetter(key[0], u'G'))
        return {};
    qsizetype pos = 1;
    const int group = numberAt(key, pos);
    if (group == 0)
        return {};
    const QStringView rest = key.mid(pos);
    if (rest.compare(u"Name", Qt::CaseInsensitive) == 0)
        return {NumberedKey::Node, group, 0, u'N'};
    if (rest.compare(CountKey, Qt::CaseInsensitive) == 0)
        return {NumberedKey::SubCount, group};
    if (rest.startsWith(u"Item", Qt::CaseInsensitive)) {
        qsizetype at = pos + 4;
        const int item = numberAt(key, at);
        if (item > 0 && at == key.size())
            return {NumberedKey::Node, group, item, u'I'};
    }
    return {};
}

NumberedKey RegisteredListKey(int kind, QStringView key) {
    if (key.isEmpty())
        return {};
    const QStringView letters = itemLetters(kind);
    if (kind == RegScript) {
        const char16_t letter = letterIn(key[0], letters);
        qsizetype pos = 1;
        const int item = letter ? numberAt(key, pos) : 0;
        if (item > 0 && pos == key.size())
            return {NumberedKey::Node, item, 0, letter};
        return {key.compare(CountKey, Qt::CaseInsensitive) == 0 ? NumberedKey::Count : NumberedKey::Other};
    }
    if (!isLetter(key[0], u'R')) {
        if (!key.startsWith(CountKey, Qt::CaseInsensitive))
            return {};
        if (key.size() == CountKey.size())
            return {NumberedKey::Count};
        qsizetype pos = CountKey.size();
        const int item = kind == RegMulti ? numberAt(key, pos) : 0;
        if (item > 0 && pos == key.size())
            return {NumberedKey::SubCount, item};
        return {};
    }
    qsizetype pos = 1;
    const int item = numberAt(key, pos);
    if (item == 0)
        return {};
    if (kind != RegMulti) {
        const char16_t letter = pos + 1 == key.size() ? letterIn(key[pos], letters) : 0;
        if (letter)
            return {NumberedKey::Node, item, 0, letter};
        return {};
    }
    if (pos == key.size())
        return {NumberedKey::Node, item};
    if (key[pos] != u'-')
        return {};
    ++pos;
    const int step = numberAt(key, pos);
    if (step == 0)
        return {};
    if (pos == key.size())
        return {NumberedKey::Node, item, step};
    const char16_t letter = pos + 1 == key.size() ? letterIn(key[pos], u"ABCD") : 0;
    if (letter)
        return {NumberedKey::Node, item, step, letter};
    return {};
}

SectionCounts GroupTreeCounts(const IniDocument& data, const QString& section) {
    return countsOf(data, section, true, GroupTreeKey);
}

SectionCounts RegisteredListCounts(int kind, const IniDocument& data, const QString& section) {
    return countsOf(data, section, kind == RegMulti,
                    [kind](QStringView key) { return RegisteredListKey(kind, key); });
}

QStringList FitStoredCounts(IniDocument& data) {
    QStringList changed;
    auto fit = [&](const QString& section, const SectionCounts& counts, QString (*subCountKey)(int)) {
        if (!counts.over)
            return;
        fitCounts(data, section, counts, subCountKey);
        changed.append(section);
    };
    for (int kind = 0; kind < GroupTreeKindCount; ++kind) {
        const QString section = GroupTreeSection(GroupTreeKind(kind));
        if (data.sectionExists(section))
            fit(section, GroupTreeCounts(data, section), groupCountKey);
    }
    for (int kind = 0; kind < RegKindCount; ++kind) {
        for (int page = 0; page < RegisterPageCount; ++page) {
            const QString section = RegSection(kind, page);
            if (data.sectionExists(section))
                fit(section, RegisteredListCounts(kind, data, section),
                    kind == RegMulti ? stepCountKey : nullptr);
        }
    }
    return changed;
}
