// Turns the text given to AddCode into a Unit; syntax errors throw VbError with VBScript's
// compilation error numbers (1002 and up) and their position.
#pragma once

#include "platform/vbscript/ast.h"

#include <memory>
#include <string>

namespace vbs {

std::shared_ptr<Unit> parseUnit(const std::u16string& source);

} // namespace vbs
