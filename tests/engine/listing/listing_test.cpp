// The file list: masks, the attribute filter, order, duplicates, the tree,
// archives through a plug-in (busy retries), sorting and selection by names.

#include "engine/listing/filelist.h"
#include "engine/plugins/archost.h"
#include "engine/worklist/worklist.h"
#include "support.h"
#include "tests/support/fakearchive.h"

#include <QRegularExpression>

#include <zip.h>

namespace {

// Collects each row's whole name in list order, so tests compare names such as "a.b.txt" even
// though a row keeps its name and extension apart.
QStringList rowNames(const FileListState& files) {
    QStringList names;
    for (const auto& row : files.FileList())
        names.append(row->fileName());
    return names;
}

// Renders each node as "text:image", so a folder and an archive of the same name give different
// texts; in these tests folders show image 1 and archives image 2.
QStringList nodeTexts(const std::vector<FileTreeNode>& nodes) {
    QStringList texts;
    for (const FileTreeNode& node : nodes)
        texts.append(node.text + u':' + QString::number(node.image));
    return texts;
}

// Each test gets a fresh temporary tree, a host bound to the fake archive plug-in, and an
// environment whose progress and waits are recorded for checking.
class FileListTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The fake archive counts its calls and closes, so it is reset before every test to start
        // those counts from zero.
        fake = FakeArchive();
        ASSERT_TRUE(host.bindPlugin("arc_fake.so", &fakeZipEntry));
        environment.arcHost = &host;
        environment.progress = &progress;
        // Records each requested wait and answers true, meaning go on asking; busy-archive tests
        // expect one wait between two consecutive asks of the plug-in.
        environment.wait = [this](std::chrono::milliseconds duration) {
            waits.push_back(duration);
            return true;
        };
    }

    // Passes false for the reset-work flag, so these opens leave any work list alone; the reset
    // case is tested directly with OpenFolder.
    void open(const QString& path, FolderOpenMode mode = FolderOpenMode::Folder) {
        files.OpenFolder(path, mode, false, environment);
    }

    TempTree tree;
    ArcHost host;
    RecordingProgress progress;
    std::vector<std::chrono::milliseconds> waits;
    FileListEnvironment environment;
    // The listing is built for this locale, under which the tests expect sizes grouped with
    // commas, as in "1,234".
    FileListState files{QStringLiteral("en_US")};
};

// --- masks ------------------------------------------------------------------

TEST(FileMaskTest, MatchesLikeAFolderSearch) {
    // One mask, one name, and whether the mask should accept that name.
    struct Case {
        QString mask;
        QString name;
        bool matches;
    };
    const Case cases[] = {
        {"*.*", "readme", true}, // every name, with or without a dot
        {"*.*", ".profile", true},
        {"*.*", "a.b.c", true},
        {"*", "readme", true},
        {"*", ".profile", true},
        {"*.txt", "A.TXT", true}, // without regard to case, both ways
        {"*.TXT", "a.txt", true},
        {"*.txt", "a.txt.bak", false},
        {"*.txt", "atxt", false},
        {"?.txt", "a.txt", true},
        {"?.txt", "ab.txt", false},
        {"?.txt", ".txt", false},
        {"??", QStringLiteral("日本"), true},
        {"?", QStringLiteral("😀"), true}, // one character, two UTF-16 units
        {"??", QStringLiteral("😀"), false},
        {"a*b*c", "axxbyybc", true}, // the star backtracks
        {"a*b*c", "axxbyy", false},
        {"*.t*", "a.tx", true},
        {"readme.*", "README", true},
        {"readme.*", "readme.md", true},
        {"ab", "abc", false},
        {"*.txt;*.md", "x.md", true},
        {"", "x", false}, // an empty mask names nothing
        {";;", "x", false},
        {QStringLiteral("é*"), QStringLiteral("É.txt"), true},
    };
    for (const Case& c : cases) {
        // A ";" in the mask splits it into pieces, and a name matches when any piece matches; an
        // empty mask or one of only delimiters matches nothing.
        const FileMask mask(c.mask);
        EXPECT_EQ(mask.matches(c.name), c.matches) << c.mask.toStdString() << " / " << c.name.toStdString();
        // A piece said to match every name is never asked.
        for (int piece = 0; piece < mask.pieceCount(); ++piece) {
            // A piece may report that it matches every name, such as "*" or "*.*"; the check is
            // that this claim is only ever made where the case expects a match.
            if (mask.matchesEveryName(piece)) {
                EXPECT_TRUE(c.matches) << c.mask.toStdString() << " / " << c.name.toStdString();
            }
        }
    }
}

