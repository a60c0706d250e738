#include "views/filepage.h"

#include "engine/parallel/parallel.h"
#include "engine/progress/progress.h"
#include "engine/session/enginesession.h"
#include "engine/text/paths.h"
#include "engine/worklist/worklist.h"
#include "views/filepagemodel.h"
#include "views/worklistview.h"
#include "views/worklistviewicons.h"
#include "views/worklistviewstatusbar.h"
#include "widgets/focusroutines.h"
#include "widgets/rowtableview.h"
#include "widgets/waitcursor.h"
#include "widgets/windowroutines.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QSplitter>
#include <QStorageInfo>
#include <QTableView>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace {

constexpr int ImageRole = Qt::UserRole + 1;
constexpr int FileColumnWidths[FileListModel::ColumnCount] = {21, 100, 60, 80, 130, 40};
constexpr int LeftPanelMinimum = 180;
// Limits of the icon column while its edge is dragged.
constexpr int IconColumnMin = 19;
constexpr int IconColumnMax = 25;

int rowsIn(const QList<WorkRowRange>& ranges) {
    int rows = 0;
    for (const WorkRowRange& range : ranges)
        rows += range.last - range.first + 1;
    return rows;
}

// The path tree stays unfolded: it draws no fold buttons.
class PathTree : public QTreeWidget {
public:
    using QTreeWidget::QTreeWidget;

protected:
    void drawBranches(QPainter*, const QRect&, const QModelIndex&) const override {}
};

QCheckBox* attributeBox(const QString& letter, const QString& hint, const char* name, QWidget* parent) {
    auto* box = new QCheckBox(letter, parent);
    box->setObjectName(QString::fromLatin1(name));
    QFont bold = box->font();
    bold.setBold(true);
    box->setFont(bold);
    box->setToolTip(hint);
    return box;
}

} // namespace

QString VolumeRootFor(const QString& path, const QStringList& roots) {
    QString best = QStringLiteral("/");
    for (const QString& root : roots) {
        if (root == QLatin1String("/") || root.size() <= best.size())
            continue;
        if (path == root || path.startsWith(root + u'/'))
            best = root;
    }
    return best;
}

QStringList MountedVolumeRoots() {
    QStringList roots;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        if (!volume.isValid() || !volume.isReady())
            continue;
        const QString root = volume.rootPath();
        if (!roots.contains(root))
            roots.append(root);
    }
    roots.removeAll(QStringLiteral("/"));
    std::sort(roots.begin(), roots.end());
    roots.prepend(QStringLiteral("/"));
    return roots;
}

// The running count of a listing in PanelFileCount; while an archive stays
// busy it lets events through so that the window stays usable, and passes
// on the user's cancel.
class FilePage::CountSink : public ProgressSink {
public:
    CountSink(QLabel* panel, BusyState& busy)
        : panel_(panel)
        , busy_(busy) {}
    void start(int) override {}
    void step(int position) override {
        // The running count, at most every ~50 ms: setting the text for every
        // row of a long listing would cost more than the listing.
        if (!repaintPacer_.due())
            return;
        panel_->setText(QString::number(position));
        panel_->repaint();
    }
    void end() override {}
    void setLabel(const QString&) override {}
    bool cancelRequested() override {
        pumpPacer_.pumpIfDue();
        if (!busy_.cancelRequested())
            return false;
        busy_.clearCancel();
        return true;
    }

private:
    QLabel* panel_;
    BusyState& busy_;
    EventPacer repaintPacer_;
    EventPacer pumpPacer_;
};

FilePage::FilePage(EngineSession& session, WorkListView* workView, WorkStatusBar* statusBar, BusyState& busy,
                   ProgressSink& progress, QWidget* parent)
    : QWidget(parent)
    , session_(session)
    , files_(session.files())
    , work_(session.work())
    , workView_(workView)
    , statusBar_(statusBar)
    , busy_(busy)
    , progress_(progress) {
    setObjectName(QStringLiteral("TabSheetFile"));
    showMessage = [this](const QString& text) {
        QMessageBox::information(window(), QStringLiteral("KALDRO"), text);
    };
    buildControls();
    countSink_ = new CountSink(PanelFileCount, busy_);
    idleCount_.setSingleShot(true);
    idleCount_.setInterval(0);
    connect(&idleCount_, &QTimer::timeout, this, &FilePage::showFileCount);
    pendingTimer_.setInterval(20);
    connect(&pendingTimer_, &QTimer::timeout, this, [this] {
        // Not in the middle of a loop that lets events through: what it
        // works on stays as it was.
        if (pendingRead_ && !busy_.isBusy() && pendingRead_->ready(std::chrono::milliseconds(0)))
            finishPendingOpen();
    });
    refreshDrives();
}

