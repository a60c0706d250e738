#include "engine/convert/replaceconverter.h"

#include "engine/worklist/worklist.h"

#include <QStringView>

#include <algorithm>
#include <utility>

namespace {

// Markers that stand for escaped characters while a text is cut into terms
// and rewritten; each follows a backslash.
constexpr QChar markBackslash(u'\x01');
constexpr QChar markBar(u'\x02');
constexpr QChar markStar(u'\x03');
constexpr QChar markQuestion(u'\x04');

QString escaped(QChar mark) {
    return QString(u'\\') + mark;
}

// Cuts the text before the first "|" off `rest` (which keeps the text behind
// it). Without "|" the whole rest is the term; `keepLast` keeps it in rest
// as well, so that the last replacement serves every further search term.
QString cutTerm(QString& rest, bool keepLast) {
    const qsizetype bar = rest.indexOf(u'|');
    if (bar < 0) {
        QString term = rest;
        if (!keepLast)
            rest.clear();
        return term;
    }
    QString term = rest.left(bar);
    rest.remove(0, bar + 1);
    return term;
}

// The search term as a pattern: every character literal except the two
// wildcards, the escapes kept.
QString searchPattern(QString term) {
    static const std::pair<QString, QString> rewrites[] = {
        {QStringLiteral("\\\x01"), QStringLiteral("\\\\")}, {QStringLiteral("\\\x02"), QStringLiteral("\\|")},
        {QStringLiteral("/"), QStringLiteral("\\/")},       {QStringLiteral("^"), QStringLiteral("\\^")},
        {QStringLiteral("."), QStringLiteral("\\.")},       {QStringLiteral("$"), QStringLiteral("\\$")},
        {QStringLiteral("("), QStringLiteral("\\(")},       {QStringLiteral(")"), QStringLiteral("\\)")},
        {QStringLiteral("["), QStringLiteral("\\[")},       {QStringLiteral("]"), QStringLiteral("\\]")},
        {QStringLiteral("{"), QStringLiteral("\\{")},       {QStringLiteral("}"), QStringLiteral("\\}")},
        {QStringLiteral("+"), QStringLiteral("\\+")},       {QStringLiteral("?"), QStringLiteral("(.?)")},
        {QStringLiteral("*"), QStringLiteral("(.*?)")},     {QStringLiteral("\\\x03"), QStringLiteral("\\*")},
        {QStringLiteral("\\\x04"), QStringLiteral("\\?")},
    };
    for (const auto& [from, to] : rewrites)
        term.replace(from, to);
    return term;
}

// The text a search term (escapes already marked) matches when it is
// nothing but characters: no wildcard, no escape of the user's own ("\d"),
// no surrogate (so that units and characters match alike); else empty.
QString literalText(const QString& term) {
    QString text;
    text.reserve(term.size());
    for (qsizetype i = 0; i < term.size(); ++i) {
        const QChar c = term[i];
        if (c == u'*' || c == u'?' || c.isSurrogate())
            return QString();
        if (c != u'\\') {
            text.append(c);
            continue;
        }
        if (i + 1 >= term.size())
            return QString();
        const QChar mark = term[++i];
        if (mark == markBackslash)
            text.append(u'\\');
        else if (mark == markBar)
            text.append(u'|');
        else if (mark == markStar)
            text.append(u'*');
        else if (mark == markQuestion)
            text.append(u'?');
        else
            return QString();
    }
    return text;
}

QString replacementText(QString term) {
    term.replace(escaped(markBackslash), QStringLiteral("\\"));
    term.replace(escaped(markBar), QStringLiteral("|"));
    return term;
}

// Units of the character that starts at `at`: 2 for a surrogate pair, else 1.
qsizetype characterLength(QStringView text, qsizetype at) {
    if (at + 1 < text.size() && text[at].isHighSurrogate() && text[at + 1].isLowSurrogate())
        return 2;
    return 1;
}

// Units of the group of a compiled term that starts at `at` (mode 1 of ReplaceReverse).
qsizetype termGroupLength(QStringView text, qsizetype at) {
    // An escape: the rewritten special characters, the references, and
    // whatever the user typed after a backslash ("\d", "\b"), which must
    // keep its meaning when the term is read backwards.
    if (text[at] == u'\\' && at + 1 < text.size())
        return 1 + characterLength(text, at + 1);
    if (text.mid(at).startsWith(u"(.?)"))
        return 4;
    if (text.mid(at).startsWith(u"(.*?)"))
        return 5;
    return characterLength(text, at);
}

} // namespace

ReplaceConverter::ReplaceConverter(const WorkListState& work)
    : work_(work) {}

void ReplaceConverter::ReplaceInit() {
    ReplaceFree(true);
    target_ = NamePart::Whole;
    position_ = ReplaceFromLeft;
    skip_ = 0;
    limit_ = 0;
}

