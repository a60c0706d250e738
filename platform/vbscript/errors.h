// VBScript's error numbers and the error a script raises.
#pragma once

#include <string>
#include <string_view>

namespace vbs {

// The numbers of the errors the interpreter raises, as Err.Number gives them: run-time
// errors below 1000, compilation errors from 1001 to 1099, regular expression errors from
// 5017, and the numbers of our own for a run stopped by its step budget or by the caller.
enum ErrorNumber : int {
    errInvalidCall = 5,
    errOverflow = 6,
    errOutOfMemory = 7,
    errSubscript = 9,
    errArrayLocked = 10,
    errDivisionByZero = 11,
    errTypeMismatch = 13,
    errOutOfStringSpace = 14,
    errCannotPerform = 17,
    errOutOfStack = 28,
    errUndefinedProcedure = 35,
    errInternal = 51,
    errBadFileName = 52,
    errFileNotFound = 53,
    errPermissionDenied = 70,
    errPathNotFound = 76,
    errObjectNotSet = 91,
    errForNotInitialized = 92,
    errInvalidNull = 94,
    errObjectRequired = 424,
    errCannotCreateObject = 429,
    errNoSuchMember = 438,
    errNoSuchAction = 445,
    errArgumentNotOptional = 449,
    errWrongArguments = 450,
    errNotCollection = 451,
    errDuplicateKey = 457,
    errUndefinedVariable = 500,
    errIllegalAssignment = 501,
    errInvalidReference = 505,
    errUndefinedClass = 506,
    errCompileOutOfMemory = 1001,
    errSyntax = 1002,
    errExpectedColon = 1003,
    errExpectedOpenParen = 1005,
    errExpectedCloseParen = 1006,
    errExpectedCloseBracket = 1007,
    errExpectedIdentifier = 1010,
    errExpectedEquals = 1011,
    errExpectedIf = 1012,
    errExpectedTo = 1013,
    errExpectedEnd = 1014,
    errExpectedFunction = 1015,
    errExpectedSub = 1016,
    errExpectedThen = 1017,
    errExpectedWend = 1018,
    errExpectedLoop = 1019,
    errExpectedNext = 1020,
    errExpectedCase = 1021,
    errExpectedSelect = 1022,
    errExpectedExpression = 1023,
    errExpectedStatement = 1024,
    errExpectedEndOfStatement = 1025,
    errExpectedInteger = 1026,
    errExpectedWhileOrUntil = 1027,
    errExpectedWhileUntilOrEnd = 1028,
    errExpectedWith = 1029,
    errIdentifierTooLong = 1030,
    errInvalidNumber = 1031,
    errInvalidCharacter = 1032,
    errUnterminatedString = 1033,
    errInvalidMe = 1037,
    errLoopWithoutDo = 1038,
    errInvalidExit = 1039,
    errInvalidForVariable = 1040,
    errNameRedefined = 1041,
    errMustBeFirstOnLine = 1042,
    errParenthesesOnSubCall = 1044,
    errExpectedLiteral = 1045,
    errExpectedIn = 1046,
    errExpectedClass = 1047,
    errOutsideClass = 1048,
    errExpectedPropertyKind = 1049,
    errExpectedProperty = 1050,
    errSecondDefault = 1052,
    errInitializeArguments = 1053,
    errPropertyWithoutArgument = 1054,
    errUnexpectedNext = 1055,
    errDefaultOnVariable = 1056,
    errDefaultWithoutPublic = 1057,
    errDefaultNotGet = 1058,
    errStepBudget = 1460,
    errRunCancelled = 1461,
    errRegexSyntax = 5017,
    errRegexQuantifier = 5018,
    errRegexBracket = 5019,
    errRegexParen = 5020,
    errRegexRange = 5021,
    errElementNotFound = 32811,
};

inline bool isCompileError(int number) {
    return number >= 1000 && number < 1100;
}

// The standard text of an error number: VBScript's Japanese error text, and texts of our own
// for the limits a run is stopped at.
const char16_t* errorText(int number);

// A script error being raised: VBScript's number, an optional name that the message
// mentions, and the position once known.
struct VbError {
    int number = 0;
    std::u16string description; // empty: the standard text for the number
    std::u16string source;
    std::u16string name; // appended as ": 'name'" in the host's message
    int line = -1;
    int column = 0;
    bool budget = false; // the run must stop (budget, time, cancel); On Error does not catch it
};

[[noreturn]] void raise(ErrorNumber number);
[[noreturn]] void raise(ErrorNumber number, std::u16string_view name);

} // namespace vbs