FilePage::~FilePage() {
    delete countSink_;
}

void FilePage::buildControls() {
    // Every control is made inside its parent, so that it has the window's
    // font from the start: nothing is measured or laid out in the default
    // font first.
    SplitterFile = new QSplitter(Qt::Horizontal, this);
    SplitterFile->setObjectName(QStringLiteral("SplitterFile"));

    // Left: the volume box over the tree.
    PanelFileL = new QWidget(SplitterFile);
    PanelFileL->setObjectName(QStringLiteral("PanelFileL"));
    PanelFileL->setMinimumWidth(LeftPanelMinimum);
    auto* left = new QVBoxLayout(PanelFileL);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(2);
    DriveComboBox = new QComboBox(PanelFileL);
    DriveComboBox->setObjectName(QStringLiteral("DriveComboBox"));
    left->addWidget(DriveComboBox);
    DirectoryTreeView = new PathTree(PanelFileL);
    DirectoryTreeView->setObjectName(QStringLiteral("DirectoryTreeView"));
    DirectoryTreeView->setHeaderHidden(true);
    DirectoryTreeView->setRootIsDecorated(false);
    // The program unfolds the whole path; the user cannot fold it.
    DirectoryTreeView->setItemsExpandable(false);
    DirectoryTreeView->setExpandsOnDoubleClick(false);
    DirectoryTreeView->setIndentation(12);
    DirectoryTreeView->setIconSize(QSize(ImageSize, ImageSize));
    DirectoryTreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DirectoryTreeView->setMouseTracking(true);
    left->addWidget(DirectoryTreeView, 1);

    // Right: masks and attributes, the list, the take controls.
    auto* right = new QWidget(SplitterFile);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(2);
    PanelFileRT = new QWidget(right);
    PanelFileRT->setObjectName(QStringLiteral("PanelFileRT"));
    auto* filterRow = new QHBoxLayout(PanelFileRT);
    filterRow->setContentsMargins(0, 0, 0, 0);
    FilterComboBox = new QComboBox(PanelFileRT);
    FilterComboBox->setObjectName(QStringLiteral("FilterComboBox"));
    filterRow->addWidget(FilterComboBox, 1);
    CheckBoxFileAttrD =
        attributeBox(QStringLiteral("D"), QStringLiteral("ディレクトリ"), "CheckBoxFileAttrD", PanelFileRT);
    CheckBoxFileAttrS = attributeBox(QStringLiteral("S"), QStringLiteral("システムファイル"),
                                     "CheckBoxFileAttrS", PanelFileRT);
    CheckBoxFileAttrH =
        attributeBox(QStringLiteral("H"), QStringLiteral("隠しファイル"), "CheckBoxFileAttrH", PanelFileRT);
    CheckBoxFileAttrR =
        attributeBox(QStringLiteral("R"), QStringLiteral("リードオンリー"), "CheckBoxFileAttrR", PanelFileRT);
    CheckBoxFileAttrA =
        attributeBox(QStringLiteral("A"), QStringLiteral("アーカイブ"), "CheckBoxFileAttrA", PanelFileRT);
    for (QCheckBox* box :
         {CheckBoxFileAttrD, CheckBoxFileAttrS, CheckBoxFileAttrH, CheckBoxFileAttrR, CheckBoxFileAttrA}) {
        box->setChecked(true);
        filterRow->addWidget(box);
        connect(box, &QCheckBox::clicked, this, &FilePage::FileListChange);
    }
    rightLayout->addWidget(PanelFileRT);

    auto* fileView = new RowTableView(right);
    ListViewFile = fileView;
    ListViewFile->setObjectName(QStringLiteral("ListViewFile"));
    model_ = new FileListModel(files_, this);
    ListViewFile->setModel(model_);
    ListViewFile->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListViewFile->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListViewFile->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListViewFile->setShowGrid(false);
    ListViewFile->setWordWrap(false);
    ListViewFile->setIconSize(QSize(ImageSize, ImageSize));
    ListViewFile->setContextMenuPolicy(Qt::CustomContextMenu);
    QHeaderView* rows = ListViewFile->verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(std::max(ListViewFile->fontMetrics().height() + 4, ImageSize + 2));
    QHeaderView* header = ListViewFile->horizontalHeader();
    header->setSectionsClickable(true);
    header->setHighlightSections(false);
    header->setMinimumSectionSize(1);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (int column = 0; column < FileListModel::ColumnCount; ++column)
        ListViewFile->setColumnWidth(column, std::max(FileColumnWidths[column], sampleWidth(column)));
    rightLayout->addWidget(ListViewFile, 1);

    PanelFileUB = new QWidget(right);
    PanelFileUB->setObjectName(QStringLiteral("PanelFileUB"));
    auto* bottom = new QHBoxLayout(PanelFileUB);
    bottom->setContentsMargins(0, 0, 0, 0);
    ButtonFileSel = new QPushButton(QStringLiteral("選 択"), PanelFileUB);
    ButtonFileSel->setObjectName(QStringLiteral("ButtonFileSel"));
    bottom->addWidget(ButtonFileSel);
    ComboBoxFileSel = new QComboBox(PanelFileUB);
    ComboBoxFileSel->setObjectName(QStringLiteral("ComboBoxFileSel"));
    ComboBoxFileSel->addItems(
        {QStringLiteral("ファイル単位"), QStringLiteral("フォルダ単位"), QStringLiteral("サブフォルダ")});
    bottom->addWidget(ComboBoxFileSel);
    PanelFilePath = new QLabel(PanelFileUB);
    PanelFilePath->setObjectName(QStringLiteral("PanelFilePath"));
    PanelFilePath->setTextFormat(Qt::PlainText);
    PanelFilePath->setFrameShape(QFrame::StyledPanel);
    PanelFilePath->setMinimumWidth(1);
    bottom->addWidget(PanelFilePath, 1);
    PanelFileCount = new QLabel(QStringLiteral("0/0"), PanelFileUB);
    PanelFileCount->setObjectName(QStringLiteral("PanelFileCount"));
    PanelFileCount->setAlignment(Qt::AlignCenter);
    PanelFileCount->setFrameShape(QFrame::StyledPanel);
    PanelFileCount->setMinimumWidth(80);
    bottom->addWidget(PanelFileCount);
    rightLayout->addWidget(PanelFileUB);

    SplitterFile->addWidget(PanelFileL);
    SplitterFile->addWidget(right);
    SplitterFile->setStretchFactor(1, 1);
    SplitterFile->setChildrenCollapsible(false);
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(2, 2, 2, 2);
    page->addWidget(SplitterFile);

    PopupMenuF = new QMenu(this);
    PopupMenuF->setObjectName(QStringLiteral("PopupMenuF"));
    PopupF_SelAll = PopupMenuF->addAction(QStringLiteral("全て選択(&A)"));
    PopupF_SelAll->setObjectName(QStringLiteral("PopupF_SelAll"));
    PopupMenuF->addSeparator();
    PopupF_Open = PopupMenuF->addAction(QStringLiteral("ファイルを開く(&O)"));
    PopupF_Open->setObjectName(QStringLiteral("PopupF_Open"));
    PopupF_Property = PopupMenuF->addAction(QStringLiteral("プロパティ(&R)"));
    PopupF_Property->setObjectName(QStringLiteral("PopupF_Property"));

    setFilters({});

    // Only choices of the user act: what the program sets does not relist.
    connect(DriveComboBox, &QComboBox::activated, this, [this](int index) {
        DriveComboBoxChange(index);
        DirectoryTreeView->setFocus(Qt::OtherFocusReason);
    });
    connect(FilterComboBox, &QComboBox::activated, this, [this](int index) {
        if (index != listedFilterIndex_)
            FileListChange();
    });
    connect(ComboBoxFileSel, &QComboBox::activated, this, &FilePage::ComboBoxFileSelChange);
    connect(ButtonFileSel, &QPushButton::clicked, this,
            [this] { ButtonFileSelClick(true, buttonModifiers_); });
    connect(DirectoryTreeView, &QTreeWidget::currentItemChanged, this, &FilePage::DirectoryTreeViewChange);
    connect(DirectoryTreeView, &QTreeWidget::itemDoubleClicked, this, &FilePage::DirectoryTreeViewDblClick);
    connect(header, &QHeaderView::sectionClicked, this, &FilePage::ListViewFileColumnClick);
    connect(header, &QHeaderView::sectionResized, this, [this](int column, int, int width) {
        const int clamped = std::clamp(width, IconColumnMin, IconColumnMax);
        if (column == FileListModel::ColumnIcon && clamped != width)
            ListViewFile->setColumnWidth(column, clamped);
    });
    connect(ListViewFile->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &FilePage::ListViewFileSelectItem);
    connect(ListViewFile, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        PopupMenuFPopup();
        PopupMenuF->exec(ListViewFile->viewport()->mapToGlobal(pos));
    });
    connect(PopupF_SelAll, &QAction::triggered, ListViewFile, &QTableView::selectAll);
    connect(PopupF_Open, &QAction::triggered, this, &FilePage::PopupF_OpenClick);
    connect(PopupF_Property, &QAction::triggered, this, &FilePage::PopupF_PropertyClick);
    DriveComboBox->installEventFilter(this);
    DirectoryTreeView->installEventFilter(this);
    ListViewFile->installEventFilter(this);
    ButtonFileSel->installEventFilter(this);
}

