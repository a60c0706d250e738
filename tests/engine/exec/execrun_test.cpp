// The execution on a temporary folder: renames with and without temporary
// names, failures part way, copies, dummy copies, times, attributes, the
// pre-flight, and the work list rebuilt afterwards. The disk is read back
// after every run.

#include "execfixture.h"

#include <dirent.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace {

using RenameRun = ExecTest;

DiskImage image(std::initializer_list<std::pair<const std::string, std::string>> entries) {
    return DiskImage(entries);
}

// --- renames in place -------------------------------------------------------

TEST_F(RenameRun, SwapThreeCycleAndChain) {
    struct Case {
        const char* what;
        std::map<QString, QString> plan;
        DiskImage after;
    };
    const Case cases[] = {
        {"swap", {{"a", "b"}, {"b", "a"}}, image({{"a", "B"}, {"b", "A"}, {"c", "C"}})},
        {"3-cycle", {{"a", "b"}, {"b", "c"}, {"c", "a"}}, image({{"a", "C"}, {"b", "A"}, {"c", "B"}})},
        {"chain", {{"a", "b"}, {"b", "d"}}, image({{"b", "A"}, {"c", "C"}, {"d", "B"}})},
        {"case only", {{"a", "A"}}, image({{"A", "A"}, {"b", "B"}, {"c", "C"}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir fresh;
        root = fresh.path();
        work.WorkReset();
        write("a", "A");
        write("b", "B");
        write("c", "C");
        take({"a", "b", "c"});
        step(c.plan);
        ASSERT_EQ(check(inPlace()).outcome, ExecCheckOutcome::Passed);
        const ExecRunResult result = run();
        EXPECT_TRUE(result.ok);
        EXPECT_EQ(result.row, -1);
        EXPECT_EQ(disk(), c.after);
    }
}

// With forced changes every entry to rename passes through a temporary
// name; a failure leaves none there that can have a name the user had or
// chose: a failure while moving aside moves the others back, and an entry
// that cannot take its new name does not stop the others and goes back to
// its old name when that is free. Afterwards the work list follows the disk
// and keeps the new names not carried out, so that once the newcomers are
// gone a new check and run finish the work.
TEST_F(RenameRun, FailedForcedRunLeavesNoEntryUnderATemporaryNameItCanLeave) {
    struct Case {
        const char* what;
        QStringList names; // taken in this order, each file holding its name in capitals
        std::map<QString, QString> plan;
        QStringList newcomers; // files appearing after the check
        DiskImage failed;      // on disk after the failed run
        QStringList messages;  // of the rows (a forced change keeps its finding)
        int row;               // the first failed row
        QStringList paths;     // of the work entries after the rebuild
        DiskImage retried;     // once the newcomers are gone and the work is retried
    };
    const Case cases[] = {
        {"second pass, old name free",
         {"c", "a", "b"},
         {{"c", "d"}, {"a", "b"}, {"b", "a"}},
         {"d"},
         image({{"a", "B"}, {"b", "A"}, {"c", "C"}, {"d", "newcomer"}}),
         {"リネーム失敗", "強制変更", "強制変更"},
         0,
         {"c", "b", "a"},
         image({{"a", "B"}, {"b", "A"}, {"d", "C"}})},
        {"second pass, old name taken by another entry",
         {"x", "a"},
         {{"x", "a"}, {"a", "y"}},
         {"y"},
         image({{"@a", "A"}, {"a", "X"}, {"y", "newcomer"}}),
         {"強制変更", "リネーム失敗( @a のまま。元の名前 a に戻せません )"},
         1,
         {"a", "@a"},
         image({{"a", "X"}, {"y", "A"}})},
        {"second pass, two failures",
         {"a", "b", "c", "e"},
         {{"a", "b"}, {"b", "a"}, {"c", "d"}, {"e", "f"}},
         {"d", "f"},
         image({{"a", "B"}, {"b", "A"}, {"c", "C"}, {"d", "newcomer"}, {"e", "E"}, {"f", "newcomer"}}),
         {"強制変更", "強制変更", "リネーム失敗", "リネーム失敗"},
         2,
         {"b", "a", "c", "e"},
         image({{"a", "B"}, {"b", "A"}, {"d", "C"}, {"f", "E"}})},
        {"first pass",
         {"a", "b"},
         {{"a", "b"}, {"b", "a"}},
         {"@b"},
         image({{"@b", "newcomer"}, {"a", "A"}, {"b", "B"}}),
         {"強制変更", "仮リネーム失敗"},
         1,
         {"a", "b"},
         image({{"a", "B"}, {"b", "A"}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir fresh;
        root = fresh.path();
        work.WorkReset();
        for (const QString& name : c.names)
            write(name, name.toUpper().toUtf8());
        take(c.names);
        step(c.plan);
        ASSERT_EQ(check(inPlace()).outcome, ExecCheckOutcome::Passed);
        ASSERT_TRUE(exec.forced);
        for (const QString& name : c.newcomers)
            write(name, "newcomer");

        const ExecRunResult result = run();
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.row, c.row);
        EXPECT_TRUE(result.diskChanged);
        EXPECT_EQ(disk(), c.failed);
        int failed = 0;
        for (int i = 0; i < exec.count(); ++i) {
            EXPECT_EQ(exec.at(i).message, c.messages[i]) << i;
            const bool failure = c.messages[i] != QStringLiteral("強制変更");
            EXPECT_EQ(exec.at(i).status, failure ? 4 : 5) << i;
            failed += failure ? 1 : 0;
        }
        EXPECT_EQ(result.failed, failed);

        ExecRebuildAfterFailure(work, exec);
        for (int i = 0; i < work.count(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(work.at(i).path, path(c.paths[i]));
            // What was renamed has nothing left to do; the rest keep their plans.
            const QString planned = c.plan.at(c.names[i]);
            const bool done = c.paths[i] == planned;
            EXPECT_EQ(work.currentName(i), done ? c.paths[i] : planned);
            EXPECT_EQ(work.at(i).status, done ? -1 : 0);
        }

        for (const QString& name : c.newcomers)
            ASSERT_TRUE(QFile::remove(path(name)));
        ASSERT_EQ(check(inPlace()).outcome, ExecCheckOutcome::Passed);
        ASSERT_TRUE(run().ok);
        EXPECT_EQ(disk(), c.retried);
    }
}

// Without forced changes the first failure stops the run: the entries
// renamed before it carry their new names, the others keep their plans, so
// that a retry starts where the run stopped instead of failing on the first
// missing source.
TEST_F(RenameRun, RetryAfterAFailedRunStartsFromWhatIsOnDisk) {
    write("a", "A");
    write("c", "C");
    write("e", "E");
    take({"a", "c", "e"});
    step({{"a", "b"}, {"c", "d"}, {"e", "f"}});
    ASSERT_EQ(check(inPlace()).outcome, ExecCheckOutcome::Passed);
    ASSERT_FALSE(exec.forced);
    write("d", "newcomer");
    const ExecRunResult result = run();
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.row, 1);
    EXPECT_EQ(result.failed, 1);
    EXPECT_EQ(exec.at(1).message, QStringLiteral("リネーム失敗"));
    EXPECT_EQ(disk(), image({{"b", "A"}, {"c", "C"}, {"d", "newcomer"}, {"e", "E"}}));

    ExecRebuildAfterFailure(work, exec);
    EXPECT_EQ(work.at(0).path, path("b"));
    EXPECT_EQ(work.at(0).status, -1);
    EXPECT_EQ(work.currentName(0), QStringLiteral("b"));
    for (const int i : {1, 2}) {
        EXPECT_EQ(work.at(i).status, 0);
        EXPECT_NE(work.currentName(i), fileNamePart(work.at(i).path));
    }

    ASSERT_TRUE(QFile::remove(path("d")));
    ASSERT_EQ(check(inPlace()).outcome, ExecCheckOutcome::Passed);
    ASSERT_TRUE(run().ok);
    EXPECT_EQ(disk(), image({{"b", "A"}, {"d", "C"}, {"f", "E"}}));
}

// Links are names like any other: a dangling symbolic link takes its name,
// and two hard links of one file swap like two files.
TEST_F(RenameRun, LinksKeepTheirNames) {
    write("a", "A");
    write("c", "C");
    ASSERT_EQ(::link(QFile::encodeName(path("a")).constData(), QFile::encodeName(path("b")).constData()), 0);
    ASSERT_EQ(::symlink("nowhere", QFile::encodeName(path("d")).constData()), 0);
    take({"a", "b", "c"});
    step({{"a", "b"}, {"b", "a"}, {"c", "d"}});
    const ExecCheckResult checked = check(inPlace());
    ASSERT_EQ(checked.outcome, ExecCheckOutcome::Failed);
    EXPECT_EQ(row("c")->status, 6);
    ASSERT_TRUE(run().ok);
    EXPECT_EQ(disk(), image({{"a", "A"}, {"b", "A"}, {"c", "C"}, {"d", "<unreadable>"}}));
    struct stat a {};
    struct stat b {};
    ASSERT_EQ(::stat(QFile::encodeName(path("a")).constData(), &a), 0);
    ASSERT_EQ(::stat(QFile::encodeName(path("b")).constData(), &b), 0);
    EXPECT_EQ(a.st_ino, b.st_ino);
}

// A row unticked after a passed check leaves its name taken: the run stops
// before anything on disk changes.
TEST_F(RenameRun, PreflightRefusesATargetThatStaysTaken) {
    write("a", "A");
    write("b", "B");
    take({"a", "b"});
    step({{"a", "b"}, {"b", "a"}});
    ASSERT_EQ(check(inPlace()).outcome, ExecCheckOutcome::Passed);
    row("b")->state = 0;
    const ExecRunResult result = run();
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.row, 0);
    EXPECT_EQ(exec.at(0).message, QStringLiteral("リネーム失敗"));
    EXPECT_EQ(disk(), image({{"a", "A"}, {"b", "B"}}));
}

TEST_F(RenameRun, IgnoredErrorsRunOnlyTheExecutableEntries) {
    write("a", "A");
    write("b", "B");
    write("taken", "T");
    take({"a", "b"});
    step({{"a", "taken"}, {"b", "c"}});
    const ExecCheckResult checked = check(inPlace());
    ASSERT_EQ(checked.outcome, ExecCheckOutcome::Failed);
    ASSERT_TRUE(checked.ignoreEnabled);
    EXPECT_TRUE(run().ok);
    EXPECT_EQ(disk(), image({{"a", "A"}, {"c", "B"}, {"taken", "T"}}));
}

// The names a folder's entries were moved away from, in the order the
// kernel reports the moves.
class MoveLog {
public:
    explicit MoveLog(const QString& folder)
        : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        EXPECT_GE(fd_, 0);
        EXPECT_GE(::inotify_add_watch(fd_, QFile::encodeName(folder).constData(), IN_MOVED_FROM), 0);
    }
    ~MoveLog() { ::close(fd_); }
    MoveLog(const MoveLog&) = delete;
    MoveLog& operator=(const MoveLog&) = delete;

    QStringList movedFrom() const {
        QStringList names;
        alignas(struct inotify_event) char buffer[64 * 1024];
        for (ssize_t filled; (filled = ::read(fd_, buffer, sizeof buffer)) > 0;) {
            for (ssize_t offset = 0; offset < filled;) {
                const auto* event = reinterpret_cast<const struct inotify_event*>(buffer + offset);
                names.append(QFile::decodeName(event->name));
                offset += static_cast<ssize_t>(sizeof(struct inotify_event) + event->len);
            }
        }
        return names;
    }

private:
    int fd_;
};

// The folder's names in the order reading it gives them.
QStringList readOrder(const QString& folder) {
    QStringList names;
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    for (const struct dirent* entry; (entry = ::readdir(dir)) != nullptr;) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.append(QFile::decodeName(entry->d_name));
    }
    ::closedir(dir);
    return names;
}

// A plan without chains renames the entries of a folder in the order the
// folder is read, whatever the order of the list; a plan with a chain keeps
// the list's order in both of its passes and still loses no file.
TEST_F(RenameRun, PlainPlanFollowsTheFolderOrderAChainPlanTheListOrder) {
    QStringList names;
    for (int i = 0; i < 200; ++i)
        names.append(QStringLiteral("n%1").arg(i, 3, 10, QLatin1Char('0')));
    for (const bool chain : {false, true}) {
        SCOPED_TRACE(chain ? "chain" : "plain");
        QTemporaryDir fresh;
        root = fresh.path();
        work.WorkReset();
        for (const QString& name : names)
            write(name, name.toUtf8());
        take(names);
        std::map<QString, QString> plan;
        for (int i = 0; i < names.size(); ++i)
            plan[names[i]] = !chain                 ? u'm' + names[i].mid(1)
                             : i + 1 < names.size() ? names[i + 1]
                                                    : QStringLiteral("last");
        step(plan);
        const QStringList folderOrder = readOrder(root);
        ASSERT_NE(folderOrder, names); // else the test could not tell the orders apart
        ASSERT_EQ(check(inPlace()).outcome, ExecCheckOutcome::Passed);
        ASSERT_EQ(exec.forced, chain);
        const MoveLog log(root);
        ASSERT_TRUE(run().ok);
        if (chain) {
            QStringList passes = names;
            for (const QString& name : names)
                passes.append(u'@' + name);
            EXPECT_EQ(log.movedFrom(), passes);
        } else {
            EXPECT_EQ(log.movedFrom(), folderOrder);
        }
        DiskImage after;
        for (int i = 0; i < names.size(); ++i)
            after[plan[names[i]].toStdString()] = names[i].toStdString();
        EXPECT_EQ(disk(), after);
    }
}

// Reading the folder for its order before the first rename lets events
// through.
class FirstRenameProgress : public NullProgress {
public:
    void step(int) override { stepped = true; }
    bool cancelRequested() override {
        if (!stepped)
            ++askedBefore;
        return false;
    }
    bool stepped = false;
    int askedBefore = 0;
};

TEST_F(RenameRun, EventsPassWhileTheFolderIsReadBeforeTheFirstRename) {
    // Enough names that the folder is worth reading for them.
    QStringList names;
    for (int i = 0; i < 64; ++i)
        names.append(QStringLiteral("n%1").arg(i));
    std::map<QString, QString> plan;
    DiskImage after;
    for (const QString& name : names) {
        write(name, name.toUtf8());
        plan[name] = u'm' + name;
        after[plan[name].toStdString()] = name.toStdString();
    }
    take(names);
    step(plan);
    ASSERT_EQ(check(inPlace()).outcome, ExecCheckOutcome::Passed);
    ASSERT_FALSE(exec.forced);
    FirstRenameProgress listening;
    EXPECT_TRUE(ExecRun(exec, work, ExecTargets{false, false, true}, listening).ok);
    EXPECT_GT(listening.askedBefore, 0);
    EXPECT_EQ(disk(), after);
}

// The program's end asks a run to stop (the user cannot): it stops at the
// next entry, never within one rename, and leaves no file under a temporary
// name. With forced changes a stop while the entries move aside moves them
// back; once all are aside, the pass that gives them their new names ends.
class StopAfterSteps : public NullProgress {
public:
    explicit StopAfterSteps(int steps)
        : steps_(steps) {}
    void step(int) override { ++stepped_; }
    bool cancelRequested() override { return stepped_ >= steps_; }

private:
    int steps_;
    int stepped_ = 0;
};

TEST_F(RenameRun, EndOfTheProgramStopsARunAtItsNextEntry) {
    struct Case {
        const char* what;
        std::map<QString, QString> plan;
        int stopAfter;
        DiskImage after;
    };
    const Case cases[] = {
        {"plain, after one rename",
         {{"a", "x"}, {"b", "y"}, {"c", "z"}},
         1,
         image({{"b", "B"}, {"c", "C"}, {"x", "A"}})},
        {"forced, while moving aside",
         {{"a", "b"}, {"b", "a"}, {"c", "d"}},
         2,
         image({{"a", "A"}, {"b", "B"}, {"c", "C"}})},
        {"forced, once all are aside",
         {{"a", "b"}, {"b", "a"}, {"c", "d"}},
         3,
         image({{"a", "B"}, {"b", "A"}, {"d", "C"}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir fresh;
        root = fresh.path();
        work.WorkReset();
        write("a", "A");
        write("b", "B");
        write("c", "C");
        take({"a", "b", "c"});
        step(c.plan);
        ASSERT_EQ(check(inPlace()).outcome, ExecCheckOutcome::Passed);
        StopAfterSteps stopping(c.stopAfter);
        const ExecRunResult result = ExecRun(exec, work, ExecTargets{false, false, true}, stopping);
        EXPECT_FALSE(result.ok);
        EXPECT_TRUE(result.stopped);
        EXPECT_EQ(result.failed, 0);
        EXPECT_EQ(disk(), c.after);
    }
}

// --- copies ------------------------------------------------------------------

class CopyRun : public ExecTest {
protected:
    void SetUp() override {
        ExecTest::SetUp();
        write("top/a.txt", "A");
        write("top/sub/b.txt", "B");
        makeFolder("top/folder");
        makeFolder("dest");
        take({"a.txt", "folder"}, "top");
        take({"b.txt"}, "top/sub");
    }
    ExecOptions options(ExecCopyMode mode, bool keepPath) const {
        ExecOptions o = copyTo("dest", mode);
        o.folderText = path("top");
        o.copyKeepPath = keepPath;
        o.copyCheckedOnly = true;
        return o;
    }
};

TEST_F(CopyRun, CopyWithAndWithoutSubPaths) {
    step({{"a.txt", "x\\y.txt"}, {"b.txt", "b2.txt"}});
    ASSERT_EQ(check(options(ExecCopyMode::Copy, true)).outcome, ExecCheckOutcome::Passed);
    ASSERT_TRUE(run().ok);
    EXPECT_EQ(
        disk("dest"),
        image(
            {{"folder", "<dir>"}, {"sub", "<dir>"}, {"sub/b2.txt", "B"}, {"x", "<dir>"}, {"x/y.txt", "A"}}));
    // The sources stay.
    EXPECT_EQ(disk("top").size(), 4u);
}

TEST_F(CopyRun, CopyWithoutSubPathsLandsInTheDestination) {
    step({{"b.txt", "b2.txt"}});
    ASSERT_EQ(check(options(ExecCopyMode::Copy, false)).outcome, ExecCheckOutcome::Passed);
    ASSERT_TRUE(run().ok);
    EXPECT_EQ(disk("dest"), image({{"a.txt", "A"}, {"b2.txt", "B"}, {"folder", "<dir>"}}));
}

// The file's new name makes the folder "folder" first; the copy of the
// folder itself then finds the folder this run made.
TEST_F(CopyRun, FolderMadeEarlierInTheRunIsTheFolderCopy) {
    step({{"a.txt", "folder\\a.txt"}});
    ASSERT_EQ(check(options(ExecCopyMode::Copy, false)).outcome, ExecCheckOutcome::Passed);
    ASSERT_TRUE(run().ok);
    EXPECT_EQ(disk("dest"), image({{"b.txt", "B"}, {"folder", "<dir>"}, {"folder/a.txt", "A"}}));
}

// "\" is an ordinary character in a name on disk: only a new name opens a
// sub-folder with it, an unchanged name is copied as it is.
TEST_F(CopyRun, UnchangedNameWithBackslashKeepsItsName) {
    write("top/p\\q.txt", "P");
    take({"p\\q.txt"}, "top");
    for (const ExecCopyMode mode : {ExecCopyMode::Copy, ExecCopyMode::Dummy}) {
        SCOPED_TRACE(int(mode));
        const QString destination =
            mode == ExecCopyMode::Copy ? QStringLiteral("copy") : QStringLiteral("dummy");
        makeFolder(destination);
        ExecOptions o = options(mode, false);
        o.copyDestination = path(destination);
        ASSERT_EQ(check(o).outcome, ExecCheckOutcome::Passed);
        ASSERT_TRUE(run().ok);
        const DiskImage copied = disk(destination);
        EXPECT_EQ(copied.count("p\\q.txt"), 1u);
        EXPECT_EQ(copied.count("p"), 0u);
    }
}

// A new name of many folders that each fit, together longer than the kernel
// takes: refused at the check, before any folder is made; one byte less
// passes and is copied.
TEST_F(CopyRun, CopyPathLongerThanThePathLimitIsRefusedBeforeAnythingIsMade) {
    // The name that makes the copy path of a.txt (below dest) `total` bytes long.
    const auto nameFor = [this](qsizetype total) {
        QString name;
        qsizetype left = total - FileSystem::nameBytes(path("dest/"));
        while (left > 250) {
            name += QString(200, u'd') + u'\\';
            left -= 201;
        }
        return name + QString(left, u'f');
    };
    const QString tooLong = nameFor(FileSystem::PathMax + 1);
    const QString longest = nameFor(FileSystem::PathMax);
    for (const bool keepPath : {false, true}) {
        SCOPED_TRACE(keepPath ? "keep path" : "flat");
        work.WorkReset();
        take({"a.txt"}, "top");
        step({{"a.txt", tooLong}});
        const ExecCheckResult checked = check(options(ExecCopyMode::Copy, keepPath));
        EXPECT_EQ(checked.outcome, ExecCheckOutcome::Failed);
        EXPECT_EQ(row("a.txt")->message,
                  QStringLiteral("パス長超過( %1バイト )").arg(FileSystem::PathMax + 1));
        EXPECT_EQ(row("a.txt")->status, 4);
        EXPECT_EQ(row("a.txt")->state, -1);
        EXPECT_TRUE(run().ok); // nothing left to run
        EXPECT_TRUE(disk("dest").empty());
    }
    work.WorkReset();
    take({"a.txt"}, "top");
    step({{"a.txt", longest}});
    ASSERT_EQ(check(options(ExecCopyMode::Copy, false)).outcome, ExecCheckOutcome::Passed);
    ASSERT_TRUE(run().ok);
    EXPECT_EQ(disk("dest").count(QString(longest).replace(u'\\', u'/').toStdString()), 1u);
}

TEST_F(CopyRun, ExistingCopyTargetIsNeverTouched) {
    write("dest/a.txt", "mine");
    const ExecCheckResult checked = check(options(ExecCopyMode::Copy, false));
    ASSERT_EQ(checked.outcome, ExecCheckOutcome::Failed);
    EXPECT_EQ(row("a.txt")->status, 6);
    ASSERT_TRUE(checked.ignoreEnabled);
    EXPECT_TRUE(run().ok); // "エラー無視": the others are copied
    EXPECT_EQ(disk("dest"), image({{"a.txt", "mine"}, {"b.txt", "B"}, {"folder", "<dir>"}}));

    // A target that appears after the check stops the copy.
    QTemporaryDir other;
    ASSERT_TRUE(QDir(other.path()).mkpath("d"));
    ExecOptions o = options(ExecCopyMode::Copy, false);
    o.copyDestination = other.path() + QStringLiteral("/d");
    ASSERT_EQ(check(o).outcome, ExecCheckOutcome::Passed);
    QFile late(other.path() + QStringLiteral("/d/b.txt"));
    ASSERT_TRUE(late.open(QIODevice::NewOnly | QIODevice::WriteOnly));
    late.write("late");
    late.close();
    const ExecRunResult result = run();
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(exec.at(result.row).message, QStringLiteral("ファイルコピー失敗"));
    ASSERT_TRUE(late.open(QIODevice::ReadOnly));
    EXPECT_EQ(late.readAll(), QByteArray("late"));
}

TEST_F(CopyRun, DummyCopiesOfFilesAndFolders) {
    FileSystem::TimeChange old;
    old.modified = FileSystem::Time{1000000000, 0};
    old.accessed = FileSystem::Time{1000000100, 0};
    ASSERT_TRUE(FileSystem::writeTimes(path("top/a.txt"), old));
    ASSERT_EQ(check(options(ExecCopyMode::Dummy, false)).outcome, ExecCheckOutcome::Passed);
    ASSERT_TRUE(run().ok);
    // Times first: reading the files may touch their access times.
    FileSystem::Times times;
    ASSERT_TRUE(FileSystem::readTimes(path("dest/a.txt"), times));
    EXPECT_EQ(times.modified, *old.modified);
    EXPECT_EQ(times.accessed, *old.accessed);
    EXPECT_EQ(disk("dest"), image({{"a.txt", ""}, {"b.txt", ""}, {"folder", ""}}));
    EXPECT_EQ(disk("top").at("a.txt"), "A");
}

// The copy gets the times the source had before it was read for the copy.
TEST_F(CopyRun, CopyKeepsTheSourceTimes) {
    FileSystem::TimeChange old;
    old.modified = FileSystem::Time{1000000000, 0};
    old.accessed = FileSystem::Time{1000000100, 0};
    ASSERT_TRUE(FileSystem::writeTimes(path("top/a.txt"), old));
    ASSERT_EQ(check(options(ExecCopyMode::Copy, false)).outcome, ExecCheckOutcome::Passed);
    ASSERT_TRUE(run().ok);
    FileSystem::Times times;
    ASSERT_TRUE(FileSystem::readTimes(path("dest/a.txt"), times));
    EXPECT_EQ(times.modified, *old.modified);
    EXPECT_EQ(times.accessed, *old.accessed);
    EXPECT_EQ(disk("dest").at("a.txt"), "A");
}

TEST_F(CopyRun, DummyCopyNeverReplacesAFile) {
    ASSERT_EQ(check(options(ExecCopyMode::Dummy, false)).outcome, ExecCheckOutcome::Passed);
    write("dest/folder", "precious");
    const ExecRunResult result = run();
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(exec.at(result.row).message, QStringLiteral("ファイル作成失敗"));
    EXPECT_EQ(disk("dest").at("folder"), "precious");
}

// --- times and attributes ----------------------------------------------------

void editTimes(WorkListState& work, int index, const QString& modified, const QString& accessed,
               bool accessedFlag) {
    TLISTDATAWORK& w = work.entry(index);
    w.modified = modified;
    w.modifiedChanged = 1;
    w.accessed = accessed;
    w.accessedChanged = accessedFlag ? 1 : 0;
    w.status = 0;
    work.notifyChanged(WorkListState::ChangeFlags);
}

TEST_F(CopyRun, TimesLandOnTheCopy) {
    FileSystem::Times before;
    ASSERT_TRUE(FileSystem::readTimes(path("top/a.txt"), before));
    editTimes(work, 0, QStringLiteral("2001/02/03 04:05:06"), QStringLiteral("2002/01/01 00:00:00"), true);
    const ExecCheckResult checked = check(options(ExecCopyMode::Copy, false));
    ASSERT_EQ(checked.outcome, ExecCheckOutcome::Passed);
    ASSERT_TRUE(checked.datesEnabled);
    ASSERT_TRUE(run(true, true).ok);
    FileSystem::Times copy;
    ASSERT_TRUE(FileSystem::readTimes(path("dest/a.txt"), copy));
    EXPECT_EQ(FileSystem::formatLocalTime(copy.modified), QStringLiteral("2001/02/03 04:05:06"));
    EXPECT_EQ(FileSystem::formatLocalTime(copy.accessed), QStringLiteral("2002/01/01 00:00:00"));
    FileSystem::Times source;
    ASSERT_TRUE(FileSystem::readTimes(path("top/a.txt"), source));
    EXPECT_EQ(source.modified, before.modified);
}

TEST_F(RenameRun, TimesFollowTheEntryAndOnlyFlaggedOnesAreWritten) {
    write("a", "A");
    write("b", "B");
    makeFolder("f");
    take({"a", "b", "f"});
    FileSystem::TimeChange old;
    old.accessed = FileSystem::Time{1000000000, 0};
    ASSERT_TRUE(FileSystem::writeTimes(path("a"), old));
    ASSERT_TRUE(FileSystem::writeTimes(path("b"), old));
    step({{"a", "a2"}});
    for (int i = 0; i < 3; ++i)
        editTimes(work, i, QStringLiteral("2001/02/03 04:05:06"), QStringLiteral("2010/01/01 00:00:00"),
                  false);
    ASSERT_EQ(check(inPlace()).outcome, ExecCheckOutcome::Passed);
    ASSERT_TRUE(run(true, true).ok);
    FileSystem::Times times;
    for (const char* name : {"a2", "b"}) {
        ASSERT_TRUE(FileSystem::readTimes(path(name), times)) << name;
        EXPECT_EQ(FileSystem::formatLocalTime(times.modified), QStringLiteral("2001/02/03 04:05:06")) << name;
        EXPECT_EQ(times.accessed, *old.accessed) << name; // not flagged, not written
    }
    // Folders get no times.
    ASSERT_TRUE(FileSystem::readTimes(path("f"), times));
    EXPECT_NE(FileSystem::formatLocalTime(times.modified), QStringLiteral("2001/02/03 04:05:06"));
}

// Without the name step the edit goes to the file where it is.
TEST_F(RenameRun, TimesWithoutTheNameStepLandOnTheSource) {
    write("a", "A");
    take({"a"});
    step({{"a", "a2"}});
    editTimes(work, 0, QStringLiteral("2001/02/03 04:05:06"), {}, false);
    ASSERT_EQ(check(inPlace()).outcome, ExecCheckOutcome::Passed);
    ASSERT_TRUE(run(false, true).ok);
    FileSystem::Times times;
    ASSERT_TRUE(FileSystem::readTimes(path("a"), times));
    EXPECT_EQ(FileSystem::formatLocalTime(times.modified), QStringLiteral("2001/02/03 04:05:06"));
    EXPECT_EQ(disk().count("a2"), 0u);

    // The rebuilt entry keeps its path and its planned name (the names were
    // not carried out); its written time is no longer a pending edit, and its
    // status follows the name still pending.
    const ExecRebuildResult rebuilt = ExecRebuildWorkList(work, exec, progress);
    EXPECT_EQ(rebuilt.counted, 1);
    EXPECT_EQ(work.at(0).path, path("a"));
    EXPECT_EQ(work.at(0).modifiedChanged, 0);
    EXPECT_EQ(work.at(0).state, 1);
    EXPECT_EQ(work.currentName(0), QStringLiteral("a2"));
    EXPECT_EQ(work.HistoryStep(), 1);
    EXPECT_EQ(work.at(0).status, 0);
}

// A time the file system cannot hold (ext4 keeps 1901-12-13 to 2446-05-10)
// is refused at the check: the entry runs neither its times nor its name,
// and the file keeps its times.
TEST_F(RenameRun, TimesTheFileSystemCannotHoldAreRefusedAtTheCheck) {
    if (!FileSystem::timeRange(root))
        GTEST_SKIP() << "the test folder's file system tells no time range";
    write("a", "A");
    write("b", "B");
    write("c", "C");
    take({"a", "b", "c"});
    FileSystem::Times before;
    ASSERT_TRUE(FileSystem::readTimes(path("a"), before));
    editTimes(work, 0, QStringLiteral("9999/12/31 00:00:00"), {}, false);
    editTimes(work, 1, QStringLiteral("2001/02/03 04:05:06"), QStringLiteral("1601/01/01 00:00:00"), true);
    editTimes(work, 2, QStringLiteral("2001/02/03 04:05:06"), {}, false);
    for (const bool names : {false, true}) {
        SCOPED_TRACE(names ? "with a rename" : "times only");
        if (names)
            step({{"a", "a2"}});
        const ExecCheckResult checked = check(inPlace());
        EXPECT_EQ(checked.outcome, ExecCheckOutcome::Failed);
        EXPECT_EQ(row("a")->message, QStringLiteral("日時範囲外( 9999/12/31 00:00:00 )"));
        EXPECT_EQ(row("b")->message, QStringLiteral("日時範囲外( 1601/01/01 00:00:00 )"));
        for (const char* name : {"a", "b"}) {
            EXPECT_EQ(row(name)->status, 4) << name;
            EXPECT_EQ(row(name)->state, -1) << name;
        }
        EXPECT_EQ(work.at(0).status, 4);
        EXPECT_TRUE(checked.ignoreEnabled);
        ASSERT_TRUE(run(names, true).ok);
        FileSystem::Times times;
        ASSERT_TRUE(FileSystem::readTimes(path("a"), times));
        EXPECT_EQ(times.modified, before.modified);
        ASSERT_TRUE(FileSystem::readTimes(path("c"), times));
        EXPECT_EQ(FileSystem::formatLocalTime(times.modified), QStringLiteral("2001/02/03 04:05:06"));
        EXPECT_EQ(disk().count("a2"), 0u);
    }
}

TEST_F(RenameRun, UnreadableTimeTextFails) {
    write("a", "A");
    take({"a"});
    editTimes(work, 0, QStringLiteral("2001/13/45 99:00:00"), {}, false);
    ASSERT_EQ(check(inPlace()).outcome, ExecCheckOutcome::Passed);
    const ExecRunResult result = run(false, true);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(exec.at(0).message, QStringLiteral("日時変更失敗"));
}

void editAttributes(WorkListState& work, int index, const QString& attributes) {
    TLISTDATAWORK& w = work.entry(index);
    w.attributes = attributes;
    w.attributesChanged = 1;
    w.status = 0;
    work.notifyChanged(WorkListState::ChangeFlags);
}

bool writable(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && (info.st_mode & S_IWUSR);
}

TEST_F(RenameRun, AttributesOnTheSupportedSubset) {
    write("a", "A");
    write(".hidden", "H");
    makeFolder("f");
    take({"a", ".hidden", "f"});
    editAttributes(work, 0, QStringLiteral("--R-"));
    editAttributes(work, 1, QStringLiteral("-H--"));
    editAttributes(work, 2, QStringLiteral("--R-"));
    TLISTDATAWORK& folder = work.entry(2);
    folder.modifiedChanged = 1; // a folder's time edit is skipped, its attributes are not
    folder.modified = QStringLiteral("2001/02/03 04:05:06");
    const ExecCheckResult checked = check(inPlace());
    ASSERT_TRUE(checked.attributesEnabled);
    ASSERT_TRUE(run(false, true, true).ok);
    EXPECT_FALSE(writable(path("a")));
    EXPECT_FALSE(writable(path("f")));
    EXPECT_TRUE(writable(path(".hidden")));

    // "----" clears them again.
    work.WorkReset();
    take({"a", "f"});
    editAttributes(work, 0, QStringLiteral("----"));
    editAttributes(work, 1, QStringLiteral("----"));
    check(inPlace());
    ASSERT_TRUE(run(false, false, true).ok);
    EXPECT_TRUE(writable(path("a")));
    EXPECT_TRUE(writable(path("f")));
}

// S and A exist only on FAT, and a name without a dot cannot be hidden.
TEST_F(RenameRun, AttributesTheFileSystemCannotHoldFail) {
    write("a", "A");
    take({"a"});
    editAttributes(work, 0, QStringLiteral("-H-A"));
    check(inPlace());
    const ExecRunResult result = run(false, false, true);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(exec.at(0).message, QStringLiteral("属性変更失敗"));
    EXPECT_EQ(disk(), image({{"a", "A"}}));
}

// --- the work list afterwards -------------------------------------------------

TEST_F(RenameRun, RebuildAfterRenameInPlace) {
    write("a", "A");
    write("b", "B");
    write("c", "C");
    take({"a", "b", "c"});
    step({{"a", "x"}, {"b", "y"}});
    step({{"x", "x2"}});
    ASSERT_EQ(check(inPlace()).outcome, ExecCheckOutcome::Passed);
    row("b")->state = 0; // unticked on the Rename page: not renamed
    ASSERT_TRUE(run().ok);
    EXPECT_EQ(disk(), image({{"b", "B"}, {"c", "C"}, {"x2", "A"}}));

    // One notification, and the same entries: views keep their rows.
    QList<WorkListState::Changes> notified;
    QObject::connect(&work, &WorkListState::workListChanged,
                     [&](WorkListState::Changes changes) { notified.append(changes); });
    const ExecRebuildResult rebuilt = ExecRebuildWorkList(work, exec, progress);
    ASSERT_EQ(notified.size(), 1);
    EXPECT_FALSE(notified[0] & WorkListState::Membership);
    EXPECT_TRUE(notified[0] & WorkListState::Names);
    EXPECT_EQ(rebuilt.counted, 1);
    EXPECT_EQ(rebuilt.total, 3);
    EXPECT_EQ(work.HistoryStep(), 0);
    EXPECT_EQ(work.RedoSteps(), 0);
    struct Expected {
        const char* path;
        int state;
    };
    const Expected expected[] = {{"x2", 1}, {"b", 0}, {"c", 0}};
    // The plan's records keep no copy of the old paths beside the new ones:
    // each shares its entry's path as it is now.
    for (int row = 0; row < exec.count(); ++row) {
        const TLISTDATAEXEC& e = exec.at(row);
        EXPECT_EQ(e.sourcePath.constData(), work.at(e.workIndex).path.constData()) << row;
    }
    for (int i = 0; i < 3; ++i) {
        const TLISTDATAWORK& w = work.at(i);
        EXPECT_EQ(w.path, path(expected[i].path)) << i;
        EXPECT_EQ(w.state, expected[i].state) << i;
        EXPECT_EQ(w.status, -1) << i;
        ASSERT_EQ(work.history(i).size(), 1) << i;
        EXPECT_EQ(work.historyLevel(i, 0).name, fileNamePart(w.path)) << i;
        EXPECT_FALSE(work.historyLevel(i, 0).changed) << i;
    }
    // The rebuilt list checks clean: nothing is left to do.
    EXPECT_EQ(check(inPlace()).outcome, ExecCheckOutcome::NothingListed);
}

// The rebuild shows its progress over the whole list and lets events
// through on the way, but the disk has already changed: a request to stop
// does not leave the list half rebuilt.
class StopAskingProgress : public NullProgress {
public:
    void start(int count) override { started = count; }
    void step(int position) override { last = position; }
    void end() override { ++ended; }
    bool cancelRequested() override {
        ++asked;
        return true;
    }
    int started = -1, last = 0, ended = 0, asked = 0;
};

TEST_F(RenameRun, RebuildRunsToItsEndThroughAStopRequest) {
    write("a", "A");
    write("b", "B");
    take({"a", "b"});
    step({{"a", "x"}, {"b", "y"}});
    ASSERT_EQ(check(inPlace()).outcome, ExecCheckOutcome::Passed);
    ASSERT_TRUE(run().ok);

    StopAskingProgress stopping;
    const ExecRebuildResult rebuilt = ExecRebuildWorkList(work, exec, stopping);
    EXPECT_EQ(stopping.started, 2);
    EXPECT_EQ(stopping.last, 2);
    EXPECT_EQ(stopping.ended, 1);
    EXPECT_GT(stopping.asked, 0);
    EXPECT_EQ(rebuilt.counted, 2);
    EXPECT_EQ(work.at(0).path, path("x"));
    EXPECT_EQ(work.at(1).path, path("y"));
    EXPECT_EQ(work.HistoryStep(), 0);
}

// A copy without its name step copies nothing: the work list stays the
// list of the sources.
TEST_F(CopyRun, TimesWithoutTheCopyKeepTheWorkList) {
    step({{"a.txt", "a2.txt"}});
    editTimes(work, 0, QStringLiteral("2001/02/03 04:05:06"), {}, false);
    ASSERT_EQ(check(options(ExecCopyMode::Copy, false)).outcome, ExecCheckOutcome::Passed);
    ASSERT_TRUE(run(false, true).ok);
    const ExecRebuildResult rebuilt = ExecRebuildWorkList(work, exec, progress);
    EXPECT_EQ(rebuilt.folderText, path("top"));
    ASSERT_EQ(work.count(), 3);
    EXPECT_EQ(work.at(0).path, path("top/a.txt"));
    EXPECT_EQ(work.at(0).modifiedChanged, 0);
    EXPECT_EQ(work.currentName(0), QStringLiteral("a2.txt"));
    EXPECT_EQ(disk("dest"), DiskImage());
}

TEST_F(CopyRun, RebuildAfterDummyCopyKeepsTheCopiedEntries) {
    work.entry(2).state = WorkStateUnchecked; // b.txt is not taken: "チェック選択"
    step({{"a.txt", "a2.txt"}});
    ASSERT_EQ(check(options(ExecCopyMode::Dummy, false)).outcome, ExecCheckOutcome::Passed);
    ASSERT_TRUE(run().ok);
    WorkListState::Changes notified;
    QObject::connect(&work, &WorkListState::workListChanged,
                     [&](WorkListState::Changes changes) { notified |= changes; });
    const ExecRebuildResult rebuilt = ExecRebuildWorkList(work, exec, progress);
    EXPECT_TRUE(notified & WorkListState::Membership); // the entries not copied went
    EXPECT_EQ(rebuilt.counted, 2);
    EXPECT_EQ(rebuilt.total, 2);
    EXPECT_EQ(rebuilt.folderText, path("dest"));
    ASSERT_EQ(work.count(), 2);
    EXPECT_EQ(work.at(0).path, path("dest/a2.txt"));
    EXPECT_EQ(work.at(1).path, path("dest/folder"));
    EXPECT_EQ(work.at(1).kind, EntryKind::File);
    EXPECT_EQ(work.at(1).size, QStringLiteral("0"));
    EXPECT_EQ(work.currentName(0), QStringLiteral("a2.txt"));
}

} // namespace
