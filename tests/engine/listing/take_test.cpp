// Taking the File page's choice into the work list: the three modes, the
// recursion over sub-folders (order, masks, links, hidden folders), the
// running count and cancelling.

#include "engine/listing/filelist.h"
#include "engine/plugins/archost.h"
#include "engine/take/worktake.h"
#include "engine/worklist/worklist.h"
#include "support.h"
#include "tests/support/fakearchive.h"

namespace {

QStringList workPaths(const WorkListState& work, const QString& root = {}) {
    QStringList paths;
    for (const auto& entry : work.WorkList())
        paths.append(root.isEmpty() ? entry->path : entry->path.mid(root.size()));
    return paths;
}

class TakeTest : public ::testing::Test {
protected:
    void open(FolderOpenMode mode = FolderOpenMode::Folder) {
        FileListEnvironment environment;
        environment.filter = filter;
        environment.arcHost = &host;
        environment.wait = [](std::chrono::milliseconds) { return true; };
        files.OpenFolder(mode == FolderOpenMode::Archive ? tree.path("x.zip/") : tree.root(), mode, false,
                         environment);
    }
    WorkTakeResult take(WorkTakeMode mode, bool folderExclusion = false) {
        work.WorkReset();
        return WorkTakeSelection(work, files, mode, filter, folderExclusion, progress);
    }