void ReplaceConverter::ReplaceFree(bool keepLists) {
    patterns_.clear();
    texts_.clear();
    commands_.clear();
    if (!keepLists) {
        patterns_.squeeze();
        texts_.squeeze();
        commands_.shrink_to_fit();
    }
}

QString ReplaceConverter::ReplaceReverse(const QString& text, int mode) {
    const qsizetype size = text.size();
    QString reversed(size, Qt::Uninitialized);
    QChar* out = reversed.data() + size;
    const QChar* in = text.constData();
    if (mode != 1) {
        // Characters: single units, surrogate pairs kept in their order.
        for (qsizetype at = 0; at < size;) {
            if (at + 1 < size && in[at].isHighSurrogate() && in[at + 1].isLowSurrogate()) {
                out -= 2;
                out[0] = in[at];
                out[1] = in[at + 1];
                at += 2;
            } else {
                *--out = in[at++];
            }
        }
        return reversed;
    }
    // Cut the text into its groups from the start and write each one to the
    // front of what is still free at the end.
    for (qsizetype at = 0; at < size;) {
        const qsizetype length = termGroupLength(text, at);
        out -= length;
        std::copy_n(in + at, length, out);
        at += length;
    }
    return reversed;
}

void ReplaceConverter::ReplaceSet(const QString& search, const QString& replacement,
                                  const ReplaceOptions& options) {
    QString searchRest = search;
    QString replacementRest = replacement;
    searchRest.replace(QStringLiteral("\\\\"), escaped(markBackslash));
    replacementRest.replace(QStringLiteral("\\\\"), escaped(markBackslash));
    searchRest.replace(QStringLiteral("\\|"), escaped(markBar));
    replacementRest.replace(QStringLiteral("\\|"), escaped(markBar));
    searchRest.replace(QStringLiteral("\\*"), escaped(markStar));
    searchRest.replace(QStringLiteral("\\?"), escaped(markQuestion));

    const ReplacePosition position = options.position;
    const bool reverse = position == ReplaceFromRight || position == ReplaceRightEnd;
    const bool anchored = position == ReplaceLeftEnd || position == ReplaceRightEnd;
    const QString flags = options.caseSensitive ? QStringLiteral("k") : QStringLiteral("ki");

    QStringList terms;
    QStringList replacements;
    QStringList literals;
    while (!searchRest.isEmpty()) {
        const QString searchTerm = cutTerm(searchRest, false);
        const QString replacementTerm = cutTerm(replacementRest, true);
        if (searchTerm.isEmpty())
            continue;
        // Case-blind matching follows the pattern library's folding: only a
        // case-sensitive term is searched for as text.
        QString literal = options.caseSensitive && !anchored ? literalText(searchTerm) : QString();
        if (reverse)
            literal = ReplaceReverse(literal, 0);
        literals.append(literal);
        QString pattern = searchPattern(searchTerm);
        if (reverse)
            pattern = ReplaceReverse(pattern, 1);
        // A trailing "*" takes the rest of the name.
        if (pattern.endsWith(u"(.*?)"))
            pattern += u'$';
        if (anchored)
            pattern.prepend(u'^');
        terms.append(pattern);
        replacements.append(replacementText(replacementTerm));
    }

    if (options.orCondition) {
        if (!terms.isEmpty())
            addCommand(u'/' + terms.join(u'|') + u'/' + flags, replacements.first(), reverse,
                       terms.size() == 1 ? literals.first() : QString());
    } else {
        for (qsizetype i = 0; i < terms.size(); ++i)
            addCommand(u'/' + terms[i] + u'/' + flags, replacements[i], reverse, literals[i]);
    }

    target_ = options.target;
    position_ = position;
    skip_ = anchored ? 0 : options.skip;
    limit_ = anchored ? 1 : options.count;
}

void ReplaceConverter::addCommand(const QString& pattern, const QString& replacement, bool reverse,
                                  const QString& searchText) {
    patterns_.append(pattern);
    texts_.append(replacement);

    Command command;
    command.command = toU16(pattern);
    command.literal = searchText;
    // "\1" to "\9" name groups; everything else is literal. The pieces are
    // expanded in one pass, so group text is never read as a reference.
    QString literal;
    for (qsizetype i = 0; i < replacement.size(); ++i) {
        const QChar c = replacement[i];
        if (c == u'\\' && i + 1 < replacement.size() && replacement[i + 1] >= u'1' &&
            replacement[i + 1] <= u'9') {
            if (!literal.isEmpty())
                command.pieces.push_back({std::exchange(literal, QString()), 0});
            command.pieces.push_back({QString(), replacement[i + 1].unicode() - u'0'});
            ++i;
        } else {
            literal.append(c);
        }
    }
    if (!literal.isEmpty())
        command.pieces.push_back({literal, 0});
    // Scanning from the right works on the reversed name, which is turned
    // back afterwards: the replacement goes in reversed, its references
    // kept.
    if (reverse) {
        std::reverse(command.pieces.begin(), command.pieces.end());
        for (Piece& piece : command.pieces)
            piece.text = ReplaceReverse(piece.text, 0);
    }
    commands_.push_back(std::move(command));
}

