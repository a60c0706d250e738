#pragma once

// A replace step: the search text (format 1), the replacement (format 2)
// and the replace options with their six letters: target (F, E, else
// both), "U" case-sensitive, "O" OR condition, position (L, R, l, anything
// else the right end), skip and count digits (anything but a digit 0).
//
// Procedure text: "前 " + search; "後 " + replacement; the option line:
// target word [" 大小文字区別"] [" OR条件"] + position word
// (" 左から", " 右から", " 左のみ", " 右のみ") + " スキップ数" + digit +
// " 置換数" + digit. Without an option line the options are "F--L00".

#include "engine/convert/convertoptions.h"
#include "engine/convert/convertstep.h"

// Where the replace converter works (the item index of the page's position box).
enum ReplacePosition : int {
    ReplaceFromLeft = 0,  // "左方から"
    ReplaceFromRight = 1, // "右方から": the name is scanned from its end
    ReplaceLeftEnd = 2,   // "左端のみ": only a match at the start
    ReplaceRightEnd = 3,  // "右端のみ": only a match at the end
};

struct ReplaceOptions {
    NamePart target = NamePart::Whole;
    bool caseSensitive = false; // "U"
    bool orCondition = false;   // "O": the terms are alternatives of one command
    ReplacePosition position = ReplaceFromLeft;
    // Matches per command left unchanged before the first replacement, and
    // replacements per command (0 without limit); each 0 to 9.
    int skip = 0;
    int count = 0;
};

inline constexpr int ReplaceLetterCount = 6;

ReplaceOptions ReplaceOptionsFromLetters(const QString& letters);
QString ReplaceOptionLetters(const ReplaceOptions& options);

ConvertStep StepOfReplace(const QString& search, const QString& replacement, const ReplaceOptions& options);

QString ReplaceStepText(const ConvertStep& step);
qsizetype ReadReplaceStepText(const QStringList& lines, qsizetype header, ConvertStep& step);

// The Replace page's own text: `lines` opens with its header "[置換]",
// which the caller checked. `step` comes in with what the page shows and
// takes what the text sets: a line 1 "前 " + search sets the search text
// alone; when line 2 then begins with "後", the rest (less one leading
// blank) is the replacement and the options start from "F--L00" and take
// the words of line 3 when there is one. Lines after these are not read
// (a second block changes nothing). False, and `step` unchanged, without a
// search line.
bool ReadReplacePageText(const QStringList& lines, ConvertStep& step);

// --- definitions -------------------------------------------------------------

namespace replacestep {

inline const QString SearchWord = QStringLiteral("前 ");
inline const QString CaseWord = QStringLiteral("大小文字区別");
inline const QString OrWord = QStringLiteral("OR条件");
inline const QString SkipWord = QStringLiteral("スキップ数");
inline const QString CountWord = QStringLiteral("置換数");
// The position words in ReplacePosition order.
inline const QString PositionWords[] = {QStringLiteral("左から"), QStringLiteral("右から"),
                                        QStringLiteral("左のみ"), QStringLiteral("右のみ")};

// The digit after a word of the option line, 0 when there is none.
inline int digitAfter(const QString& line, const QString& word) {
    const qsizetype at = line.indexOf(word);
    if (at < 0 || at + word.size() >= line.size())
        return 0;
    const char16_t c = line[at + word.size()].unicode();
    return c >= u'0' && c <= u'9' ? c - u'0' : 0;
}

} // namespace replacestep

inline ReplaceOptions ReplaceOptionsFromLetters(const QString& letters) {
    const OptionLetters read(letters, ReplaceLetterCount);
    ReplaceOptions options;
    options.target = read.target();
    options.caseSensitive = read.at(1) == u'U';
    options.orCondition = read.at(2) == u'O';
    const QChar position = read.at(3);
    options.position = position == u'L'   ? ReplaceFromLeft
                       : position == u'R' ? ReplaceFromRight
                       : position == u'l' ? ReplaceLeftEnd
                                          : ReplaceRightEnd;
    options.skip = read.digit(4);
    options.count = read.digit(5);
    return options;
}

