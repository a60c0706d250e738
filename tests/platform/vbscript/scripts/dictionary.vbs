' Scripting.Dictionary: keys in insertion order, the default Item, compare modes, errors.
'! Main
Dim out(), n

Sub P(label, v)
    ReDim Preserve out(n)
    out(n) = label & " = " & TypeName(v) & ":[" & v & "]"
    n = n + 1
End Sub

Function Main()
    Dim d, t, k, s, re
    Set d = CreateObject("Scripting.Dictionary")
    d.Add "b", 2
    d.Add "a", 1
    d("c") = 3
    P "Count", d.Count
    P "Keys", Join(d.Keys, ",")
    P "Items", Join(d.Items, ",")
    P "Exists", d.Exists("a") & " " & d.Exists("A")
    P "Item", d.Item("b") & " " & d("c")
    d("a") = 10
    P "update", d("a")
    P "reading a missing key adds it", IsEmpty(d("zzz")) & " " & d.Count
    d.Remove "zzz"
    P "Remove", d.Count
    s = ""
    For Each k In d
        s = s & k & "=" & d(k) & ";"
    Next
    P "For Each", s
    d.Key("b") = "bee"
    P "Key rename", Join(d.Keys, ",") & " " & d("bee")
    Set t = CreateObject("Scripting.Dictionary")
    t.CompareMode = vbTextCompare
    t.Add "Key", 1
    P "text compare", t.Exists("KEY") & " " & t.CompareMode
    t.Add 1, "one"
    P "number keys", t.Exists("1") & " " & t.Exists(1) & " " & t(1)
    t.Add "arr", Array(1, 2)
    P "array item", UBound(t("arr"))
    Set re = New RegExp
    Set t("re") = re
    P "object item", TypeName(t("re"))
    t.RemoveAll
    P "RemoveAll", t.Count
    P "TypeName", TypeName(d)
    On Error Resume Next
    d.Add "a", 5
    P "duplicate Add", Err.Number
    Err.Clear
    d.Remove "nope"
    P "Remove missing", Err.Number & " " & Err.Description
    Err.Clear
    d.CompareMode = 1
    P "CompareMode when filled", Err.Number
    Main = out
End Function