int FilePage::sampleWidth(int column) const {
    const auto* view = static_cast<const RowTableView*>(ListViewFile);
    switch (column) {
    case FileListModel::ColumnSize:
        return view->fittingWidth(column, SizeColumnSample());
    case FileListModel::ColumnModified:
        return view->fittingWidth(column, TimeColumnSample());
    default:
        break;
    }
    return 0;
}

// --- masks, attributes, modes ------------------------------------------------------

void FilePage::setFilters(const QList<FilePageFilter>& filters) {
    const int index = FilterComboBox->currentIndex();
    FilterComboBox->clear();
    // Without a ticked mask the box stays empty and every file is listed.
    for (const FilePageFilter& filter : filters)
        FilterComboBox->addItem(filter.description, filter.mask);
    if (FilterComboBox->count() > 0)
        FilterComboBox->setCurrentIndex(std::clamp(index, 0, FilterComboBox->count() - 1));
}

FileFilter FilePage::currentFilter() const {
    FileFilter filter;
    const QString mask = FilterComboBox->currentData().toString();
    filter.mask = mask.isEmpty() ? QStringLiteral("*.*") : mask;
    filter.folders = CheckBoxFileAttrD->isChecked();
    filter.system = CheckBoxFileAttrS->isChecked();
    filter.hidden = CheckBoxFileAttrH->isChecked();
    filter.readOnly = CheckBoxFileAttrR->isChecked();
    filter.archive = CheckBoxFileAttrA->isChecked();
    filter.subfolderMode = takeMode() == int(WorkTakeMode::Subfolders);
    return filter;
}

