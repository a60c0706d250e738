' Hostile scripts end with an error or finish, never crash: long chains of objects, arrays
' and dictionaries are released without recursing per link, and date, random and loop
' functions check the range of what they are given.
'! Chain 200000
'! NestedArrays 300000
'! NestedDictionaries 300000
'! Terminates 1000
'! DateAddSeconds 1E+300
'! DateAddYears 2147483647
'! DateAddMonths -1E+18
'! DateSerialMonth 40000
'! DateSerialDay -32768
'! TimeSerialHours 40000
'! Ranges
'! RndHuge
'! SingleQuotient
'! LoopVariableOutOfRange
Class Node
    Public nxt
End Class

Dim terminated
Class Counted
    Public nxt
    Private Sub Class_Terminate()
        terminated = terminated + 1
    End Sub
End Class

Function Chain(n)
    Dim head, node, i
    Set head = Nothing
    For i = 1 To CLng(n)
        Set node = New Node
        Set node.nxt = head
        Set head = node
    Next
    Set node = Nothing
    Set head = Nothing
    Chain = "objects released"
End Function

Function NestedArrays(n)
    Dim a, i
    For i = 1 To CLng(n)
        a = Array(a)
    Next
    a = Empty
    NestedArrays = "arrays released"
End Function

Function NestedDictionaries(n)
    Dim d, outer, i
    For i = 1 To CLng(n)
        Set outer = CreateObject("Scripting.Dictionary")
        outer.Add "inner", d
        Set d = outer
    Next
    Set outer = Nothing
    Set d = Nothing
    NestedDictionaries = "dictionaries released"
End Function

' Every instance of a chain deeper than the releases nest still runs its Class_Terminate.
Function Terminates(n)
    Dim head, node, i
    Set head = Nothing
    For i = 1 To CLng(n)
        Set node = New Counted
        Set node.nxt = head
        Set head = node
    Next
    Set node = Nothing
    terminated = 0
    Set head = Nothing
    Terminates = terminated & " terminated"
End Function

Function DateAddSeconds(n)
    DateAddSeconds = DateAdd("s", CDbl(n), #1/1/2000#)
End Function

Function DateAddYears(n)
    DateAddYears = DateAdd("yyyy", CDbl(n), #1/1/2000#)
End Function

Function DateAddMonths(n)
    DateAddMonths = DateAdd("m", CDbl(n), #1/1/2000#)
End Function

Function DateSerialMonth(n)
    DateSerialMonth = DateSerial(2000, CLng(n), 1)
End Function

Function DateSerialDay(n)
    DateSerialDay = DateSerial(2000, CLng(n), CLng(n))
End Function

Function TimeSerialHours(n)
    TimeSerialHours = TimeSerial(CLng(n), 0, 0)
End Function

' The ends of the ranges still work.
Function Ranges()
    Ranges = DateAdd("m", 118799, #1/1/100#) & " " & DateAdd("s", -1, #1/1/100 0:00:01#) & " " & _
        DateSerial(2000, 32767, 32767) & " " & TimeSerial(32767, 32767, 32767) & " " & _
        DateAdd("yyyy", -1899, #12/31/1999#)
End Function

Function RndHuge()
    RndHuge = Rnd(-1E+300)
End Function

Function SingleQuotient()
    SingleQuotient = CSng(1E+38) / CSng(1E-38)
End Function

' A loop variable set beyond the end ends the loop; the step is still added.
Function LoopVariableOutOfRange()
    Dim i, rounds
    For i = 1 To 10
        rounds = rounds + 1
        i = 1E+300
    Next
    LoopVariableOutOfRange = rounds & " " & i
End Function
