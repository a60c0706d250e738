// The checks before execution: forced changes and their pairing, duplicates,
// existing names, temporary names, forbidden characters, Shift-JIS and NFC,
// archives, cancel, and the findings handed back to the work list.

#include "execfixture.h"

#include "plugin-api/kaldroplugin.h"

#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// --- a small archive plug-in living in this test -----------------------------

struct FakeArchive {
    std::vector<std::u16string> names;
    bool busy = false;
    int firstCalls = 0;
    int renameResult = KALDRO_ARC_RENAME_OK;
    std::vector<std::pair<int, std::u16string>> renamed; // what arcRename was given
};
FakeArchive fake;

void fill(ARCFINDDATA* data, size_t index) {
    const std::u16string& name = fake.names[index];
    std::memcpy(data->nameBuffer, name.c_str(), (name.size() + 1) * sizeof(char16_t));
    data->reserved = static_cast<int32_t>(index);
}

int32_t fakeFindFirst(const char16_t*, ARCFINDDATA* data) {
    ++fake.firstCalls;
    if (fake.busy)
        return KALDRO_ARC_BUSY;
    if (fake.names.empty())
        return 1;
    fill(data, 0);
    return KALDRO_ARC_FOUND;
}
int32_t fakeFindNext(ARCFINDDATA* data) {
    const size_t next = static_cast<size_t>(data->reserved) + 1;
    if (next >= fake.names.size())
        return 1;
    fill(data, next);
    return KALDRO_ARC_FOUND;
}
void fakeFindClose(ARCFINDDATA*) {}
int32_t fakeRename(const char16_t*, int32_t count, ARCRENAMEITEM* items, int32_t, int32_t, ARCPROGRESSPROC) {
    for (int32_t i = 0; i < count; ++i) {
        const ARCRENAMEITEM item = items[i];
        fake.renamed.emplace_back(item.index, item.newName);
    }
    return fake.renameResult;
}
void fakeInit(PLUGININIT*) {}
void fakeFinish() {}

int32_t fakeEntry(ARCPLUGINTABLE* table) {
    std::memcpy(table->extBuffer, u".zip", sizeof(u".zip"));
    table->arcInit = &fakeInit;
    table->arcFindFirst = &fakeFindFirst;
    table->arcFindNext = &fakeFindNext;
    table->arcFindClose = &fakeFindClose;
    table->arcRename = &fakeRename;
    table->arcFinish = &fakeFinish;
    return KALDRO_PLUGIN_RESULT;
}

using Check = ExecTest;

// --- forced changes --------------------------------------------------------

TEST_F(Check, SwapIsAForcedChangeOnBothAndPasses) {
    write("a.txt", "A");
    write("b.txt", "B");
    take({"a.txt", "b.txt"});
    step({{"a.txt", "b.txt"}, {"b.txt", "a.txt"}});

    const ExecCheckResult result = check(inPlace());
    EXPECT_EQ(result.outcome, ExecCheckOutcome::Passed);
    EXPECT_TRUE(result.forceEnabled);
    EXPECT_TRUE(result.renameEnabled);
    EXPECT_FALSE(result.datesEnabled);
    EXPECT_EQ(result.row, 0); // forced changes point at their first row
    for (const char* name : {"a.txt", "b.txt"}) {
        EXPECT_EQ(row(name)->status, 5) << name;
        EXPECT_EQ(row(name)->state, 1) << name;
        EXPECT_EQ(row(name)->message, QStringLiteral("強制変更")) << name;
    }
    EXPECT_TRUE(exec.forced);
}

TEST_F(Check, CaseOnlyRenameIsNeitherForcedNorExisting) {
    write("a.txt", "A");
    take({"a.txt"});
    step({{"a.txt", "A.txt"}});
    const ExecCheckResult result = check(inPlace());
    EXPECT_EQ(result.outcome, ExecCheckOutcome::Passed);
    EXPECT_FALSE(result.forceEnabled);
    EXPECT_EQ(row("a.txt")->status, -1);
    EXPECT_TRUE(row("a.txt")->message.isEmpty());
}

// A file system that tells case apart can hold "x" and "X" side by side:
// renaming "x" to "X" then meets an existing file, not itself.
TEST_F(Check, CaseOnlyRenameOntoAnotherFileOfThatNameIsExisting) {
    write("x", "small");
    write("X", "capital");
    take({"x"});
    step({{"x", "X"}});
    const ExecCheckResult result = check(inPlace());
    EXPECT_EQ(result.outcome, ExecCheckOutcome::Failed);
    EXPECT_EQ(row("x")->status, 6);
    EXPECT_EQ(row("x")->message, QStringLiteral("同名ファイル存在"));
}

