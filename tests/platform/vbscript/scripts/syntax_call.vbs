' Calling a procedure with a parenthesised argument list and no Call is an error.
'! Main
Sub Helper(a, b)
End Sub

Function Main()
    Helper 1, 2
    Call Helper(1, 2)
    Helper(1, 2)
End Function
