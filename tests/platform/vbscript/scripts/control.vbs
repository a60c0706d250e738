' If, Select Case, the loops and their Exit statements, With.
'! Main
Dim out(), n

Sub P(label, v)
    ReDim Preserve out(n)
    out(n) = label & " = " & TypeName(v) & ":[" & v & "]"
    n = n + 1
End Sub

Function Grade(x)
    If x >= 90 Then
        Grade = "A"
    ElseIf x >= 80 Then
        Grade = "B"
    Else
        Grade = "C"
    End If
End Function

Function Kind(v)
    Select Case v
        Case 1, 2, 3
            Kind = "small"
        Case 4 To 6: Kind = "medium"
        Case "x", "y"
            Kind = "letter"
        Case Is > 100
            Kind = "huge"
        Case Else
            Kind = "other"
    End Select
End Function

Function Main()
    Dim s, t, i, x, d
    P "If/ElseIf/Else", Grade(95) & Grade(85) & Grade(10)
    If 1 = 1 Then s = "yes" Else s = "no"
    P "single-line If", s
    If 1 = 2 Then s = "a" : t = "b" Else s = "c" : t = "d"
    P "single-line Else with two statements", s & t
    If 1 = 1 Then
    End If
    P "Select", Kind(2) & " " & Kind(5) & " " & Kind(500) & " " & Kind("y") & " " & Kind(50)
    s = ""
    For i = 10 To 1 Step -3
        s = s & i & " "
    Next
    P "For Step -3", s
    s = ""
    For x = 0 To 1 Step 0.5
        s = s & x & " "
    Next
    P "For Step 0.5", s
    s = "none"
    For i = 1 To 0
        s = "ran"
    Next
    P "For zero rounds", s
    s = ""
    For i = 1 To 10
        s = s & i
        i = i + 1
    Next
    P "For counter changed in body", s
    For i = 1 To 3
    Next
    P "For counter after loop", i
    For i = 1 To 10
        If i = 4 Then Exit For
    Next
    P "Exit For", i
    i = 0
    Do While i < 3
        i = i + 1
    Loop
    P "Do While", i
    Do
        i = i + 1
    Loop Until i >= 10
    P "Loop Until", i
    Do Until i <= 5
        i = i - 2
    Loop
    P "Do Until", i
    Do
        i = i + 100
    Loop While False
    P "Loop While runs once", i
    i = 0
    While i < 4
        i = i + 1
    Wend
    P "While Wend", i
    Do
        i = i + 1
        If i > 6 Then Exit Do
    Loop
    P "Exit Do", i
    s = ""
    For i = 1 To 3
        x = 0
        Do
            x = x + 1
            If x = 2 Then Exit Do
        Loop
        s = s & i & x
    Next
    P "nested Exit Do", s
    Set d = CreateObject("Scripting.Dictionary")
    With d
        .Add "a", 1
        .Add "b", 2
        s = .Count & Join(.Keys, "")
    End With
    P "With", s
    Main = out
End Function
