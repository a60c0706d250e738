' A block left open.
'! Main
Function Main()
    If True Then
        Main = 1
End Function