// --- folder listing ---------------------------------------------------------

TEST_F(FileListTest, TwoMasksListEachFileOnceInPieceOrder) {
    for (const char* name : {"a.txt", "b.TXT", "c.tx", "d.doc", "e.t"})
        tree.file(name);
    // "a.txt" and "b.TXT" match both pieces but must appear once, under the first; "c.tx" and
    // "e.t" come in through "*.t*", and "d.doc" matches neither.
    environment.filter.mask = QStringLiteral("*.txt;*.t*");
    open(tree.root());
    // The first piece's matches in listing order, then the second piece's new ones.
    EXPECT_EQ(rowNames(files), QStringList({"a.txt", "b.TXT", "c.tx", "e.t"}));
    // The last progress step reports the number of rows listed, here 4; with no step reported the
    // count must be 0.
    EXPECT_EQ(files.count(), progress.steps.empty() ? 0 : progress.steps.back());
}

TEST_F(FileListTest, FoldersComeFirstInTheOrderFound) {
    tree.makeFolder("a");
    tree.file("b.txt");
    tree.makeFolder("c");
    tree.file("D.txt");
    tree.makeFolder("e");
    // Folders match only the "*" piece, yet they still come ahead of every file matched by
    // "*.txt".
    environment.filter.mask = QStringLiteral("*.txt;*");
    open(tree.root());
    EXPECT_EQ(rowNames(files), QStringList({"a", "c", "e", "b.txt", "D.txt"}));
}

TEST_F(FileListTest, RowsCarryNamePartsSizesTimesAndAttributes) {
    tree.file("a.b.txt", QByteArray(1234, 'x'));
    tree.file("noext", "12");
    tree.file(".profile");
    tree.makeFolder("dir.d");
    open(tree.root());
    ASSERT_EQ(files.count(), 4);
    const QRegularExpression time(QStringLiteral("^\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d$"));

    // Folders come first, so row 0 is "dir.d"; its dot does not split off an extension.
    const TLISTDATAFILE& folder = files.at(0);
    EXPECT_EQ(folder.kind, EntryKind::Folder);
    EXPECT_EQ(folder.name, "dir.d"); // a folder keeps its whole name
    EXPECT_EQ(folder.extension, "");
    EXPECT_EQ(folder.size, "<DIR>");

    // ".profile" sorts before "a.b.txt" because '.' comes before 'a'; the leading dot marks it
    // hidden, shown in the second of the four attribute places.
    const TLISTDATAFILE& profile = files.at(1);
    EXPECT_EQ(profile.name, ".profile"); // a leading dot starts the name
    EXPECT_EQ(profile.extension, "");
    EXPECT_EQ(profile.attributes, "-H--");

    const TLISTDATAFILE& file = files.at(2);
    EXPECT_EQ(file.kind, EntryKind::File);
    // Only the last dot splits the name: "a.b.txt" gives name "a.b" and extension ".txt".
    EXPECT_EQ(file.name, "a.b");
    EXPECT_EQ(file.extension, ".txt");
    EXPECT_EQ(file.size, "1,234");
    EXPECT_EQ(file.attributes, "----");
    // Folder rows carry archive index 0.
    EXPECT_EQ(file.archiveIndex, 0);
    EXPECT_FALSE(file.selected);
    EXPECT_TRUE(time.match(file.modified).hasMatch()) << file.modified.text().toStdString();

    EXPECT_EQ(files.at(3).name, "noext");
    EXPECT_EQ(files.at(3).extension, "");
    // The content "12" is two bytes, so the size column reads "2".
    EXPECT_EQ(files.at(3).size, "2");
}

