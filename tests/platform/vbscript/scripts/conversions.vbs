' Conversion, rounding and inspection functions.
'! Main
Dim out(), n

Sub P(label, v)
    ReDim Preserve out(n)
    out(n) = label & " = " & TypeName(v) & ":" & v
    n = n + 1
End Sub

Function Main()
    Dim e
    P "CInt(2.5)", CInt(2.5)
    P "CInt(3.5)", CInt(3.5)
    P "CInt(-2.5)", CInt(-2.5)
    P "CLng(""12.5"")", CLng("12.5")
    P "CLng(1.5)", CLng(1.5)
    P "Round(2.5)", Round(2.5)
    P "Round(3.5)", Round(3.5)
    P "Round(-2.5)", Round(-2.5)
    P "Round(2.375, 2)", Round(2.375, 2)
    P "Round(1.25, 1)", Round(1.25, 1)
    P "Round(7)", Round(7)
    P "Int(-2.5)", Int(-2.5)
    P "Fix(-2.5)", Fix(-2.5)
    P "Int(""3.7"")", Int("3.7")
    P "Abs(-3)", Abs(-3)
    P "Sgn(-0.5)", Sgn(-0.5)
    P "CStr(1.5)", CStr(1.5)
    P "CStr(True)", CStr(True)
    P "CStr(-0.25)", CStr(-0.25)
    P """10"" - ""2""", "10" - "2"
    P "CDbl(""1,234.5"")", CDbl("1,234.5")
    P "CDbl(""  42 "")", CDbl("  42 ")
    P "CDbl(""&H10"")", CDbl("&H10")
    P "CBool(""true"")", CBool("true")
    P "CBool(0.0)", CBool(0.0)
    P "CBool(""1"")", CBool("1")
    P "CByte(255)", CByte(255)
    P "CSng(1.1)", CSng(1.1)
    P "IsNumeric(""12.5"")", IsNumeric("12.5")
    P "IsNumeric(""1e3"")", IsNumeric("1e3")
    P "IsNumeric(""abc"")", IsNumeric("abc")
    P "IsNumeric("""")", IsNumeric("")
    P "IsNumeric(Empty)", IsNumeric(Empty)
    P "IsNumeric(Null)", IsNumeric(Null)
    P "IsEmpty(e)", IsEmpty(e)
    P "IsNull(Null)", IsNull(Null)
    P "IsArray(Array())", IsArray(Array())
    P "IsObject(Nothing)", IsObject(Nothing)
    P "VarType(""a"")", VarType("a")
    P "VarType(1)", VarType(1)
    P "VarType(Array(1))", VarType(Array(1))
    P "VarType(e)", VarType(e)
    P "TypeName(1.5)", TypeName(1.5)
    P "TypeName(Array())", TypeName(Array())
    P "Hex(255)", Hex(255)
    P "Hex(-1)", Hex(-1)
    P "Hex(CLng(-1))", Hex(CLng(-1))
    P "Hex(65536)", Hex(65536)
    P "Oct(8)", Oct(8)
    P "vbString", vbString
    P "vbTextCompare", vbTextCompare
    P "Len(vbCrLf)", Len(vbCrLf)
    P "Asc(""A"")", Asc("A")
    P "AscW(""あ"")", AscW("あ")
    P "Asc(""あ"")", Asc("あ")
    P "ChrW(12354)", ChrW(12354)
    P "Chr(65)", Chr(65)
    P "Chr(&H82A0)", Chr(&H82A0)
    P "AscW(ChrW(&HFF21))", AscW(ChrW(&HFF21))
    P "CCur(0.1)", CCur(0.1)
    P "CCur(0.1) + CCur(0.2)", CCur(0.1) + CCur(0.2)
    P "CCur(0.1) + CCur(0.2) = CCur(0.3)", CCur(0.1) + CCur(0.2) = CCur(0.3)
    P "CCur(""1234.56789"")", CCur("1234.56789")
    P "CCur(0.00005)", CCur(0.00005)
    P "CCur(""0.00015"") CCur(""0.00025"")", CCur("0.00015") & " " & CCur("0.00025")
    P "CCur(-2.5) * 3", CCur(-2.5) * 3
    P "CCur(1) + 0.1", CCur(1) + 0.1
    P "CCur(10) * CCur(0.0001)", CCur(10) * CCur(0.0001)
    P "CCur(1) / 4", CCur(1) / 4
    P "CCur(922337203685477.5807)", CCur("922337203685477.5807")
    P "-CCur(7.25)", -CCur(7.25)
    P "Int(CCur(-1.5))", Int(CCur(-1.5))
    P "Abs(CCur(-3.25))", Abs(CCur(-3.25))
    P "CLng(CCur(2.5))", CLng(CCur(2.5))
    P "Sqr", Sqr(16)
    P "Exp", Exp(0)
    P "Log", Round(Log(Exp(2)), 10)
    Dim r1, r2, ok, i
    Rnd -1
    Randomize 42
    r1 = Rnd
    Rnd -1
    Randomize 42
    r2 = Rnd
    P "Rnd repeats after reseeding", r1 = r2
    ok = True
    For i = 1 To 1000
        r1 = Rnd
        If r1 < 0 Or r1 >= 1 Then ok = False
    Next
    P "Rnd in [0, 1)", ok
    P "Rnd(0) repeats the last", Rnd(0) = r1
    Main = out
End Function