// In a folder of many entries the check reads the folder instead of looking
// up each target. What it reads is the folder at the time of the check: a
// target made after the take is found, and so is a taken temporary name;
// one made after the check stops the run at that entry, and nothing on
// disk is lost or replaced.
TEST_F(Check, ManyTargetsInOneFolderSeeTheFolderAsItIsAtTheCheck) {
    QStringList names;
    std::map<QString, QString> plan;
    DiskImage expected;
    for (int i = 0; i < 400; ++i) {
        names << QStringLiteral("a%1").arg(i, 3, 10, QLatin1Char('0'));
        write(names.last(), names.last().toUtf8());
        plan[names.last()] = QStringLiteral("b%1").arg(i, 3, 10, QLatin1Char('0'));
    }
    // Two entries swap names: forced changes, so every renamed entry also
    // needs its temporary name free.
    plan["a000"] = "a001";
    plan["a001"] = "a000";
    take(names);
    step(plan);
    write("b123", "made after the take");
    write("@a200", "leftover");
    ExecCheckResult result = check(inPlace());
    EXPECT_EQ(result.outcome, ExecCheckOutcome::Failed);
    EXPECT_EQ(row("a123")->status, 6);
    EXPECT_EQ(row("a123")->message, QStringLiteral("同名ファイル存在"));
    EXPECT_EQ(row("a200")->status, 7);
    EXPECT_EQ(row("a200")->message, QStringLiteral("強制変更失敗"));
    int findings = 0;
    for (const auto& e : exec.ExecList)
        findings += e->status >= 6 ? 1 : 0;
    EXPECT_EQ(findings, 2);

    // Without the leftovers and the swap the check passes; then a target
    // appears before the run.
    ASSERT_TRUE(QFile::remove(path("b123")));
    ASSERT_TRUE(QFile::remove(path("@a200")));
    plan["a000"] = "b000";
    plan["a001"] = "b001";
    work.WorkUndoGlobal();
    step(plan);
    result = check(inPlace());
    ASSERT_EQ(result.outcome, ExecCheckOutcome::Passed);
    write("b300", "made after the check");
    const ExecRunResult ran = run();
    EXPECT_FALSE(ran.ok);
    EXPECT_EQ(exec.at(ran.row).sourcePath, path("a300"));
    const DiskImage after = disk();
    EXPECT_EQ(after.size(), 401u);
    EXPECT_EQ(after.at("a300"), "a300");
    EXPECT_EQ(after.at("b300"), "made after the check");
    // The entries renamed before the stop carry their new names, the others
    // their old ones, each with its own content.
    int renamed = 0;
    for (const auto& e : exec.ExecList) {
        const std::string oldName = fileNamePart(e->sourcePath).toStdString();
        if (oldName == "a300")
            continue;
        const std::string newName = ExecNewName(work, *e).toStdString();
        EXPECT_EQ(after.count(newName), e->nameDone ? 1u : 0u) << oldName;
        EXPECT_EQ(after.count(oldName), e->nameDone ? 0u : 1u) << oldName;
        EXPECT_EQ(after.at(e->nameDone ? newName : oldName), oldName);
        renamed += e->nameDone ? 1 : 0;
    }
    EXPECT_GT(renamed, 0);
}

// Two sources that differ only in case: the wanting entry is paired with
// the source at exactly its target. "A" cannot move, but "z" wants the name
// of "a", which can, so "z" still runs.
TEST_F(Check, ForcedChangePairsTheExactSource) {
    write("a", "small");
    write("A", "capital");
    write("z", "zed");
    write("taken", "T");
    take({"a", "A", "z"});
    step({{"a", "p"}, {"A", "taken"}, {"z", "a"}});
    const ExecCheckResult result = check(inPlace());
    EXPECT_EQ(result.outcome, ExecCheckOutcome::Failed);
    EXPECT_EQ(row("A")->status, 6);
    EXPECT_EQ(row("z")->status, 5);
    EXPECT_EQ(row("z")->state, 1);
    EXPECT_EQ(row("a")->status, -1);
    ASSERT_TRUE(result.ignoreEnabled);
    ASSERT_TRUE(run().ok);
    EXPECT_EQ(disk(), DiskImage({{"A", "capital"}, {"a", "zed"}, {"p", "small"}, {"taken", "T"}}));
}

// b cannot move (its target exists), so a, which wants b's name, cannot
// either, although the existence check only ran after the forced-change check.
TEST_F(Check, BlockedEntryBlocksTheEntriesWantingItsName) {
    write("a", "1");
    write("b", "2");
    write("c", "3");
    write("taken", "4");
    take({"a", "b", "c"});
    step({{"a", "b"}, {"b", "c"}, {"c", "taken"}});
    const ExecCheckResult result = check(inPlace());
    EXPECT_EQ(result.outcome, ExecCheckOutcome::Failed);
    EXPECT_EQ(row("c")->status, 6);
    EXPECT_EQ(row("b")->state, -1);
    EXPECT_EQ(row("a")->state, -1);
    EXPECT_FALSE(result.ignoreEnabled); // nothing is left to run
    EXPECT_EQ(result.row, 2);           // no status 4: the first with status 6
}

// --- temporary names ---------------------------------------------------------