// A folder read in several parts: every row keeps its own entry's size and
// attributes, folders come first, and each mask piece lists its matches in
// the folded order of the names, across the parts.
TEST_F(FileListTest, ALargeFolderListsEveryRowWithItsOwnEntryInOrder) {
    QStringList folders;
    QStringList texts;
    QStringList others;
    // Five thousand entries make the folder large enough to be read in several parts; names
    // alternate between "Name" and "name" so that case folding decides the order.
    for (int i = 0; i < 5000; ++i) {
        const QString stem = (i % 2 ? QStringLiteral("Name") : QStringLiteral("name")) + QString::number(i);
        // Indexes 7, 1007, … 4007 become five folders instead of files.
        if (i % 1000 == 7) {
            tree.makeFolder(stem);
            folders << stem;
            continue;
        }
        const QString name = stem + (i % 3 ? QStringLiteral(".txt") : QStringLiteral(".dat"));
        // The size tells each file's own row; every fifth file is read-only.
        tree.file(name, QByteArray(i % 97, 'x'));
        if (i % 5 == 0) {
            ASSERT_TRUE(QFile::setPermissions(tree.path(name), QFileDevice::ReadOwner));
        }
        (i % 3 ? texts : others) << name;
    }
    // Sorts by case-folded name and breaks ties by the raw comparison; "name10.txt" comes before
    // "Name11.txt" even though 'N' sorts before 'n' raw.
    const auto folded = [](QStringList names) {
        std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
            const int byFolded = a.toCaseFolded().compare(b.toCaseFolded());
            return byFolded != 0 ? byFolded < 0 : a < b;
        });
        return names;
    };
    // Folders first, then the ".txt" files from the first piece, then the ".dat" files that only
    // "*" takes, each group in folded order.
    environment.filter.mask = QStringLiteral("*.txt;*");
    open(tree.root());
    EXPECT_EQ(rowNames(files), folded(folders) + folded(texts) + folded(others));
    for (const auto& row : files.FileList()) {
        if (row->kind == EntryKind::Folder)
            continue;
        // The name holds no extension, so mid(4) leaves only the number; "Name123" gives 123.
        const int i = row->name.mid(4).toInt();
        EXPECT_EQ(row->size, QString::number(i % 97)) << row->name.toStdString();
        // Every fifth file was made owner-read-only, which shows as R in the third attribute
        // place.
        EXPECT_EQ(row->attributes, i % 5 == 0 ? "--R-" : "----") << row->name.toStdString();
    }
}

TEST_F(FileListTest, AttributeFilter) {
    tree.file("plain.txt");
    tree.file(".hidden.txt");
    tree.file("ro.txt");
    // Mode 0444 makes "ro.txt" read-only; ".rh" is both hidden, through its dot, and read-only.
    tree.mode("ro.txt", 0444);
    tree.file(".rh");
    tree.mode(".rh", 0444);
    tree.makeFolder("dir");
    tree.makeFolder(".hdir");

    struct Case {
        const char* what;
        FileFilter filter;
        QStringList names;
    };
    // Arguments in order: system, hidden, read-only, archive, folders, sub-folder mode.
    auto filter = [](bool s, bool h, bool r, bool a, bool d, bool subfolders) {
        FileFilter f;
        f.system = s;
        f.hidden = h;
        f.readOnly = r;
        f.archive = a;
        f.folders = d;
        f.subfolderMode = subfolders;
        return f;
    };
    // In every case, hidden ".hdir" and ".hidden.txt" fall with H, read-only "ro.txt" and ".rh"
    // fall with R, and "plain.txt", which has no attribute, stays regardless.
    const Case cases[] = {
        {"all boxes",
         filter(true, true, true, true, true, false),
         {".hdir", "dir", ".hidden.txt", ".rh", "plain.txt", "ro.txt"}},
        {"H off", filter(true, false, true, true, true, false), {"dir", "plain.txt", "ro.txt"}},
        {"R off", filter(true, true, false, true, true, false), {".hdir", "dir", ".hidden.txt", "plain.txt"}},
        {"D off",
         filter(true, true, true, true, false, false),
         {".hidden.txt", ".rh", "plain.txt", "ro.txt"}},
        {"D on but sub-folder mode",
         filter(true, true, true, true, true, true),
         {".hidden.txt", ".rh", "plain.txt", "ro.txt"}},
        // A file with no attribute at all is listed whatever the boxes say.
        {"S, H, R, A off", filter(false, false, false, false, true, false), {"dir", "plain.txt"}},
        {"S and A off: nothing here has them",
         filter(false, true, true, false, true, false),
         {".hdir", "dir", ".hidden.txt", ".rh", "plain.txt", "ro.txt"}},
    };
    // The same tree is opened again for each case, and each open replaces the rows the previous
    // one listed.
    for (const Case& c : cases) {
        environment.filter = c.filter;
        open(tree.root());
        EXPECT_EQ(rowNames(files), c.names) << c.what;
    }
}

