#include "platform/bregexp/bregexp.h"

namespace {

int reject(char16_t* message) {
    static constexpr char16_t text[] = u"not supported";
    if (message) {
        for (unsigned i = 0; i < sizeof text / sizeof text[0]; ++i)
            message[i] = text[i];
    }
    return -1;
}

} // namespace

extern "C" {

int BMatchW(const char16_t*, const char16_t*, const char16_t*, BREGEXPW**, char16_t* message) {
    return reject(message);
}

int BSubstW(const char16_t*, const char16_t*, const char16_t*, BREGEXPW**, char16_t* message) {
    return reject(message);
}

int BTransW(const char16_t*, const char16_t*, const char16_t*, BREGEXPW**, char16_t* message) {
    return reject(message);
}

void BRegfreeW(BREGEXPW*) {}
}
