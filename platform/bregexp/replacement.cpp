#include "platform/bregexp/replacement.h"

#include "platform/bregexp/command.h"

#include <unicode/casemap.h>
#include <unicode/stringoptions.h>

#include <iterator>

namespace kaldro::bregexp {

namespace {

bool isDigit(std::u16string_view text, std::size_t pos) {
    return pos < text.size() && text[pos] >= u'0' && text[pos] <= u'9';
}

// Reads a run of digits; values too large for any group count saturate.
int readNumber(std::u16string_view text, std::size_t& pos) {
    int value = 0;
    while (isDigit(text, pos)) {
        value = value > 100000 ? value : value * 10 + (text[pos] - u'0');
        ++pos;
    }
    return value;
}

enum class CaseMapping { None, Upper, Lower, Title };

// Appends the case mapping of one character (one or two units) to `out`:
// Unicode's full mapping of that character alone and for no language, as
// Perl maps it ("ß" turns to "SS", a capital sigma always to "σ").
void appendMapped(std::u16string& out, std::u16string_view character, CaseMapping mapping) {
    char16_t buffer[16];
    UErrorCode status = U_ZERO_ERROR;
    const auto length = static_cast<int32_t>(character.size());
    int32_t mapped = 0;
    switch (mapping) {
    case CaseMapping::None:
        out += character;
        return;
    case CaseMapping::Upper:
        mapped = icu::CaseMap::toUpper("", 0, character.data(), length, buffer, std::size(buffer), nullptr,
                                       status);
        break;
    case CaseMapping::Lower:
        mapped = icu::CaseMap::toLower("", 0, character.data(), length, buffer, std::size(buffer), nullptr,
                                       status);
        break;
    case CaseMapping::Title:
        mapped =
            icu::CaseMap::toTitle("", U_TITLECASE_WHOLE_STRING | U_TITLECASE_NO_BREAK_ADJUSTMENT, nullptr,
                                  character.data(), length, buffer, std::size(buffer), nullptr, status);
        break;
    }
    if (U_SUCCESS(status))
        out.append(buffer, static_cast<std::size_t>(mapped));
    else
        out += character;
}

// Appends the pieces of a replacement without case escapes to the output.
class PlainWriter {
public:
    explicit PlainWriter(std::u16string& out)
        : out_(out) {}
    void setRun(CaseMapping) {}
    void setNext(CaseMapping) {}
    void end() {}
    void append(std::u16string_view text) { out_ += text; }

private:
    std::u16string& out_;
};

// Appends the pieces of a replacement to the output, changing the case of
// their characters as the case escapes met so far ask.
class CaseWriter {
public:
    explicit CaseWriter(std::u16string& out)
        : out_(out) {}

    // \U, \L: every character from here on.
    void setRun(CaseMapping mapping) { run_ = mapping; }
    // \u, \l: the next character, before the run; the first one given wins.
    void setNext(CaseMapping mapping) {
        if (next_ == CaseMapping::None)
            next_ = mapping;
    }
    // \E: both end.
    void end() { run_ = next_ = CaseMapping::None; }

