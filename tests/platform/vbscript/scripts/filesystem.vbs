' The read-only Scripting.FileSystemObject; the script reads its own file.
'! Main %SCRIPT%
Dim out(), n

Sub P(label, v)
    ReDim Preserve out(n)
    out(n) = label & " = " & TypeName(v) & ":[" & v & "]"
    n = n + 1
End Sub

Function Main(path)
    Dim fso, f
    Set fso = CreateObject("Scripting.FileSystemObject")
    P "GetBaseName", fso.GetBaseName("/tmp/dir/archive.tar.gz")
    P "GetExtensionName", fso.GetExtensionName("/tmp/dir/archive.tar.gz")
    P "no extension", fso.GetExtensionName("/tmp/dir/README")
    P "dot file", fso.GetBaseName(".profile") & "|" & fso.GetExtensionName(".profile")
    P "dot file with extension", fso.GetBaseName(".config.json") & "|" & fso.GetExtensionName(".config.json")
    P "GetFileName", fso.GetFileName("/tmp/dir/file.txt")
    P "GetFileName trailing slash", fso.GetFileName("/tmp/dir/")
    P "GetParentFolderName", fso.GetParentFolderName("/tmp/dir/file.txt")
    P "parent of top level", fso.GetParentFolderName("/file.txt")
    P "parent of bare name", fso.GetParentFolderName("file.txt")
    P "backslashes", fso.GetBaseName("C:\work\photo.jpg") & "|" & fso.GetParentFolderName("C:\work\photo.jpg")
    P "BuildPath", fso.BuildPath("/tmp/dir", "x.txt") & " " & fso.BuildPath("/tmp/dir/", "x.txt")
    P "FileExists", fso.FileExists(path) & " " & fso.FileExists(path & ".missing")
    P "FolderExists", fso.FolderExists(fso.GetParentFolderName(path)) & " " & fso.FolderExists(path)
    Set f = fso.GetFile(path)
    P "File.Name", f.Name
    P "File.Path", f.Path = path
    P "File.Size", f.Size > 100
    P "File dates", TypeName(f.DateLastModified) & " " & TypeName(f.DateCreated) & " " & TypeName(f.DateLastAccessed)
    P "modified before now", f.DateLastModified <= Now
    P "default is Path", f = path
    On Error Resume Next
    Set f = fso.GetFile(path & ".missing")
    P "GetFile missing", Err.Number & " " & Err.Description
    Err.Clear
    fso.DeleteFile path
    P "no writing", Err.Number
    Main = out
End Function