TEST_F(Check, TakenTemporaryNameFailsAndBlocksForcedChanges) {
    write("a", "1");
    write("b", "2");
    write("@a", "leftover");
    take({"a", "b"});
    step({{"a", "b"}, {"b", "a"}});
    const ExecCheckResult result = check(inPlace());
    EXPECT_EQ(result.outcome, ExecCheckOutcome::Failed);
    EXPECT_TRUE(result.focusPrefix);
    EXPECT_EQ(row("a")->message, QStringLiteral("強制変更失敗"));
    EXPECT_EQ(row("a")->status, 7);
    EXPECT_EQ(row("b")->status, 5);
    EXPECT_EQ(row("b")->state, -1);
}

// The temporary name of b ("@b") is where a is going: in the second pass b's
// temporary file would stand in a's way.
TEST_F(Check, TemporaryNameThatIsATargetOfThisRunIsTaken) {
    write("a", "1");
    write("b", "2");
    take({"a", "b"});
    step({{"a", "@b"}, {"b", "a"}});
    const ExecCheckResult result = check(inPlace());
    EXPECT_EQ(result.outcome, ExecCheckOutcome::Failed);
    EXPECT_EQ(row("b")->message, QStringLiteral("強制変更失敗"));
}

// Entries are decided in their order: p's temporary name "@p" is where r is
// going, so p fails; then p's own target "@q" no longer stands in the way of
// q's temporary name, as p is not renamed.
TEST_F(Check, TargetOfAnEntryThatFailedEarlierFreesATemporaryName) {
    for (const char* name : {"p", "q", "r"})
        write(name, name);
    take({"p", "q", "r"});
    step({{"p", "@q"}, {"q", "r"}, {"r", "@p"}});
    const ExecCheckResult result = check(inPlace());
    EXPECT_EQ(result.outcome, ExecCheckOutcome::Failed);
    EXPECT_EQ(row("p")->message, QStringLiteral("強制変更失敗"));
    EXPECT_EQ(row("q")->message, QStringLiteral("強制変更"));
    EXPECT_TRUE(row("r")->message.isEmpty());
}

TEST_F(Check, UnusablePrefixFallsBackToAt) {
    for (const QString& prefix : {QString(), QStringLiteral("x/"), QStringLiteral(".."),
                                  QStringLiteral("a\\"), QStringLiteral("?"), QStringLiteral("\t")})
        EXPECT_EQ(ExecUsablePrefix(prefix), QStringLiteral("@")) << prefix.toStdString();
    EXPECT_EQ(ExecUsablePrefix(QStringLiteral("~tmp.")), QStringLiteral("~tmp."));

    write("a", "1");
    write("b", "2");
    write("@a", "stays");
    take({"a", "b"});
    step({{"a", "b"}, {"b", "a"}});
    ExecOptions options = inPlace();
    options.forcePrefix = QStringLiteral("../");
    const ExecCheckResult result = check(options);
    EXPECT_EQ(result.prefix, QStringLiteral("@"));
    // The check used "@": the leftover "@a" is found.
    EXPECT_EQ(row("a")->message, QStringLiteral("強制変更失敗"));
}

// --- duplicates and existing names -------------------------------------------

TEST_F(Check, NamesDifferingInCaseAreDuplicates) {
    write("a", "1");
    write("b", "2");
    write("c", "3");
    take({"a", "b", "c"});
    step({{"a", "New.txt"}, {"b", "new.TXT"}});
    const quint64 revision = work.revision();
    const ExecCheckResult result = check(inPlace());
    // Findings are status marks: the work list's revision stays the checked one.
    EXPECT_EQ(work.revision(), revision);
    EXPECT_EQ(exec.revision, revision);
    EXPECT_EQ(result.outcome, ExecCheckOutcome::Failed);
    for (const char* name : {"a", "b"}) {
        EXPECT_EQ(row(name)->message, QStringLiteral("ファイル名重複")) << name;
        EXPECT_EQ(row(name)->status, 4) << name;
        EXPECT_EQ(row(name)->state, -1) << name;
    }
    EXPECT_FALSE(result.ignoreEnabled);
    // The findings went back to the work list.
    EXPECT_EQ(work.at(0).status, 4);
    EXPECT_EQ(work.at(2).status, -1);
}

TEST_F(Check, FindingsOfTheLastCheckAreResetByTheNext) {
    write("a", "1");
    write("b", "2");
    take({"a", "b"});
    step({{"a", "x:y"}, {"b", "c"}});
    write("c", "in the way");
    EXPECT_EQ(check(inPlace()).outcome, ExecCheckOutcome::Failed);
    EXPECT_EQ(work.at(0).status, 4);
    EXPECT_EQ(work.at(1).status, 6);

    step({{"x:y", "xy"}});
    ASSERT_TRUE(QFile::remove(path("c")));
    const ExecCheckResult result = check(inPlace());
    EXPECT_EQ(result.outcome, ExecCheckOutcome::Passed);
    EXPECT_EQ(exec.count(), 2); // both listed again: they still carry a change
    EXPECT_EQ(work.at(0).status, 0);
    EXPECT_EQ(work.at(1).status, 0);
}

