#include "platform/bregexp/replacement.h"

#include "platform/bregexp/command.h"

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

} // namespace

void Replacement::addPiece(PieceKind kind, int group, std::u16string& pending) {
    if (!pending.empty()) {
        pieces_.push_back({PieceKind::Text, std::move(pending), 0});
        pending.clear();
    }
    if (kind != PieceKind::Text)
        pieces_.push_back({kind, {}, group});
}

bool Replacement::parse(std::u16string_view text, std::string& error) {
    pieces_.clear();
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
    for (const Piece& piece : pieces_) {
        switch (piece.kind) {
        case PieceKind::Text:
            out += piece.text;
            break;
        case PieceKind::Group:
            if (piece.group <= groupCount && offsets[2 * piece.group] != unset) {
                const std::size_t start = offsets[2 * piece.group];
                const std::size_t end = offsets[2 * piece.group + 1];
                if (end > start)
                    out += subject.substr(start, end - start);
            }
            break;
        case PieceKind::Before:
            out += subject.substr(0, offsets[0]);
            break;
        case PieceKind::After:
            out += subject.substr(offsets[1]);
            break;
        }
    }
}

} // namespace kaldro::bregexp