int FilePage::takeMode() const {
    return std::max(ComboBoxFileSel->currentIndex(), 0);
}

void FilePage::setTakeMode(int mode) {
    ComboBoxFileSel->setCurrentIndex(std::clamp(mode, 0, ComboBoxFileSel->count() - 1));
}

void FilePage::updateFilterControls() {
    const bool archive = files_.isArchive();
    FilterComboBox->setEnabled(!archive);
    for (QCheckBox* box : {CheckBoxFileAttrS, CheckBoxFileAttrH, CheckBoxFileAttrR, CheckBoxFileAttrA})
        box->setEnabled(!archive);
    if (archive) {
        // An archive has no sub-folder mode.
        CheckBoxFileAttrD->setEnabled(false);
        if (ComboBoxFileSel->count() > 2) {
            if (ComboBoxFileSel->currentIndex() == int(WorkTakeMode::Subfolders))
                ComboBoxFileSel->setCurrentIndex(int(WorkTakeMode::Folder));
            ComboBoxFileSel->removeItem(int(WorkTakeMode::Subfolders));
        }
    } else {
        if (ComboBoxFileSel->count() < 3)
            ComboBoxFileSel->addItem(QStringLiteral("サブフォルダ"));
        CheckBoxFileAttrD->setEnabled(takeMode() != int(WorkTakeMode::Subfolders));
    }
}

void FilePage::ComboBoxFileSelChange() {
    if (workView_)
        workView_->viewport()->update();
    if (!files_.isArchive() &&
        CheckBoxFileAttrD->isEnabled() != (takeMode() != int(WorkTakeMode::Subfolders)))
        FileListChange();
    FocusButton(ButtonFileSel, ctrlMouse_);
}

// --- volumes ---------------------------------------------------------------------

