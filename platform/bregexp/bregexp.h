/* Perl-style regular-expression commands on UTF-16 text.
 *
 * The three working calls take the command string (NUL-terminated), the
 * target text as the range [targetStart, targetEnd), the address of the
 * caller's record pointer and a buffer of BREGEXP_MESSAGE_SIZE units (or
 * null) that receives an error text (in Japanese) when the call fails; it
 * is set to the empty text otherwise.
 *
 *   BMatchW   m/pattern/options or /pattern/options
 *             returns 1 for a match, 0 for none
 *   BSubstW   s/pattern/replacement/options
 *             returns the number of replacements, 0 for none
 *   BTransW   tr/list/list/options (or y/list/list/options)
 *             returns the number of characters found in the first list
 *
 * A rejected command returns BREGEXP_ERROR_COMMAND; for a pattern that
 * PCRE2 cannot compile the message names the place of the fault as a
 * character count within the pattern. Any character other than a
 * letter, a digit, a blank or the backslash may serve as the delimiter;
 * ( [ { < close with their partners and may nest ("s{a}{b}"). Inside a part
 * a backslash before the delimiter stands for the delimiter itself.
 *
 * Patterns follow Perl and see surrogate pairs as single characters; \s,
 * \w and \d cover all of Unicode; groups may be named (?<n>...), (?'n'...)
 * or (?P<n>...); properties take perl's spellings as well as PCRE2's
 * (\p{InHiragana}, \p{IsHan}, \p{Uppercase_Letter}, \p{gc=Nd}, \p{scx=Hira},
 * \p{Word} ...; \p{Common} and \p{Inherited} are script extensions), and a
 * "-" in a class next to \w, \d, \p{...} and the like is a character, as in
 * perl. A unit that is not valid
 * UTF-16 (a lone surrogate) is matched by nothing, not even ".", and is
 * copied unchanged. Ignoring case compares single characters by their
 * simple case folding, as PCRE2 does ("ß" matches "ẞ" but not "SS").
 * Options of m and s: i (ignore case, full-width letters included), g
 * (s: every occurrence), m (^ and $ at line ends), s (. matches a line
 * end), x (blanks and comments in the pattern), k (no effect). Options of
 * tr: c (translate every character not in the first list, taken in the
 * order of code points), d (delete found characters without counterpart),
 * s (squeeze runs translated to one character), k (no effect).
 *
 * Replacements know \1..\9 (\0 the whole match), $n and ${n}, $& (the whole
 * match), $` and $' (the text before and after it), $+ (the last group that
 * took part, by number), $+{name} (the group of that name), \n \t \r \f \e
 * \a \xHH \x{H...}, and Perl's case and quoting escapes with Unicode's case
 * mappings: \U and \L (upper or lower case until \E), \u and \l (title or
 * lower case for the next character), \Q (a backslash before each
 * character that is not a word character, until \E); a backslash before
 * any other character (\\, \$) stands for that character. Lists of tr know ranges (a-z), the same escapes and
 * \- for a dash.
 *
 * A pattern that runs away (nested quantifiers over a long text) fails with
 * BREGEXP_ERROR_LIMIT and a message saying which limit it met: one call
 * stops at a step limit per start position, at limits on the depth and the
 * memory of a search, and at a limit on the work of all its start
 * positions together (about a second). The target then stays as it was.
 * Before that, PCRE2's DFA matcher (which tries all ways through the
 * pattern side by side) gets what is left of that second: where it shows
 * that the search finds nothing, the search finds nothing (as perl answers
 * "^(\w+\s?)+\.jpg$" on a long name at once). The message names the
 * pattern's first repeated group that holds a quantifier or alternatives
 * as the likely cause.
 *
 * Records: the caller's record pointer is null before the first call; the
 * library then allocates the record, and every record received must be
 * released with BRegfreeW, also after a call that failed. A record keeps
 * its compiled command while the calls pass the same command text.
 *
 * BMatchW called again after a match, with the same record, command and
 * targetEnd and a targetStart at or behind the end of that match, continues
 * in the same text: "^" and look-behind see the text before targetStart,
 * and an empty match is not found again where the previous one ended. The
 * caller keeps the text unchanged while it goes on this way.
 */
#ifndef KALDRO_PLATFORM_BREGEXP_BREGEXP_H
#define KALDRO_PLATFORM_BREGEXP_BREGEXP_H

#ifdef __cplusplus
extern "C" {
#else
#include <uchar.h>
#endif

/* Size in UTF-16 units of the message buffer, terminating NUL included. */
#define BREGEXP_MESSAGE_SIZE 80

/* Results of a failed call: the command was rejected, or a search met its limits. */
#define BREGEXP_ERROR_COMMAND (-1)
#define BREGEXP_ERROR_LIMIT (-2)

typedef struct BRegexpState BRegexpState;

typedef struct BREGEXPW {
    /* BSubstW and BTransW with a result above 0: the whole new text,
       NUL-terminated, owned by the record and valid until its next call;
       null after any other call or result. */
    char16_t* output;
    /* The terminating NUL of output. */
    char16_t* outputEnd;
    /* The last match as pointers into the target: element 0 is the whole
       match, elements 1 to groupCount the groups; both null for a group
       that took no part in the match. */
    const char16_t** matchStart;
    const char16_t** matchEnd;
    /* Number of capturing groups of the pattern (0 for tr). */
    int groupCount;
    /* The compiled command and the matching state; private to the library. */
    BRegexpState* state;
} BREGEXPW;

int BMatchW(const char16_t* command, const char16_t* targetStart, const char16_t* targetEnd,
            BREGEXPW** record, char16_t* message);
int BSubstW(const char16_t* command, const char16_t* targetStart, const char16_t* targetEnd,
            BREGEXPW** record, char16_t* message);
int BTransW(const char16_t* command, const char16_t* targetStart, const char16_t* targetEnd,
            BREGEXPW** record, char16_t* message);
void BRegfreeW(BREGEXPW* record);

#ifdef __cplusplus
}
#endif

#endif