QString ReplaceConverter::ReplaceConvert(int index, const QString&, bool) {
    if (index < 0 || index >= work_.count())
        return QString();
    const QString name = work_.peekCurrentName(index);
    QString part = namePart(name, target_);
    // An empty part is left alone: wildcards would otherwise make text out of nothing.
    if (part.isEmpty() || commands_.empty())
        return name;

    const bool reverse = position_ == ReplaceFromRight || position_ == ReplaceRightEnd;
    if (reverse)
        part = ReplaceReverse(part, 0);
    const QString before = part;
    for (Command& command : commands_)
        part = apply(command, part);
    if (part == before)
        return name;
    if (reverse)
        part = ReplaceReverse(part, 0);
    return replaceNamePart(name, target_, part);
}

QString ReplaceConverter::applyLiteral(const Command& command, const QString& source) const {
    // The matches of a literal text never overlap and are never empty; a
    // term has no groups, so references in the replacement stand for nothing.
    const QStringView text(source);
    const QStringView literal(command.literal);
    QString result;
    qsizetype position = 0;
    int skipped = 0;
    int replaced = 0;
    bool changed = false;
    for (;;) {
        const qsizetype start = text.indexOf(literal, position);
        if (start < 0)
            break;
        if (!changed) {
            result.reserve(source.size() + 16);
            changed = true;
        }
        result.append(text.mid(position, start - position));
        if (skipped < skip_) {
            result.append(literal);
            ++skipped;
        } else {
            for (const Piece& piece : command.pieces) {
                if (piece.group == 0)
                    result.append(piece.text);
            }
            ++replaced;
        }
        position = start + literal.size();
        if (limit_ != 0 && replaced >= limit_)
            break;
    }
    if (!changed)
        return source;
    result.append(text.mid(position));
    return result;
}

QString ReplaceConverter::apply(Command& command, const QString& source) const {
    if (!command.literal.isEmpty())
        return applyLiteral(command, source);
    const char16_t* text = utf16Units(source);
    const char16_t* end = text + source.size();
    const char16_t* cmd = command.command.c_str();
    const qsizetype size = source.size();

    command.record.startNewScan(cmd);
    QString result;
    qsizetype position = 0; // the scan position: everything before it is in result
    qsizetype lastEnd = -1; // where the last match taken ended
    int skipped = 0;
    int replaced = 0;
    bool changed = false;
    while (position <= size) {
        if (command.record.match(cmd, text + position, end) != 1)
            break;
        const BREGEXPW* record = command.record.get();
        const qsizetype start = record->matchStart[0] - text;
        const qsizetype stop = record->matchEnd[0] - text;
        if (start == stop && start == lastEnd) {
            // An empty match right behind the match before is not taken (so
            // "*" replaces a name once, not once more at its end). Step over
            // one character.
            if (start >= size)
                break;
            const qsizetype length = characterLength(source, start);
            result.append(QStringView(source).mid(position, start + length - position));
            position = start + length;
            continue;
        }
        if (!changed) {
            result.reserve(size + 16);
            changed = true;
        }
        result.append(QStringView(source).mid(position, start - position));
        if (skipped < skip_) {
            result.append(QStringView(source).mid(start, stop - start));
            ++skipped;
        } else {
            const int groups = std::min(record->groupCount, 9);
            for (const Piece& piece : command.pieces) {
                if (piece.group == 0) {
                    result.append(piece.text);
                } else if (piece.group <= groups && record->matchStart[piece.group]) {
                    const char16_t* groupStart = record->matchStart[piece.group];
                    result.append(QStringView(groupStart, record->matchEnd[piece.group] - groupStart));
                }
            }
            ++replaced;
        }
        position = stop;
        lastEnd = stop;
        if (limit_ != 0 && replaced >= limit_)
            break;
        if (start == stop) {
            // After an empty match the scan goes on behind the next
            // character, so that a pattern that matches nothing (a zero-width
            // escape, a run of wildcards) cannot keep the scan in one place.
            if (stop >= size)
                break;
            const qsizetype length = characterLength(source, stop);
            result.append(QStringView(source).mid(stop, length));
            position = stop + length;
        }
    }
    if (!changed)
        return source;
    result.append(QStringView(source).mid(position));
    return result;
}
