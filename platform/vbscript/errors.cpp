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
        return u"プロシージャの呼び出し、または引数が不正です。";
    case errOverflow:
        return u"オーバーフローしました。";
    case errOutOfMemory:
        return u"メモリが不足しています。";
    case errSubscript:
        return u"インデックスが有効範囲にありません。";
    case errArrayLocked:
        return u"この配列は固定されているか、または一時的にロックされています。";
    case errDivisionByZero:
        return u"0 で除算しました。";
    case errTypeMismatch:
        return u"型が一致しません。";
    case errOutOfStringSpace:
        return u"文字列領域が不足しています。";
    case errCannotPerform:
        return u"要求された操作は実行できません。";
    case errOutOfStack:
        return u"スタック領域が不足しています。";
    case errUndefinedProcedure:
        return u"Sub または Function が定義されていません。";
    case errInternal:
        return u"内部エラーです。";
    case errBadFileName:
        return u"ファイル名または番号が不正です。";
    case errFileNotFound:
        return u"ファイルが見つかりません。";
    case errPermissionDenied:
        return u"書き込みできません。";
    case errPathNotFound:
        return u"パスが見つかりません。";
    case errObjectNotSet:
        return u"オブジェクト変数が設定されていません。";
    case errForNotInitialized:
        return u"For ループが初期化されていません。";
    case errInvalidNull:
        return u"Null の使い方が不正です。";
    case errObjectRequired:
        return u"オブジェクトがありません。";
    case errCannotCreateObject:
        return u"ActiveX コンポーネントはオブジェクトを作成できません。";
    case errNoSuchMember:
        return u"オブジェクトでサポートされていないプロパティまたはメソッドです。";
    case errNoSuchAction:
        return u"オブジェクトでサポートされていない操作です。";
    case errArgumentNotOptional:
        return u"引数は省略できません。";
    case errWrongArguments:
        return u"引数の数が一致していません。または不正なプロパティを指定しています。";
    case errNotCollection:
        return u"オブジェクトはコレクションではありません。";
    case errDuplicateKey:
        return u"このキーは既にこのコレクションの要素に割り当てられています。";
    case errUndefinedVariable:
        return u"変数が定義されていません。";
    case errIllegalAssignment:
        return u"代入が不正です。";
    case errInvalidReference:
        return u"参照が不正です。または修飾されていません。";
    case errUndefinedClass:
        return u"クラスが定義されていません。";
    case errCompileOutOfMemory:
        return u"メモリが不足しています。";
    case errSyntax:
        return u"構文エラーです。";
    case errExpectedColon:
        return u"':' がありません。";
    case errExpectedOpenParen:
        return u"'(' がありません。";
    case errExpectedCloseParen:
        return u"')' がありません。";
    case errExpectedCloseBracket:
        return u"']' がありません。";
    case errExpectedIdentifier:
        return u"識別子がありません。";
    case errExpectedEquals:
        return u"'=' がありません。";
    case errExpectedIf:
        return u"'If' がありません。";
    case errExpectedTo:
        return u"'To' がありません。";
    case errExpectedEnd:
        return u"'End' がありません。";
    case errExpectedFunction:
        return u"'Function' がありません。";
    case errExpectedSub:
        return u"'Sub' がありません。";
    case errExpectedThen:
        return u"'Then' がありません。";
    case errExpectedWend:
        return u"'Wend' がありません。";
    case errExpectedLoop:
        return u"'Loop' がありません。";
    case errExpectedNext:
        return u"'Next' がありません。";
    case errExpectedCase:
        return u"'Case' がありません。";
    case errExpectedSelect:
        return u"'Select' がありません。";
    case errExpectedExpression:
        return u"式がありません。";
    case errExpectedStatement:
        return u"ステートメントがありません。";
    case errExpectedEndOfStatement:
        return u"ステートメントの末尾が不正です。";
    case errExpectedInteger:
        return u"整数型の定数を指定してください。";
    case errExpectedWhileOrUntil:
        return u"'While' または 'Until' がありません。";
    case errExpectedWhileUntilOrEnd:
        return u"'While'、'Until'、またはステートメントの末尾がありません。";
    case errExpectedWith:
        return u"'With' がありません。";
    case errIdentifierTooLong:
        return u"識別子が長すぎます。";
    case errInvalidNumber:
        return u"数字が不正です。";
    case errInvalidCharacter:
        return u"文字が不正です。";
    case errUnterminatedString:
        return u"文字列定数が終了していません。";
    case errInvalidMe:
        return u"'Me' キーワードの使い方が不正です。";
    case errLoopWithoutDo:
        return u"'Do' のない 'Loop' です。";
    case errInvalidExit:
        return u"'Exit' ステートメントが不正です。";
    case errInvalidForVariable:
        return u"'For' ループの制御変数が不正です。";
    case errNameRedefined:
        return u"名前が二重に定義されています。";
    case errMustBeFirstOnLine:
        return u"行の最初のステートメントでなければなりません。";
    case errParenthesesOnSubCall:
        return u"Sub を呼び出すときにかっこは使用できません。";
    case errExpectedLiteral:
        return u"リテラル定数を指定してください。";
    case errExpectedIn:
        return u"'In' がありません。";
    case errExpectedClass:
        return u"'Class' がありません。";
    case errOutsideClass:
        return u"クラス内で定義されなければなりません。";
    case errExpectedPropertyKind:
        return u"プロパティの宣言に Let、Set または Get がありません。";
    case errExpectedProperty:
        return u"'Property' がありません。";
    case errSecondDefault:
        return u"クラスに複数の既定のプロパティ/メソッドは指定できません。";
    case errInitializeArguments:
        return u"Class の初期化または終了に引数は指定できません。";
    case errPropertyWithoutArgument:
        return u"Property Let または Set には少なくとも 1 つの引数が必要です。";
    case errUnexpectedNext:
        return u"'Next' が不正です。";
    case errDefaultOnVariable:
        return u"'Default' は 'Property'、'Function' または 'Sub' でのみ指定できます。";
    case errDefaultWithoutPublic:
        return u"'Default' を指定する場合は、'Public' も指定しなければなりません。";
    case errDefaultNotGet:
        return u"'Default' は Property Get でのみ指定できます。";
    case errStepBudget:
        return u"スクリプトの処理が長すぎるため中止しました。";
    case errRunCancelled:
        return u"スクリプトの処理を中止しました。";
    case errRegexSyntax:
        return u"正規表現の構文エラーです。";
    case errRegexQuantifier:
        return u"予期しない量指定子です。";
    case errRegexBracket:
        return u"正規表現に ']' がありません。";
    case errRegexParen:
        return u"正規表現に ')' がありません。";
    case errRegexRange:
        return u"文字セットの範囲が不正です。";
    case errElementNotFound:
        return u"要素が見つかりません。";
    default:
        return u"予期しない実行時エラーです。";
    }
}

} // namespace vbs
