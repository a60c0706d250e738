' Runtime errors end the run with VBScript's number and text at the line and column of
' the part that failed.
'! DivideByZero 7
'! TypeMismatch abc
'! Subscript x
'! NotAnObject x
'! UnknownMember x
'! WrongArgumentCount x
'! InvalidCall x
'! UndefinedSub x
'! FixedArray x
'! NullUse x
'! RaiseCustom x
'! Overflow x
'! NoSuchFunction
Function DivideByZero(s)
    Dim n
    n = CLng(s)
    DivideByZero = n / (n - 7)
End Function

Function TypeMismatch(s)
    TypeMismatch = s + 1
End Function

Function Subscript(s)
    Dim parts
    parts = Split(s, ",")
    Subscript = parts(0) & parts(1)
End Function

Function NotAnObject(s)
    NotAnObject = s.Length
End Function

Function UnknownMember(s)
    Dim d
    Set d = CreateObject("Scripting.Dictionary")
    UnknownMember = d.Size
End Function

Function WrongArgumentCount(s)
    WrongArgumentCount = Left(s)
End Function

Function InvalidCall(s)
    InvalidCall = Mid(s, 0, 1)
End Function

Function UndefinedSub(s)
    DoesNotExist s
End Function

Function FixedArray(s)
    Dim a(3)
    ReDim a(5)
End Function

Function NullUse(s)
    NullUse = CStr(Null)
End Function

Function RaiseCustom(s)
    Err.Raise 1234, "Rename", "Name is too long"
End Function

Function Overflow(s)
    Overflow = CInt(40000)
End Function

'! CurrencyOverflow 922337203685477
'! CurrencyOverflow 922337203685478
Function CurrencyOverflow(s)
    CurrencyOverflow = CCur(s) + CCur("0.5807")
    CurrencyOverflow = CurrencyOverflow + CCur("0.0001")
End Function

' A subscript that turns the array into a scalar fails the indexing, read directly or
' passed on as an argument.
'! SubscriptClearsArray x
'! SubscriptClearsArgument x
Function Clobber(a)
    a = 1
    Clobber = 0
End Function
Function Take(x)
    Take = x
End Function
Function SubscriptClearsArray(s)
    Dim a
    a = Array(1, 2)
    SubscriptClearsArray = a(Clobber(a))
End Function
Function SubscriptClearsArgument(s)
    Dim a
    a = Array(1, 2)
    SubscriptClearsArgument = Take(a(Clobber(a)))
End Function

' A misspelt function (Prefx for Prefix) is called, not read as an undeclared variable:
' with empty parentheses, with arguments, by Call and as a statement it fails with its
' name; read without parentheses it is Empty.
'! MisspeltFunction photo
'! MisspeltFunctionWithArgument photo
'! MisspeltCall photo
'! MisspeltStatement photo
'! UndeclaredRead photo
Function Prefix()
    Prefix = "2024_"
End Function
Function MisspeltFunction(s)
    MisspeltFunction = Prefx() & s
End Function
Function MisspeltFunctionWithArgument(s)
    MisspeltFunctionWithArgument = Prefx(1) & s
End Function
Function MisspeltCall(s)
    Call Prefx()
End Function
Function MisspeltStatement(s)
    Prefx
End Function
Function UndeclaredRead(s)
    UndeclaredRead = Prefx & s & TypeName(Prefx)
End Function