void FilePage::refreshDrives() {
    // Asking every mounted volume about itself costs a few milliseconds,
    // on every folder opened; the volumes are asked again only when the
    // mount table has changed.
    QFile table(QStringLiteral("/proc/self/mounts"));
    const QByteArray mounts = table.open(QIODevice::ReadOnly) ? table.readAll() : QByteArray();
    if (!mounts.isEmpty() && mounts == mountTable_ && DriveComboBox->count() > 0)
        return;
    mountTable_ = mounts;
    const QStringList roots = MountedVolumeRoots();
    QStringList shown;
    for (int i = 0; i < DriveComboBox->count(); ++i)
        shown.append(DriveComboBox->itemData(i).toString());
    if (shown == roots)
        return;
    const bool tag = driveTag_;
    driveTag_ = true;
    DriveComboBox->clear();
    for (const QString& root : roots) {
        const QStorageInfo volume(root);
        const QString name = volume.displayName();
        const QString text =
            name.isEmpty() || name == root ? root : QStringLiteral("%1  [%2]").arg(root, name);
        DriveComboBox->addItem(text, root);
    }
    driveTag_ = tag;
}

void FilePage::selectDriveFor(const QString& path) {
    if (driveTag_)
        return;
    refreshDrives();
    QStringList roots;
    for (int i = 0; i < DriveComboBox->count(); ++i)
        roots.append(DriveComboBox->itemData(i).toString());
    driveTag_ = true;
    DriveComboBox->setCurrentIndex(std::max(0, int(roots.indexOf(VolumeRootFor(path, roots)))));
    driveTag_ = false;
}

void FilePage::DriveComboBoxChange(int index) {
    if (driveTag_ || index < 0)
        return;
    const QString root = DriveComboBox->itemData(index).toString();
    QStringList roots;
    for (int i = 0; i < DriveComboBox->count(); ++i)
        roots.append(DriveComboBox->itemData(i).toString());
    if (root == VolumeRootFor(files_.PanelFilePath(), roots))
        return;
    driveTag_ = true;
    OpenFolder(root, FolderOpenMode::Folder, true);
    driveTag_ = false;
}

// --- opening ---------------------------------------------------------------------

void FilePage::OpenFolder(const QString& path, FolderOpenMode mode, bool resetWork,
                          std::unique_ptr<FolderReadAhead> readAhead) {
    WaitCursor wait;
    PanelFileCount->setText(QStringLiteral("-"));
    PanelFileCount->repaint();
    if (resetWork && workView_)
        workView_->CommitOpenEditor();
    pendingTimer_.stop();
    if (pendingRead_)
        abandonedReads_.push_back(std::move(pendingRead_));
    std::erase_if(abandonedReads_,
                  [](const auto& read) { return read->ready(std::chrono::milliseconds(0)); });
    if (mode == FolderOpenMode::Folder) {
        if (!readAhead)
            readAhead = ReadFolderAhead(path);
        if (!awaitFolderRead(*readAhead))
            abandonedReads_.push_back(readAhead->abandon());
    }

    FileListEnvironment environment;
    environment.filter = currentFilter();
    environment.arcHost = &session_.archives();
    environment.progress = countSink_;
    environment.work = &work_;
    environment.archiveFlag = session_.ArchiveFlag();
    environment.readAhead = readAhead.get();
    {
        // An archive plug-in may answer "busy" for a while: the wait runs in
        // the busy state, so hand-overs and drops are queued and the user
        // can cancel it.
        std::optional<BusyGuard> archiveWait;
        if (mode == FolderOpenMode::Archive)
            archiveWait.emplace(busy_, BusyLevel::Take);
        files_.OpenFolder(path, mode, resetWork, environment);
    }

    model_->resetCaptions();
    // The list is built anew: it starts at its top with its first row current.
    ListViewFile->scrollToTop();
    if (model_->rowCount() > 0)
        ListViewFile->selectionModel()->setCurrentIndex(model_->index(0, 0), QItemSelectionModel::NoUpdate);
    PanelFilePath->setText(files_.PanelFilePath());
    selectDriveFor(files_.PanelFilePath());
    updateFilterControls();
    listedFilterIndex_ = FilterComboBox->currentIndex();
    rebuildTree();
    showFileCount();
}

bool FilePage::awaitFolderRead(FolderReadAhead& read) {
    // Most folders are read in a moment: without a window to answer for
    // (at start-up) or then, nothing else happens.
    constexpr std::chrono::milliseconds Moment(30);
    if (read.ready(Moment) || !window()->isVisible())
        return true;
    const BusyGuard busy(busy_, BusyLevel::Take);
    const ProgressScope progress(progress_, 0);
    while (!read.ready(EventPacer::WaitSlice)) {
        if (progress_.cancelRequested()) {
            busy_.clearCancel();
            return false;
        }
    }
    return true;
}

