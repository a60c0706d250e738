#include "platform/vbscript/errors.h"

namespace vbs {

void raise(ErrorNumber number) {
    VbError e;
    e.number = number;
    throw e;
}

void raise(ErrorNumber number, std::u16string_view name) {
    VbError e;
    e.number = number;
    e.name = std::u16string(name);
    throw e;
}

const char16_t* errorText(int number) {
    switch (number) {
    case errInvalidCall:
        return u"Invalid procedure call or argument";
    case errOverflow:
        return u"Overflow";
    case errOutOfMemory:
        return u"Out of memory";
    case errSubscript:
        return u"Subscript out of range";
    case errArrayLocked:
        return u"This array is fixed or temporarily locked";
    case errDivisionByZero:
        return u"Division by zero";
    case errTypeMismatch:
        return u"Type mismatch";
    case errOutOfStringSpace:
        return u"Out of string space";
    case errCannotPerform:
        return u"Can't perform requested operation";
    case errOutOfStack:
        return u"Out of stack space";
    case errUndefinedProcedure:
        return u"Sub or Function not defined";
    case errInternal:
        return u"Internal error";
    case errBadFileName:
        return u"Bad file name or number";
    case errFileNotFound:
        return u"File not found";
    case errPermissionDenied:
        return u"Permission denied";
    case errPathNotFound:
        return u"Path not found";
    case errObjectNotSet:
        return u"Object variable not set";
    case errForNotInitialized:
        return u"For loop not initialized";
    case errInvalidNull:
        return u"Invalid use of Null";
    case errObjectRequired:
        return u"Object required";
    case errCannotCreateObject:
        return u"ActiveX component can't create object";
    case errNoSuchMember:
        return u"Object doesn't support this property or method";
    case errNoSuchAction:
        return u"Object doesn't support this action";
    case errArgumentNotOptional:
        return u"Argument not optional";
    case errWrongArguments:
        return u"Wrong number of arguments or invalid property assignment";
    case errNotCollection:
        return u"Object not a collection";
    case errDuplicateKey:
        return u"This key is already associated with an element of this collection";
    case errUndefinedVariable:
        return u"Variable is undefined";
    case errIllegalAssignment:
        return u"Illegal assignment";
    case errInvalidReference:
        return u"Invalid or unqualified reference";
    case errUndefinedClass:
        return u"Class not defined";
    case errCompileOutOfMemory:
        return u"Out of memory";
    case errSyntax:
        return u"Syntax error";
    case errExpectedColon:
        return u"Expected ':'";
    case errExpectedOpenParen:
        return u"Expected '('";
    case errExpectedCloseParen:
        return u"Expected ')'";
    case errExpectedCloseBracket:
        return u"Expected ']'";
    case errExpectedIdentifier:
        return u"Expected identifier";
    case errExpectedEquals:
        return u"Expected '='";
    case errExpectedIf:
        return u"Expected 'If'";
    case errExpectedTo:
        return u"Expected 'To'";
    case errExpectedEnd:
        return u"Expected 'End'";
    case errExpectedFunction:
        return u"Expected 'Function'";
    case errExpectedSub:
        return u"Expected 'Sub'";
    case errExpectedThen:
        return u"Expected 'Then'";
    case errExpectedWend:
        return u"Expected 'Wend'";
    case errExpectedLoop:
        return u"Expected 'Loop'";
    case errExpectedNext:
        return u"Expected 'Next'";
    case errExpectedCase:
        return u"Expected 'Case'";
    case errExpectedSelect:
        return u"Expected 'Select'";
    case errExpectedExpression:
        return u"Expected expression";
    case errExpectedStatement:
        return u"Expected statement";
    case errExpectedEndOfStatement:
        return u"Expected end of statement";
    case errExpectedInteger:
        return u"Expected integer constant";
    case errExpectedWhileOrUntil:
        return u"Expected 'While', 'Until' or end of statement";
    case errExpectedWhileUntilOrEnd:
        return u"Expected 'While', 'Until' or end of statement";
    case errExpectedWith:
        return u"Expected 'With'";
    case errIdentifierTooLong:
        return u"Identifier too long";
    case errInvalidNumber:
        return u"Invalid number";
    case errInvalidCharacter:
        return u"Invalid character";
    case errUnterminatedString:
        return u"Unterminated string constant";
    case errInvalidMe:
        return u"Invalid use of 'Me' keyword";
    case errLoopWithoutDo:
        return u"'loop' without 'do'";
    case errInvalidExit:
        return u"Invalid 'exit' statement";
    case errInvalidForVariable:
        return u"Invalid 'for' loop control variable";
    case errNameRedefined:
        return u"Name redefined";
    case errMustBeFirstOnLine:
        return u"Must be first statement on the line";
    case errParenthesesOnSubCall:
        return u"Cannot use parentheses when calling a Sub";
    case errExpectedLiteral:
        return u"Expected literal constant";
    case errExpectedIn:
        return u"Expected 'In'";
    case errExpectedClass:
        return u"Expected 'Class'";
    case errOutsideClass:
        return u"Must be defined inside a Class";
    case errExpectedPropertyKind:
        return u"Expected Let or Set or Get in property declaration";
    case errExpectedProperty:
        return u"Expected 'Property'";
    case errSecondDefault:
        return u"Cannot have multiple default property/method in a Class";
    case errInitializeArguments:
        return u"Class initialize or terminate do not have arguments";
    case errPropertyWithoutArgument:
        return u"Property set or let must have at least one argument";
    case errUnexpectedNext:
        return u"Unexpected 'Next'";
    case errDefaultOnVariable:
        return u"'Default' is allowed only on a Function, Sub or Property Get";
    case errDefaultWithoutPublic:
        return u"'Default' must go together with 'Public'";
    case errDefaultNotGet:
        return u"'Default' is allowed only on Property Get";
    case errStepBudget:
        return u"The script ran longer than its step budget and was stopped";
    case errRegexSyntax:
        return u"Syntax error in regular expression";
    case errRegexQuantifier:
        return u"Unexpected quantifier";
    case errRegexBracket:
        return u"Expected ']' in regular expression";
    case errRegexParen:
        return u"Expected ')' in regular expression";
    case errRegexRange:
        return u"Invalid range in character set";
    case errElementNotFound:
        return u"Element not found";
    default:
        return u"Unknown runtime error";
    }
}

} // namespace vbs
