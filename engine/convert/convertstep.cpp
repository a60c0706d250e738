#include "engine/convert/convertstep.h"

namespace {

// The option letters of a step as long as its kind has letters: what a
// short text lacks reads as "-".
class OptionLetters {
public:
    OptionLetters(const QString& text, int count)
        : text_(text.left(count)) {
        while (text_.size() < count)
            text_ += u'-';
    }

    QChar at(int position) const { return text_[position]; }
    // A decimal digit 0 to 9; anything else counts as 0.
    int digit(int position) const {
        const char16_t c = at(position).unicode();
        return c >= u'0' && c <= u'9' ? c - u'0' : 0;
    }
    NamePart target() const {
        const QChar c = at(0);
        return c == u'F' ? NamePart::Base : c == u'E' ? NamePart::Extension : NamePart::Whole;
    }
    const QString& text() const { return text_; }

private:
    QString text_;
};

QChar targetLetter(NamePart target) {
    switch (target) {
    case NamePart::Base:
        return u'F';
    case NamePart::Extension:
        return u'E';
    case NamePart::Whole:
        break;
    }
    return u'B';
}

QChar digitLetter(int value) {
    return QChar(u'0' + (value >= 0 && value <= 9 ? value : 0));
}

} // namespace

ReplaceOptions ReplaceOptionsFromLetters(const QString& letters) {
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

QString ReplaceOptionLetters(const ReplaceOptions& options) {
    static constexpr char16_t positions[] = u"LRlr";
    QString letters;
    letters += targetLetter(options.target);
    letters += options.caseSensitive ? u'U' : u'-';
    letters += options.orCondition ? u'O' : u'-';
    letters += QChar(positions[options.position >= ReplaceFromLeft && options.position <= ReplaceRightEnd
                                   ? options.position
                                   : ReplaceRightEnd]);
    letters += digitLetter(options.skip);
    letters += digitLetter(options.count);
    return letters;
}

RegularOptions RegularOptionsFromLetters(const QString& letters, const QString& command) {
    RegularOptions options;
    options.target = OptionLetters(letters, RegularLetterCount).target();
    options.substitute = command.startsWith(QLatin1String("s/"));
    return options;
}

QString RegularOptionLetters(const RegularOptions& options) {
    return QString(targetLetter(options.target));
}

ScriptOptions ScriptOptionsFromLetters(const QString& letters) {
    const OptionLetters read(letters, ScriptLetterCount);
    ScriptOptions options;
    options.target = read.target();
    options.batch = read.at(1) == u'A';
    const QChar path = read.at(2);
    options.pathMode = path == u'P' ? ScriptFullPath : path == u'p' ? ScriptFolderPath : ScriptNoPath;
    return options;
}

QString ScriptOptionLetters(const ScriptOptions& options) {
    QString letters;
    letters += targetLetter(options.target);
    letters += options.batch ? u'A' : u'C';
    letters += options.pathMode == ScriptFullPath ? u'P' : options.pathMode == ScriptFolderPath ? u'p' : u'-';
    return letters;
}

QString FilterOptionLetters(const QString& letters) {
    return OptionLetters(letters, FilterLetterCount).text();
}