// --- forbidden characters ----------------------------------------------------

TEST_F(Check, ForbiddenCharactersByMode) {
    struct Case {
        QString newName;
        bool copy;
        QString message; // empty: allowed
    };
    const Case cases[] = {
        {QStringLiteral("a\\b.txt"), false, QStringLiteral("使用禁止文字( \\ )")},
        {QStringLiteral("a\\b.txt"), true, {}},
        {QStringLiteral("a／b＼c：.txt"), false, {}}, // full-width forms are other characters
        {QStringLiteral("a/b"), true, QStringLiteral("使用禁止文字( / )")},
        {QStringLiteral("<a:b?>|\"*"), false, QStringLiteral("使用禁止文字( : * ? \" < > | )")},
        {QStringLiteral("..\\x.txt"), true, QStringLiteral("使用禁止文字( .. )")},
        {QStringLiteral("x\\..\\..\\y"), true, QStringLiteral("使用禁止文字( .. )")},
        {QStringLiteral("x\\\\y"), true, QStringLiteral("使用禁止文字( \\ )")},
        {QStringLiteral("\\y"), true, QStringLiteral("使用禁止文字( \\ )")},
        {QStringLiteral(".."), false, QStringLiteral("使用禁止文字( .. )")},
        {QString(), false, QStringLiteral("ファイル名なし")},
        {QString(), true, QStringLiteral("ファイル名なし")},
        {QStringView(u"bad\xDC80").toString(), false, QStringLiteral("使用禁止文字( U+DC80 )")},
    };
    write("src", "1");
    makeFolder("dest");
    take({"src"});
    for (const Case& c : cases) {
        step({{work.currentName(0), c.newName}});
        check(c.copy ? copyTo("dest") : inPlace());
        ASSERT_EQ(exec.count(), 1);
        EXPECT_EQ(exec.at(0).message, c.message) << c.newName.toStdString() << (c.copy ? " copy" : "");
        EXPECT_EQ(exec.at(0).status, c.message.isEmpty() ? -1 : 4) << c.newName.toStdString();
        work.WorkUndoAllGlobal();
    }
}