inline QString ReplaceOptionLetters(const ReplaceOptions& options) {
    static constexpr char16_t positions[] = u"LRlr";
    QString letters;
    letters += TargetLetter(options.target);
    letters += options.caseSensitive ? u'U' : u'-';
    letters += options.orCondition ? u'O' : u'-';
    letters += QChar(positions[options.position >= ReplaceFromLeft && options.position <= ReplaceRightEnd
                                   ? options.position
                                   : ReplaceRightEnd]);
    letters += DigitLetter(options.skip);
    letters += DigitLetter(options.count);
    return letters;
}

inline ConvertStep StepOfReplace(const QString& search, const QString& replacement,
                                 const ReplaceOptions& options) {
    return ConvertStep{StepReplace, search, replacement, ReplaceOptionLetters(options)};
}

inline QString ReplaceStepText(const ConvertStep& step) {
    const ReplaceOptions options = ReplaceOptionsFromLetters(step.options);
    QString text = replacestep::SearchWord + step.format1 + u'\n';
    text += QStringLiteral("後 ") + step.format2 + u'\n';
    text += TargetWord(options.target);
    if (options.caseSensitive)
        text += u' ' + replacestep::CaseWord;
    if (options.orCondition)
        text += u' ' + replacestep::OrWord;
    text += u' ' + replacestep::PositionWords[options.position];
    text += u' ' + replacestep::SkipWord + DigitLetter(options.skip);
    text += u' ' + replacestep::CountWord + DigitLetter(options.count) + u'\n';
    return text;
}

namespace replacestep {

// The replacement of a line that begins with "後": the rest, less one leading blank.
inline QString replacementOf(const QString& line) {
    QString replacement = line.mid(1);
    if (replacement.startsWith(u' '))
        replacement.remove(0, 1);
    return replacement;
}

// The option letters of an option line: its words, wherever they stand.
inline QString optionLettersOf(const QString& line) {
    ReplaceOptions options;
    options.target = TargetOfLine(line);
    options.caseSensitive = line.contains(CaseWord);
    options.orCondition = line.contains(OrWord);
    options.position = line.contains(PositionWords[ReplaceFromRight])  ? ReplaceFromRight
                       : line.contains(PositionWords[ReplaceLeftEnd])  ? ReplaceLeftEnd
                       : line.contains(PositionWords[ReplaceRightEnd]) ? ReplaceRightEnd
                                                                       : ReplaceFromLeft;
    options.skip = digitAfter(line, SkipWord);
    options.count = digitAfter(line, CountWord);
    return ReplaceOptionLetters(options);
}

} // namespace replacestep

inline qsizetype ReadReplaceStepText(const QStringList& lines, qsizetype header, ConvertStep& step) {
    const qsizetype search = header + 1;
    if (search + 1 >= lines.size() || !lines[search].startsWith(replacestep::SearchWord) ||
        !lines[search + 1].startsWith(u'後'))
        return -1;
    step.format1 = lines[search].mid(replacestep::SearchWord.size());
    step.format2 = replacestep::replacementOf(lines[search + 1]);
    if (NoOptionLine(lines, search + 2)) {
        step.options = QStringLiteral("F--L00");
        return search + 1;
    }
    step.options = replacestep::optionLettersOf(lines[search + 2].trimmed());
    return search + 2;
}

inline bool ReadReplacePageText(const QStringList& lines, ConvertStep& step) {
    if (lines.size() < 2 || !lines[1].startsWith(replacestep::SearchWord))
        return false;
    step.kind = StepReplace;
    step.format1 = lines[1].mid(replacestep::SearchWord.size());
    if (lines.size() < 3 || !lines[2].startsWith(u'後'))
        return true;
    step.format2 = replacestep::replacementOf(lines[2]);
    step.options = lines.size() > 3 ? replacestep::optionLettersOf(lines[3]) : QStringLiteral("F--L00");
    return true;
}
