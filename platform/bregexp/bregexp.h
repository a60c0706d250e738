/* Perl-style regular-expression commands on UTF-16 text.
 *
 * Three working calls take a command string, the target text as a range
 * [targetStart, targetEnd), the address of the caller's record pointer (null
 * before the first call; the library allocates the record) and a buffer of
 * BREGEXP_MESSAGE_SIZE units that receives an error text when the command is
 * rejected. Each returns a value above 0 on success, 0 when nothing matched
 * and below 0 when the command was rejected.
 *
 *   BMatchW   m/pattern/options or /pattern/options
 *   BSubstW   s/pattern/replacement/options
 *   BTransW   tr/list/list/options
 *
 * Every record received must be released with BRegfreeW, also after a call
 * that failed.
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

typedef struct BRegexpState BRegexpState;

typedef struct BREGEXPW {
    /* BSubstW and BTransW: the whole new text, NUL-terminated, owned by the
       record and valid until the next call with it; null before that. */
    char16_t* output;
    /* The terminating NUL of output. */
    char16_t* outputEnd;
    /* Pointers into the target of the last match: element 0 is the whole
       match, elements 1 to groupCount the groups (both null for a group
       that took no part in the match). */
    const char16_t** matchStart;
    const char16_t** matchEnd;
    /* Number of capturing groups of the pattern. */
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
