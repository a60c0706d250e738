' Lexical details: case, comments, Rem, line continuation, colons, literals.
'! Main
Dim out(), n

Sub P(label, v)
    ReDim Preserve out(n)
    out(n) = label & " = " & TypeName(v) & ":[" & v & "]"
    n = n + 1
End Sub

FUNCTION main()
    DIM Value, [odd name], total : total = 0
    value = "mixed" ' a comment
    Rem a Rem comment
    P "case-insensitive names", VALUE
    total = 1 + _
            2 + _
            3
    P "line continuation", total
    total = 0 : total = total + 5 : total = total * 2
    P "colons", total
    [odd name] = "bracketed"
    P "bracketed identifier", [odd name]
    P "string with quotes", """quoted"""
    P "empty string", ""
    P "date literal", #12/25/2024#
    P "negative literal", -32768
    P "hex Long", &HFFFF&
    P "octal", &10
    P "True literal", tRuE
    P "Empty literal", IsEmpty(Empty)
    P "Null literal", IsNull(NULL)
    P "Japanese text", "ファイル名" & Len("ファイル名")
    MAIN = out
END FUNCTION