void FilePage::OpenFolderWhenRead(const QString& path, std::unique_ptr<FolderReadAhead> read) {
    // Most folders are read in a moment from when their read began; a read
    // still going after that is not waited for.
    constexpr std::chrono::milliseconds Moment(30);
    if (read->ready(std::max(Moment - read->age(), std::chrono::milliseconds(0))) || !window()->isVisible()) {
        OpenFolder(path, FolderOpenMode::Folder, false, std::move(read));
        return;
    }
    // What the list showed is gone from the disk: it shows nothing until
    // the new rows come.
    files_.FileListClear(true);
    model_->resetCaptions();
    PanelFileCount->setText(QStringLiteral("-"));
    pendingPath_ = path;
    pendingRead_ = std::move(read);
    pendingTimer_.start();
}

void FilePage::finishPendingOpen() {
    if (pendingRead_)
        OpenFolder(pendingPath_, FolderOpenMode::Folder, false, std::move(pendingRead_));
}

std::unique_ptr<FolderReadAhead> FilePage::ReadFolderAhead(const QString& path) const {
    return std::make_unique<FolderReadAhead>(path, currentFilter());
}

void FilePage::FileListChange() {
    if (files_.PanelFilePath().isEmpty())
        return;
    FileListRelist();
    ListViewFile->setFocus(Qt::OtherFocusReason);
}

void FilePage::FileListRelist() {
    QString path = files_.PanelFilePath();
    if (path.isEmpty())
        return;
    if (!path.endsWith(u'/'))
        path += u'/';
    OpenFolder(path, FolderOpenModeOf(nodeImage(currentNode_)), false);
}

int FilePage::nodeImage(const QTreeWidgetItem* node) {
    return node ? node->data(0, ImageRole).toInt() : PathFolderImage;
}

void FilePage::rebuildTree() {
    const FileTree& tree = files_.tree();
    const QSignalBlocker block(DirectoryTreeView);
    DirectoryTreeView->clear();
    currentNode_ = nullptr;
    const auto makeNode = [](const FileTreeNode& node, QTreeWidgetItem* item) {
        item->setText(0, node.text);
        item->setIcon(0, DirFileImage(node.image));
        item->setData(0, ImageRole, node.image);
    };
    for (const FileTreeNode& node : tree.path) {
        auto* item =
            currentNode_ ? new QTreeWidgetItem(currentNode_) : new QTreeWidgetItem(DirectoryTreeView);
        makeNode(node, item);
        currentNode_ = item;
    }
    if (!currentNode_)
        return;
    for (const FileTreeNode& node : tree.children)
        makeNode(node, new QTreeWidgetItem(currentNode_));
    DirectoryTreeView->expandAll();
    QTreeWidgetItem* selected = currentNode_;
    if (tree.selectedChild >= 0 && tree.selectedChild < currentNode_->childCount())
        selected = currentNode_->child(tree.selectedChild);
    DirectoryTreeView->setCurrentItem(selected);
    DirectoryTreeView->scrollToItem(selected);
    selectRowsForNode();
}

void FilePage::DirectoryTreeViewChange() {
    if (statusBar_)
        statusBar_->releaseHeldStatus();
    selectRowsForNode();
}

void FilePage::selectRowsForNode() {
    QTreeWidgetItem* node = DirectoryTreeView->currentItem();
    if (!node)
        return;
    const FileListState::List& rows = files_.FileList();
    ForEachChunk(rows.size(), RowChunk, [&rows](size_t from, size_t to) {
        for (size_t i = from; i < to; ++i) {
            rows[i]->selected = false;
            rows[i]->focused = false;
        }
    });
    if (nodeImage(node) == ArchiveFileImage) {
        // The archive's own row in the list is chosen with its node.
        for (auto& row : files_.FileList()) {
            if (row->fileName() == node->text(0)) {
                row->selected = true;
                row->focused = true;
            }
        }
    }
    int focused = -1;
    const QList<WorkRowRange> ranges = files_.FileListRestoreSelection(&focused);
    applyFileSelection(ranges, focused);
}

