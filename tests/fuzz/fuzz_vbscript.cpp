// The script interpreter: any source text, its global code and then a call
// of function "F" with one text argument, within small budgets so that an
// endless script ends quickly.

#include "platform/vbscript/scripthost.h"
#include "tests/fuzz/fuzzinput.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const std::u16string argument = input.text(64);
    const std::string source = input.rest();

    ScriptHost host;
    host.setUseSafeSubset(true);
    host.setStepBudget(3'000'000);
    host.setClock([] { return 46000.5; });
    std::u16string code;
    code.reserve(source.size());
    for (unsigned char c : source)
        code.push_back(c); // bytes as Latin-1: the lexer sees every unit value below 256
    try {
        host.AddCode(code);
        host.Run(u"F", {ScriptValue(argument)});
    } catch (const ScriptException&) {
        // A script error is an ordinary outcome; any other exception is a fault.
    }
    return 0;
}
