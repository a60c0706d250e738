' RegExp with a runaway pattern: one call ends within its budget and raises error 17, which
' On Error catches; the object goes on working.
'! Main
Function Main()
    Dim re, text, i, found, out(3)
    For i = 1 To 1000
        text = text & String(20, "a") & "b"
    Next
    Set re = New RegExp
    On Error Resume Next
    ' Each start position stays below the step limit; together they would take many seconds.
    re.Pattern = "(a+)+$"
    found = re.Test(text)
    out(0) = "Test: " & Err.Number & " " & Err.Description & " [" & found & "]"
    Err.Clear
    ' The matches of one Replace share one budget.
    re.Pattern = "b|(a+)+$"
    re.Global = True
    found = re.Replace(text, "x")
    out(1) = "Replace: " & Err.Number & " [" & Len(found) & "]"
    Err.Clear
    ' One start position over the step limit.
    re.Pattern = "^(a+)+$"
    found = re.Execute(String(40, "a") & "!").Count
    out(2) = "Execute: " & Err.Number & " [" & found & "]"
    Err.Clear
    re.Pattern = "a+b"
    out(3) = "after: " & re.Execute(text).Count
    Main = out
End Function