TEST_F(FileListTest, AFolderReadAheadListsAsAnOpenOfItsOwnAndOnlyForItsFolderAndFilter) {
    tree.makeFolder("dir");
    tree.makeFolder("other");
    for (const char* name : {"a.txt", "b.doc", "c.txt"})
        tree.file(name);
    environment.filter.mask = QStringLiteral("*.txt");
    open(tree.root());
    // The plain open's rows and tree form the baseline that the read-ahead open must reproduce.
    const QStringList direct = rowNames(files);
    const std::vector<FileTreeNode> directTree = files.tree().children;

    // The open takes the rows read ahead (its path may be spelled with more
    // delimiters).
    {
        // The read-ahead starts reading for this folder and filter; the open of "root/" still
        // takes its rows, because the extra delimiter names the same folder.
        FolderReadAhead ahead(tree.root(), environment.filter);
        environment.readAhead = &ahead;
        open(tree.root() + u'/');
    }
    EXPECT_EQ(rowNames(files), direct);
    EXPECT_EQ(nodeTexts(files.tree().children), nodeTexts(directTree));
    // An open fed from a read-ahead reports its final progress step just as a direct read does.
    EXPECT_EQ(files.count(), progress.steps.back());

    struct Case {
        const char* what;
        QString aheadPath;
        QString aheadMask;
        QStringList listed; // what the open of the root with "*.doc" lists
    };
    // Whatever the read-ahead holds, opening the root with "*.doc" must list only "b.doc": a
    // mismatched folder or filter makes the open read the folder itself.
    const Case cases[] = {
        {"the same folder and filter", tree.root(), "*.doc", {"b.doc"}},
        {"another filter: read again", tree.root(), "*.txt", {"b.doc"}},
        {"another folder: read again", tree.path("other"), "*.doc", {"b.doc"}},
    };
    environment.filter.mask = QStringLiteral("*.doc");
    for (const Case& c : cases) {
        FileFilter aheadFilter = environment.filter;
        aheadFilter.mask = c.aheadMask;
        FolderReadAhead ahead(c.aheadPath, aheadFilter);
        environment.readAhead = &ahead;
        open(tree.root());
        EXPECT_EQ(rowNames(files), c.listed) << c.what;
        // The tree shows only sub-folders and archives, so it stays the same whatever mask is
        // used.
        EXPECT_EQ(nodeTexts(files.tree().children), nodeTexts(directTree)) << c.what;
    }

    // Rows are handed over once: a second open reads the folder itself and
    // sees what changed since.
    FolderReadAhead ahead(tree.root(), environment.filter);
    environment.readAhead = &ahead;
    open(tree.root());
    // Created after the first open has taken the read-ahead's rows, so only a fresh read of the
    // folder can list it.
    tree.file("d.doc");
    open(tree.root());
    EXPECT_EQ(rowNames(files), QStringList({"b.doc", "d.doc"}));
}

TEST_F(FileListTest, AnAbandonedReadAheadListsNothingAndItsReadGoesOnApart) {
    for (const char* name : {"a.txt", "b.txt"})
        tree.file(name);
    FolderReadAhead ahead(tree.root(), environment.filter);
    // Abandoning hands the running read over to a new owner; the abandoned object reports ready at
    // once and holds no rows.
    std::unique_ptr<FolderReadAhead> running = ahead.abandon();
    EXPECT_TRUE(ahead.ready(std::chrono::milliseconds(0)));
    environment.readAhead = &ahead;
    open(tree.root());
    EXPECT_EQ(files.count(), 0);

    // The read itself goes on to the folder's rows.
    EXPECT_TRUE(running->ready(std::chrono::seconds(30)));
    environment.readAhead = running.get();
    // Created after that read finished, so an open fed from its rows does not list it.
    tree.file("c.txt"); // not read again: not listed
    open(tree.root());
    EXPECT_EQ(rowNames(files), QStringList({"a.txt", "b.txt"}));
}

TEST_F(FileListTest, TreeShowsThePathSubFoldersAndArchivesAndReselectsOnTheWayUp) {
    tree.makeFolder("B");
    tree.makeFolder("a/deeper");
    tree.file("Y.ZIP");
    tree.file("x.zip");
    tree.file("c.txt");
    // A link to a folder is shown among the sub-folders with the folder image.
    tree.link("a", "link-to-a");
    const QString root = tree.root();

    open(root + "a/deeper"); // without its trailing delimiter
    // The panel path drops the trailing delimiter, while folder() keeps it.
    EXPECT_EQ(files.PanelFilePath(), root + "a/deeper");
    EXPECT_EQ(files.folder(), root + "a/deeper/");
    const FileTree& t = files.tree();
    ASSERT_FALSE(t.path.empty());
    EXPECT_EQ(t.path.front().text, "/");
    EXPECT_EQ(t.path.back().text, "deeper");
    EXPECT_EQ(t.path.back().image, PathFolderImage);
    // The path has one node for "/" and one per level, so a root of "/tmp/x/" gives
    // "/tmp/x/a/deeper", which has 4 slashes and so 5 nodes.
    EXPECT_EQ(static_cast<qsizetype>(t.path.size()), (root + "a/deeper").count(u'/') + 1);

    open(root);
    // Children are in folded name order, with ".zip" files marked as archives whatever the case of
    // their extension.
    EXPECT_EQ(nodeTexts(files.tree().children),
              QStringList({"a:1", "B:1", "link-to-a:1", "x.zip:2", "Y.ZIP:2"}));
    // Having come up from "a/deeper", the child on the way back, "a" at index 0, is selected.
    EXPECT_EQ(files.tree().selectedChild, 0); // came up from "a"

    open(root + "x.zip/", FolderOpenMode::Archive);
    open(root);
    EXPECT_EQ(files.tree().selectedChild, 3); // came up from the archive

    open(root + "a//deeper//"); // empty levels are dropped
    EXPECT_EQ(files.PanelFilePath(), root + "a/deeper");
    // "deeper" has no child leading to the folder opened before, the root, so nothing is selected.
    EXPECT_EQ(files.tree().selectedChild, -1);
}

