' A string without its closing quote.
'! Main
Function Main()
    Main = "abc
End Function
