' Functions and subs: ByRef and ByVal, parentheses that pass by value, Call, Exit,
' recursion, undeclared variables, constants and globals.
'! Main
'! Greet World
'! Count @a,b,c
'! NoResult
Dim out(), n
Dim counter
Public shared
Private hidden
shared = "pub"
hidden = "priv"

Private Function Helper(x)
    Helper = "[" & x & "]"
End Function

Public Sub Touch()
    Let shared = shared & "!"
End Sub
Const LIMIT = 10, TITLE = "kaldro"

Sub P(label, v)
    ReDim Preserve out(n)
    out(n) = label & " = " & TypeName(v) & ":[" & v & "]"
    n = n + 1
End Sub

Sub Inc(x)
    x = x + 1
End Sub

Sub IncCopy(ByVal x)
    x = x + 1
End Sub

Function Twice(ByRef x)
    x = x * 2
    Twice = x
End Function

Function Fact(n)
    If n <= 1 Then Fact = 1 Else Fact = n * Fact(n - 1)
End Function

Function Early(quit)
    Early = "start"
    If quit Then Exit Function
    Early = "end"
End Function

Sub Both(a, b)
    a = "A"
    b = "B"
    Exit Sub
    a = "not reached"
End Sub

Sub Bump()
    counter = counter + 1
End Sub

Function Undeclared()
    tmp = "x"
    Undeclared = tmp & tmp
End Function

Function UndeclaredIndexed(s)
    parts = Split(s, ".")
    Set re = New RegExp
    re.Pattern = "[a-z]+"
    re.Global = True
    Set m = re.Execute(s)
    Set d = CreateObject("Scripting.Dictionary")
    d.Add "a", "dict"
    d("b") = "set"
    ReDim t(2)
    t(1) = "redim"
    UndeclaredIndexed = parts(0) & "/" & m(0).Value & "/" & m.Item(1) & "/" & d("a") & "/" & d("b") & _
        "/" & t(1) & "/" & UBound(t) & "/" & Len(parts(1))
End Function

Function NoResult()
End Function

Function Greet(name)
    Greet = "Hello, " & name & "!"
End Function

Function Count(list)
    Count = UBound(list) + 1 & " items: " & Join(list, "+")
End Function


Function Main()
    Dim v, r, p1, p2
    v = 1
    Inc v
    P "ByRef", v
    IncCopy v
    P "ByVal", v
    Inc (v)
    P "parentheses pass a copy", v
    Call Inc(v)
    P "Call", v
    r = Twice(v)
    P "ByRef in function", r & "/" & v
    P "recursion", Fact(10)
    P "Exit Function", Early(True) & "/" & Early(False)
    Both p1, p2
    P "Exit Sub", p1 & p2
    Bump
    Bump
    P "global", counter
    P "undeclared local", Undeclared()
    P "undeclared locals indexed", UndeclaredIndexed("name.txt")
    P "no result", IsEmpty(NoResult())
    P "constants", LIMIT * 2 & TITLE
    P "nested calls", UCase(Left(TITLE, 3))
    Touch
    P "Public and Private globals", Helper(shared & hidden)
    Main = out
End Function
