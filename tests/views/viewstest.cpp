// The File page and the work list driven as a user drives them: real
// clicks, keys and menus on the widgets of one window, checked against the
// work list's records, the model the view shows and the disk.

#include "engine/convert/stepdriver.h"
#include "engine/listing/filelist.h"
#include "engine/plugins/archost.h"
#include "engine/progress/progress.h"
#include "engine/session/enginesession.h"
#include "engine/worklist/worklist.h"
#include "tests/support/fakearchive.h"
#include "views/filepage.h"
#include "views/filepagemodel.h"
#include "views/worklistmodel.h"
#include "views/worklistview.h"
#include "views/worklistviewstatusbar.h"
#include "widgets/busybinding.h"
#include "widgets/statusprogressbar.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleFactory>
#include <QTableView>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QtTest>

#include <zip.h>

#include <memory>

namespace {

// Counts the clicks and keys that reach the widgets it watches.
class InputCounter : public QObject {
public:
    int inputs = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress)
            ++inputs;
        return false;
    }
};

// A progress sink that shows through the window's binding; while it probes,
// it clicks into the work list and presses keys on it at every entry, and
// notes the entries at which any of that reached the list.
class RecordingSink : public ProgressSink {
public:
    RecordingSink(ProgressSink& inner, QTableView* workArea)
        : inner_(inner)
        , workArea_(workArea) {
        for (QWidget* part : {static_cast<QWidget*>(workArea), workArea->viewport(),
                              workArea->horizontalHeader()->viewport()})
            part->installEventFilter(&counter_);
    }
    void start(int count) override { inner_.start(count); }
    void step(int position) override {
        inner_.step(position);
        ++steps;
        if (!probe)
            return;
        const int before = counter_.inputs;
        QTest::mouseClick(workArea_->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(8, 8));
        QTest::mouseClick(workArea_->horizontalHeader()->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(40, 4));
        QTest::keyClick(workArea_, Qt::Key_Space);
        if (counter_.inputs != before)
            ++stepsWithWorkInput;
    }
    void end() override { inner_.end(); }
    void setLabel(const QString& text) override { inner_.setLabel(text); }
    bool cancelRequested() override { return inner_.cancelRequested(); }

    bool probe = false;
    int steps = 0;
    int stepsWithWorkInput = 0;

private:
    ProgressSink& inner_;
    QTableView* workArea_;
    InputCounter counter_;
};

void writeFile(const QString& path, qint64 size) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(size, 'x'));
}

void makeZip(const QString& path, const QList<QByteArray>& names) {
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_EXCL, &error);
    QVERIFY(archive);
    static const char content[] = "zip content";
    for (const QByteArray& name : names) {
        zip_source_t* source = zip_source_buffer(archive, content, sizeof content - 1, 0);
        QVERIFY(zip_file_add(archive, name.constData(), source, ZIP_FL_ENC_UTF_8) >= 0);
    }
    QCOMPARE(zip_close(archive), 0);
}

// The main window's parts that the File page and the work list need,
// laid out as the main window lays them out.
struct Window {
    // archive: an archive plug-in bound instead of the built ones.
    explicit Window(ARCPLUGINPROC archive = nullptr) {
        window.resize(1000, 760);
        statusBar = new WorkStatusBar;
        view = new WorkListView(work);
        view->setWorkSource(&session.workSource());
        statusBar->followSession(session);
        BusyControls controls;
        controls.PanelWork = view;
        controls.StatusBar = statusBar;
        controls.StatusPanel0 = statusBar->panel(0);
        controls.ProgressBar = statusBar->progressBar();
        controls.ProgressLabel = statusBar->progressLabel();
        binding = std::make_unique<BusyBinding>(busy, controls);
        sink = std::make_unique<RecordingSink>(*binding, view);
        session.setProgress(sink.get());
        if (archive)
            session.archives().bindPlugin(QStringLiteral("arc_fake.so"), archive);
        else
            session.archives().ArcLoad(session.pluginEnvironment());
        page = new FilePage(session, view, statusBar, busy, *sink);
        page->showMessage = [this](const QString& text) { messages.append(text); };
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(page, 1);
        layout->addWidget(view, 1);
        layout->addWidget(statusBar);
        // The main window shows the counts whenever the view asks.
        QObject::connect(view, &WorkListView::countsChanged, statusBar,
                         [this] { statusBar->ShowWorkCount(work); });
        window.show();
        window.activateWindow();
    }

    bool ready() { return QTest::qWaitForWindowActive(&window); }

    // Viewport positions of cells.
    QPoint fileCell(int row, int column = FileListModel::ColumnName) const {
        return page->ListViewFile->visualRect(page->fileModel()->index(row, column)).center();
    }
    QPoint workCell(int row, int column) const {
        return view->visualRect(view->model()->index(row, column)).center();
    }
    QPoint stateImage(int row) const {
        return WorkListDelegate::stateImageRect(view->visualRect(view->model()->index(row, 0))).center();
    }
    QPoint headerSection(int column) const {
        QHeaderView* header = view->horizontalHeader();
        return QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                      header->height() / 2);
    }

    int fileRow(const QString& fileName) const {
        for (int row = 0; row < files.count(); ++row) {
            if (files.at(row).fileName() == fileName)
                return row;
        }
        return -1;
    }

    // What the view shows in a column, row by row.
    QStringList shown(int column) const {
        QStringList texts;
        for (int row = 0; row < view->model()->rowCount(); ++row)
            texts.append(view->model()->index(row, column).data().toString());
        return texts;
    }
    QStringList names() const { return shown(WorkListModel::ColumnName); }
    QList<int> states() const {
        QList<int> list;
        for (const auto& e : work.WorkList())
            list.append(e->state);
        return list;
    }

    void clickFileRow(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::mouseClick(page->ListViewFile->viewport(), Qt::LeftButton, modifiers, fileCell(row));
    }
    void take(int mode) {
        page->setTakeMode(mode);
        QTest::mouseClick(page->ButtonFileSel, Qt::LeftButton);
    }
    // A double click as the mouse makes it: press, release, double click, release.
    void doubleClick(QWidget* target, const QPoint& pos) {
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, pos);
        QTest::mouseDClick(target, Qt::LeftButton, Qt::NoModifier, pos);
        QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, pos);
    }
    void selectWorkRows(const QList<int>& rows) {
        QItemSelection selection;
        for (int row : rows)
            selection.select(view->model()->index(row, 0),
                             view->model()->index(row, WorkListModel::ColumnCount - 1));
        view->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
        view->selectionModel()->setCurrentIndex(view->model()->index(rows.first(), 0),
                                                QItemSelectionModel::NoUpdate);
    }

    EngineSession session{
        EngineSessionSetup{PluginEnvironment{QStringLiteral(KALDRO_BIN_DIR), QString(), nullptr},
                           QStringLiteral("en_US"), nullptr}};
    WorkListState& work = session.work();
    FileListState& files = session.files();
    BusyState busy;
    QWidget window;
    WorkStatusBar* statusBar = nullptr;
    WorkListView* view = nullptr;
    FilePage* page = nullptr;
    std::unique_ptr<BusyBinding> binding;
    std::unique_ptr<RecordingSink> sink;
    QStringList messages;
};

} // namespace

class ViewsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void openFolderShowsTreeListAndVolume();
    void newFolderStartsAtItsTop();
    void takesFilesInEachMode_data();
    void takesFilesInEachMode();
    void takeBlocksTheWorkListAndShiftSwitchesPages();
    void aListingStillComingShowsNoStaleRowsAndATakeWaitsForIt();
    void ticksByMouseAndSpace();
    void editsNamesInPlace();
    void editorSkipsExcludedFoldersAndSwallowsShortcuts();
    void reordersByPopupMoves();
    void reordersByDragging();
    void sortsByHeaderClicks();
    void stepsUndoRedoAndDeletionKeepCaptionAndLagColumn();
    void doubleClicksOnPathMarkAndStatus();
    void sortsTheFileListAndCountsSelections();
    void browsesIntoZipAndTakesItsEntries();
    void waitsForABusyArchiveInTheBusyStateUntilCancelled();
    void popupOpensPropertiesOrSaysWhyNot();
    void openingAFileNoApplicationOpensSaysSo();
    void listsMoveByRowsAndTabLeavesThem();
    void sizeAndTimeColumnsFitTheirTexts();
    void statusBarRepaintsWhatChangedAndShowsItAll();

private:
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<Window> w_;
    QString root_;
};

void ViewsTest::initTestCase() {
    // No desktop session here: the properties call finds no file manager.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kaldro-test-bus");
}

void ViewsTest::init() {
    // a.txt 2,000 bytes, b.txt 10, c.log 300, arc.zip, sub/d.txt, sub/deeper/e.txt
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    root_ = dir_->path();
    writeFile(root_ + "/a.txt", 2000);
    writeFile(root_ + "/b.txt", 10);
    writeFile(root_ + "/c.log", 300);
    QVERIFY(QDir(root_).mkpath("sub/deeper"));
    writeFile(root_ + "/sub/d.txt", 1);
    writeFile(root_ + "/sub/deeper/e.txt", 1);
    makeZip(root_ + "/arc.zip", {"x.txt", "y.txt", "dir/z.txt"});
    w_ = std::make_unique<Window>();
    QVERIFY(w_->ready());
    w_->page->OpenFolder(root_, FolderOpenMode::Folder, false);
}

void ViewsTest::cleanup() {
    w_.reset();
    dir_.reset();
}

void ViewsTest::openFolderShowsTreeListAndVolume() {
    Window& w = *w_;
    FilePage* page = w.page;
    QCOMPARE(page->PanelFilePath->text(), root_);
    // Folders first, then the files in listing order.
    QStringList rows;
    for (int row = 0; row < w.files.count(); ++row)
        rows.append(w.files.at(row).fileName());
    QCOMPARE(rows, QStringList({"sub", "a.txt", "arc.zip", "b.txt", "c.log"}));
    QCOMPARE(page->fileModel()->index(0, FileListModel::ColumnSize).data().toString(), QString("<DIR>"));
    QCOMPARE(page->fileModel()->index(1, FileListModel::ColumnSize).data().toString(), QString("2,000"));
    QVERIFY(!page->fileModel()->index(0, FileListModel::ColumnIcon).data(Qt::DecorationRole).isNull());
    QVERIFY(page->fileModel()->index(1, FileListModel::ColumnIcon).data(Qt::DecorationRole).isNull());
    QCOMPARE(page->PanelFileCount->text(), QString("0/5"));

    // The tree: the path from the root down, the current folder's
    // sub-folders and archives under it.
    QTreeWidgetItem* current = page->CurrentFolderNode();
    QVERIFY(current);
    QCOMPARE(current->text(0), QFileInfo(root_).fileName());
    QTreeWidgetItem* top = current;
    while (top->parent())
        top = top->parent();
    QCOMPARE(top->text(0), QString("/"));
    QCOMPARE(current->childCount(), 2);
    QCOMPARE(current->child(0)->text(0), QString("sub"));
    QCOMPARE(FilePage::nodeImage(current->child(0)), 1);
    QCOMPARE(current->child(1)->text(0), QString("arc.zip"));
    QCOMPARE(FilePage::nodeImage(current->child(1)), 2);
    QVERIFY(current->isExpanded());

    // The volume box shows the volume that holds the folder, "/" first.
    QCOMPARE(page->DriveComboBox->itemData(0).toString(), QString("/"));
    QStringList roots;
    for (int i = 0; i < page->DriveComboBox->count(); ++i)
        roots.append(page->DriveComboBox->itemData(i).toString());
    QCOMPARE(page->DriveComboBox->currentData().toString(), VolumeRootFor(root_, roots));
    QCOMPARE(VolumeRootFor("/media/usb/x", {"/", "/media/usb", "/media"}), QString("/media/usb"));
    QCOMPARE(VolumeRootFor("/media/usbstick", {"/", "/media/usb"}), QString("/"));

    // Entering a sub-folder from the tree and coming back up selects it.
    page->DirectoryTreeView->setCurrentItem(current->child(0));
    QTest::keyClick(page->DirectoryTreeView, Qt::Key_Return);
    QCOMPARE(page->PanelFilePath->text(), root_ + "/sub");
    QCOMPARE(page->CurrentFolderNode()->childCount(), 1);
    page->DirectoryTreeView->setCurrentItem(page->CurrentFolderNode()->parent());
    page->DirectoryTreeViewDblClick();
    QCOMPARE(page->PanelFilePath->text(), root_);
    QCOMPARE(page->DirectoryTreeView->currentItem()->text(0), QString("sub"));

    // A mask relists only when the user chooses another one; attribute
    // boxes relist on a click.
    page->setFilters({{"全てのファイル(*.*)", "*.*"}, {"テキスト", "*.txt;*.t*"}});
    QCOMPARE(w.files.count(), 5);
    page->FilterComboBox->setCurrentIndex(1);
    emit page->FilterComboBox->activated(1);
    rows.clear();
    for (int row = 0; row < w.files.count(); ++row)
        rows.append(w.files.at(row).fileName());
    QCOMPARE(rows, QStringList({"a.txt", "b.txt"}));
    page->FilterComboBox->setCurrentIndex(0);
    emit page->FilterComboBox->activated(0);
    QCOMPARE(w.files.count(), 5);
    QTest::mouseClick(page->CheckBoxFileAttrD, Qt::LeftButton);
    QCOMPARE(w.files.count(), 4);
}

void ViewsTest::takesFilesInEachMode_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QString>("statusText");
    QTest::newRow("files") << 0 << QStringList({"a.txt", "c.log"}) << "ファイル単位選択";
    QTest::newRow("folder") << 1 << QStringList({"sub", "a.txt", "arc.zip", "b.txt", "c.log"})
                            << "フォルダ単位選択";
    QTest::newRow("subfolders") << 2
                                << QStringList({"a.txt", "arc.zip", "b.txt", "c.log", "sub/d.txt",
                                                "sub/deeper/e.txt"})
                                << "サブフォルダ選択";
}

void ViewsTest::newFolderStartsAtItsTop() {
    FilePage* page = w_->page;
    for (const QString& folder : {QStringLiteral("many"), QStringLiteral("more")}) {
        QVERIFY(QDir(root_).mkpath(folder));
        for (int i = 0; i < 200; ++i)
            writeFile(QStringLiteral("%1/%2/f%3.txt").arg(root_, folder).arg(i, 3, 10, QChar(u'0')), 1);
    }
    QTableView* list = page->ListViewFile;
    page->OpenFolder(root_ + "/many", FolderOpenMode::Folder, false);
    list->setCurrentIndex(list->model()->index(199, 0));
    list->scrollToBottom();
    QVERIFY(list->verticalScrollBar()->value() > 0);

    page->OpenFolder(root_ + "/more", FolderOpenMode::Folder, false);
    QCOMPARE(list->verticalScrollBar()->value(), 0);
    QCOMPARE(list->currentIndex().row(), 0);
    QCOMPARE(page->PanelFileCount->text(), QString("0/200"));
}

