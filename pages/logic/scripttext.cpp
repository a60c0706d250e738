#include "pages/logic/scripttext.h"

#include <algorithm>
#include <vector>

namespace {

// --- the Function check ------------------------------------------------------
//
// The accepted texts form a regular language; the check runs a small
// automaton over the text once, keeping the set of states it can be in
// (no backtracking), so its time grows with the text's length only.

enum class Op {
    Any,           // any character
    Blank,         // " "
    NotBlank,      // anything but " "
    NotBlankComma, // anything but " " and ","
    Char,          // exactly `c`
    CharNoCase,    // `c` in either case (ASCII letters)
    Split,         // go on at x and at y
    Jump,          // go on at x
    Match,
};

struct Inst {
    Op op = Op::Match;
    char16_t c = 0;
    int x = 0;
    int y = 0;
};

class Program {
public:
    int size() const { return int(code_.size()); }
    const Inst& at(int pc) const { return code_[size_t(pc)]; }

    void one(Op op, char16_t c = 0) { code_.push_back(Inst{op, c, 0, 0}); }
    void word(const char16_t* text, Op op = Op::Char) {
        for (; *text; ++text)
            one(op, *text);
    }
    // x* and x+ over a single-character instruction.
    void star(Op op) {
        const int loop = size();
        code_.push_back(Inst{Op::Split, 0, loop + 1, loop + 3});
        one(op);
        code_.push_back(Inst{Op::Jump, 0, loop, 0});
    }
    void plus(Op op) {
        one(op);
        star(op);
    }
    // (ByVal|ByRef)[ ]+, optional.
    void optionalPassing() {
        const int split = size();
        code_.push_back(Inst{Op::Split, 0, split + 1, 0});
        word(u"by", Op::CharNoCase);
        const int choice = size();
        code_.push_back(Inst{Op::Split, 0, choice + 1, choice + 5});
        word(u"val", Op::CharNoCase);
        const int jump = size();
        code_.push_back(Inst{Op::Jump, 0, 0, 0});
        word(u"ref", Op::CharNoCase);
        code_[size_t(jump)].x = size();
        plus(Op::Blank);
        code_[size_t(split)].y = size();
    }
    void argument() {
        star(Op::Blank);
        optionalPassing();
        plus(Op::NotBlankComma);
        star(Op::Blank);
    }

private:
    std::vector<Inst> code_;
};

Program functionProgram(bool twoArguments) {
    Program p;
    p.star(Op::Any);
    p.word(u"Function");
    p.plus(Op::Blank);
    p.plus(Op::NotBlank);
    p.star(Op::Blank);
    p.one(Op::Char, u'(');
    p.argument();
    if (twoArguments) {
        p.one(Op::Char, u',');
        p.argument();
    }
    p.one(Op::Char, u')');
    p.star(Op::Any);
    p.one(Op::Blank);
    p.star(Op::Any);
    p.word(u"End");
    p.plus(Op::Blank);
    p.word(u"Function");
    p.one(Op::Match);
    return p;
}

const Program& program(bool twoArguments) {
    static const Program one = functionProgram(false);
    static const Program two = functionProgram(true);
    return twoArguments ? two : one;
}

char16_t lowerAscii(char16_t c) {
    return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c;
}

bool consumes(const Inst& inst, char16_t c) {
    switch (inst.op) {
    case Op::Any:
        return true;
    case Op::Blank:
        return c == u' ';
    case Op::NotBlank:
        return c != u' ';
    case Op::NotBlankComma:
        return c != u' ' && c != u',';
    case Op::Char:
        return c == inst.c;
    case Op::CharNoCase:
        return lowerAscii(c) == inst.c;
    default:
        return false;
    }
}

// The states reachable without reading, each once per position.
class StateSet {
public:
    explicit StateSet(int size)
        : mark_(size_t(size), -1) {}

    void clear() { states_.clear(); }
    const std::vector<int>& states() const { return states_; }

    // Adds `pc` and what it leads to without reading; true when the
    // automaton accepts.
    bool add(const Program& p, int pc, qsizetype position, qsizetype& work) {
        pending_.assign(1, pc);
        while (!pending_.empty()) {
            const int at = pending_.back();
            pending_.pop_back();
            if (mark_[size_t(at)] == position)
                continue;
            mark_[size_t(at)] = position;
            ++work;
            const Inst& inst = p.at(at);
            switch (inst.op) {
            case Op::Match:
                return true;
            case Op::Jump:
                pending_.push_back(inst.x);
                break;
            case Op::Split:
                pending_.push_back(inst.y);
                pending_.push_back(inst.x);
                break;
            default:
                states_.push_back(at);
                break;
            }
        }
        return false;
    }

private:
    std::vector<qsizetype> mark_;
    std::vector<int> states_;
    std::vector<int> pending_;
};

char16_t flattened(QChar c) {
    switch (c.unicode()) {
    case u'\r':
    case u'\n':
    case u'\t':
    case 0x2028:
    case 0x2029:
        return u' ';
    default:
        return c.unicode();
    }
}

bool isTrimmed(QChar c) {
    return c.unicode() <= u' ' || c.unicode() == 0x2028 || c.unicode() == 0x2029;
}

} // namespace

bool ScriptFunctionCheck(QStringView script, bool twoArguments, qsizetype* work) {
    const Program& p = program(twoArguments);
    StateSet current(p.size());
    StateSet next(p.size());
    qsizetype steps = 0;
    bool accepted = current.add(p, 0, 0, steps);
    for (qsizetype i = 0; i < script.size() && !accepted && !current.states().empty(); ++i) {
        const char16_t c = flattened(script[i]);
        next.clear();
        for (const int pc : current.states()) {
            if (consumes(p.at(pc), c) && next.add(p, pc + 1, i + 1, steps)) {
                accepted = true;
                break;
            }
        }
        std::swap(current, next);
    }
    if (work)
        *work = steps;
    return accepted;
}

int ScriptCaretColumn(QStringView lineBeforeCaret) {
    int width = 0;
    for (const QChar c : lineBeforeCaret)
        width = c == u'\t' ? (width / 4 + 1) * 4 : width + 1;
    return width + 1;
}

int ScriptErrorOffset(const QString& text, int line, int column) {
    qsizetype offset = 0;
    for (int l = 1; l < line && offset <= text.size(); ++l) {
        const qsizetype lineEnd = text.indexOf(u'\n', offset);
        if (lineEnd < 0) {
            offset = text.size();
            break;
        }
        offset = lineEnd + 1;
    }
    offset += std::max(0, column);
    return int(std::clamp<qsizetype>(offset, 0, text.size()));
}

int ScriptTrimmedLength(QStringView selected) {
    qsizetype length = selected.size();
    while (length > 0 && isTrimmed(selected[length - 1]))
        --length;
    return int(length);
}

ScriptSelectionEnd ScriptSelDownFix(QStringView text, int end, bool toggle) {
    const int n = int(text.size());
    if (end < 2 || end > n || text[end - 1] != u'\n' || text[end - 2] != u'\n')
        return {end, toggle};
    if (end < n) {
        if (text[end] == u'\n')
            return {end - 1, toggle};
        if (toggle)
            return {end, false};
        return {end - 1, true};
    }
    if (toggle)
        return {end, toggle};
    return {end - 1, true};
}
