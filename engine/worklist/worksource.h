#pragma once

// Where the work list was taken from: FolderText, the folder or archive
// path, and ArchiveFlag, whether it is an archive. Set after a take, cleared
// when the work list is reset; every converter is handed both.

#include <QString>

struct WorkSource {
    QString folderText;
    bool archiveFlag = false;
};
