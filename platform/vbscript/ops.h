// VBScript's operators on values (objects already replaced by their default values).
#pragma once

#include "platform/vbscript/ast.h"
#include "platform/vbscript/value.h"

namespace vbs {

Value binaryOp(Op op, const Value& a, const Value& b, bool leftLiteral = false, bool rightLiteral = false);
Value negate(const Value& a);
Value logicalNot(const Value& a);

// -1, 0 or 1; `null` is set when either side is Null. The literal flags give a string or
// number written in the code the say in how a string and a number compare.
int compareValues(const Value& a, const Value& b, bool& null, bool leftLiteral = false,
                  bool rightLiteral = false);

// Binary or text (case-insensitive) comparison of strings.
int compareStrings(std::u16string_view a, std::u16string_view b, bool text);

} // namespace vbs
