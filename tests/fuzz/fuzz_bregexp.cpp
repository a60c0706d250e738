// The regular-expression layer: any command on any text, matched, substituted
// or transliterated, with continued matches over the same text and a second
// command through the same record.

#include "platform/bregexp/bregexp.h"
#include "tests/fuzz/fuzzinput.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

int run(int mode, const std::u16string& command, const std::u16string& target, BREGEXPW** record) {
    char16_t message[BREGEXP_MESSAGE_SIZE] = {};
    const char16_t* start = target.data();
    const char16_t* end = target.data() + target.size();
    switch (mode % 3) {
    case 0: {
        int result = BMatchW(command.c_str(), start, end, record, message);
        // Go on in the same text as a caller scanning every match does.
        for (int round = 0; result > 0 && round < 64 && *record && (*record)->matchEnd[0]; ++round) {
            const char16_t* next = (*record)->matchEnd[0];
            if (next < start || next > end)
                __builtin_trap(); // a match outside the text
            result = BMatchW(command.c_str(), next, end, record, message);
        }
        return result;
    }
    case 1:
        return BSubstW(command.c_str(), start, end, record, message);
    default:
        return BTransW(command.c_str(), start, end, record, message);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const int mode = input.byte();
    const std::u16string first = input.text();
    const std::u16string second = input.text();
    std::u16string target = input.restUtf16();
    if (target.size() > 30000)
        target.resize(30000);

    BREGEXPW* record = nullptr;
    run(mode, first, target, &record);
    run(mode >> 2, second.empty() ? first : second, target, &record);
    BRegfreeW(record);
    return 0;
}