void ViewsTest::takesFilesInEachMode() {
    QFETCH(int, mode);
    QFETCH(QStringList, paths);
    QFETCH(QString, statusText);
    Window& w = *w_;
    QSignalSpy taken(w.page, &FilePage::workTaken);

    w.clickFileRow(w.fileRow("a.txt"));
    w.clickFileRow(w.fileRow("c.log"), Qt::ControlModifier);
    QCOMPARE(w.page->PanelFileCount->text(), QString("2/5"));
    if (mode == 2) {
        w.page->setTakeMode(2);
        w.page->ComboBoxFileSelChange();
        // No folder rows in the sub-folder mode: box D is disabled.
        QVERIFY(!w.page->CheckBoxFileAttrD->isEnabled());
        QCOMPARE(w.files.count(), 4);
    }
    QSignalSpy resets(w.view->model(), &QAbstractItemModel::modelReset);
    QSignalSpy inserted(w.view->model(), &QAbstractItemModel::rowsInserted);
    w.take(mode);
    // The view heard of the emptying and of the whole take once each.
    QCOMPARE(resets.count(), 2);
    QCOMPARE(inserted.count(), 0);

    QStringList shownPaths = w.shown(WorkListModel::ColumnPath);
    for (QString& path : shownPaths) {
        QVERIFY(path.startsWith(root_ + "/"));
        path = path.mid(root_.size() + 1);
    }
    QCOMPARE(shownPaths, paths);
    QCOMPARE(w.names().first(), QFileInfo(paths.first()).fileName());
    QCOMPARE(w.statusBar->panel(0)->text(), QString("%1/%1").arg(paths.size()));
    QCOMPARE(w.session.FolderText(), root_);
    QCOMPARE(w.statusBar->panel(2)->text(), root_);
    QVERIFY(!w.session.ArchiveFlag());
    QCOMPARE(w.statusBar->statusText(), statusText);
    QCOMPARE(taken.count(), 1);
    QCOMPARE(taken.first().at(1).toString(), root_);
    // The first checked entry is selected and has the focus.
    QCOMPARE(w.view->selectedRanges(), QList<WorkRowRange>({{0, 0}}));
    QVERIFY(w.view->hasFocus());
    // Folders show their icon in column 1.
    for (int row = 0; row < w.work.count(); ++row) {
        const bool icon = !w.view->model()->index(row, 1).data(Qt::DecorationRole).isNull();
        QCOMPARE(icon, w.work.at(row).kind == EntryKind::Folder);
    }
}

void ViewsTest::takeBlocksTheWorkListAndShiftSwitchesPages() {
    Window& w = *w_;
    QSignalSpy pages(w.page, &FilePage::shiftPageRequested);
    // Shift with an empty work list takes normally.
    QTest::mouseClick(w.page->ButtonFileSel, Qt::LeftButton, Qt::ShiftModifier);
    QCOMPARE(pages.count(), 0);
    QCOMPARE(w.work.count(), 0); // mode "ファイル単位" with nothing selected

    // The work list takes no clicks or keys while it fills, and takes them
    // again afterwards.
    w.sink->probe = true;
    w.take(1);
    w.sink->probe = false;
    QCOMPARE(w.work.count(), 5);
    QVERIFY(w.sink->steps >= 5);
    QCOMPARE(w.sink->stepsWithWorkInput, 0);
    QVERIFY(!w.busy.isBusy());
    const QList<WorkRowRange> selected = w.view->selectedRanges();
    QTest::keyClick(w.view, Qt::Key_End);
    QVERIFY(w.view->selectedRanges() != selected);

    // With entries, Shift switches pages instead of taking.
    const quint64 revision = w.work.revision();
    QTest::mouseClick(w.page->ButtonFileSel, Qt::LeftButton, Qt::ShiftModifier | Qt::AltModifier);
    QCOMPARE(pages.count(), 1);
    const auto modifiers = pages.first().first().value<Qt::KeyboardModifiers>();
    QCOMPARE(ShiftTargetPage(modifiers, 3), 8);
    QCOMPARE(ShiftTargetPage(Qt::ShiftModifier | Qt::ControlModifier, 3), 3);
    QCOMPARE(ShiftTargetPage(Qt::ShiftModifier, 3), 6);
    QCOMPARE(w.work.revision(), revision);
}

void ViewsTest::aListingStillComingShowsNoStaleRowsAndATakeWaitsForIt() {
    Window& w = *w_;
    // A folder large enough that its read may take longer than a moment;
    // renamed on disk while the list still shows the old names.
    const QString big = root_ + "/big";
    QVERIFY(QDir(root_).mkdir("big"));
    constexpr int Count = 20000;
    for (int i = 0; i < Count; ++i)
        QVERIFY(QFile(big + QStringLiteral("/f%1").arg(i)).open(QIODevice::WriteOnly));
    w.page->OpenFolder(big + u'/', FolderOpenMode::Folder, false);
    QCOMPARE(w.files.count(), Count);
    for (int i = 0; i < Count; ++i)
        QVERIFY(QFile::rename(big + QStringLiteral("/f%1").arg(i), big + QStringLiteral("/g%1").arg(i)));

    const auto shownNames = [&w](const QString& start) {
        for (int i = 0; i < w.files.count(); ++i) {
            if (!w.files.at(i).fileName().startsWith(start))
                return false;
        }
        return true;
    };
    enum Meanwhile { Nothing, Take, Loop };
    for (Meanwhile meanwhile : {Nothing, Take, Loop}) {
        w.page->OpenFolderWhenRead(big + u'/', w.page->ReadFolderAhead(big + u'/'));
        // Either the new rows or none, never the old ones.
        QVERIFY(w.files.count() == 0 || (w.files.count() == Count && shownNames("g")));
        if (meanwhile == Take) {
            w.take(int(WorkTakeMode::Folder));
            QCOMPARE(w.work.count(), Count);
        }
        if (meanwhile == Loop && w.files.count() == 0) {
            // A loop letting events through keeps the list as it is.
            const BusyGuard busy(w.busy, BusyLevel::Check);
            QTest::qWait(500);
            QCOMPARE(w.files.count(), 0);
        }
        QTRY_COMPARE(w.files.count(), Count);
        QVERIFY(shownNames("g"));
    }
}

void ViewsTest::ticksByMouseAndSpace() {
    Window& w = *w_;
    w.take(1); // sub, a.txt, arc.zip, b.txt, c.log
    QWidget* viewport = w.view->viewport();
    const quint64 revision = w.work.revision();

    // One click on the state image: one toggle.
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, w.stateImage(1));
    QCOMPARE(w.work.at(1).state, 0);
    QCOMPARE(w.statusBar->panel(0)->text(), QString("4/5"));
    QVERIFY(w.work.revision() > revision);
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, w.stateImage(1));
    QCOMPARE(w.work.at(1).state, 1);
    // A double click toggles once, and opens no editor.
    w.doubleClick(viewport, w.stateImage(2));
    QCOMPARE(w.work.at(2).state, 0);
    QVERIFY(!w.view->isNameEditorOpen());
    // A click beside the image toggles nothing.
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, w.workCell(3, WorkListModel::ColumnPath));
    QCOMPARE(w.work.at(3).state, 1);

    // Space on one selected row toggles it.
    w.view->setFocus();
    w.selectWorkRows({3});
    QTest::keyClick(w.view, Qt::Key_Space);
    QCOMPARE(w.work.at(3).state, 0);

    // Folder exclusion from the header's column 1; Space on three rows, one
    // of them the excluded folder, toggles the two others only.
    QTest::mouseClick(w.view->horizontalHeader()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      w.headerSection(WorkListModel::ColumnKind));
    QVERIFY(w.view->PopupW_FldExc->isChecked());
    QCOMPARE(w.states(), QList<int>({4, 1, 0, 0, 1}));
    w.selectWorkRows({0, 1, 2});
    QTest::keyClick(w.view, Qt::Key_Space);
    QCOMPARE(w.states(), QList<int>({4, 0, 1, 0, 1}));
    // Excluded folders do not toggle by mouse either.
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, w.stateImage(0));
    QCOMPARE(w.work.at(0).state, 4);
    QCOMPARE(w.statusBar->panel(0)->text(), QString("3/5"));

    // The select-check cycle from the keyboard: checks follow the selection.
    w.selectWorkRows({1, 2});
    QTest::keyClick(w.view, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(w.states(), QList<int>({4, 1, 1, 0, 0}));
}