    TempTree tree;
    ArcHost host;
    FileFilter filter;
    FileListState files;
    WorkListState work;
    RecordingProgress progress;
};

TEST_F(TakeTest, FilesModeTakesTheSelectedRowsInListOrder) {
    tree.makeFolder("dir");
    tree.file("a.txt", "abc");
    tree.file("b.txt", QByteArray(1500, 'x'));
    tree.file("c.txt");
    open();
    ASSERT_EQ(files.count(), 4); // dir, a.txt, b.txt, c.txt
    files.FileListStoreSelection({{0, 0}, {2, 2}}, -1);

    const WorkTakeResult result = take(WorkTakeMode::Files, true);
    EXPECT_EQ(result.folder, tree.root());
    EXPECT_FALSE(result.archive);
    EXPECT_EQ(result.statusText, "ファイル単位選択");
    EXPECT_FALSE(result.subfolders);
    EXPECT_FALSE(result.cancelled);
    EXPECT_EQ(result.added, 2);
    EXPECT_EQ(workPaths(work, tree.root()), QStringList({"dir", "b.txt"}));

    const TLISTDATAWORK& folder = work.at(0);
    EXPECT_EQ(folder.kind, EntryKind::Folder);
    EXPECT_EQ(folder.state, 4); // folders excluded at the moment
    EXPECT_EQ(folder.size, "<DIR>");
    const TLISTDATAWORK& file = work.at(1);
    EXPECT_EQ(file.kind, EntryKind::File);
    EXPECT_EQ(file.state, 1);
    EXPECT_EQ(file.size, "1,500");
    EXPECT_EQ(file.modified, files.at(2).modified);
    EXPECT_EQ(file.attributes, "----");
    EXPECT_EQ(work.currentName(1), "b.txt");

    EXPECT_EQ(progress.labels, QStringList({"ファイル選択中"}));
    EXPECT_EQ(progress.starts, std::vector<int>({0}));
    EXPECT_EQ(progress.steps, std::vector<int>({1, 2}));
    EXPECT_EQ(progress.ends, 1);
}

TEST_F(TakeTest, FolderModeTakesEveryRow) {
    tree.makeFolder("dir");
    tree.file("a.txt");
    open();
    files.FileListStoreSelection({{1, 1}}, -1);
    const WorkTakeResult result = take(WorkTakeMode::Folder);
    EXPECT_EQ(result.statusText, "フォルダ単位選択");
    EXPECT_EQ(workPaths(work, tree.root()), QStringList({"dir", "a.txt"}));
    EXPECT_EQ(work.at(0).state, 1);
}

TEST_F(TakeTest, ArchiveEntriesKeepTheirInnerPathsAndNumbers) {
    fake = FakeArchive();
    fake.entries = {{u"a.txt", 3}, {u"dir", 0, true}, {u"dir/b.txt", 4}};
    ASSERT_TRUE(host.bindPlugin("arc_fake.so", &fakeZipEntry));
    tree.file("x.zip");
    open(FolderOpenMode::Archive);
    ASSERT_TRUE(files.isArchive());

    // There is no sub-folder mode inside an archive: every row is taken.
    const WorkTakeResult result = take(WorkTakeMode::Subfolders);
    EXPECT_TRUE(result.archive);
    EXPECT_EQ(result.folder, "");
    EXPECT_FALSE(result.subfolders);
    EXPECT_EQ(workPaths(work), QStringList({"a.txt", "dir", "dir/b.txt"}));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(work.at(i).archiveIndex, i);
}

TEST_F(TakeTest, SubfoldersTakeMatchingFilesDepthFirstWithoutFollowingLinks) {
    for (const char* name : {"a.txt", "b.md", "t.tx", ".hidden.txt", ".h/x.txt", "sub1/c.txt",
                             "sub1/deep/d.txt", "sub1/deep/e.md", "sub2/E.TXT", "sub2/f.txt"}) {
        const QString path = QString::fromUtf8(name);
        if (path.contains(u'/'))
            tree.makeFolder(path.section(u'/', 0, -2));
        tree.file(path);
    }
    tree.link("../..", "sub1/deep/loop"); // back up to the root: a loop if followed
    tree.link("sub2", "lnk");             // a link to a folder
    tree.link("a.txt", "filelink.txt");   // a link to a file is a file
    filter.mask = QStringLiteral("*.txt;*.t*");
    open();

    const WorkTakeResult result = take(WorkTakeMode::Subfolders);
    EXPECT_EQ(result.statusText, "サブフォルダ選択");
    EXPECT_TRUE(result.subfolders);
    EXPECT_FALSE(result.cancelled);
    const QStringList expected{".hidden.txt", "a.txt",           "filelink.txt", "t.tx",      ".h/x.txt",
                               "sub1/c.txt",  "sub1/deep/d.txt", "sub2/E.TXT",   "sub2/f.txt"};
    EXPECT_EQ(workPaths(work, tree.root()), expected);
    EXPECT_EQ(result.added, expected.size());
    for (const auto& entry : work.WorkList())
        EXPECT_EQ(entry->kind, EntryKind::File);
    ASSERT_EQ(progress.steps.size(), static_cast<size_t>(expected.size()));
    EXPECT_EQ(progress.steps.back(), expected.size());

    // A hidden file stays out with box H unchecked; a hidden folder is still
    // searched, and the plain files in it are taken.
    filter.hidden = false;
    take(WorkTakeMode::Subfolders);
    EXPECT_EQ(workPaths(work, tree.root()),
              QStringList({"a.txt", "filelink.txt", "t.tx", ".h/x.txt", "sub1/c.txt", "sub1/deep/d.txt",
                           "sub2/E.TXT", "sub2/f.txt"}));
}

TEST_F(TakeTest, SubfoldersReachADeepTree) {
    QString path;
    for (int depth = 0; depth < 60; ++depth)
        path += QStringLiteral("d/");
    tree.makeFolder(path);
    tree.file(path + "bottom.txt");
    tree.file("top.txt");
    open();
    take(WorkTakeMode::Subfolders);
    EXPECT_EQ(workPaths(work, tree.root()), QStringList({"top.txt", path + "bottom.txt"}));
}

TEST_F(TakeTest, CancelKeepsWhatWasTaken) {
    for (const char* name : {"a", "b", "c", "d"})
        tree.file(name);
    tree.makeFolder("s");
    tree.file("s/e");
    open();

    // Row by row: the take stops after the entry at which the request is seen.
    progress.cancelFrom = 2;
    WorkTakeResult result = take(WorkTakeMode::Folder);
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(workPaths(work, tree.root()), QStringList({"s", "a"}));
    EXPECT_EQ(result.added, 2);
    EXPECT_EQ(progress.ends, 1);

    // Over sub-folders: what was taken is the start of the full take.
    progress = RecordingProgress();
    take(WorkTakeMode::Subfolders);
    const QStringList full = workPaths(work);
    ASSERT_EQ(full.size(), 5);
    for (int from = 2; from <= 5; ++from) {
        progress = RecordingProgress();
        progress.cancelFrom = from;
        result = take(WorkTakeMode::Subfolders);
        EXPECT_TRUE(result.cancelled) << from;
        const QStringList taken = workPaths(work);
        EXPECT_LT(taken.size(), full.size()) << from;
        EXPECT_EQ(taken, full.mid(0, taken.size())) << from;
        EXPECT_EQ(result.added, taken.size());
    }

    // A request already standing: nothing is taken.
    progress = RecordingProgress();
    progress.cancelFrom = 1;
    result = take(WorkTakeMode::Subfolders);
    EXPECT_TRUE(result.cancelled);
    EXPECT_EQ(work.count(), 0);
}

// A large take makes its entries a block of rows at a time: every row is
// taken once in list order, and a cancel in a later block keeps exactly the
// entries taken before it.
TEST_F(TakeTest, LargeTakeIsExactAcrossBlocksAndCancelsBetweenEntries) {
    constexpr int Count = 16384 + 100;
    for (int i = 0; i < Count; ++i)
        tree.file(QStringLiteral("f%1").arg(i));
    open();
    ASSERT_EQ(files.count(), Count);
    QStringList listed;
    for (int i = 0; i < files.count(); ++i)
        listed.append(tree.root() + files.at(i).fileName());

    WorkTakeResult result = take(WorkTakeMode::Folder);
    EXPECT_FALSE(result.cancelled);
    EXPECT_EQ(result.added, Count);
    EXPECT_EQ(workPaths(work), listed);
    EXPECT_EQ(progress.steps.size(), size_t(Count));
    EXPECT_EQ(progress.questions, Count);

    for (const int from : {16384, 16385, 16390}) {
        progress = RecordingProgress();
        progress.cancelFrom = from;
        result = take(WorkTakeMode::Folder);
        EXPECT_TRUE(result.cancelled) << from;
        EXPECT_EQ(result.added, from);
        EXPECT_EQ(workPaths(work), listed.mid(0, from)) << from;
    }

    // The selected rows only: ranges inside a block, across the ends of the
    // first two blocks, and the last row.
    const QList<WorkRowRange> ranges{{5, 5}, {8000, 8300}, {16380, 16390}, {Count - 1, Count - 1}};
    files.FileListStoreSelection(ranges, -1);
    QStringList selected;
    for (const WorkRowRange& range : ranges)
        selected += listed.mid(range.first, range.last - range.first + 1);
    progress = RecordingProgress();
    result = take(WorkTakeMode::Files);
    EXPECT_FALSE(result.cancelled);
    EXPECT_EQ(result.added, selected.size());
    EXPECT_EQ(workPaths(work), selected);
}

TEST_F(TakeTest, AddFolderOnAMissingFolderAddsNothing) {
    int taken = 0;
    EXPECT_TRUE(WorkAddFolder(work, tree.path("missing/"), filter, progress, taken));
    EXPECT_EQ(taken, 0);
    EXPECT_EQ(work.count(), 0);
}

TEST_F(TakeTest, TheWorkListHearsOfATakeOnce) {
    for (const char* name : {"a", "b", "c"})
        tree.file(name);
    open();
    work.WorkReset();
    int notifications = 0;
    QObject::connect(&work, &WorkListState::workListChanged, [&] { ++notifications; });
    WorkTakeSelection(work, files, WorkTakeMode::Folder, filter, false, progress);
    EXPECT_EQ(notifications, 1);
    EXPECT_EQ(work.count(), 3);
}

} // namespace