TEST_F(FileListTest, AFolderThatCannotBeReadListsNothing) {
    tree.file("plain");
    open(tree.path("missing/"));
    EXPECT_EQ(files.count(), 0);
    EXPECT_TRUE(files.tree().children.empty());
    // Even when the folder cannot be read, the panel path still takes the requested path without
    // its delimiter.
    EXPECT_EQ(files.PanelFilePath(), tree.path("missing"));
    open(tree.path("plain/")); // a file, not a folder
    EXPECT_EQ(files.count(), 0);
}

TEST_F(FileListTest, RootKeepsItsDelimiter) {
    open(QStringLiteral("/"));
    // The root keeps its single delimiter instead of being trimmed to an empty path.
    EXPECT_EQ(files.PanelFilePath(), "/");
    EXPECT_EQ(files.folder(), "/");
    EXPECT_EQ(files.tree().path.size(), 1u);
}

TEST_F(FileListTest, ResetWorkEmptiesOnlyAWorkListTakenFromAnArchive) {
    WorkListState work;
    environment.work = &work;
    for (bool resetWork : {false, true}) {
        for (bool archiveFlag : {false, true}) {
            // Each pass starts the work list again with exactly one row, so the count shows
            // whether that open emptied it.
            work.WorkReset();
            work.WorkAdd("", EntryKind::File, 0, "x.txt", "1", "", "----", false);
            environment.archiveFlag = archiveFlag;
            files.OpenFolder(tree.root(), FolderOpenMode::Folder, resetWork, environment);
            // Only the combination of reset requested and archive flag set empties the list; the
            // other three combinations keep its one row.
            EXPECT_EQ(work.count(), resetWork && archiveFlag ? 0 : 1) << resetWork << archiveFlag;
        }
    }
}

// --- archives ---------------------------------------------------------------

TEST_F(FileListTest, ArchiveRowsKeepThePluginOrderAndNumbers) {
    // Each entry gives name, size, folder flag, time and attribute text; where they are left out,
    // the fake supplies its own.
    fake.entries = {
        {u"z.txt", 12},
        {u"dir", 0, true, u"2020/01/01 00:00:00", u"----"},
        {u"dir/b.tar.gz", 1234567},
        {u"A.TXT", 0, false, u"", u"R"},
    };
    tree.file("x.zip");
    open(tree.path("x.zip/"), FolderOpenMode::Archive);

    EXPECT_TRUE(files.isArchive());
    EXPECT_EQ(files.PanelFilePath(), tree.path("x.zip"));
    EXPECT_EQ(files.tree().path.back().image, OpenArchiveImage);
    // Inside an archive, the tree lists no children.
    EXPECT_TRUE(files.tree().children.empty());
    ASSERT_EQ(files.count(), 4);
    EXPECT_EQ(rowNames(files), QStringList({"z.txt", "dir", "dir/b.tar.gz", "A.TXT"}));
    // Rows keep the plug-in's order, and each archive index is that entry's position in it.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(files.at(i).archiveIndex, i);
    EXPECT_EQ(files.at(0).size, "12");
    // "z.txt" gave no time, so its row shows the fake's default time.
    EXPECT_EQ(files.at(0).modified, "2021/02/03 04:05:06");
    EXPECT_EQ(files.at(1).kind, EntryKind::Folder);
    EXPECT_EQ(files.at(1).size, "<DIR>");
    EXPECT_EQ(files.at(1).attributes, "----");
    // Only the last dot splits the name, so the inner path and ".tar" stay in the name.
    EXPECT_EQ(files.at(2).name, "dir/b.tar");
    EXPECT_EQ(files.at(2).extension, ".gz");
    EXPECT_EQ(files.at(2).size, "1,234,567");
    EXPECT_EQ(files.at(3).attributes, "R"); // the plug-in's text unchanged
    // The archive is closed once after listing, and since the plug-in never answered busy, there
    // were no waits.
    EXPECT_EQ(fake.closes, 1);
    EXPECT_TRUE(waits.empty());
}