void ViewsTest::editsNamesInPlace() {
    Window& w = *w_;
    w.take(1);
    QWidget* viewport = w.view->viewport();
    const quint64 revision = w.work.revision();

    // Double click on the new name opens the editor with the name.
    w.doubleClick(viewport, w.workCell(1, WorkListModel::ColumnName));
    QVERIFY(w.view->isNameEditorOpen());
    QCOMPARE(w.view->editedRow(), 1);
    QLineEdit* editor = w.view->EditListViewFileName();
    QCOMPARE(editor->text(), QString("a.txt"));
    editor->selectAll();
    QTest::keyClicks(editor, "first.txt");
    QTest::keyClick(editor, Qt::Key_Return);
    QVERIFY(!w.view->isNameEditorOpen());
    QCOMPARE(w.work.currentName(1), QString("first.txt"));
    QCOMPARE(w.work.at(1).status, 0);
    QCOMPARE(w.names().at(1), QString("first.txt"));
    QVERIFY(w.work.revision() > revision);
    QVERIFY(w.view->hasFocus());
    // Closing the editor leaves the selection on the edited row.
    QCOMPARE(w.view->selectedRanges(), QList<WorkRowRange>({{1, 1}}));
    QCOMPARE(w.view->focusedRow(), 1);

    // Enter on the focused row opens it too; with EditLVF the extension
    // stays out of the box and comes back on commit. Esc leaves it alone.
    w.view->setEditLvf(true);
    w.selectWorkRows({3});
    QTest::keyClick(w.view, Qt::Key_Return);
    QVERIFY(w.view->isNameEditorOpen());
    QCOMPARE(editor->text(), QString("b"));
    QTest::keyClicks(editor, "2");
    QTest::keyClick(editor, Qt::Key_Escape);
    QCOMPARE(w.work.currentName(3), QString("b.txt"));
    QCOMPARE(w.view->selectedRanges(), QList<WorkRowRange>({{3, 3}}));
    QCOMPARE(w.view->focusedRow(), 3);

    // Down commits and moves on to the next row.
    QTest::keyClick(w.view, Qt::Key_Return);
    editor->selectAll();
    QTest::keyClicks(editor, "second");
    QTest::keyClick(editor, Qt::Key_Down);
    QCOMPARE(w.work.currentName(3), QString("second.txt"));
    QCOMPARE(w.view->editedRow(), 4);
    QCOMPARE(editor->text(), QString("c"));

    // A command commits the open editor first: the header sort sees the new
    // name (typed in front: the caret starts at the beginning).
    QTest::keyClicks(editor, "z");
    QTest::mouseClick(w.view->horizontalHeader()->viewport(), Qt::LeftButton, Qt::NoModifier,
                      w.headerSection(WorkListModel::ColumnName));
    QVERIFY(!w.view->isNameEditorOpen());
    QCOMPARE(w.names(), QStringList({"sub", "arc.zip", "first.txt", "second.txt", "zc.log"}));

    // So does a menu of the window: the menu sees the committed name.
    w.view->EditWorkNewName(0);
    QTest::keyClicks(editor, "x");
    // The editor's own menu (cut, copy, paste) leaves it open.
    QContextMenuEvent editMenu(QContextMenuEvent::Mouse, QPoint(2, 2), editor->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(editor, &editMenu);
    QMenu* own = editor->findChild<QMenu*>();
    QVERIFY(own && own->isVisible());
    QVERIFY(w.view->isNameEditorOpen());
    own->close();
    QMenu menu(&w.window);
    menu.addAction("item");
    menu.popup(w.window.mapToGlobal(QPoint(20, 20)));
    QVERIFY(!w.view->isNameEditorOpen());
    QCOMPARE(w.work.currentName(0), QString("xsub"));
    menu.close();
}

void ViewsTest::editorSkipsExcludedFoldersAndSwallowsShortcuts() {
    Window& w = *w_;
    QVERIFY(QDir(root_).mkdir("sub2"));
    w.page->OpenFolder(root_, FolderOpenMode::Folder, false);
    w.take(1); // sub, sub2, a.txt, arc.zip, b.txt, c.log
    w.view->PopupW_FldExcClick();
    QCOMPARE(w.states().mid(0, 3), QList<int>({4, 4, 1}));

    // An excluded folder cannot be edited.
    w.view->EditWorkNewName(1);
    QVERIFY(!w.view->isNameEditorOpen());

    // F5 of the window does not fire while a name is edited, Delete edits
    // the text instead of removing entries.
    int fired = 0;
    QAction f5(&w.window);
    f5.setShortcut(Qt::Key_F5);
    w.window.addAction(&f5);
    QObject::connect(&f5, &QAction::triggered, [&fired] { ++fired; });

    w.view->EditWorkNewName(2);
    QLineEdit* editor = w.view->EditListViewFileName();
    QTRY_VERIFY(editor->hasFocus());
    QTest::keyClick(editor, Qt::Key_F5);
    QCOMPARE(fired, 0);
    editor->setCursorPosition(0);
    QTest::keyClick(editor, Qt::Key_Delete);
    QCOMPARE(editor->text(), QString(".txt"));
    QCOMPARE(w.work.count(), 6);
    QTest::keyClicks(editor, "z");

    // Up passes over the two excluded folders: there is no row above to
    // edit, so the editor stays where it is, uncommitted.
    QTest::keyClick(editor, Qt::Key_Up);
    QCOMPARE(w.view->editedRow(), 2);
    QCOMPARE(w.work.currentName(2), QString("a.txt"));

    // Moving an excluded folder between editable rows: Down passes over it.
    w.view->CommitOpenEditor();
    QCOMPARE(w.work.currentName(2), QString("z.txt"));
    w.selectWorkRows({0});
    w.view->PopupW_DragTBClick(9); // sub to the bottom: sub2 a arc b c sub
    w.selectWorkRows({0});
    w.view->PopupW_DragUDClick(-1); // a sub2 arc b c sub
    QCOMPARE(w.work.at(1).path, root_ + "/sub2");
    w.view->EditWorkNewName(0);
    QTest::keyClick(editor, Qt::Key_Down);
    QCOMPARE(w.view->editedRow(), 2);
    QCOMPARE(editor->text(), QString("arc.zip"));
    QTest::keyClick(editor, Qt::Key_Escape);
    QCOMPARE(fired, 0);
}

void ViewsTest::reordersByPopupMoves() {
    Window& w = *w_;
    w.take(1); // sub, a.txt, arc.zip, b.txt, c.log
    w.view->setFocus();
    QSignalSpy dates(w.view, &WorkListView::dateTakeInInvalidated);
    const quint64 revision = w.work.revision();

    w.selectWorkRows({1, 3});
    QTest::keyClick(w.view, Qt::Key_Up, Qt::AltModifier);
    QCOMPARE(w.names(), QStringList({"a.txt", "sub", "b.txt", "arc.zip", "c.log"}));
    // The moved rows stay selected.
    QCOMPARE(w.view->selectedRanges(), QList<WorkRowRange>({{0, 0}, {2, 2}}));
    QVERIFY(w.work.revision() > revision);
    QCOMPARE(dates.count(), 1);

    QTest::keyClick(w.view, Qt::Key_Down, Qt::AltModifier);
    QCOMPARE(w.names(), QStringList({"sub", "a.txt", "arc.zip", "b.txt", "c.log"}));

    // The popup's items: to the bottom, then to the top.
    w.selectWorkRows({0});
    w.view->PopupW_DragB->trigger();
    QCOMPARE(w.names(), QStringList({"a.txt", "arc.zip", "b.txt", "c.log", "sub"}));
    // Alt+Down on the last row does nothing.
    QTest::keyClick(w.view, Qt::Key_Down, Qt::AltModifier);
    QCOMPARE(w.names(), QStringList({"a.txt", "arc.zip", "b.txt", "c.log", "sub"}));
    w.selectWorkRows({2, 3});
    w.view->PopupW_DragT->trigger();
    QCOMPARE(w.names(), QStringList({"b.txt", "c.log", "a.txt", "arc.zip", "sub"}));

    // Items that need a chosen row are disabled in the popup without one.
    w.view->selectionModel()->clear();
    w.view->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    QTimer::singleShot(0, [&w] {
        QVERIFY(w.view->PopupMenuW->isVisible());
        QVERIFY(w.view->PopupW_SelChk->isEnabled());
        QVERIFY(!w.view->PopupW_DragT->isEnabled());
        QVERIFY(!w.view->PopupW_Delete->isEnabled());
        w.view->PopupMenuW->close();
    });
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(10, 10),
                           w.view->viewport()->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(w.view->viewport(), &menu);
    QVERIFY(w.view->PopupW_DragT->isEnabled());
}

void ViewsTest::reordersByDragging() {
    Window& w = *w_;
    w.take(1); // sub, a.txt, arc.zip, b.txt, c.log
    QSignalSpy dates(w.view, &WorkListView::dateTakeInInvalidated);
    w.selectWorkRows({3, 4});
    QWidget* viewport = w.view->viewport();
    const quint64 revision = w.work.revision();

    QTest::mousePress(viewport, Qt::LeftButton, {}, w.workCell(4, WorkListModel::ColumnPath));
    QTest::mouseMove(viewport, w.workCell(3, WorkListModel::ColumnPath));
    QTest::mouseMove(viewport, w.workCell(1, WorkListModel::ColumnPath));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, w.workCell(1, WorkListModel::ColumnPath));
    QCOMPARE(w.names(), QStringList({"sub", "b.txt", "c.log", "a.txt", "arc.zip"}));
    QCOMPARE(w.view->selectedRanges(), QList<WorkRowRange>({{1, 2}}));
    QVERIFY(w.work.revision() > revision);
    QCOMPARE(dates.count(), 1);

    // Dropped inside its own block nothing moves.
    QTest::mousePress(viewport, Qt::LeftButton, {}, w.workCell(1, WorkListModel::ColumnPath));
    QTest::mouseMove(viewport, w.workCell(2, WorkListModel::ColumnPath));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, w.workCell(2, WorkListModel::ColumnPath));
    QCOMPARE(w.names(), QStringList({"sub", "b.txt", "c.log", "a.txt", "arc.zip"}));
    QCOMPARE(w.view->selectedRanges(), QList<WorkRowRange>({{1, 2}}));
    QCOMPARE(dates.count(), 1);
    // No check was toggled on the way.
    QCOMPARE(w.states(), QList<int>({1, 1, 1, 1, 1}));
}

