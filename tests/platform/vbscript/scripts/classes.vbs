' Classes: fields, Property Get/Let/Set, methods, a default member, Me, Class_Initialize
' and Class_Terminate, reference semantics.
'! Main
Dim out(), n, terminated

Sub P(label, v)
    ReDim Preserve out(n)
    out(n) = label & " = " & TypeName(v) & ":[" & v & "]"
    n = n + 1
End Sub

Class Counter
    Private m_count
    Public Name

    Private Sub Class_Initialize()
        m_count = 0
        Name = "counter"
    End Sub

    Public Property Get Count()
        Count = m_count
    End Property

    Public Property Let Count(value)
        m_count = value
    End Property

    Public Sub Add(step)
        m_count = m_count + step
    End Sub

    Public Function Describe()
        Describe = Name & "=" & Count
    End Function

    Public Default Function Total()
        Total = m_count
    End Function

    Public Function Self()
        Set Self = Me
    End Function
End Class

Class ListNode
    Public Value
    Public NextNode

    Public Function Init(v, nxt)
        Value = v
        Set NextNode = nxt
        Set Init = Me
    End Function
End Class

Class Tracker
    Private Sub Class_Terminate()
        terminated = terminated & "T"
    End Sub
End Class

Class Table
    Private cells(2)

    Public Property Get Cell(i)
        Cell = cells(i)
    End Property

    Public Property Let Cell(i, v)
        cells(i) = v
    End Property
End Class

Class Holder
    Private m_obj

    Public Property Set Obj(o)
        Set m_obj = o
    End Property

    Public Property Get Obj()
        Set Obj = m_obj
    End Property
End Class

Function Main()
    Dim c, c2, head, node, s, t, tbl, h, v
    Set c = New Counter
    c.Add 5
    c.Count = c.Count + 1
    P "property", c.Count
    c.Name = "hits"
    P "method", c.Describe()
    v = c
    P "default member", v
    P "default in expression", c + 1
    Set c2 = c
    c2.Add 1
    P "reference", c.Count
    P "Is", c Is c2
    P "Me", c.Self() Is c
    P "TypeName", TypeName(c)
    Set head = (New ListNode).Init(1, (New ListNode).Init(2, (New ListNode).Init(3, Nothing)))
    Set node = head
    s = ""
    Do While Not node Is Nothing
        s = s & node.Value
        Set node = node.NextNode
    Loop
    P "linked list", s
    Set t = New Tracker
    Set t = Nothing
    P "Class_Terminate", terminated
    Set tbl = New Table
    tbl.Cell(1) = "one"
    P "property with index", tbl.Cell(1) & IsEmpty(tbl.Cell(0))
    Set h = New Holder
    Set h.Obj = c
    P "Property Set", h.Obj.Count
    On Error Resume Next
    v = c.m_count
    P "private member from outside", Err.Number
    Main = out
End Function