TEST_F(FileListTest, BusyArchiveIsAskedAgainAFixedNumberOfTimes) {
    struct Case {
        const char* what;
        int busyAnswers;
        int failure;
        int firstCalls;
        int rows;
        int closes;
        bool busy;
    };
    // busyAnswers is how many busy answers come first; failure, when nonzero, is the answer given
    // after them. At most 11 asks are made, the first plus 10 more. A failing answer ends the open
    // with no rows and no close, and archiveBusy reports only a last answer of busy.
    const Case cases[] = {
        {"always busy: 11 questions, then nothing", 1000, 0, 11, 0, 0, true},
        {"busy three times", 3, 0, 4, 2, 1, false},
        {"busy until the last question", 10, 0, 11, 2, 1, false},
        {"any other answer: nothing at once", 0, -1, 1, 0, 0, false},
        {"busy, then another answer", 2, 7, 3, 0, 0, false},
    };
    tree.file("x.zip");
    for (const Case& c : cases) {
        fake = FakeArchive();
        fake.busyAnswers = c.busyAnswers;
        fake.failure = c.failure;
        fake.entries = {{u"a.txt"}, {u"b.txt"}};
        waits.clear();
        open(tree.path("x.zip/"), FolderOpenMode::Archive);
        EXPECT_EQ(fake.firstCalls, c.firstCalls) << c.what;
        // There is exactly one wait between consecutive asks, so three busy answers mean 4 asks
        // and 3 waits.
        EXPECT_EQ(static_cast<int>(waits.size()), c.firstCalls - 1) << c.what;
        EXPECT_EQ(files.count(), c.rows) << c.what;
        EXPECT_EQ(fake.closes, c.closes) << c.what;
        EXPECT_EQ(files.archiveBusy(), c.busy) << c.what;
        for (auto wait : waits)
            EXPECT_EQ(wait, FileListState::ArchiveBusyWait);
    }
}

TEST_F(FileListTest, TheBuiltInWaitLetsEventsThroughTheProgressSink) {
    tree.file("x.zip");
    fake.busyAnswers = 1;
    fake.entries = {{u"a.txt"}};
    // With no wait given, the listing waits by itself, which here takes one real second.
    environment.wait = nullptr; // one real wait of a second
    open(tree.path("x.zip/"), FolderOpenMode::Archive);
    EXPECT_EQ(fake.firstCalls, 2);
    EXPECT_EQ(files.count(), 1);
    // While it waits, the built-in wait asks the progress sink more than once, and each question
    // lets events through.
    EXPECT_GT(progress.questions, 1); // asked (and so let events through) while waiting
}

TEST_F(FileListTest, CancellingTheWaitForABusyArchiveStopsAsking) {
    tree.file("x.zip");
    fake.busyAnswers = 1000;
    fake.entries = {{u"a.txt"}};
    for (const bool builtIn : {false, true}) {
        fake.firstCalls = 0;
        progress.questions = 0;
        progress.cancelFrom = builtIn ? 1 : 0;
        // The test's own wait answers as the user would; the built-in wait asks the sink.
        environment.wait = builtIn ? std::function<bool(std::chrono::milliseconds)>()
                                   : [this](std::chrono::milliseconds) { return fake.firstCalls < 3; };
        open(tree.path("x.zip/"), FolderOpenMode::Archive);
        // With the built-in wait, the sink cancels during the first wait, so only one ask is made.
        EXPECT_EQ(fake.firstCalls, builtIn ? 1 : 3) << builtIn;
        EXPECT_EQ(files.count(), 0) << builtIn;
        // The last answer was busy, so the state still reports a busy archive even though asking
        // stopped.
        EXPECT_TRUE(files.archiveBusy()) << builtIn;
    }
}