void ViewsTest::sortsByHeaderClicks() {
    Window& w = *w_;
    w.take(1); // sub, a.txt (2,000), arc.zip, b.txt (10), c.log (300)
    QWidget* header = w.view->horizontalHeader()->viewport();
    WorkListModel* model = w.view->workModel();
    QSignalSpy exec(w.view, &WorkListView::executeCheckInvalidated);
    w.selectWorkRows({3}); // b.txt

    QTest::mouseClick(header, Qt::LeftButton, Qt::NoModifier, w.headerSection(WorkListModel::ColumnName));
    QCOMPARE(model->caption(WorkListModel::ColumnName), QString("更新ファイル名 +"));
    QCOMPARE(w.names(), QStringList({"sub", "a.txt", "arc.zip", "b.txt", "c.log"}));
    QTest::mouseClick(header, Qt::LeftButton, Qt::NoModifier, w.headerSection(WorkListModel::ColumnName));
    QCOMPARE(model->caption(WorkListModel::ColumnName), QString("更新ファイル名 -"));
    // Folders first in both directions.
    QCOMPARE(w.names(), QStringList({"sub", "c.log", "b.txt", "arc.zip", "a.txt"}));
    // The selection follows its entry.
    QCOMPARE(w.view->selectedRanges(), QList<WorkRowRange>({{2, 2}}));
    QCOMPARE(exec.count(), 2);

    // Size: by the byte count, the marker in front of the right-aligned caption.
    QTest::mouseClick(header, Qt::LeftButton, Qt::NoModifier, w.headerSection(WorkListModel::ColumnSize));
    QCOMPARE(model->caption(WorkListModel::ColumnSize), QString("+ サイズ"));
    QCOMPARE(model->caption(WorkListModel::ColumnName), QString("更新ファイル名"));
    QCOMPARE(w.names().mid(0, 1), QStringList({"sub"}));
    QCOMPARE(w.names().mid(1).first(), QString("b.txt"));
    QCOMPARE(w.names().last(), QString("a.txt"));
    QTest::mouseClick(header, Qt::LeftButton, Qt::NoModifier, w.headerSection(WorkListModel::ColumnSize));
    QCOMPARE(model->caption(WorkListModel::ColumnSize), QString("- サイズ"));
    QCOMPARE(w.names().at(1), QString("a.txt"));

    // "S" on the list sorts by the new name; Shift with a click switches pages.
    w.view->setFocus();
    QTest::keyClick(w.view, Qt::Key_S);
    QCOMPARE(model->caption(WorkListModel::ColumnName), QString("更新ファイル名 +"));
    QCOMPARE(model->caption(WorkListModel::ColumnSize), QString("サイズ"));
    QSignalSpy pages(w.view, &WorkListView::shiftPageRequested);
    const QStringList before = w.names();
    QTest::mouseClick(header, Qt::LeftButton, Qt::ShiftModifier, w.headerSection(WorkListModel::ColumnPath));
    QCOMPARE(pages.count(), 1);
    QCOMPARE(w.names(), before);
    QCOMPARE(model->caption(WorkListModel::ColumnPath), QString("ファイルパス"));

    // Column 8 clears the group marks.
    w.work.entry(1).groupMark = 3;
    QTest::mouseClick(header, Qt::LeftButton, Qt::NoModifier, w.headerSection(WorkListModel::ColumnMark));
    QCOMPARE(w.work.at(1).groupMark, -1);
}