void FilePage::DirectoryTreeViewDblClick() {
    QTreeWidgetItem* node = DirectoryTreeView->currentItem();
    if (!node)
        return;
    if (nodeImage(node) == OpenArchiveImage && node->parent()) {
        node = node->parent();
        DirectoryTreeView->setCurrentItem(node);
    }
    QStringList levels;
    for (QTreeWidgetItem* level = node; level->parent(); level = level->parent())
        levels.prepend(level->text(0));
    const QString path = levels.isEmpty() ? QStringLiteral("/") : u'/' + levels.join(u'/') + u'/';
    const int image = nodeImage(node);
    if (image == ArchiveFileImage && takeMode() != int(WorkTakeMode::Folder))
        setTakeMode(int(WorkTakeMode::Folder));
    OpenFolder(path, FolderOpenModeOf(image), true);

    TreeRevealSelected(DirectoryTreeView);
    if (nodeImage(DirectoryTreeView->currentItem()) > ArchiveFileImage)
        FocusButton(ButtonFileSel, ctrlMouse_);
    else
        PointTreeNodeLeft(DirectoryTreeView, ctrlMouse_);
}

// --- the file list ---------------------------------------------------------------

QList<WorkRowRange> FilePage::selectedFileRanges() const {
    return RowRangesOf(ListViewFile->selectionModel()->selection());
}

void FilePage::applyFileSelection(const QList<WorkRowRange>& ranges, int focused) {
    QItemSelection selection;
    for (const WorkRowRange& range : ranges)
        selection.select(model_->index(range.first, 0),
                         model_->index(range.last, FileListModel::ColumnCount - 1));
    selectionHandlerOff_ = true;
    ListViewFile->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    if (focused >= 0)
        ListViewFile->selectionModel()->setCurrentIndex(model_->index(focused, 0),
                                                        QItemSelectionModel::NoUpdate);
    selectionHandlerOff_ = false;
    ListCenterSelected(ListViewFile);
    showFileCount();
}

void FilePage::FileListSelectNames(const QStringList& paths) {
    applyFileSelection(files_.FileListSelectNames(paths), -1);
}

void FilePage::showFileCount() {
    PanelFileCount->setText(
        QStringLiteral("%1/%2").arg(rowsIn(selectedFileRanges())).arg(model_->rowCount()));
}

void FilePage::ListViewFileSelectItem() {
    if (selectionHandlerOff_)
        return;
    if (selectedFileRanges().isEmpty()) {
        // Clicking on another row deselects all rows first: the count waits
        // until the application is idle, so that it does not flicker.
        idleCount_.start();
        return;
    }
    idleCount_.stop();
    showFileCount();
}

void FilePage::ListViewFileColumnClick(int column) {
    if (column == FileListModel::ColumnAttributes)
        return;
    if (column == FileListModel::ColumnIcon && !files_.isArchive())
        return;
    int code = 2 * column - 2;
    if (model_->markSortColumn(column))
        ++code;
    files_.setFileSortCode(code);
    files_.FileListStoreSelection(selectedFileRanges(), ListViewFile->currentIndex().row());
    files_.FileListSort();
    int focused = -1;
    const QList<WorkRowRange> ranges = files_.FileListRestoreSelection(&focused);
    applyFileSelection(ranges, focused);
    ListViewFile->viewport()->update();
}

