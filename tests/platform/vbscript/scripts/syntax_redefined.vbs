' A name declared twice in one procedure.
'! Main
Function Main()
    Dim name, ext
    Dim Name
End Function