void ViewsTest::stepsUndoRedoAndDeletionKeepCaptionAndLagColumn() {
    Window& w = *w_;
    w.take(1); // sub, a.txt, arc.zip, b.txt, c.log
    WorkListModel* model = w.view->workModel();
    w.statusBar->panel(0)->setText("5/5");

    // A step through the driver, shown by the window's frame.
    // While the step runs: the busy cursor, the bar with the kind's name.
    int busyCalls = 0;
    ConvertTable table;
    table[ckReplace] = [&w, &busyCalls](int index, const QString& folder, bool archive) -> QString {
        if (index < 0)
            return QString();
        const QCursor* cursor = QApplication::overrideCursor();
        if (cursor && cursor->shape() == Qt::WaitCursor && w.busy.level() == BusyLevel::Check &&
            w.statusBar->progressLabel()->text() == "置換処理" && folder == w.session.FolderText() &&
            !archive)
            ++busyCalls;
        return w.work.currentName(index).toUpper();
    };
    QString batchPanel;
    const auto failingBatch = [&w, &batchPanel](int index) -> QString {
        if (index == 0)
            batchPanel = w.statusBar->panel(0)->text();
        return index == 0 ? QStringLiteral("1") : QString();
    };
    WorkStepFrame frame(w.statusBar, w.busy);
    StepDriver driver(w.work, table, failingBatch, *w.binding, w.session.workSource(), &frame);
    // A failing batch script shows its count while it runs and leaves
    // everything as it was.
    QVERIFY(!driver.ApplyStep(ckScriptBatch));
    QCOMPARE(batchPanel, QString("1 ～ 5"));
    QCOMPARE(w.statusBar->panel(0)->text(), QString("5/5"));
    QVERIFY(!QApplication::overrideCursor());
    QCOMPARE(w.work.HistoryStep(), 0);

    QVERIFY(driver.ApplyStep(ckReplace));
    QCOMPARE(busyCalls, 5);
    QCOMPARE(w.names(), QStringList({"SUB", "A.TXT", "ARC.ZIP", "B.TXT", "C.LOG"}));
    QCOMPARE(model->caption(WorkListModel::ColumnName), QString("更新ファイル名 ( 1 )"));
    QCOMPARE(w.statusBar->panel(0)->text(), QString("5/5"));
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(!w.statusBar->progressBar()->isVisible());
    QCOMPARE(model->index(1, 0).data(WorkListModel::StatusRole).toInt(), 0);

    // The user chooses the cancel item while the third entry is converted:
    // the step ends before the next one and adds no level.
    table[ckMacro] = [&w](int index, const QString&, bool) -> QString {
        if (index == 2)
            w.busy.requestCancel();
        return index < 0 ? QString() : w.work.currentName(index) + u'!';
    };
    StepDriver cancelled(w.work, table, failingBatch, *w.binding, w.session.workSource(), &frame);
    QVERIFY(cancelled.ApplyStep(ckMacro).cancelled);
    QCOMPARE(w.work.HistoryStep(), 1);
    QCOMPARE(w.names(), QStringList({"SUB", "A.TXT", "ARC.ZIP", "B.TXT", "C.LOG"}));
    QVERIFY(!w.busy.isBusy());
    QVERIFY(!w.busy.cancelRequested());
    QVERIFY(!QApplication::overrideCursor());

    // Undo and redo of the whole list.
    w.work.WorkUndo();
    QCOMPARE(w.names(), QStringList({"sub", "a.txt", "arc.zip", "b.txt", "c.log"}));
    QCOMPARE(model->caption(WorkListModel::ColumnName), QString("更新ファイル名 ( -1 )"));
    w.work.WorkRedo();
    QCOMPARE(w.names().at(1), QString("A.TXT"));
    QCOMPARE(model->caption(WorkListModel::ColumnName), QString("更新ファイル名 ( 1 )"));

    // With an unchecked entry, undo moves only the checked ones by their
    // lag: column 0 widens and shows the lag.
    const int narrow = w.view->columnWidth(0);
    const int path = w.view->columnWidth(2);
    w.work.entry(2).state = WorkStateUnchecked;
    w.work.WorkUndo();
    QCOMPARE(w.work.PendingSteps(), 4);
    QCOMPARE(w.view->columnWidth(0), narrow + 21);
    QCOMPARE(w.view->columnWidth(2), path - 21);
    QCOMPARE(model->index(1, 0).data().toString(), QString("-1"));
    QCOMPARE(model->index(2, 0).data().toString(), QString());
    QCOMPARE(model->caption(WorkListModel::ColumnName), QString("更新ファイル名 ( 1-* )"));

    // Deleting the lagging entries refreshes the caption and column 0.
    w.view->setFocus();
    w.selectWorkRows({0, 1});
    QTest::keyClick(w.view, Qt::Key_Delete);
    w.selectWorkRows({1, 2});
    QTest::keyClick(w.view, Qt::Key_Delete);
    QCOMPARE(w.names(), QStringList({"ARC.ZIP"}));
    QCOMPARE(w.work.PendingSteps(), 0);
    QCOMPARE(w.view->columnWidth(0), narrow);
    QCOMPARE(model->caption(WorkListModel::ColumnName), QString("更新ファイル名 ( 1 )"));
    QCOMPARE(w.statusBar->panel(0)->text(), QString("0/1"));

    // Deleting the last entry resets the list.
    w.selectWorkRows({0});
    QTest::keyClick(w.view, Qt::Key_Delete);
    QCOMPARE(w.work.count(), 0);
    QCOMPARE(model->caption(WorkListModel::ColumnName), QString("更新ファイル名"));
    QCOMPARE(w.statusBar->panel(0)->text(), QString("0/0"));
    QCOMPARE(w.session.FolderText(), QString());
    QCOMPARE(w.statusBar->panel(2)->text(), QString());
}

void ViewsTest::doubleClicksOnPathMarkAndStatus() {
    Window& w = *w_;
    w.take(1);
    QWidget* viewport = w.view->viewport();

    // The path box shows the full path for copying; Esc goes back.
    w.doubleClick(viewport, w.workCell(1, WorkListModel::ColumnPath));
    QVERIFY(w.view->isPathBoxOpen());
    QCOMPARE(w.view->EditListViewCopy()->text(), root_ + "/a.txt");
    QVERIFY(w.view->EditListViewCopy()->isReadOnly());
    QTest::keyClick(w.view->EditListViewCopy(), Qt::Key_Escape);
    QVERIFY(!w.view->isPathBoxOpen());

    // The mark column toggles the group start, not on excluded folders.
    w.doubleClick(viewport, w.workCell(1, WorkListModel::ColumnMark));
    QCOMPARE(w.work.at(1).groupMark, 3);
    QVERIFY(!w.view->model()->index(1, WorkListModel::ColumnMark).data(Qt::DecorationRole).isNull());
    w.doubleClick(viewport, w.workCell(1, WorkListModel::ColumnMark));
    QCOMPARE(w.work.at(1).groupMark, -1);
    w.view->PopupW_FldExcClick();
    w.doubleClick(viewport, w.workCell(0, WorkListModel::ColumnMark));
    QCOMPARE(w.work.at(0).groupMark, -1);

    // The status image of a changed entry gives it its disk name back.
    QVERIFY(w.work.WorkNameEditCommit(1, "changed.txt", false));
    const QPoint status =
        WorkListDelegate::statusImageRect(w.view->visualRect(w.view->model()->index(1, 0))).center();
    w.doubleClick(viewport, status);
    QCOMPARE(w.work.currentName(1), QString("a.txt"));
    QCOMPARE(w.work.at(1).status, -1);
    QCOMPARE(w.work.at(1).state, 1);
}