void FilePage::focusFileList() {
    ListViewFile->setFocus(Qt::OtherFocusReason);
    if (model_->rowCount() > 0 && !ListViewFile->currentIndex().isValid())
        ListViewFile->selectionModel()->setCurrentIndex(
            model_->index(0, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// --- taking ----------------------------------------------------------------------

void FilePage::ButtonFileSelClick(bool withSender, Qt::KeyboardModifiers modifiers) {
    const bool holdsWork = work_.count() > 0 && !(files_.isArchive() && !session_.ArchiveFlag());
    if (withSender && holdsWork && (modifiers & Qt::ShiftModifier)) {
        emit shiftPageRequested(modifiers);
        return;
    }
    if (workView_)
        workView_->CommitOpenEditor();
    if (work_.count() > 0 && confirmNewWork && !confirmNewWork())
        return;

    // A listing still coming is what the user sees as chosen.
    finishPendingOpen();
    WaitCursor wait;
    if (statusBar_)
        statusBar_->releaseHeldStatus();
    work_.WorkReset();
    files_.FileListStoreSelection(selectedFileRanges(), ListViewFile->currentIndex().row());
    WorkTakeResult result;
    {
        // Events go through between entries: the work list must not be
        // sorted or clicked while it fills, nor the file list relisted,
        // filtered or sorted while it is read. The take reports through the
        // session's progress, as the check and the run do.
        const BusyGuard busy(busy_, BusyLevel::Take);
        const WorkListHold hold(busy_);
        result = WorkTakeSelection(work_, files_, static_cast<WorkTakeMode>(takeMode()), currentFilter(),
                                   workView_ && workView_->folderExclusion(), session_.progress());
    }
    if (statusBar_)
        statusBar_->setStatusText(result.statusText);
    if (workView_)
        workView_->PopupW_SelChkClick(false);

    // The first checked entry gets the focus; without one, the tree.
    int firstChecked = -1;
    for (int i = 0; i < work_.count() && firstChecked < 0; ++i) {
        if (work_.at(i).state == WorkStateChecked)
            firstChecked = i;
    }
    if (workView_ && firstChecked >= 0) {
        workView_->selectOnly(firstChecked);
        workView_->scrollTo(workView_->model()->index(firstChecked, 0));
        workView_->setFocus(Qt::OtherFocusReason);
    } else {
        DirectoryTreeView->setFocus(Qt::OtherFocusReason);
    }

    session_.setWorkSource(files_.PanelFilePath(), result.archive);
    if (statusBar_) {
        statusBar_->ShowWorkCount(work_);
        statusBar_->StatusBarResize();
    }
    const QString recent = result.archive ? ParentDir(files_.PanelFilePath()) : files_.PanelFilePath();
    emit workTaken(result, recent);
}

// --- popup ---------------------------------------------------------------------

QString FilePage::focusedRowPath() const {
    const QModelIndex current = ListViewFile->currentIndex();
    if (!current.isValid() || current.row() >= files_.count())
        return {};
    return joinPath(files_.PanelFilePath(), files_.at(current.row()).fileName());
}

void FilePage::PopupMenuFPopup() {
    const bool chosen = ListViewFile->currentIndex().isValid() && !selectedFileRanges().isEmpty();
    const bool enabled = chosen && !files_.isArchive();
    PopupF_Open->setEnabled(enabled);
    PopupF_Property->setEnabled(enabled);
}

void FilePage::PopupF_OpenClick() {
    const QString path = focusedRowPath();
    if (path.isEmpty() || files_.isArchive())
        return;
    OpenWithDesktop(path, this, [this, path] {
        if (showMessage)
            showMessage(QStringLiteral("ファイルを開けませんでした。このファイルを開くアプリケーションが"
                                       "見つかりません。\n%1")
                            .arg(path));
    });
}

void FilePage::PopupF_PropertyClick() {
    const QString path = focusedRowPath();
    if (path.isEmpty() || files_.isArchive())
        return;
    // The desktop's file manager shows its properties window for the item.
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItemProperties"));
    call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    QDBusConnection bus = QDBusConnection::sessionBus();
    const bool shown =
        bus.isConnected() && bus.call(call, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage;
    if (!shown && showMessage)
        showMessage(
            QStringLiteral("プロパティを表示できるファイルマネージャが見つかりません。\n%1").arg(path));
}

// --- keys ------------------------------------------------------------------------

bool FilePage::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut && watched == DirectoryTreeView && statusBar_)
        statusBar_->releaseHeldStatus();
    if (watched == ButtonFileSel) {
        // The modifiers held when the button is clicked (mouse or Space).
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
            buttonModifiers_ = static_cast<QMouseEvent*>(event)->modifiers();
            break;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            buttonModifiers_ = static_cast<QKeyEvent*>(event)->modifiers();
            break;
        default:
            break;
        }
    }
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    const bool ctrlA = key->key() == Qt::Key_A && (key->modifiers() & Qt::ControlModifier);
    if (watched == DriveComboBox && (enter || key->key() == Qt::Key_Escape)) {
        DirectoryTreeView->setFocus(Qt::OtherFocusReason);
        return true;
    }
    if (watched == DirectoryTreeView) {
        if (enter && !(key->modifiers() & (Qt::ShiftModifier | Qt::AltModifier))) {
            DirectoryTreeViewDblClick();
            return true;
        }
    }
    if ((watched == DirectoryTreeView || watched == ButtonFileSel) && ctrlA && workView_) {
        // Ctrl+A on the page's controls runs the work list's select-check cycle.
        workView_->PopupW_SelChkClick(true);
        return true;
    }
    if (watched == ListViewFile && key->key() == Qt::Key_S &&
        !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        ListViewFileColumnClick(FileListModel::ColumnName);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
