#include "pages/logic/regularcommand.h"

#include "platform/bregexp/bregexp.h"

#include <array>

namespace {

const QString SubstitutePrefix = QStringLiteral("s/");
const QString TransliteratePrefix = QStringLiteral("tr/");

// Writes "\" + `escaped` as "\_", pair by pair from the left.
void maskPairs(QString& text, QChar escaped) {
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text.at(i) == u'\\' && text.at(i + 1) == escaped) {
            text[i + 1] = u'_';
            ++i;
        }
    }
}

} // namespace

QString RegularMaskEscapes(const QString& text) {
    QString masked = text;
    maskPairs(masked, u'\\');
    maskPairs(masked, u'/');
    return masked;
}

RegularCommand RegularCommandOf(const QString& text) {
    if (text.startsWith(SubstitutePrefix))
        return RegularCommand::Substitute;
    if (text.startsWith(TransliteratePrefix))
        return RegularCommand::Transliterate;
    return RegularCommand::None;
}

bool RegularShapeOk(const QString& text) {
    const QString masked = RegularMaskEscapes(text);
    const RegularCommand command = RegularCommandOf(masked);
    if (command == RegularCommand::None)
        return false;
    const qsizetype start =
        command == RegularCommand::Substitute ? SubstitutePrefix.size() : TransliteratePrefix.size();
    const qsizetype second = masked.indexOf(u'/', start);
    if (second <= start)
        return false;
    const qsizetype third = masked.indexOf(u'/', second + 1);
    return third >= 0 && masked.indexOf(u'/', third + 1) < 0;
}

QString RegularChangeCommand(const QString& text, bool substitute) {
    const QString& prefix = substitute ? SubstitutePrefix : TransliteratePrefix;
    if (text.isEmpty())
        return prefix + QStringLiteral("//");
    if (!text.contains(u'/'))
        return prefix + text + QStringLiteral("//");
    if (text.startsWith(u'/'))
        return prefix + text.mid(1);
    if (text.startsWith(SubstitutePrefix))
        return prefix + text.mid(SubstitutePrefix.size());
    if (text.startsWith(TransliteratePrefix))
        return prefix + text.mid(TransliteratePrefix.size());
    return prefix + text;
}

RegularFields RegularSplit(const QString& text) {
    const QString masked = RegularMaskEscapes(text);
    std::array<QString, 3> leading;
    qsizetype position = 0;
    for (QString& field : leading) {
        const qsizetype separator = masked.indexOf(u'/', position);
        if (separator < 0)
            continue;
        field = text.mid(position, separator - position);
        position = separator + 1;
    }
    return RegularFields{leading[0], leading[1], leading[2], text.mid(position)};
}

QString RegularInsertPart(const QString& text, const QString& part, int slot) {
    RegularFields fields = RegularSplit(text);
    switch (slot) {
    case RegularSlotReplacement:
        fields.replacement += part;
        break;
    case RegularSlotOptions:
        fields.options += part;
        break;
    default:
        fields.search += part;
        break;
    }
    return fields.command + u'/' + fields.search + u'/' + fields.replacement + u'/' + fields.options;
}

QString RegularPartText(const QString& nodeText) {
    const qsizetype blank = nodeText.indexOf(u' ');
    return blank < 0 ? nodeText : nodeText.left(blank);
}

QString RegularCommandError(const QString& command, bool substitute) {
    static const char16_t empty[1] = {0};
    BREGEXPW* record = nullptr;
    char16_t message[BREGEXP_MESSAGE_SIZE] = {};
    const auto* units = reinterpret_cast<const char16_t*>(command.utf16());
    const int result = substitute ? BSubstW(units, empty, empty, &record, message)
                                  : BTransW(units, empty, empty, &record, message);
    BRegfreeW(record);
    if (result >= 0)
        return QString();
    const QString text = QString::fromUtf16(message);
    return text.isEmpty() ? QStringLiteral("正規表現を解釈できません") : text;
}
