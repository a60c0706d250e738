' Option Explicit: undeclared names fail at run time when they are used.
Option Explicit
'! Declared
'! Undeclared
Dim total

Function Declared()
    Dim i
    For i = 1 To 3
        total = total + i
    Next
    Declared = total
End Function

Function Undeclared()
    Dim i
    i = 1
    totl = i
End Function
