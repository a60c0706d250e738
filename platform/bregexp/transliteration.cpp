#include "platform/bregexp/transliteration.h"

#include "platform/bregexp/command.h"

namespace kaldro::bregexp {

bool Transliteration::parseList(std::u16string_view text, List& list, std::string& error) {
    list.clear();
    // An escaped dash ("\-") and a dash behind a range are characters of
    // their own; so is a dash at either end of the list.
    std::size_t pos = 0;
    bool rangePending = false;
    bool afterRange = false;
    while (pos < text.size()) {
        char32_t character = 0;
        bool literalDash = false;
        if (text[pos] == u'\\') {
            ++pos;
            if (!readEscape(text, pos, character, error))
                return false;
            literalDash = true;
        } else {
            character = readCharacter(text, pos);
        }
        if (character == u'-' && !literalDash && !list.empty() && !rangePending && !afterRange &&
            pos < text.size()) {
            rangePending = true;
            continue;
        }
        if (rangePending) {
            Range& range = list.back();
            if (character < range.last) {
                error = "invalid range in transliteration";
                return false;
            }
            range.last = character;
            rangePending = false;
            afterRange = true;
        } else {
            list.push_back({character, character});
            afterRange = false;
        }
    }
    return true;
}

std::size_t Transliteration::length(const List& list) {
    std::size_t total = 0;
    for (const Range& range : list)
        total += range.last - range.first + 1;
    return total;
}

char32_t Transliteration::at(const List& list, std::size_t index) {
    for (const Range& range : list) {
        const std::size_t size = range.last - range.first + 1;
        if (index < size)
            return range.first + static_cast<char32_t>(index);
        index -= size;
    }
    return 0;
}

bool Transliteration::parse(std::u16string_view search, std::u16string_view replacement,
                            std::u16string_view options, std::string& error) {
    delete_ = options.find(u'd') != std::u16string_view::npos;
    squeeze_ = options.find(u's') != std::u16string_view::npos;
    if (!parseList(search, search_, error) || !parseList(replacement, replacement_, error))
        return false;
    // An empty replacement list without d means the search list itself.
    if (replacement_.empty() && !delete_)
        replacement_ = search_;
    replacementLength_ = length(replacement_);
    return true;
}

int Transliteration::apply(std::u16string_view text, std::u16string& out) const {
    out.clear();
    out.reserve(text.size());
    int found = 0;
    bool lastTranslated = false;
    char32_t lastCharacter = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t start = pos;
        const char32_t character = readCharacter(text, pos);
        std::size_t index = 0;
        bool inList = false;
        for (const Range& range : search_) {
            if (character >= range.first && character <= range.last) {
                index += character - range.first;
                inList = true;
                break;
            }
            index += range.last - range.first + 1;
        }
        if (!inList) {
            out.append(text.substr(start, pos - start));
            lastTranslated = false;
            continue;
        }
        ++found;
        if (index >= replacementLength_) {
            if (delete_)
                continue;
            // Perl repeats the last replacement character for the rest.
            index = replacementLength_ - 1;
        }
        const char32_t translated = at(replacement_, index);
        if (squeeze_ && lastTranslated && translated == lastCharacter)
            continue;
        appendCharacter(out, translated);
        lastTranslated = true;
        lastCharacter = translated;
    }
    return found;
}

} // namespace kaldro::bregexp
