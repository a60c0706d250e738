#include "engine/reglists/regsections.h"

#include "engine/reglists/regkinds.h"
#include "engine/reglists/storedcounts.h"
#include "engine/text/inidocument.h"
#include "engine/text/paths.h"
#include "engine/text/storedtext.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <vector>

namespace {

const QString CountKey = QStringLiteral("Count");

constexpr std::array<QStringView, 5> StepWords{u"[マクロ]", u"[置換]", u"[フィルタ]", u"[正規表現]",
                                               u"[スクリプト]"};

// The key layout of an item kind: the letter of each field (name first)
// and whether it is stored quoted.
struct Field {
    char16_t letter;
    bool quoted;
};
struct Layout {
    bool letterFirst; // script keys are letter + number ("N1"); the others "R1C"
    bool countLast;   // script writes Count after the items
    std::array<Field, 4> fields;
    int fieldCount;
};

Layout layoutOf(int kind) {
    switch (kind) {
    case RegMacro:
        return {false, false, {{{u'C', true}, {u'F', true}, {u'E', true}, {}}}, 3};
    case RegReplace:
        return {false, false, {{{u'C', true}, {u'B', true}, {u'A', true}, {u'O', false}}}, 4};
    case RegFilter:
        return {false, false, {{{u'C', true}, {u'F', true}, {u'P', false}, {}}}, 3};
    case RegRegular:
        return {false, false, {{{u'C', true}, {u'P', true}, {u'O', false}, {}}}, 3};
    default:
        return {true, true, {{{u'N', false}, {u'F', false}, {u'P', false}, {}}}, 3};
    }
}

QString itemKey(const Layout& layout, const Field& field, const QString& number) {
    if (layout.letterFirst)
        return QChar(field.letter) + number;
    return u'R' + number + QChar(field.letter);
}

// Option texts stored before the OR letter existed have five letters.
QString withOrLetter(QString options) {
    if (options.size() == 5)
        options.insert(2, u'-');
    return options;
}

// The position of a field in a layout by its letter, -1 for none.
int fieldOf(const Layout& layout, char16_t letter) {
    for (int f = 0; f < layout.fieldCount; ++f) {
        if (layout.fields[size_t(f)].letter == letter)
            return f;
    }
    return -1;
}

} // namespace

int RegValueCount(int kind) {
    return layoutOf(kind).fieldCount - 1;
}

ConvertStep StepOfRegisteredItem(StepKind kind, const QStringList& values) {
    switch (kind) {
    case StepMacro:
        return ConvertStep{kind, values.value(0), values.value(1), QString()};
    case StepReplace:
        return ConvertStep{kind, values.value(0), values.value(1), values.value(2)};
    case StepFilter:
    case StepRegular:
        return ConvertStep{kind, values.value(0), QString(), values.value(1)};
    default:
        return ConvertStep{};
    }
}

QStringList RegisteredItemValues(const ConvertStep& step) {
    switch (step.kind) {
    case StepMacro:
        return {step.format1, step.format2};
    case StepReplace:
        return {step.format1, step.format2, step.options};
    case StepFilter:
    case StepRegular:
        return {step.format1, step.options};
    default:
        return {};
    }
}

QString StepKindWord(int kind) {
    if (kind < StepMacro || kind > StepScript)
        return QString();
    return StepWords.at(size_t(kind - StepMacro)).toString();
}

int StepKindOf(const QString& word) {
    for (size_t i = 0; i < StepWords.size(); ++i) {
        if (word == StepWords.at(i))
            return StepMacro + int(i);
    }
    return StepUnknown;
}

QList<RegisteredItem> ReadRegisteredItems(int kind, const IniDocument& data, const QString& section) {
    const Layout layout = layoutOf(kind);
    const int count = RegisteredListCounts(kind, data, section).top;
    QList<RegisteredItem> items(count);
    for (RegisteredItem& item : items)
        item.values.resize(layout.fieldCount - 1);
    // One walk over the section in file order; of a key read twice the
    // first one counts, as for a lookup. A bit per field of each item tells
    // whether it was read.
    std::vector<quint8> read(size_t(count), 0);
    data.forEachEntry(section, [&](QStringView key, QStringView value) {
        const NumberedKey at = RegisteredListKey(kind, key);
        if (at.role != NumberedKey::Node || at.top > count)
            return;
        const int f = fieldOf(layout, at.letter);
        quint8& fields = read[size_t(at.top - 1)];
        if (f < 0 || (fields & (1u << f)))
            return;
        fields |= quint8(1u << f);
        RegisteredItem& item = items[at.top - 1];
        QString text = layout.fields[size_t(f)].quoted ? UnescapeText(value) : value.toString();
        (f == 0 ? item.name : item.values[f - 1]) = std::move(text);
    });
    for (RegisteredItem& item : items) {
        if (kind == RegReplace)
            item.values[2] = withOrLetter(item.values[2]);
        else if (kind == RegFilter)
            item.values[0].replace(u'\t', QStringLiteral(" > "));
    }
    return items;
}

QList<RegisteredItem> ReadMacroR(const IniDocument& data, const QString& section) {
    return ReadRegisteredItems(RegMacro, data, section);
}

QList<RegisteredItem> ReadReplaceR(const IniDocument& data, const QString& section) {
    return ReadRegisteredItems(RegReplace, data, section);
}

QList<RegisteredItem> ReadFilterR(const IniDocument& data, const QString& section) {
    return ReadRegisteredItems(RegFilter, data, section);
}

QList<RegisteredItem> ReadRegularR(const IniDocument& data, const QString& section) {
    return ReadRegisteredItems(RegRegular, data, section);
}