void ViewsTest::sortsTheFileListAndCountsSelections() {
    Window& w = *w_;
    FilePage* page = w.page;
    FileListModel* model = page->fileModel();
    QWidget* header = page->ListViewFile->horizontalHeader()->viewport();
    const auto section = [page](int column) {
        QHeaderView* h = page->ListViewFile->horizontalHeader();
        return QPoint(h->sectionViewportPosition(column) + h->sectionSize(column) / 2, h->height() / 2);
    };
    w.clickFileRow(w.fileRow("b.txt"));

    QTest::mouseClick(header, Qt::LeftButton, Qt::NoModifier, section(FileListModel::ColumnSize));
    QCOMPARE(model->caption(FileListModel::ColumnSize), QString("+ サイズ"));
    QStringList rows;
    for (int row = 0; row < w.files.count(); ++row)
        rows.append(w.files.at(row).fileName());
    QCOMPARE(rows.first(), QString("sub"));
    QCOMPARE(rows.last(), QString("a.txt"));
    // The selection stays on its row.
    QCOMPARE(page->ListViewFile->currentIndex().row(), w.fileRow("b.txt"));
    QCOMPARE(page->PanelFileCount->text(), QString("1/5"));
    page->ListViewFile->setFocus();
    QTest::keyClick(page->ListViewFile, Qt::Key_S);
    QCOMPARE(model->caption(FileListModel::ColumnName), QString("ファイル名 +"));
    QCOMPARE(model->caption(FileListModel::ColumnSize), QString("サイズ"));
    QTest::keyClick(page->ListViewFile, Qt::Key_S);
    QCOMPARE(model->caption(FileListModel::ColumnName), QString("ファイル名 -"));
    QCOMPARE(w.files.at(1).fileName(), QString("c.log"));
    // Column 0 sorts only inside archives, column 5 never.
    QTest::mouseClick(header, Qt::LeftButton, Qt::NoModifier, section(FileListModel::ColumnAttributes));
    QCOMPARE(model->caption(FileListModel::ColumnName), QString("ファイル名 -"));

    // Deselecting every row shows the count once the application is idle.
    page->ListViewFile->clearSelection();
    QCOMPARE(page->PanelFileCount->text(), QString("1/5"));
    QTRY_COMPARE(page->PanelFileCount->text(), QString("0/5"));

    // The icon column keeps between 19 and 25 pixels.
    QCOMPARE(page->ListViewFile->columnWidth(FileListModel::ColumnIcon), 21);
    page->ListViewFile->horizontalHeader()->resizeSection(FileListModel::ColumnIcon, 60);
    QCOMPARE(page->ListViewFile->columnWidth(FileListModel::ColumnIcon), 25);
    page->ListViewFile->horizontalHeader()->resizeSection(FileListModel::ColumnIcon, 5);
    QCOMPARE(page->ListViewFile->columnWidth(FileListModel::ColumnIcon), 19);
}

