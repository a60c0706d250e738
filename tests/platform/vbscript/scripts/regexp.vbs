' RegExp: Test, Execute with Matches and SubMatches, Replace with $-groups, the flags.
'! Main
Dim out(), n

Sub P(label, v)
    ReDim Preserve out(n)
    out(n) = label & " = " & TypeName(v) & ":[" & v & "]"
    n = n + 1
End Sub

Function Main()
    Dim re, ms, m, s, text
    Set re = New RegExp
    re.Pattern = "(\d+)-(\d+)"
    P "Test", re.Test("abc 12-34")
    P "Test fails", re.Test("abc")
    P "Global default", re.Global
    re.Global = True
    text = "1-2 and 30-40"
    Set ms = re.Execute(text)
    P "Count", ms.Count
    P "first match", ms(0).Value & "@" & ms(0).FirstIndex & "/" & ms(0).Length
    P "SubMatches", ms(1).SubMatches(0) & "|" & ms(1).SubMatches(1) & "|" & ms(1).SubMatches.Count
    s = ""
    For Each m In ms
        s = s & "[" & m & "]"
    Next
    P "For Each", s
    P "Replace $2-$1", re.Replace(text, "$2-$1")
    re.Global = False
    P "Replace first only", re.Replace(text, "$2-$1")
    P "Execute without Global", re.Execute(text).Count
    re.Pattern = "a"
    re.IgnoreCase = True
    re.Global = True
    P "IgnoreCase", re.Replace("AaBa", "x")
    re.Pattern = "^b"
    re.Multiline = True
    P "Multiline", Replace(re.Replace("a" & vbLf & "b", "X"), vbLf, "/")
    re.Multiline = False
    P "not Multiline", Replace(re.Replace("a" & vbLf & "b", "X"), vbLf, "/")
    re.Pattern = "o"
    P "$& and $$", re.Replace("foo", "[$&$$]")
    re.Pattern = "(a)|(b)"
    Set m = re.Execute("b")(0)
    P "unmatched group", IsEmpty(m.SubMatches(0)) & "|" & m.SubMatches(1)
    re.Pattern = "x*"
    P "empty matches", re.Replace("abc", "-")
    re.Pattern = "[ぁ-ん]+"
    P "Japanese", re.Replace("あいうABCえ", "*")
    re.Pattern = "\d"
    P "\d is ASCII", re.Test("１２")
    re.Pattern = "\u3042"
    P "\u escape", re.Test("あ")
    re.Pattern = "^(.+?)(\.[^.]*)?$"
    P "name and extension", re.Replace("photo.2024.jpg", "$2|$1")
    P "$9 without group", re.Replace("x", "$9")
    P "TypeName", TypeName(re) & " " & TypeName(re.Execute("a")) & " " & TypeName(m)
    ' \v is the vertical tab alone: not a line feed, carriage return or form feed.
    re.Pattern = "\v"
    s = re.Test(vbLf) & re.Test(vbCr) & re.Test(vbFormFeed) & re.Test(vbVerticalTab)
    re.Pattern = "[\v]"
    s = s & "|" & re.Test(vbLf) & re.Test(vbVerticalTab)
    re.Pattern = "\\v"
    P "\v", s & "|" & re.Test("\v") & re.Test(vbVerticalTab)
    Set re = CreateObject("VBScript.RegExp")
    re.Pattern = "b+"
    P "CreateObject", re.Replace("abbbc", "B")
    On Error Resume Next
    re.Pattern = "(a"
    re.Test "a"
    P "bad pattern", Err.Number & " " & Err.Description
    Main = out
End Function
