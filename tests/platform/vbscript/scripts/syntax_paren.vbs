' A syntax error stops AddCode with its number at the place where the parser gave up.
'! Main
Function Main()
    Main = (1 + 2
End Function