void ViewsTest::browsesIntoZipAndTakesItsEntries() {
    Window& w = *w_;
    if (!w.session.archives().ArcPluginFor("x.zip"))
        QSKIP("arc_zip.so is not built");
    FilePage* page = w.page;
    page->setTakeMode(2);
    page->ComboBoxFileSelChange();
    QTreeWidgetItem* archiveNode = page->CurrentFolderNode()->child(1);
    QCOMPARE(archiveNode->text(0), QString("arc.zip"));

    // Choosing the archive's node chooses its row.
    page->DirectoryTreeView->setCurrentItem(archiveNode);
    QCOMPARE(page->ListViewFile->currentIndex().row(), w.fileRow("arc.zip"));

    // Opening it lists its entries; the sub-folder mode goes away.
    page->DirectoryTreeViewDblClick();
    QVERIFY(w.files.isArchive());
    QCOMPARE(page->PanelFilePath->text(), root_ + "/arc.zip");
    QCOMPARE(FilePage::nodeImage(page->CurrentFolderNode()), 3);
    QCOMPARE(page->ComboBoxFileSel->count(), 2);
    QCOMPARE(page->takeMode(), 1);
    QVERIFY(!page->FilterComboBox->isEnabled());
    QVERIFY(!page->CheckBoxFileAttrH->isEnabled());
    QStringList rows;
    for (int row = 0; row < w.files.count(); ++row)
        rows.append(w.files.at(row).fileName());
    QCOMPARE(rows, QStringList({"x.txt", "y.txt", "dir/z.txt"}));
    // Opening and properties are for files on disk only.
    page->ListViewFile->selectionModel()->setCurrentIndex(
        page->fileModel()->index(0, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    QTimer::singleShot(0, [page] {
        QVERIFY(!page->PopupF_Property->isEnabled());
        QVERIFY(!page->PopupF_Open->isEnabled());
        page->PopupMenuF->close();
    });
    emit page->ListViewFile->customContextMenuRequested(QPoint(5, 5));

    w.take(1);
    QCOMPARE(w.shown(WorkListModel::ColumnPath), QStringList({"x.txt", "y.txt", "dir/z.txt"}));
    QList<int> indexes;
    for (const auto& e : w.work.WorkList())
        indexes.append(e->archiveIndex);
    QCOMPARE(indexes, QList<int>({0, 1, 2}));
    QVERIFY(w.session.ArchiveFlag());
    QVERIFY(w.statusBar->panel(1)->isVisible());
    QCOMPARE(w.session.FolderText(), root_ + "/arc.zip");
    QCOMPARE(w.statusBar->panel(2)->text(), root_ + "/arc.zip");

    // Inside an archive folders and files mix in a sort.
    w.view->ListViewWorkColumnClick(WorkListModel::ColumnName, false);
    QCOMPARE(w.names(), QStringList({"dir/z.txt", "x.txt", "y.txt"}));

    // Back to the folder that holds it: the work list from the archive goes.
    page->DirectoryTreeView->setCurrentItem(page->CurrentFolderNode());
    page->DirectoryTreeViewDblClick();
    QVERIFY(!w.files.isArchive());
    QCOMPARE(page->PanelFilePath->text(), root_);
    QCOMPARE(page->ComboBoxFileSel->count(), 3);
    QCOMPARE(page->DirectoryTreeView->currentItem()->text(0), QString("arc.zip"));
    QCOMPARE(w.work.count(), 0);
    QVERIFY(!w.session.ArchiveFlag());
    QVERIFY(!w.statusBar->panel(1)->isVisible());
}

void ViewsTest::popupOpensPropertiesOrSaysWhyNot() {
    Window& w = *w_;
    FilePage* page = w.page;
    w.clickFileRow(w.fileRow("a.txt"));
    QTimer::singleShot(0, [page] {
        QVERIFY(page->PopupF_Property->isEnabled());
        QVERIFY(page->PopupF_Open->isEnabled());
        page->PopupF_Property->trigger();
        page->PopupMenuF->close();
    });
    emit page->ListViewFile->customContextMenuRequested(QPoint(5, 5));
    QCOMPARE(w.messages.size(), 1);
    QVERIFY(w.messages.first().contains(root_ + "/a.txt"));

    // "全て選択(&A)" selects every row.
    page->PopupF_SelAll->trigger();
    QCOMPARE(page->PanelFileCount->text(), QString("5/5"));
}

// "ファイルを開く(&O)" runs the desktop's opener; when it cannot open the
// file (or there is no opener and no desktop service), the user is told.
void ViewsTest::openingAFileNoApplicationOpensSaysSo() {
    Window& w = *w_;
    FilePage* page = w.page;
    QTemporaryDir bin;
    const QByteArray path = qgetenv("PATH");
    const auto opener = [&](int exitCode) {
        QFile script(bin.filePath("xdg-open"));
        QVERIFY(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        script.write(QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > \"%1/opened\"\nexit %2\n")
                         .arg(bin.path())
                         .arg(exitCode)
                         .toUtf8());
        script.close();
        QVERIFY(
            script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    };
    w.clickFileRow(w.fileRow("a.txt"));
    const QString file = root_ + "/a.txt";

    qputenv("PATH", QFile::encodeName(bin.path()));
    opener(0);
    page->PopupF_Open->trigger();
    QTRY_VERIFY(QFile::exists(bin.filePath("opened")));
    QTest::qWait(100);
    QVERIFY(w.messages.isEmpty());
    QFile opened(bin.filePath("opened"));
    QVERIFY(opened.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(opened.readAll()), file);

    opener(3); // xdg-open: no application for the file
    page->PopupF_Open->trigger();
    QTRY_COMPARE(w.messages.size(), 1);
    QVERIFY(w.messages.first().contains(file));

    // No opener at all: the desktop services of this platform open nothing.
    QVERIFY(QFile::remove(bin.filePath("xdg-open")));
    page->PopupF_Open->trigger();
    QTRY_COMPARE(w.messages.size(), 2);
    qputenv("PATH", path);
}

void ViewsTest::listsMoveByRowsAndTabLeavesThem() {
    Window& w = *w_;
    QTableView* files = w.page->ListViewFile;
    w.clickFileRow(1);
    QVERIFY(files->hasFocus());
    QTest::keyClick(files, Qt::Key_End);
    QCOMPARE(files->currentIndex().row(), w.files.count() - 1);
    QTest::keyClick(files, Qt::Key_Home);
    QCOMPARE(files->currentIndex().row(), 0);
    QTest::keyClick(files, Qt::Key_Tab);
    QVERIFY(!files->hasFocus());
    QCOMPARE(files->currentIndex().row(), 0);
    QCOMPARE(w.page->PanelFileCount->text(), QString("1/5"));

    w.take(1);
    w.view->setFocus();
    w.selectWorkRows({2});
    QTest::keyClick(w.view, Qt::Key_End);
    QCOMPARE(w.view->selectedRanges(), QList<WorkRowRange>({{4, 4}}));
    QTest::keyClick(w.view, Qt::Key_Home, Qt::ShiftModifier);
    QCOMPARE(w.view->selectedRanges(), QList<WorkRowRange>({{0, 4}}));
    QTest::keyClick(w.view, Qt::Key_Tab);
    QVERIFY(!w.view->hasFocus());
    QCOMPARE(w.view->selectedRanges(), QList<WorkRowRange>({{0, 4}}));
}

// The default widths of the size and time columns show an eight-digit size
// and a whole time in the font of the lists.
void ViewsTest::sizeAndTimeColumnsFitTheirTexts() {
    Window& w = *w_;
    QFile big(root_ + "/big.bin");
    QVERIFY(big.open(QIODevice::WriteOnly));
    QVERIFY(big.resize(12345678)); // sparse
    big.close();
    w.page->OpenFolder(root_, FolderOpenMode::Folder, false);
    w.take(1);
    const int row = w.fileRow("big.bin");
    QCOMPARE(w.files.at(row).size, QString("12,345,678"));
    const auto fits = [](QTableView* view, int column) {
        return static_cast<QAbstractItemView*>(view)->sizeHintForColumn(column) <= view->columnWidth(column);
    };
    QVERIFY(fits(w.page->ListViewFile, FileListModel::ColumnSize));
    QVERIFY(fits(w.page->ListViewFile, FileListModel::ColumnModified));
    for (const int column : {WorkListModel::ColumnSize, WorkListModel::ColumnCreated,
                             WorkListModel::ColumnModified, WorkListModel::ColumnAccessed})
        QVERIFY2(fits(w.view, column), qPrintable(QString::number(column)));
}

// A new count in panel 0 repaints that panel and not the others; a change
// that moves the panels repaints the status bar (with a style that frames
// each panel). Either way the screen shows what the status bar would paint
// afresh.
void ViewsTest::statusBarRepaintsWhatChangedAndShowsItAll() {
    Window& w = *w_;
    QVERIFY(w.ready());
    WorkStatusBar* bar = w.statusBar;
    // The style outlives the window, also when a check below fails.
    QStyle* framing = QStyleFactory::create(QStringLiteral("Windows"));
    QVERIFY(framing);
    framing->setParent(qApp);
    bar->setStyle(framing);
    struct PaintCounter : QObject {
        QMap<QObject*, int> paints;
        int layoutRequests = 0;
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Paint)
                ++paints[watched];
            if (event->type() == QEvent::LayoutRequest)
                ++layoutRequests;
            return false;
        }
    } counter;
    for (int i = 0; i < WorkStatusBar::PanelCount; ++i)
        bar->panel(i)->installEventFilter(&counter);
    bar->installEventFilter(&counter);
    const auto onScreen = [&] {
        const QPoint at = bar->mapTo(&w.window, QPoint(0, 0));
        return bar->screen()
            ->grabWindow(w.window.winId(), at.x(), at.y(), bar->width(), bar->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    const auto painted = [&] { return bar->grab().toImage().convertToFormat(QImage::Format_RGB32); };
    QCoreApplication::processEvents();

    for (const QString& count :
         {QStringLiteral("7"), QStringLiteral("12345/100000"), QStringLiteral("0/0")}) {
        counter.paints.clear();
        counter.layoutRequests = 0;
        bar->panel(0)->setText(count);
        QCoreApplication::processEvents();
        // Not even a new layout of the status bar.
        QCOMPARE(counter.layoutRequests, 0);
        QVERIFY(counter.paints.value(bar->panel(0)) > 0);
        QCOMPARE(counter.paints.value(bar->panel(2)), 0);
        QCOMPARE(counter.paints.value(bar->panel(3)), 0);
        QCOMPARE(onScreen(), painted());
    }

    // The archive mark moves panel 2 to the right.
    const QPoint folderAt = bar->panel(2)->pos();
    counter.paints.clear();
    w.session.setWorkSource(QStringLiteral("/tmp/a.zip"), true);
    QCoreApplication::processEvents();
    QVERIFY(bar->panel(2)->pos() != folderAt);
    QVERIFY(counter.paints.value(bar->panel(2)) > 0);
    QCOMPARE(onScreen(), painted());

    // Panel 0's height follows a larger font, and the status bar with it.
    const int barHeight = bar->height();
    QFont larger = bar->font();
    larger.setPointSizeF(larger.pointSizeF() * 2);
    bar->setFont(larger);
    QCoreApplication::processEvents();
    QCOMPARE(bar->panel(0)->height(), bar->panel(0)->sizeHint().height());
    QVERIFY(bar->height() > barHeight);
    QCOMPARE(onScreen(), painted());
}

QTEST_MAIN(ViewsTest)
void ViewsTest::waitsForABusyArchiveInTheBusyStateUntilCancelled() {
    Window w(&fakeZipEntry);
    QVERIFY(w.ready());
    writeFile(root_ + "/busy.zip", 10);
    fake = FakeArchive();
    fake.busyAnswers = 1000;
    fake.entries = {{u"a.txt"}};

    BusyLevel levelWhileWaiting = BusyLevel::Idle;
    bool cancelTaken = false;
    // The user cancels at the first event pass after the archive answered busy.
    QTimer whileWaiting;
    QObject::connect(&whileWaiting, &QTimer::timeout, [&] {
        if (fake.firstCalls < 1)
            return;
        whileWaiting.stop();
        levelWhileWaiting = w.busy.level();
        cancelTaken = w.busy.requestCancel();
    });
    whileWaiting.start(0);
    w.page->OpenFolder(root_ + "/busy.zip/", FolderOpenMode::Archive, false);

    QCOMPARE(levelWhileWaiting, BusyLevel::Take);
    QVERIFY(cancelTaken);
    QVERIFY(!w.busy.isBusy());
    QVERIFY(!w.busy.cancelRequested());
    // Asked once and again after each second's wait until the cancel: far
    // fewer than the ten retries of an archive that stays busy.
    QVERIFY(fake.firstCalls >= 1 && fake.firstCalls <= 2);
    QVERIFY(w.files.archiveBusy());
    QCOMPARE(w.files.count(), 0);
}

#include "viewstest.moc"
