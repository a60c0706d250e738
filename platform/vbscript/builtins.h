// VBScript's built-in functions and constants.
#pragma once

#include "platform/vbscript/value.h"

#include <cstdint>
#include <string>

namespace vbs {

class Engine;

struct Builtin {
    const char16_t* name;
    Value (*fn)(Engine& engine, Value** args, int count);
    std::int8_t minArgs;
    std::int8_t maxArgs;
    bool constant; // a named constant: called without arguments
};

const Builtin* findBuiltin(const std::u16string& lname);

} // namespace vbs
