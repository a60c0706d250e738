#include "engine/text/storedtext.h"

QString EscapeText(const QString& text) {
    QString out;
    out.reserve(text.size() + 2);
    out += u'/';
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'\\':
            out += u"\\\\";
            break;
        case u'\t':
            out += u"\\t";
            break;
        case u'\n':
            out += u"\\n";
            break;
        case u'\r':
            break;
        default:
            out += c;
        }
    }
    out += u'/';
    return out;
}

QString StripControlChars(const QString& text) {
    QString out = text;
    out.removeIf([](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
    return out;
}

QString UnescapeText(QStringView value) {
    if (value.size() <= 2)
        return QString();
    // The enclosing characters are dropped without looking at them.
    const QStringView body = value.mid(1, value.size() - 2);
    if (!body.contains(u'\\'))
        return body.toString();
    QString out;
    out.reserve(body.size());
    for (qsizetype i = 0; i < body.size(); ++i) {
        const QChar c = body.at(i);
        if (c == u'\\' && i + 1 < body.size()) {
            const QChar next = body.at(i + 1);
            if (next == u'\\') {
                out += u'\\';
                ++i;
                continue;
            }
            if (next == u't') {
                out += u'\t';
                ++i;
                continue;
            }
            if (next == u'n') {
                out += u"\r\n";
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

namespace {

// Removes the oldest item when an addition took the history past its limit.
void trim(QStringList& items) {
    if (items.size() > ComboHistory::MaxItems)
        items.removeAt(ComboHistory::MaxItems);
}

} // namespace

bool ComboHistoryPush(ComboHistory& history, const QString& text, Qt::CaseSensitivity sensitivity) {
    qsizetype found = -1;
    for (qsizetype i = 0; i < history.items.size(); ++i) {
        if (history.items.at(i).compare(text, sensitivity) == 0) {
            found = i;
            break;
        }
    }
    history.items.insert(0, text);
    if (found < 0)
        trim(history.items);
    else
        history.items.removeAt(found + 1);
    history.changed = true;
    return found >= 0;
}

bool ComboHistoryPushNameExt(ComboHistory& history, const QString& text, const QString& extension,
                             Qt::CaseSensitivity sensitivity) {
    return ComboHistoryPush(history, text + QStringLiteral("\t .") + extension, sensitivity);
}

bool ComboHistoryPushPair(ComboHistory& history1, const QString& text1, ComboHistory& history2,
                          const QString& text2) {
    const qsizetype count = qMin(history1.items.size(), history2.items.size());
    qsizetype found = -1;
    for (qsizetype i = 0; i < count; ++i) {
        if (history1.items.at(i) == text1 && history2.items.at(i) == text2) {
            found = i;
            break;
        }
    }
    history1.items.insert(0, text1);
    history2.items.insert(0, text2);
    if (found < 0) {
        trim(history1.items);
        trim(history2.items);
    } else {
        history1.items.removeAt(found + 1);
        history2.items.removeAt(found + 1);
    }
    history1.changed = true;
    history2.changed = true;
    return found >= 0;
}
