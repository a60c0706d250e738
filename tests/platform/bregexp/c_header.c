/* The interface is a C interface: this file includes it from C. */
#include "platform/bregexp/bregexp.h"

int bregexpMatchFromC(const char16_t* command, const char16_t* text, const char16_t* end) {
    BREGEXPW* record = 0;
    char16_t message[BREGEXP_MESSAGE_SIZE];
    int result = BMatchW(command, text, end, &record, message);
    BRegfreeW(record);
    return result;
}
