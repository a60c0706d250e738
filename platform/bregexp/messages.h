// The texts the library writes into the caller's message buffer for PCRE2's
// errors, in Japanese.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kaldro::bregexp {

// PCRE2's compile error `errorCode` for `pattern`, with the place of the
// fault: `offset` is the unit offset PCRE2 gave, told as the position of
// the character there (a surrogate pair counting as one) or as the end.
std::u16string compileErrorMessage(int errorCode, std::u16string_view pattern, std::size_t offset);

// A search that ended at one of its limits (kaldro::pcre2::Regex::abortCode()),
// naming `cause` (from nestedRepeat()) when there is one.
std::u16string limitMessage(int abortCode, std::u16string_view cause = {});

// The first repeated group of `pattern` that holds a quantifier or
// alternatives, with its quantifier ("(\\w+\\s?)+", "(a|aa)*"): the likely cause
// of a search that runs into its limits. Empty when the pattern has none.
std::u16string nestedRepeat(std::u16string_view pattern);

} // namespace kaldro::bregexp
