#pragma once

// The replace converter (ckReplace): search and replace in one part of a
// work entry's name. The search text is literal text with two wildcards
// ("?" one character, "*" any run), "|" between several terms and the
// escapes "\\", "\|", "\*", "\?"; ReplaceSet turns it into match commands of
// the regular-expression library, ReplaceConvert applies them.

#include "engine/convert/regexrecord.h"
#include "engine/convert/replacestep.h"

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

class WorkListState;

class ReplaceConverter {
public:
    explicit ReplaceConverter(const WorkListState& work);

    // Back to the start state: no commands, whole name, from the left, no
    // skip, no limit.
    void ReplaceInit();
    // Empties the commands (every caller does this before ReplaceSet, which
    // appends). keepLists false also gives their memory back.
    void ReplaceFree(bool keepLists);

    // Compiles the search and replacement texts into commands and stores
    // the options. Left end and right end replace one match and skip none.
    void ReplaceSet(const QString& search, const QString& replacement, const ReplaceOptions& options);

    // The converter: "" for a negative index; for an entry index its new name.
    QString ReplaceConvert(int index, const QString& folderText, bool archiveFlag);

    // The text in reverse order of its characters (a surrogate pair stays a
    // pair). In mode 1 (a compiled search term) every escape (a backslash
    // and the character after it: "\.", "\*", "\d", ...) and the wildcard
    // groups "(.?)" and "(.*?)" move as one and keep their inner order.
    static QString ReplaceReverse(const QString& text, int mode);

    // The commands ("/" + pattern + "/k", "i" appended when case is
    // ignored) and the replacement text of each, as typed for the left
    // (a scan from the right reverses it when it is applied).
    const QStringList& ReplacePatterns() const { return patterns_; }
    const QStringList& ReplaceTexts() const { return texts_; }
    int skip() const { return skip_; }
    int limit() const { return limit_; }

private:
    // A piece of a replacement: literal text, or the text of a group (1..9).
    struct Piece {
        QString text;
        int group = 0;
    };
    // One command, compiled once and kept for every entry of a run.
    struct Command {
        std::u16string command;
        std::vector<Piece> pieces;
        RegexRecord record;
        // The text a term without wildcards or escapes matches, searched for
        // as it is where case counts (as the pattern would match it); empty
        // when the pattern must run.
        QString literal;
    };

    void addCommand(const QString& pattern, const QString& replacement, bool reverse,
                    const QString& searchText);
    QString apply(Command& command, const QString& source) const;
    QString applyLiteral(const Command& command, const QString& source) const;

    const WorkListState& work_;
    QStringList patterns_;
    QStringList texts_;
    std::vector<Command> commands_;
    NamePart target_ = NamePart::Whole;
    ReplacePosition position_ = ReplaceFromLeft;
    int skip_ = 0;
    int limit_ = 0;
};
