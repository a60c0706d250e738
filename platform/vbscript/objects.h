// The built-in objects: Err, RegExp with its match collections, Scripting.Dictionary and the
// read-only Scripting.FileSystemObject.
#pragma once

#include "platform/vbscript/value.h"

#include <string>

namespace vbs {

class Engine;

// The Err object of an interpreter.
Object* makeErrObject();

// CreateObject(progId); raises errCannotCreateObject for an unknown name or, in the safe
// subset, for an object that reaches outside the script.
Value createObject(Engine& engine, std::u16string_view progId);
// New of a built-in class (RegExp); `found` is false when the name is none.
Value newBuiltinObject(Engine& engine, const std::u16string& lname, bool& found);

} // namespace vbs
