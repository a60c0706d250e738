' GetLocale and SetLocale: locale ids in and out, a locale named by its tag, 0 for the
' system's own (Japanese); an id or name that is no locale is an invalid argument.
'! Main
'! UnknownName
'! UnknownId
Dim out(), n

Sub P(label, v)
    ReDim Preserve out(n)
    out(n) = label & " = " & TypeName(v) & ":[" & v & "]"
    n = n + 1
End Sub

Function Main()
    P "GetLocale", GetLocale
    P "SetLocale en-us", SetLocale("en-us")
    P "GetLocale()", GetLocale()
    P "SetLocale 1041", SetLocale(1041)
    P "SetLocale ja-JP", SetLocale("ja-JP")
    P "SetLocale 1033.4", SetLocale(1033.4)
    P "SetLocale 0", SetLocale(0)
    P "after 0", GetLocale
    On Error Resume Next
    SetLocale "xx-nowhere"
    P "unknown kept", Err.Number & " " & GetLocale
    Main = out
End Function

Function UnknownName()
    UnknownName = SetLocale("nowhere")
End Function

Function UnknownId()
    UnknownId = SetLocale(99999)
End Function