QList<RegisteredItem> ReadScriptR(const IniDocument& data, const QString& section) {
    return ReadRegisteredItems(RegScript, data, section);
}

QList<RegisteredProcedure> ReadMultiR(const IniDocument& data, const QString& section) {
    const SectionCounts counts = RegisteredListCounts(RegMulti, data, section);
    const int count = counts.top;
    QList<RegisteredProcedure> procedures(count);
    // One walk over the section in file order, as for the items above. Each
    // procedure and each of its steps has a node of bits: a procedure's bit 0
    // for its name, a step's bit 0 for its kind and bits 1-4 for a to d.
    std::vector<qsizetype> firstNode(static_cast<size_t>(count));
    qsizetype nodes = 0;
    for (int i = 1; i <= count; ++i) {
        firstNode[size_t(i - 1)] = nodes;
        procedures[i - 1].steps.resize(counts.below(i));
        nodes += 1 + counts.below(i);
    }
    std::vector<quint8> read(size_t(nodes), 0);
    // The values of steps repeat from procedure to procedure (the same
    // options, often the same formats): equal stored values share one text
    // instead of a copy each. Only the first few thousand kinds are kept, so
    // a file of values all different costs no more than without.
    constexpr qsizetype SharedTexts = 4096;
    std::array<QHash<QStringView, QString>, 2> shared; // plain, quoted
    auto stepText = [&shared](QStringView value, bool quoted) {
        QHash<QStringView, QString>& texts = shared[quoted ? 1 : 0];
        if (const auto found = texts.constFind(value); found != texts.cend())
            return *found;
        QString text = quoted ? UnescapeText(value) : value.toString();
        if (texts.size() < SharedTexts)
            texts.insert(value, text);
        return text;
    };
    data.forEachEntry(section, [&](QStringView key, QStringView value) {
        const NumberedKey at = RegisteredListKey(RegMulti, key);
        if (at.role != NumberedKey::Node || at.top > count || at.under > counts.below(at.top))
            return;
        const int bit = at.letter ? at.letter - u'A' + 1 : 0;
        quint8& fields = read[size_t(firstNode[size_t(at.top - 1)] + at.under)];
        if (fields & (1u << bit))
            return;
        fields |= quint8(1u << bit);
        RegisteredProcedure& procedure = procedures[at.top - 1];
        if (at.under == 0) {
            procedure.name = UnescapeText(value);
            return;
        }
        RegisteredStep& step = procedure.steps[at.under - 1];
        switch (at.letter) {
        case u'A':
            step.format1 = stepText(value, true);
            break;
        case u'B':
            step.format2 = stepText(value, true);
            break;
        case u'C':
            step.options = stepText(value, false);
            break;
        case u'D':
            step.remark = stepText(value, true);
            break;
        default: {
            bool ok = false;
            const int kind = value.toInt(&ok);
            step.kind = ok && kind >= StepMacro && kind <= StepScript ? StepKind(kind) : StepUnknown;
        }
        }
    });
    for (RegisteredProcedure& procedure : procedures) {
        for (RegisteredStep& step : procedure.steps) {
            if (step.kind == StepReplace)
                step.options = withOrLetter(step.options);
            else if (step.kind == StepFilter)
                step.format2.replace(u'・', u'>');
        }
    }
    return procedures;
}

void WriteRegisteredItems(int kind, IniDocument& data, const QString& section,
                          const QList<RegisteredItem>& items) {
    const Layout layout = layoutOf(kind);
    data.eraseSection(section);
    if (!layout.countLast)
        data.writeInteger(section, CountKey, int(items.size()));
    for (qsizetype i = 0; i < items.size(); ++i) {
        const RegisteredItem& item = items.at(i);
        const QString number = QString::number(i + 1);
        for (int f = 0; f < layout.fieldCount; ++f) {
            const Field& field = layout.fields[size_t(f)];
            const QString value = f == 0 ? item.name : item.values.value(f - 1);
            data.writeString(section, itemKey(layout, field, number),
                             field.quoted ? EscapeText(value) : value);
        }
    }
    if (layout.countLast)
        data.writeInteger(section, CountKey, int(items.size()));
}

void WriteMultiR(IniDocument& data, const QString& section, const QList<RegisteredProcedure>& procedures) {
    data.eraseSection(section);
    for (qsizetype i = 0; i < procedures.size(); ++i) {
        const RegisteredProcedure& procedure = procedures.at(i);
        const QString number = QString::number(i + 1);
        const QString base = u'R' + number;
        data.writeString(section, base, EscapeText(procedure.name));
        for (qsizetype j = 0; j < procedure.steps.size(); ++j) {
            const RegisteredStep& step = procedure.steps.at(j);
            const QString key = base + u'-' + QString::number(j + 1);
            if (step.kind >= StepMacro && step.kind <= StepScript)
                data.writeInteger(section, key, step.kind);
            data.writeString(section, key + u'a', EscapeText(step.format1));
            data.writeString(section, key + u'b', EscapeText(step.format2));
            data.writeString(section, key + u'c', step.options);
            data.writeString(section, key + u'd', EscapeText(step.remark));
        }
        data.writeInteger(section, CountKey + number, int(procedure.steps.size()));
    }
    data.writeInteger(section, CountKey, int(procedures.size()));
}

bool ScriptFileNameValid(const QString& fileName) {
    if (fileName.isEmpty() || fileName == u"." || fileName == u"..")
        return false;
    return std::none_of(fileName.cbegin(), fileName.cend(),
                        [](QChar c) { return c == u'/' || c.unicode() < 0x20 || c.unicode() == 0x7F; });
}

QString ScriptFilePath(const QString& dir, const QString& fileName) {
    return ScriptFileNameValid(fileName) ? joinPath(dir, fileName) : QString();
}
