// Opening paths that reach the main window from outside: the command line,
// a second start of the program and files dropped on the window.

#include "engine/take/worktake.h"
#include "engine/text/paths.h"
#include "mainwindow/formmain.h"
#include "mainwindow/mainglobals.h"
#include "mainwindow/singleinstance.h"
#include "views/filepage.h"
#include "views/worklistview.h"
#include "widgets/focusroutines.h"
#include "widgets/waitcursor.h"
#include "widgets/windowroutines.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>
#include <QUrl>

namespace {

// The local paths of a drop, whole and in order; anything else is left out.
QStringList droppedPaths(const QMimeData* data) {
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile())
            continue;
        QString path = url.toLocalFile();
        while (path.size() > 1 && path.endsWith(u'/'))
            path.chop(1);
        if (!path.isEmpty())
            paths.append(path);
    }
    return paths;
}

// Files dropped on the window are only read from where they are: the drop is
// a copy or a link for the source, never a move (a source that is told the
// files moved deletes them). False when the source offers neither.
bool acceptDropAsCopyOrLink(QDropEvent* event) {
    const Qt::DropActions offered = event->possibleActions();
    if (offered & Qt::CopyAction)
        event->setDropAction(Qt::CopyAction);
    else if (offered & Qt::LinkAction)
        event->setDropAction(Qt::LinkAction);
    else
        return false;
    event->accept();
    return true;
}

QString withTrailingSlash(const QString& folder) {
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

} // namespace

bool TFormMain::OpenPaths(const QStringList& paths) {
    return OpenPaths(paths, QGuiApplication::queryKeyboardModifiers());
}

bool TFormMain::OpenPaths(const QStringList& paths, Qt::KeyboardModifiers modifiers) {
    if (paths.isEmpty())
        return false;
    // What is opened: the paths as files of their folder, or one folder or
    // archive as such.
    enum class Opened { Files, Folder, Archive } opened = Opened::Files;
    QString target;
    const bool shift = modifiers & Qt::ShiftModifier;
    if (shift != Options.ArcDirOpen) {
        // One folder or archive is opened as such.
        if (paths.size() == 1) {
            const QString& path = paths.first();
            if (QFileInfo(path).isDir()) {
                target = path;
                opened = Opened::Folder;
            } else if (arcHost().ArcPluginFor(path)) {
                if (!QFileInfo::exists(path))
                    return false;
                target = path;
                opened = Opened::Archive;
            }
        }
        ForceForeground(this);
    }
    if (opened == Opened::Files) {
        target = ParentDir(paths.first());
        if (target.isEmpty() || !QFileInfo(target).isDir())
            return false;
    }

    // The take mode is chosen before the folder is listed: the listing
    // depends on it (no folder rows in the sub-folder mode).
    filePage_->setTakeMode(opened == Opened::Files ? int(WorkTakeMode::Files) : int(WorkTakeMode::Folder));
    filePage_->CheckBoxFileAttrD->setEnabled(true);
    filePage_->OpenFolder(withTrailingSlash(target),
                          opened == Opened::Archive ? FolderOpenMode::Archive : FolderOpenMode::Folder, true);

    if (opened != Opened::Files) {
        FocusButton(filePage_->ButtonFileSel, ctrlMouse());
        return true;
    }

    const WaitCursor cursor;
    // Full paths: a name is selected only in the folder it was named in.
    filePage_->FileListSelectNames(paths);
    QTreeWidgetItem* CurrentFolderNode = filePage_->CurrentFolderNode();
    if (CurrentFolderNode && CurrentFolderNode->childCount() > 0) {
        int selectedIndex = -1;
        int selected = 0;
        for (int i = 0; i < fileList().count(); ++i) {
            if (fileList().at(i).selected) {
                ++selected;
                selectedIndex = i;
            }
        }
        if (selected == 1) {
            const QString name = fileList().at(selectedIndex).fileName();
            for (int child = 0; child < CurrentFolderNode->childCount(); ++child) {
                QTreeWidgetItem* node = CurrentFolderNode->child(child);
                if (node->text(0) == name) {
                    QTreeWidget* tree = filePage_->DirectoryTreeView;
                    const QSignalBlocker blocker(tree);
                    tree->setCurrentItem(node);
                    tree->scrollToItem(node);
                    break;
                }
            }
        }
    }
    filePage_->showFileCount();
    filePage_->ButtonFileSelClick(false);
    return true;
}

void TFormMain::FocusAfterOpen() {
    QTreeWidget* tree = filePage_->DirectoryTreeView;
    TreeRevealSelected(tree);
    QWidget* focused = focusWidget();
    if (focused == filePage_->ButtonFileSel) {
        FocusButton(filePage_->ButtonFileSel, ctrlMouse());
    } else if (focused == ListViewWork) {
        PointListColumn(ListViewWork, 9, ctrlMouse());
    } else {
        tree->setFocus(Qt::OtherFocusReason);
        PointTreeNode(tree, ctrlMouse());
    }
}

bool TFormMain::opensMustWait() const {
    return commandsRefused() || QApplication::activeModalWidget() != nullptr;
}

void TFormMain::WMCopyData(qint32 tag, const QStringList& paths, HandoverReply* reply) {
    ForceForeground(this);
    if (opensMustWait()) {
        pending_.push_back(PendingOpen{true, tag, paths, reply});
        emit openQueued();
        return;
    }
    openHandover(tag, paths);
    HandoverServer::acknowledge(reply);
}

void TFormMain::WMDropFiles(const QStringList& paths) {
    if (opensMustWait()) {
        pending_.push_back(PendingOpen{false, 0, paths, nullptr});
        emit openQueued();
        return;
    }
    openDropped(paths);
}

void TFormMain::openHandover(qint32 tag, const QStringList& paths) {
    if (tag != HandoverTag)
        return;
    {
        const QSignalBlocker blocker(PageControlMain);
        PageControlMain->setCurrentIndex(PageFile);
    }
    OpenPaths(paths);
    FocusAfterOpen();
    emit pathsOpened(paths);
}

void TFormMain::openDropped(const QStringList& paths) {
    activateWindow();
    ForceForeground(this);
    update();
    {
        const QSignalBlocker blocker(PageControlMain);
        PageControlMain->setCurrentIndex(PageFile);
    }
    OpenPaths(paths);
    FocusAfterOpen();
    emit pathsOpened(paths);
}

void TFormMain::runPendingOpens() {
    while (!pending_.empty() && !opensMustWait() && !destroyed_) {
        PendingOpen open = std::move(pending_.front());
        pending_.erase(pending_.begin());
        if (open.handover) {
            openHandover(open.tag, open.paths);
            HandoverServer::acknowledge(open.reply);
        } else {
            openDropped(open.paths);
        }
    }
}

void TFormMain::dragEnterEvent(QDragEnterEvent* event) {
    if (!droppedPaths(event->mimeData()).isEmpty())
        acceptDropAsCopyOrLink(event);
}

void TFormMain::dragMoveEvent(QDragMoveEvent* event) {
    if (!droppedPaths(event->mimeData()).isEmpty())
        acceptDropAsCopyOrLink(event);
}

void TFormMain::dropEvent(QDropEvent* event) {
    const QStringList paths = droppedPaths(event->mimeData());
    if (paths.isEmpty() || !acceptDropAsCopyOrLink(event))
        return;
    WMDropFiles(paths);
}
