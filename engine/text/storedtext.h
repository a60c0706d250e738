#pragma once

// The stored form of free texts and the input histories of combo boxes.

#include <QString>
#include <QStringList>

// The stored form of a free text ("/" + escaped text + "/"): backslash,
// tab and line feed are written as "\\", "\t" and "\n"; carriage returns are
// dropped.
QString EscapeText(const QString& text);

// The text of a stored value. An empty value is the empty text; otherwise
// the first and last characters are dropped whatever they are, then "\\",
// "\t" and "\n" become a backslash, a tab and a CR LF pair. Any other
// backslash stays as it is.
QString UnescapeText(QStringView value);

// A label or name as it may be stored plain (one line of the file, taken as
// it stands): every control character (below U+0020, and U+007F) removed.
QString StripControlChars(const QString& text);

// The input history of a combo box: its items, newest first, and the mark
// that the history changed and must be written back.
struct ComboHistory {
    static constexpr qsizetype MaxItems = 20;

    QStringList items;
    bool changed = false;
};

// Puts `text` at the top of the history. An item equal to it (ignoring case,
// unless `sensitivity` says otherwise) is moved to the top and replaced by
// `text`; otherwise the history is cut to MaxItems items. Returns true when
// an existing item was moved, in which case the combo box selects item 0.
bool ComboHistoryPush(ComboHistory& history, const QString& text,
                      Qt::CaseSensitivity sensitivity = Qt::CaseInsensitive);

// As ComboHistoryPush with the item text + "\t ." + extension.
bool ComboHistoryPushNameExt(ComboHistory& history, const QString& text, const QString& extension,
                             Qt::CaseSensitivity sensitivity = Qt::CaseInsensitive);

// Puts a pair of texts at the top of two histories kept in step. When the
// exact pair (case-sensitive) is found at one position of both histories it
// is moved to the top; otherwise the pair is added on top and each history is
// cut to MaxItems items. Returns true when a pair was moved (both combo boxes
// then select item 0).
bool ComboHistoryPushPair(ComboHistory& history1, const QString& text1, ComboHistory& history2,
                          const QString& text2);