TEST_F(FileListTest, AnOpenDuringTheWaitForABusyArchiveWins) {
    tree.file("x.zip");
    tree.file("plain.txt");
    fake.busyAnswers = 1000;
    environment.wait = [this](std::chrono::milliseconds) {
        // Events go through while waiting: the user opens the folder instead.
        FileListEnvironment inner = environment;
        inner.wait = nullptr;
        files.OpenFolder(tree.root(), FolderOpenMode::Folder, false, inner);
        return true;
    };
    open(tree.path("x.zip/"), FolderOpenMode::Archive);
    // Once the wait returns, the archive is not asked again, and the folder listing made during
    // the wait is kept.
    EXPECT_EQ(fake.firstCalls, 1);
    EXPECT_FALSE(files.isArchive());
    // tree.path("") ends in a delimiter; chopped(1) gives the root as the panel shows it.
    EXPECT_EQ(files.PanelFilePath(), tree.path("").chopped(1));
    EXPECT_EQ(rowNames(files), QStringList({"plain.txt", "x.zip"}));
}

TEST(FileListArchiveTest, ListsAZipThroughTheBuiltPlugin) {
    TempTree tree;
    const QString zipPath = tree.path("t.zip");
    int error = 0;
    // ZIP_EXCL makes creation fail if the file already exists, so the archive holds only what is
    // added here.
    zip_t* archive = zip_open(QFile::encodeName(zipPath).constData(), ZIP_CREATE | ZIP_EXCL, &error);
    ASSERT_NE(archive, nullptr);
    // libzip reads buffer sources when the archive is closed, so the content must stay alive until
    // zip_close; static storage ensures that.
    static const char content[] = "hello";
    // Takes the first 5 bytes, "hello"; "dir/c.md" below takes 3, so its size would be 3.
    ASSERT_GE(zip_file_add(archive, "b.txt", zip_source_buffer(archive, content, 5, 0), ZIP_FL_ENC_UTF_8), 0);
    ASSERT_GE(zip_dir_add(archive, "dir/", ZIP_FL_ENC_UTF_8), 0);
    ASSERT_GE(zip_file_add(archive, "dir/c.md", zip_source_buffer(archive, content, 3, 0), ZIP_FL_ENC_UTF_8),
              0);
    ASSERT_EQ(zip_close(archive), 0);

    ArcHost host;
    // Loads the archive plug-ins found in the build directory.
    host.ArcLoad({QStringLiteral(KALDRO_BIN_DIR), QString(), nullptr});
    ASSERT_NE(host.ArcPluginFor(zipPath), nullptr) << "arc_zip.so not built in " KALDRO_BIN_DIR;
    FileListEnvironment environment;
    environment.arcHost = &host;
    FileListState files;

    files.OpenFolder(tree.root(), FolderOpenMode::Folder, false, environment);
    // Before the archive is opened, the tree shows it with the archive image.
    EXPECT_EQ(nodeTexts(files.tree().children), QStringList({"t.zip:2"}));

    files.OpenFolder(zipPath + u'/', FolderOpenMode::Archive, false, environment);
    ASSERT_EQ(files.count(), 3);
    EXPECT_EQ(rowNames(files), QStringList({"b.txt", "dir", "dir/c.md"}));
    EXPECT_EQ(files.at(0).size, "5");
    EXPECT_EQ(files.at(1).kind, EntryKind::Folder);
    // Rows keep the zip's entry order, so "dir/c.md" is entry 2.
    EXPECT_EQ(files.at(2).archiveIndex, 2);
}

// --- sorting ----------------------------------------------------------------

TEST_F(FileListTest, SortByColumnsKeepsFoldersFirstAndTiesInTheirOrder) {
    tree.makeFolder("d1");
    tree.makeFolder("D2");
    tree.file("a.TXT", QByteArray(2000, 'x'));
    tree.file("b.txt", QByteArray(10, 'x'));
    tree.file("c.md", QByteArray(5, 'x'));
    struct Case {
        int code;
        QStringList order;
    };
    // Codes come in pairs, ascending then descending. Folders stay ahead of files under every
    // code, and rows that tie keep the order they already had. By size, "c.md" has 5 bytes,
    // "b.txt" 10 and "a.TXT" 2000.
    const Case cases[] = {
        {0, {"d1", "D2", "a.TXT", "b.txt", "c.md"}},  {1, {"D2", "d1", "c.md", "b.txt", "a.TXT"}},
        {2, {"d1", "D2", "c.md", "a.TXT", "b.txt"}},  // ".TXT" and ".txt" tie: listing order
        {3, {"d1", "D2", "a.TXT", "b.txt", "c.md"}},  // ties stay in order descending too
        {4, {"d1", "D2", "c.md", "b.txt", "a.TXT"}},  // by byte count, "<DIR>" first
        {5, {"d1", "D2", "a.TXT", "b.txt", "c.md"}},  // "<DIR>" first descending too
        {-2, {"d1", "D2", "a.TXT", "b.txt", "c.md"}}, // column 0: folders first, nothing else moves
        {-1, {"d1", "D2", "a.TXT", "b.txt", "c.md"}}, // and it is never reversed
    };
    for (const Case& c : cases) {
        open(tree.root());
        files.setFileSortCode(c.code);
        files.FileListSort();
        EXPECT_EQ(rowNames(files), c.order) << "code " << c.code;
        // Adjacent rows must compare strictly below zero, so even rows that tie on the sort column
        // compare unequal, the earlier one first.
        for (int i = 0; i + 1 < files.count(); ++i)
            EXPECT_LT(files.FileListCompare(files.at(i), files.at(i + 1)), 0)
                << "code " << c.code << " row " << i;
    }

    // Column 0 after another sort keeps that sort's order among files.
    open(tree.root());
    files.setFileSortCode(1);
    files.FileListSort();
    files.setFileSortCode(-2);
    files.FileListSort();
    // Column 0 moves folders ahead but otherwise keeps the descending name order left by code 1,
    // for files and folders alike.
    EXPECT_EQ(rowNames(files), QStringList({"D2", "d1", "c.md", "b.txt", "a.TXT"}));
}