    void append(std::u16string_view text) {
        std::size_t pos = 0;
        while (pos < text.size() && (run_ != CaseMapping::None || next_ != CaseMapping::None)) {
            const std::size_t start = pos;
            readCharacter(text, pos);
            const CaseMapping mapping = next_ != CaseMapping::None ? next_ : run_;
            next_ = CaseMapping::None;
            appendMapped(out_, text.substr(start, pos - start), mapping);
        }
        out_ += text.substr(pos);
    }

private:
    std::u16string& out_;
    CaseMapping run_ = CaseMapping::None;
    CaseMapping next_ = CaseMapping::None;
};

} // namespace

void Replacement::addPiece(PieceKind kind, int group, std::u16string& pending) {
    if (!pending.empty()) {
        pieces_.push_back({PieceKind::Text, std::move(pending), 0});
        pending.clear();
    }
    if (kind != PieceKind::Text)
        pieces_.push_back({kind, {}, group});
}

Replacement::PieceKind Replacement::caseEscape(std::u16string_view text, std::size_t pos) {
    if (pos >= text.size())
        return PieceKind::Text;
    switch (text[pos]) {
    case u'U':
        return PieceKind::Upper;
    case u'L':
        return PieceKind::Lower;
    case u'E':
        return PieceKind::EndCase;
    case u'u':
        return PieceKind::TitleNext;
    case u'l':
        return PieceKind::LowerNext;
    default:
        return PieceKind::Text;
    }
}

bool Replacement::parse(std::u16string_view text, std::string& error) {
    pieces_.clear();
    caseEscapes_ = false;
    std::u16string pending;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const char16_t c = text[pos];
        if (c == u'\\') {
            if (isDigit(text, pos + 1)) {
                addPiece(PieceKind::Group, text[pos + 1] - u'0', pending);
                pos += 2;
                continue;
            }
            if (const PieceKind kind = caseEscape(text, pos + 1); kind != PieceKind::Text) {
                addPiece(kind, 0, pending);
                caseEscapes_ = true;
                pos += 2;
                continue;
            }
            ++pos;
            char32_t character = 0;
            if (!readEscape(text, pos, character, error))
                return false;
            appendCharacter(pending, character);
            continue;
        }
        if (c == u'$' && pos + 1 < text.size()) {
            const char16_t next = text[pos + 1];
            if (isDigit(text, pos + 1)) {
                pos += 1;
                const int group = readNumber(text, pos);
                addPiece(PieceKind::Group, group, pending);
                continue;
            }
            if (next == u'{' && isDigit(text, pos + 2)) {
                std::size_t end = pos + 2;
                const int group = readNumber(text, end);
                if (end < text.size() && text[end] == u'}') {
                    addPiece(PieceKind::Group, group, pending);
                    pos = end + 1;
                    continue;
                }
            } else if (next == u'&' || next == u'`' || next == u'\'') {
                addPiece(next == u'&'   ? PieceKind::Group
                         : next == u'`' ? PieceKind::Before
                                        : PieceKind::After,
                         0, pending);
                pos += 2;
                continue;
            }
        }
        pending += c;
        ++pos;
    }
    addPiece(PieceKind::Text, 0, pending);
    return true;
}

void Replacement::expand(std::u16string& out, std::u16string_view subject, const std::size_t* offsets,
                         int groupCount) const {
    if (caseEscapes_) {
        CaseWriter writer(out);
        write(writer, subject, offsets, groupCount);
    } else {
        PlainWriter writer(out);
        write(writer, subject, offsets, groupCount);
    }
}

template <typename Writer>
void Replacement::write(Writer& writer, std::u16string_view subject, const std::size_t* offsets,
                        int groupCount) const {
    for (const Piece& piece : pieces_) {
        switch (piece.kind) {
        case PieceKind::Text:
            writer.append(piece.text);
            break;
        case PieceKind::Group:
            if (piece.group <= groupCount && offsets[2 * piece.group] != unset) {
                const std::size_t start = offsets[2 * piece.group];
                const std::size_t end = offsets[2 * piece.group + 1];
                if (end > start)
                    writer.append(subject.substr(start, end - start));
            }
            break;
        case PieceKind::Before:
            writer.append(subject.substr(0, offsets[0]));
            break;
        case PieceKind::After:
            writer.append(subject.substr(offsets[1]));
            break;
        case PieceKind::Upper:
            writer.setRun(CaseMapping::Upper);
            break;
        case PieceKind::Lower:
            writer.setRun(CaseMapping::Lower);
            break;
        case PieceKind::EndCase:
            writer.end();
            break;
        case PieceKind::TitleNext:
            writer.setNext(CaseMapping::Title);
            break;
        case PieceKind::LowerNext:
            writer.setNext(CaseMapping::Lower);
            break;
        }
    }
}

} // namespace kaldro::bregexp