// A name on disk that is not valid UTF-8 can be listed but not renamed.
TEST_F(Check, NameThatIsNotUtf8CannotBeRenamed) {
    const QByteArray bytes = QFile::encodeName(root) + "/bad\xff";
    const int fd = ::open(bytes.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
    std::vector<FileSystem::Entry> entries;
    ASSERT_TRUE(FileSystem::listFolder(root, entries));
    ASSERT_EQ(entries.size(), 1u);
    ASSERT_TRUE(entries[0].invalidName);
    take({entries[0].name});
    step({{entries[0].name, QStringLiteral("good")}});
    EXPECT_EQ(check(inPlace()).outcome, ExecCheckOutcome::Failed);
    EXPECT_EQ(exec.at(0).message, QStringLiteral("使用禁止文字( U+DCFF )"));
}

// --- Shift-JIS and NFC ---------------------------------------------------------

TEST_F(Check, ShiftJisCheckOfUnchangedCheckedEntries) {
    write("한.txt", "1");
    write("あ.txt", "2");
    write("x", "3");
    take({"한.txt", "あ.txt", "x"});
    step({{"x", "y"}});
    ExecOptions options = inPlace();
    options.chkSjis = 1;
    const ExecCheckResult result = check(options);
    EXPECT_EQ(result.outcome, ExecCheckOutcome::Failed);
    // The displayable unchanged entry left the list; the other stays as an error.
    ASSERT_EQ(exec.count(), 2);
    EXPECT_EQ(row("한.txt")->state, -1);
    EXPECT_EQ(row("한.txt")->status, 6);
    EXPECT_EQ(row("한.txt")->message, QStringLiteral("ShiftJIS表示不可( 한 )"));
    EXPECT_EQ(row("x")->status, -1);
    EXPECT_TRUE(result.ignoreEnabled);
}

TEST_F(Check, ShiftJisFindingListsCodePointsOnce) {
    write("x", "1");
    take({"x"});
    step({{"x", QStringLiteral("😀a😀한.txt")}});
    ExecOptions options = inPlace();
    options.chkSjis = 2; // a warning: the entry stays executable
    const ExecCheckResult result = check(options);
    EXPECT_EQ(result.outcome, ExecCheckOutcome::Failed);
    EXPECT_EQ(exec.at(0).message, QStringLiteral("ShiftJIS表示不可( 😀 한 )"));
    EXPECT_EQ(exec.at(0).status, 7);
    EXPECT_EQ(exec.at(0).state, 1);
    EXPECT_TRUE(result.ignoreEnabled);
}

TEST_F(Check, DecomposedNameIsNotNormalized) {
    write("x", "1");
    take({"x"});
    step({{"x", QStringLiteral("か\u3099.txt")}});
    ExecOptions options = inPlace();
    options.chkSjis = 1;
    check(options);
    EXPECT_EQ(exec.at(0).message, QStringLiteral("NFC非正規化( サロゲートペア )"));
    EXPECT_EQ(exec.at(0).status, 6);
}

// --- copies --------------------------------------------------------------------

TEST_F(Check, CopyTargetThatExistsIsAnErrorWithoutTemporaryNames) {
    write("a", "1");
    write("b", "2");
    write("dest/b2", "there");
    take({"a", "b"});
    step({{"a", "b2"}, {"b", "a2"}});
    const ExecCheckResult result = check(copyTo("dest"));
    EXPECT_EQ(result.outcome, ExecCheckOutcome::Failed);
    EXPECT_EQ(row("a")->status, 6);
    EXPECT_EQ(row("a")->message, QStringLiteral("同名ファイル存在"));
    EXPECT_EQ(row("b")->status, -1);
    EXPECT_FALSE(result.forceEnabled);
    EXPECT_TRUE(result.ignoreEnabled);
}

TEST_F(Check, MissingCopyDestinationBecomesTheCurrentFolder) {
    write("a", "1");
    take({"a"});
    // Unchanged, copied into its own folder: it meets itself.
    const ExecCheckResult result = check(copyTo("nowhere"));
    EXPECT_EQ(result.copyDestination, root);
    EXPECT_EQ(exec.count(), 0); // copy of changed entries only: nothing listed
    ExecOptions options = copyTo("nowhere");
    options.copyCheckedOnly = true;
    check(options);
    EXPECT_EQ(row("a")->status, 6);
}

TEST_F(Check, CopyWithSubPathsFindsDuplicatesAcrossFolders) {
    write("top/sub/x.txt", "1");
    write("top/y.txt", "2");
    makeFolder("dest");
    take({"x.txt"}, "top/sub");
    take({"y.txt"}, "top");
    step({{"y.txt", "sub\\x.txt"}});
    ExecOptions options = copyTo("dest");
    options.folderText = path("top");
    options.copyKeepPath = true;
    options.copyCheckedOnly = true;
    EXPECT_EQ(check(options).outcome, ExecCheckOutcome::Failed);
    EXPECT_EQ(row("x.txt")->message, QStringLiteral("ファイル名重複"));
    EXPECT_EQ(row("y.txt")->message, QStringLiteral("ファイル名重複"));
    options.copyKeepPath = false; // then they land in different places
    EXPECT_EQ(check(options).outcome, ExecCheckOutcome::Passed);
}

// What the run would fail on half-way is found before anything is touched.
TEST_F(Check, NamesLongerThanTheFileSystemHoldsAreFindings) {
    const QString fits(255, u'a');
    struct Case {
        QString newName;
        bool copy;
        QString message; // empty: allowed
    };
    const Case cases[] = {
        {fits, false, {}},
        {fits + u'a', false, QStringLiteral("ファイル名長超過( 256バイト )")},
        {QString(86, QChar(0x3042)), false,
         QStringLiteral("ファイル名長超過( 258バイト )")}, // "あ" is 3 bytes
        {fits + QStringLiteral("\\") + fits, true, {}},
        {QStringLiteral("dir\\") + fits + u'a', true, QStringLiteral("ファイル名長超過( 256バイト )")},
    };
    write("src", "1");
    makeFolder("dest");
    take({"src"});
    for (const Case& c : cases) {
        step({{work.currentName(0), c.newName}});
        const ExecCheckResult result = check(c.copy ? copyTo("dest") : inPlace());
        EXPECT_EQ(exec.at(0).message, c.message) << c.newName.size() << (c.copy ? " copy" : "");
        EXPECT_EQ(result.outcome, c.message.isEmpty() ? ExecCheckOutcome::Passed : ExecCheckOutcome::Failed);
        work.WorkUndoAllGlobal();
    }
    EXPECT_EQ(disk(), (DiskImage{{"dest", "<dir>"}, {"src", "1"}}));
}

TEST_F(Check, TemporaryNameLongerThanTheFileSystemHoldsFailsTheForcedChanges) {
    const QString longName(255, u'l');
    write(longName, "L");
    write("s", "S");
    take({longName, "s"});
    step({{longName, "s"}, {"s", longName}});
    const ExecCheckResult result = check(inPlace());
    EXPECT_EQ(result.outcome, ExecCheckOutcome::Failed);
    EXPECT_TRUE(result.focusPrefix);
    EXPECT_EQ(row(longName)->message, QStringLiteral("強制変更失敗( ファイル名長超過 )"));
    EXPECT_EQ(row(longName)->state, -1);
    EXPECT_EQ(row("s")->state, -1); // its forced change cannot be carried out either
    EXPECT_FALSE(result.ignoreEnabled);
    run(); // nothing is left to run: no file is moved aside half-way
    EXPECT_EQ(disk(), (DiskImage{{longName.toStdString(), "L"}, {"s", "S"}}));
}

TEST_F(Check, CopyNeedsFoldersWhereFilesWouldBe) {
    write("a", "A");
    write("b", "B");
    write("c", "C");
    makeFolder("f");
    write("dest/y", "there");
    take({"a", "b", "c", "f"});
    // "x" beside "x\z"; "y\w" below a file of the destination.
    step({{"a", "x"}, {"b", "x\\z"}, {"c", "y\\w"}, {"f", "g"}});
    EXPECT_EQ(check(copyTo("dest")).outcome, ExecCheckOutcome::Failed);
    EXPECT_EQ(row("a")->message, QStringLiteral("ファイル名重複"));
    EXPECT_EQ(row("b")->message, QStringLiteral("ファイル名重複"));
    EXPECT_EQ(row("b")->status, 4);
    EXPECT_EQ(row("c")->message, QStringLiteral("同名ファイル存在"));
    EXPECT_EQ(row("c")->status, 6);
    EXPECT_EQ(row("f")->state, 1);

    // A folder copy is a folder another copy may land in; its dummy copy is a file.
    work.WorkUndoAllGlobal();
    step({{"f", "x"}, {"b", "x\\z"}});
    EXPECT_EQ(check(copyTo("dest")).outcome, ExecCheckOutcome::Passed);
    EXPECT_EQ(check(copyTo("dest", ExecCopyMode::Dummy)).outcome, ExecCheckOutcome::Failed);
    EXPECT_EQ(row("f")->message, QStringLiteral("ファイル名重複"));
    EXPECT_EQ(disk("dest"), (DiskImage{{"y", "there"}}));
    ASSERT_EQ(check(copyTo("dest")).outcome, ExecCheckOutcome::Passed);
    ASSERT_TRUE(run().ok);
    EXPECT_EQ(disk("dest"), (DiskImage{{"x", "<dir>"}, {"x/z", "B"}, {"y", "there"}}));
}

TEST_F(Check, CopyKeepingANameThatIsNotUtf8IsAFinding) {
    const QByteArray bytes = QFile::encodeName(root) + "/bad\xff";
    const int fd = ::open(bytes.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
    makeFolder("dest");
    std::vector<FileSystem::Entry> entries;
    ASSERT_TRUE(FileSystem::listFolder(root, entries));
    take({entries[0].name});
    ExecOptions options = copyTo("dest");
    options.copyCheckedOnly = true; // the ticked entry is copied under its own name
    EXPECT_EQ(check(options).outcome, ExecCheckOutcome::Failed);
    EXPECT_EQ(exec.at(0).message, QStringLiteral("使用禁止文字( U+DCFF )"));
    EXPECT_EQ(exec.at(0).state, -1);
}

TEST_F(Check, RunRefusesAWorkListChangedSinceTheCheck) {
    write("a", "A");
    write("b", "B");
    take({"a", "b"});
    step({{"a", "x"}});
    ASSERT_EQ(check(inPlace()).outcome, ExecCheckOutcome::Passed);
    // Another name after the check: the plan no longer says what the list does.
    step({{"b", "y"}});
    const ExecRunResult refused = run();
    EXPECT_FALSE(refused.ok);
    EXPECT_TRUE(refused.stale);
    EXPECT_EQ(disk(), (DiskImage{{"a", "A"}, {"b", "B"}}));
    ASSERT_EQ(check(inPlace()).outcome, ExecCheckOutcome::Passed);
    EXPECT_TRUE(run().ok);
    EXPECT_EQ(disk(), (DiskImage{{"x", "A"}, {"y", "B"}}));
}

TEST_F(Check, TimesOnlyPassWithoutChecks) {
    write("a", "1");
    take({"a"});
    TLISTDATAWORK& w = work.entry(0);
    w.modified = QStringLiteral("2001/02/03 04:05:06");
    w.modifiedChanged = 1;
    w.status = 0;
    work.notifyChanged(WorkListState::ChangeFlags);
    const ExecCheckResult result = check(inPlace());
    EXPECT_EQ(result.outcome, ExecCheckOutcome::Passed);
    EXPECT_TRUE(result.datesEnabled);
    EXPECT_FALSE(result.renameEnabled);
    EXPECT_EQ(exec.at(0).status, -1);
}

TEST_F(Check, NothingChangedListsNothing) {
    write("a", "1");
    take({"a"});
    EXPECT_EQ(check(inPlace()).outcome, ExecCheckOutcome::NothingListed);
    EXPECT_FALSE(exec.checked);
}

// --- cancel ----------------------------------------------------------------------

class CancellingProgress : public NullProgress {
public:
    explicit CancellingProgress(int allowed)
        : allowed_(allowed) {}
    bool cancelRequested() override { return --allowed_ < 0; }

private:
    int allowed_;
};

TEST_F(Check, CancelledCheckNeverPasses) {
    for (int i = 0; i < 20; ++i)
        write(QStringLiteral("f%1").arg(i), "x");
    QStringList names;
    std::map<QString, QString> plan;
    for (int i = 0; i < 20; ++i) {
        names << QStringLiteral("f%1").arg(i);
        plan[names.last()] = QStringLiteral("g%1").arg(i);
    }
    take(names);
    step(plan);
    for (const int allowed : {0, 5, 25, 45}) {
        CancellingProgress cancelling(allowed);
        const ExecCheckResult result = ExecCheck(exec, work, inPlace(), cancelling);
        EXPECT_EQ(result.outcome, ExecCheckOutcome::Cancelled) << allowed;
        EXPECT_FALSE(result.ignoreEnabled);
        EXPECT_FALSE(exec.checked);
        // And nothing can be executed on it.
        EXPECT_FALSE(run().ok);
    }
    EXPECT_EQ(disk().size(), 20u);
    EXPECT_EQ(disk().count("f0"), 1u);
}

// --- archives ----------------------------------------------------------------------

class ArchiveCheck : public ExecTest {
protected:
    void SetUp() override {
        ExecTest::SetUp();
        fake = FakeArchive();
        ASSERT_TRUE(arcHost.bindPlugin(QStringLiteral("arc_fake.so"), &fakeEntry));
        write("a.zip", ""); // the fake lists its names whatever the file holds
    }
    void takeArchive(const QStringList& names) {
        fake.names.clear();
        for (int i = 0; i < names.size(); ++i) {
            fake.names.push_back(names[i].toStdU16String());
            work.WorkAdd(QString(), EntryKind::File, i, names[i], QStringLiteral("1"),
                         QStringLiteral("2020/01/01 00:00:00"), QStringLiteral("----"), false);
        }
    }
    ExecOptions archive(bool sort = false) const {
        ExecOptions options;
        options.folderWorkList = false;
        options.archiveSort = sort;
        options.folderText = path("a.zip");
        return options;
    }
};

TEST_F(ArchiveCheck, DuplicatesAreWarningsAndNamesInTheArchiveExist) {
    takeArchive({"d/a.txt", "d/b.txt", "c.txt", "e.txt", "f.txt"});
    step({{"d/a.txt", "X.txt"}, {"d/b.txt", "x.TXT"}, {"e.txt", "C.txt"}, {"f.txt", "d/a.txt"}});
    const ExecCheckResult result = check(archive());
    EXPECT_EQ(result.outcome, ExecCheckOutcome::Failed);
    EXPECT_EQ(row("d/a.txt")->status, 7);
    EXPECT_EQ(row("d/a.txt")->state, 1);
    EXPECT_EQ(row("d/a.txt")->message, QStringLiteral("ファイル名重複"));
    EXPECT_EQ(row("e.txt")->message, QStringLiteral("同名ファイル存在")); // c.txt stays
    EXPECT_EQ(row("e.txt")->status, 7);
    EXPECT_TRUE(row("f.txt")->message.isEmpty()); // d/a.txt moves away
    EXPECT_TRUE(result.ignoreEnabled);
}

TEST_F(ArchiveCheck, SortedRenameMeetsNamesThatStay) {
    takeArchive({"a", "b", "c"});
    step({{"a", "c"}});
    const ExecCheckResult result = check(archive(true));
    EXPECT_EQ(result.outcome, ExecCheckOutcome::Failed);
    EXPECT_EQ(exec.count(), 3); // every entry of a sorted archive rename
    EXPECT_EQ(row("a")->message, QStringLiteral("同名ファイル存在"));
    EXPECT_TRUE(result.ignoreEnabled); // warnings only: all entries can still run
}

TEST_F(ArchiveCheck, AlwaysBusyArchiveGivesNoNames) {
    takeArchive({"a", "b"});
    fake.busy = true;
    step({{"a", "b2"}, {"b", "a"}}); // "a" is free anyway; "b2" would be taken if listed
    fake.names.push_back(u"b2");
    const ExecCheckResult result = check(archive());
    EXPECT_EQ(fake.firstCalls, 11);
    EXPECT_EQ(waits, 10);
    EXPECT_EQ(result.outcome, ExecCheckOutcome::Passed);
}

// Items address entries by their number in the listing of the take: an
// archive changed since would get the wrong entry renamed.
TEST_F(ArchiveCheck, EntriesMovedOrRemovedSinceTheTakeAreErrors) {
    for (const bool sort : {false, true}) {
        SCOPED_TRACE(sort ? "sorted" : "in place");
        work.WorkReset();
        takeArchive({"a", "b", "c"});
        step({{"a", "x"}, {"c", "z"}});
        fake.names = {u"b", u"a"}; // reordered, and "c" removed
        const ExecCheckResult result = check(archive(sort));
        EXPECT_EQ(result.outcome, ExecCheckOutcome::Failed);
        for (const char* name : {"a", "c"}) {
            EXPECT_EQ(row(name)->message, QStringLiteral("アーカイブ内容変更")) << name;
            EXPECT_EQ(row(name)->status, 4) << name;
            EXPECT_EQ(row(name)->state, -1) << name;
        }
        EXPECT_FALSE(result.ignoreEnabled);
        fake.renamed.clear();
        run();
        for (const auto& [index, name] : fake.renamed)
            EXPECT_NE(name, u"x"); // nothing renamed by a number that now names another entry
    }
}

TEST_F(ArchiveCheck, ArchiveGetsNoTimeOrAttributeSteps) {
    takeArchive({"a"});
    TLISTDATAWORK& w = work.entry(0);
    w.modifiedChanged = 1;
    w.attributesChanged = 1;
    w.status = 0;
    work.notifyChanged(WorkListState::ChangeFlags);
    const ExecCheckResult result = check(archive());
    EXPECT_FALSE(result.datesEnabled);
    EXPECT_FALSE(result.attributesEnabled);
}

TEST_F(ArchiveCheck, RenameGoesThroughThePlugInAndTheWorkListTakesTheNewListing) {
    takeArchive({"a", "b", "c"});
    step({{"a", "x"}});
    ASSERT_EQ(check(archive()).outcome, ExecCheckOutcome::Passed);
    ASSERT_TRUE(run().ok);
    ASSERT_EQ(fake.renamed.size(), 1u);
    EXPECT_EQ(fake.renamed[0], std::make_pair(0, std::u16string(u"x")));

    const ExecRebuildResult rebuilt = ExecRebuildWorkList(work, exec, progress, {"b", "c", "x"});
    EXPECT_EQ(rebuilt.counted, 1);
    EXPECT_EQ(work.at(0).path, QStringLiteral("x"));
    EXPECT_EQ(work.at(0).archiveIndex, 2);
    EXPECT_EQ(work.at(1).archiveIndex, 0);
    EXPECT_EQ(work.at(1).state, 0);
}

// An entry the new listing does not hold (the plug-in did not rename it as
// asked) keeps no stale number: it is an error and unticked.
TEST_F(ArchiveCheck, EntryMissingFromTheNewListingIsMarked) {
    takeArchive({"a", "b", "c"});
    step({{"a", "x"}});
    ASSERT_EQ(check(archive()).outcome, ExecCheckOutcome::Passed);
    ASSERT_TRUE(run().ok);
    const ExecRebuildResult rebuilt = ExecRebuildWorkList(work, exec, progress, {"a", "b", "c"});
    EXPECT_EQ(rebuilt.unmatched, 1);
    EXPECT_EQ(rebuilt.counted, 0);
    EXPECT_EQ(work.at(0).path, QStringLiteral("x"));
    EXPECT_EQ(work.at(0).status, 4);
    EXPECT_EQ(work.at(0).state, 0);
    EXPECT_EQ(work.at(2).archiveIndex, 2);
}

// A sorted archive rename rewrites every entry: afterwards all of them stay
// ticked and count as carried out, not only the renamed ones.
TEST_F(ArchiveCheck, SortedRenameKeepsEveryEntryTicked) {
    takeArchive({"a", "b", "c"});
    step({{"b", "x"}});
    ASSERT_EQ(check(archive(true)).outcome, ExecCheckOutcome::Passed);
    ASSERT_TRUE(run().ok);

    const ExecRebuildResult rebuilt = ExecRebuildWorkList(work, exec, progress, {"a", "c", "x"});
    EXPECT_EQ(rebuilt.counted, 3);
    EXPECT_EQ(rebuilt.total, 3);
    for (int i = 0; i < work.count(); ++i) {
        EXPECT_EQ(work.at(i).state, 1) << i;
        EXPECT_EQ(work.at(i).status, -1) << i;
    }
    EXPECT_EQ(work.at(1).path, QStringLiteral("x"));
    EXPECT_EQ(work.at(1).archiveIndex, 2);
    EXPECT_EQ(work.at(2).archiveIndex, 1);
}

TEST_F(ArchiveCheck, FailingPlugInFailsTheRun) {
    takeArchive({"a", "b"});
    step({{"a", "x"}});
    ASSERT_EQ(check(archive()).outcome, ExecCheckOutcome::Passed);
    fake.renameResult = 1;
    const ExecRunResult result = run();
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.row, 0);
    EXPECT_EQ(exec.at(0).message, QStringLiteral("リネーム失敗"));
}

// --- progress labels ---------------------------------------------------------------

class LabelProgress : public NullProgress {
public:
    void setLabel(const QString& text) override { labels << text; }
    QStringList labels;
};

TEST_F(Check, ProgressLabelsOfTheCheckAndTheRun) {
    write("a", "1");
    write("b", "2");
    take({"a", "b"});
    step({{"a", "b"}, {"b", "a"}});
    LabelProgress labels;
    ExecOptions options = inPlace();
    options.chkSjis = 1;
    ASSERT_EQ(ExecCheck(exec, work, options, labels).outcome, ExecCheckOutcome::Passed);
    EXPECT_EQ(labels.labels,
              QStringList({"ShiftJIS表示不可チェック", "使用禁止文字チェック", "ファイル名重複チェック",
                           "強制変更チェック", "同名ファイル存在チェック", "仮リネームチェック"}));
    labels.labels.clear();
    ASSERT_TRUE(ExecRun(exec, work, ExecTargets{false, false, true}, labels).ok);
    EXPECT_EQ(labels.labels, QStringList({"強制変更", "リネーム"}));
}

} // namespace