TEST_F(FileListTest, InsideAnArchiveFoldersAreSortedWithTheFiles) {
    fake.entries = {{u"z"}, {u"m", 0, true}, {u"a"}};
    tree.file("x.zip");
    open(tree.path("x.zip/"), FolderOpenMode::Archive);
    files.setFileSortCode(0);
    files.FileListSort();
    // In an archive, sorting by name places folder "m" among the files.
    EXPECT_EQ(rowNames(files), QStringList({"a", "m", "z"}));
    files.setFileSortCode(-2);
    files.FileListSort();
    // Column 0 still puts the folder first and leaves "a" and "z" in the order the name sort left
    // them.
    EXPECT_EQ(rowNames(files), QStringList({"m", "a", "z"}));
}

// --- selection --------------------------------------------------------------

TEST_F(FileListTest, SelectionIsStoredAndRestoredAsRanges) {
    for (const char* name : {"a", "b", "c", "d", "e"})
        tree.file(name);
    open(tree.root());
    // Ranges are inclusive: {0, 1} covers rows 0 and 1, and {3, 3} covers only row 3.
    const QList<WorkRowRange> ranges{{0, 1}, {3, 3}};
    // Storing returns 0, and restoring gives back the same ranges along with the focused row.
    EXPECT_EQ(files.FileListStoreSelection(ranges, 3), 0);
    int focused = -1;
    EXPECT_EQ(files.FileListRestoreSelection(&focused), ranges);
    EXPECT_EQ(focused, 3);
    // With five rows, rows 7 to 9 do not exist, so storing returns -1 and leaves nothing to
    // restore; the focus comes back as -1.
    EXPECT_EQ(files.FileListStoreSelection({{7, 9}}, 8), -1); // rows that do not exist
    EXPECT_TRUE(files.FileListRestoreSelection(&focused).isEmpty());
    EXPECT_EQ(focused, -1);
}

TEST_F(FileListTest, SelectNamesTakesOnlyPathsOfTheListedFolderOncePerName) {
    tree.makeFolder("sub");
    tree.makeFolder("other");
    for (const char* name : {"a.txt", "b.txt", "c.txt", "other/b.txt", "other/c.txt"})
        tree.file(name);
    open(tree.root());
    // Folders first: "sub" is row 1, "a.txt" row 2 and "c.txt" row 4.
    ASSERT_EQ(rowNames(files), QStringList({"other", "sub", "a.txt", "b.txt", "c.txt"}));
    const QList<WorkRowRange> selection = files.FileListSelectNames({
        tree.path("a.txt"),
        tree.path("a.txt"),       // twice: still one row
        tree.path("other/b.txt"), // same name in another folder: not this row
        tree.path("sub/"),        // a folder handed in with its delimiter
        tree.path("missing.txt"),
        QStringLiteral("c.txt"), // no folder at all
    });
    // Only "sub" and "a.txt" are taken, and being adjacent, rows 1 and 2 come back as a single
    // range.
    EXPECT_EQ(selection, QList<WorkRowRange>({{1, 2}}));
    EXPECT_FALSE(files.at(0).selected);
    EXPECT_FALSE(files.at(3).selected);
    EXPECT_FALSE(files.at(4).selected);

    // Selecting again replaces the selection.
    EXPECT_EQ(files.FileListSelectNames({tree.path("c.txt")}), QList<WorkRowRange>({{4, 4}}));
}

} // namespace
