/*
 * Tests how the settings file and data file are opened at startup and saved at close. A run starts
 * with openStartupFiles, which settles any leftover copy of the data file, migrates old formats to
 * UTF-16, keeps unreadable files aside as dated .bak copies, and reads the lists from the pages
 * the settings select. readDataAtStartup then hands the sections to caller hooks in a fixed order.
 * At close, saveFilesAtClose writes only the lists whose writers report a change, and saves each
 * file on its own, so one failure neither blocks nor hides the other. Links are written through,
 * and folders, FIFOs and devices are never touched.
 */
#include "settings/datafile.h"
#include "settings/settingsfile.h"

#include "settingstestutil.h"

#include <QFileInfo>

#include <functional>

#include <sys/stat.h>

namespace {

// Data in the current format: a Macro group tree, one MacroR item, an empty ReplaceR3 list on page
// 3 and an Unknown section. Tests check that the Unknown section survives every rewrite and
// repair.
const QStringList storedData = {"[Version]",   "No=52",      "[Macro]",   "G1Name=[基本]",
                                "G1Item1=N",   "G1Count=1",  "Count=1",   "[MacroR]",
                                "Count=1",     "R1C=/名前/", "R1F=/<N>/", "R1E=//",
                                "[ReplaceR3]", "Count=0",    "[Unknown]", "Anything=kept"};

// The fixture gets its program folder and the paths of both files from ProgramFolder, and adds
// helpers for the leftover copy and for list writers.
class DataFileTest : public ProgramFolder {
protected:
    // This is where the data file's leftover copy lives. The save code also uses this path, so a
    // folder placed here makes the data save fail.
    QString leftover() const { return dataLeftoverPath(datPath()); }

    // A writer for one kind that writes one item when `changed`.
    static RegListWriter writer(bool changed, const QString& name) {
        // A returned false means the list is unchanged and its section is left exactly as read. A
        // true result replaces the whole section.
        return [changed, name](IniDocument& data, const QString& section) {
            if (!changed)
                return false;
            // The section is erased before it is written, so no keys survive from the old list. A
            // rewritten section also moves to the end of the file, as
            // OnlyChangedListsAreWrittenIntoTheirCurrentPages expects.
            data.eraseSection(section);
            data.writeInteger(section, QStringLiteral("Count"), 1);
            // EscapeText wraps the name in slashes and escapes a line break as \n. For example,
            // "置換\n二行" is stored as /置換\n二行/.
            data.writeString(section, QStringLiteral("R1C"), EscapeText(name));
            return true;
        };
    }
};

TEST_F(DataFileTest, LeftoverCopyIsCleanedUpInItsFourCases) {
    // The two files differ in their list section, so the data file's final content shows which one
    // won.
    const QByteArray data = utf16File({"[Version]", "No=52", "[MacroR]", "Count=0"});
    const QByteArray copy = utf16File({"[Version]", "No=52", "[FilterR]", "Count=0"});
    struct Case {
        bool dataThere;
        bool copyThere;
        DataLeftover result;
        QByteArray dataAfter;
    };
    // With both files present, the copy is deleted and the data file stays. With only the copy, it
    // is renamed to become the data file. With only the data file, or with neither, nothing
    // happens.
    const Case cases[] = {
        {true, true, DataLeftover::Deleted, data},
        {true, false, DataLeftover::None, data},
        {false, true, DataLeftover::Renamed, copy},
        {false, false, DataLeftover::None, QByteArray("<unreadable>")},
    };
    for (const Case& c : cases) {
        // Only the data file is removed between cases, because each case expects cleanDataLeftover
        // to have already removed the copy.
        QFile::remove(datPath());
        if (c.dataThere)
            writeBytes(datPath(), data);
        if (c.copyThere)
            writeBytes(leftover(), copy);
        // The two flags are streamed so a failure names the case.
        EXPECT_EQ(cleanDataLeftover(datPath()), c.result) << c.dataThere << c.copyThere;
        EXPECT_FALSE(QFileInfo::exists(leftover()));
        // In the last case no data file exists, so this compares against whatever readBytes gives
        // for a missing file.
        EXPECT_EQ(readBytes(datPath()), c.dataAfter);
    }
}

TEST_F(DataFileTest, LeftoverThatCannotBeRemovedStays) {
    writeBytes(datPath(), utf16File(storedData));
    // A folder at the leftover path cannot be removed like a file, so openStartupFiles reports
    // Kept and still reads the data file untouched.
    ASSERT_TRUE(QDir().mkdir(leftover()));
    const StartupFiles files = openStartupFiles(iniPath(), datPath());
    EXPECT_EQ(files.leftover, DataLeftover::Kept);
    EXPECT_TRUE(QFileInfo(leftover()).isDir());
    EXPECT_EQ(files.data.lines(), storedData);
}

TEST_F(DataFileTest, TableListsAreReadFromThePagesTheSettingsShow) {
    // PageR IdxN holds the page of list kind N. Here kind 1 is on page 3 and kind 2 is on page 12.
    // Kind 0 has no key, so it uses page 0.
    writeBytes(iniPath(), utf16File({"[Version]", "No=52", "[PageR]", "Idx1=3", "Idx2=12"}));
    // Both ReplaceR and ReplaceR3 hold one item, so the name of the item read shows which page was
    // used.
    writeBytes(datPath(), utf16File({"[Version]", "No=52", "[MacroR]", "Count=1", "R1C=/名前/", "R1F=/<N>/",
                                     "R1E=//", "[ReplaceR]", "Count=1", "R1C=/page 0/", "[ReplaceR3]",
                                     "Count=1", "R1C=/page 3/", "R1B=/a/", "R1A=/b/", "R1O=/0/"}));
    const StartupFiles files = openStartupFiles(iniPath(), datPath());
    // A page outside 0 to 9 is page 0, as the window reads it.
    const QString sections[] = {"MacroR", "ReplaceR3", "FilterR", "RegularR"};
    for (int kind = RegMacro; kind < RegScript; ++kind) {
        const StartupFiles::ListRead& list = files.lists.at(size_t(kind));
        EXPECT_EQ(list.section, sections[kind]);
        // Each list read at startup must equal a direct ReadRegisteredItems call on the same
        // section.
        EXPECT_EQ(list.items, ReadRegisteredItems(kind, files.data, sections[kind])) << kind;
    }
    ASSERT_EQ(files.lists.at(RegReplace).items.size(), 1);
    // "page 3" comes from ReplaceR3 with its slashes removed. This proves the page-0 ReplaceR
    // section was skipped.
    EXPECT_EQ(files.lists.at(RegReplace).items.first().name, "page 3");
}

TEST_F(DataFileTest, LeftoverOfAnOlderFormatBecomesTheDataFileAndIsMigrated) {
    // The leftover copy is the only file present, and it is in format 3 with ANSI bytes.
    writeBytes(leftover(), ansiFile("[Version]\nNo=3\n[MacroR]\nCount=1\nR1C=/\x8E\xCA/\n"));
    const StartupFiles files = openStartupFiles(iniPath(), datPath());
    EXPECT_EQ(files.leftover, DataLeftover::Renamed);
    EXPECT_FALSE(QFileInfo::exists(leftover()));
    // After the rename, the copy is rewritten as UTF-16 with format 52. The ANSI name is converted
    // to the character shown.
    EXPECT_EQ(readBytes(datPath()), utf16File({"[Version]", "No=52", "[MacroR]", "Count=1", "R1C=/写/"}));
}

TEST_F(DataFileTest, Format3AnsiFileIsResavedOnceInUtf16AndOtherwiseUnchanged) {
    // CP932 text with a backslash as the second byte of ソ; no format number
    // also means format 3.
    for (const char* version : {"[Version]\nNo=3\n", ""}) {
        // The trail byte that is a backslash must not be read as an escape. The tab and the
        // backslashes in the values must also pass through unchanged.
        writeBytes(datPath(), ansiFile((QByteArray(version) +
                                        "[Regular]\nG1Name=[\x83\x5C]\nG1Item1=\\d+\tdigits\nG1Count=1\n"
                                        "Count=1\n[ScriptR2]\nN1=a\\b\nF1=a\\b.vbs\nP1=FIF\nCount=1\n")
                                           .constData()));
        const StartupFiles files = openStartupFiles(iniPath(), datPath());
        EXPECT_EQ(files.problems, QString());
        // Only the encoding and the format number change. Every other line keeps its text and
        // order.
        QStringList expected = {"[Regular]",  "G1Name=[ソ]", "G1Item1=\\d+\tdigits", "G1Count=1", "Count=1",
                                "[ScriptR2]", "N1=a\\b",     "F1=a\\b.vbs",          "P1=FIF",    "Count=1"};
        // An existing Version section is updated where it stands. Without one, the new section is
        // appended after the rest.
        if (*version)
            expected = QStringList({"[Version]", "No=52"}) + expected;
        else
            expected << "[Version]"
                     << "No=52";
        // The file on disk is rewritten in UTF-16 on this start, and the in-memory document
        // matches it line for line.
        EXPECT_EQ(readBytes(datPath()), utf16File(expected)) << version;
        EXPECT_EQ(files.data.lines(), expected);
    }
}

TEST_F(DataFileTest, MissingDataFileIsCreatedWithItsFormatOnly) {
    // Neither file exists, and no leftover copy exists either.
    const StartupFiles files = openStartupFiles(iniPath(), datPath());
    EXPECT_EQ(files.leftover, DataLeftover::None);
    // A missing data file is created holding only the current format number.
    EXPECT_EQ(readBytes(datPath()), utf16File({"[Version]", "No=52"}));
}

TEST_F(DataFileTest, StartupReadsInItsOrderFromTheCurrentPages) {
    writeBytes(datPath(), utf16File(storedData));
    const StartupFiles files = openStartupFiles(iniPath(), datPath());
    MainSettings settings = readSettings(files.settings);
    settings.window.MacExpand = QStringLiteral("-");
    settings.window.FilExpand = QStringLiteral("+");
    settings.window.RegExpand = QStringLiteral("-+");
    // CurrentPage holds one page per list kind. Kind 3 on page 1 gives RegularR1, kind 4 on page 9
    // gives ScriptR9, and kind 5 on page 2 gives MultiR2.
    settings.pages.CurrentPage = {0, 3, 0, 1, 9, 2};

    QStringList calls;
    DataReadHooks hooks;
    // Each hook appends a line to calls so the order of the whole startup read can be compared at
    // once.
    hooks.readGroupTree = [&](GroupTreeKind kind, const IniDocument& data, const QString& expansion) {
        calls.append(QStringLiteral("tree %1 %2").arg(groupTreeSection(kind), expansion));
        if (kind == GroupTreeKind::Macro) {
            // The tree hook sees the same document that was loaded, including its non-ASCII group
            // name.
            EXPECT_EQ(data.readString(QStringLiteral("Macro"), QStringLiteral("G1Name")), "[基本]");
        }
    };
    hooks.applyHistory = [&](HistoryKind kind) { calls.append(QStringLiteral("history %1").arg(int(kind))); };
    hooks.readRegisteredList = [&](int kind, const IniDocument&, const QString& section) {
        calls.append(QStringLiteral("list %1 %2").arg(kind).arg(section));
    };
    readDataAtStartup(files.data, settings, hooks);
    // Each group tree is read before its list, and each history is applied between lists. The
    // replace, script and multi lists have no tree of their own.
    EXPECT_EQ(calls,
              QStringList({"tree Macro -", "history 0", "list 0 MacroR", "history 1", "list 1 ReplaceR3",
                           "tree Filter +", "list 2 FilterR", "tree Regular -+", "history 2",
                           "list 3 RegularR1", "list 4 ScriptR9", "list 5 MultiR2", "history 3"}));

    // Hooks not given yet leave their sections unread.
    calls.clear();
    // Only the third hook, readRegisteredList, is given. The empty hooks are skipped without
    // error, leaving one call for each of the six list kinds.
    readDataAtStartup(files.data, settings, DataReadHooks{{}, {}, hooks.readRegisteredList});
    EXPECT_EQ(calls.size(), 6);
}

TEST_F(DataFileTest, UnchangedRunLeavesTheDataFileBytesAlone) {
    // Lines that a rewrite would not keep as they are.
    writeBytes(datPath(),
               utf16File(storedData + QStringList({"; remark", "", " Spaced = value", "Spaced=again"})));
    const QByteArray before = readBytes(datPath());
    const MainSettings settings = readSettings(openStartupFiles(iniPath(), datPath()).settings);
    RegListWriters writers;
    // Every writer reports no change, so the data file has no reason to be written.
    writers.fill(writer(false, QString()));
    // An empty message means neither save reported a problem.
    EXPECT_EQ(saveFilesAtClose(iniPath(), settings, datPath(), writers).message, QString());
    EXPECT_EQ(readBytes(datPath()), before);
    // The settings file is still written, even though it did not exist before.
    EXPECT_TRUE(QFileInfo::exists(iniPath()));
    EXPECT_FALSE(QFileInfo::exists(leftover()));
}

TEST_F(DataFileTest, OnlyChangedListsAreWrittenIntoTheirCurrentPages) {
    writeBytes(datPath(), utf16File(storedData));
    MainSettings settings = readSettings(openStartupFiles(iniPath(), datPath()).settings);
    // Only kinds 1 and 4 move pages, and only they have changed writers. The page change alone
    // must not rewrite the unchanged lists.
    settings.pages.CurrentPage[1] = 3;
    settings.pages.CurrentPage[4] = 7;
    RegListWriters writers;
    writers.fill(writer(false, QString()));
    writers[1] = writer(true, QStringLiteral("置換\n二行"));
    writers[4] = writer(true, QStringLiteral("script"));
    EXPECT_EQ(saveFilesAtClose(iniPath(), settings, datPath(), writers).message, QString());

    const IniDocument data = loadDoc(datPath());
    // The rewritten sections come after Unknown because each writer erased and recreated its
    // section. Untouched sections keep their places, and no section is written for the unchanged
    // kinds on their pages.
    EXPECT_EQ(data.sections(),
              QStringList({"Version", "Macro", "MacroR", "Unknown", "ReplaceR3", "ScriptR7"}));
    // The unchanged MacroR section keeps every key in its original order.
    EXPECT_EQ(data.keys(QStringLiteral("MacroR")), QStringList({"Count", "R1C", "R1F", "R1E"}));
    EXPECT_EQ(data.readString(QStringLiteral("ReplaceR3"), QStringLiteral("R1C")), "/置換\\n二行/");
    EXPECT_EQ(data.readString(QStringLiteral("ScriptR7"), QStringLiteral("R1C")), "/script/");
    EXPECT_EQ(data.readString(QStringLiteral("Unknown"), QStringLiteral("Anything")), "kept");
    // The new page of kind 4 is saved in the settings as PageR Idx4.
    EXPECT_EQ(loadDoc(iniPath()).readString(QStringLiteral("PageR"), QStringLiteral("Idx4")), "7");
}

TEST_F(DataFileTest, OneFailedSaveDoesNotStopTheOther) {
    writeBytes(datPath(), utf16File(storedData));
    MainSettings settings = readSettings(openStartupFiles(iniPath(), datPath()).settings);
    const QByteArray iniBefore = readBytes(iniPath());
    settings.window.Split = 123;
    RegListWriters writers;
    writers[0] = writer(true, QStringLiteral("saved"));

    // The settings file's temporary name is taken by a folder.
    const QString iniTemp = iniPath() + QStringLiteral(".___");
    // A folder at the temporary name makes the settings save fail before the settings file itself
    // is touched.
    ASSERT_TRUE(QDir().mkdir(iniTemp));
    CloseSave result = saveFilesAtClose(iniPath(), settings, datPath(), writers);
    QString message = result.message;
    EXPECT_FALSE(result.saved);
    // 設定ファイル means settings file and データファイル means data file. The message names only the file that
    // failed.
    EXPECT_TRUE(message.contains(QStringLiteral("設定ファイル"))) << message.toStdString();
    EXPECT_FALSE(message.contains(QStringLiteral("データファイル"))) << message.toStdString();
    EXPECT_EQ(readBytes(iniPath()), iniBefore);
    // The data file was still saved, even though the settings save failed.
    EXPECT_EQ(loadDoc(datPath()).readString(QStringLiteral("MacroR"), QStringLiteral("R1C")), "/saved/");
    ASSERT_TRUE(QDir().rmdir(iniTemp));

    // And the other way round; both failures come in one message.
    const QByteArray datBefore = readBytes(datPath());
    // The data file is now blocked through its leftover path, while the settings file can be
    // saved.
    writers[0] = writer(true, QStringLiteral("lost"));
    ASSERT_TRUE(QDir().mkdir(leftover()));
    result = saveFilesAtClose(iniPath(), settings, datPath(), writers);
    message = result.message;
    EXPECT_FALSE(result.saved);
    EXPECT_TRUE(message.contains(QStringLiteral("データファイル"))) << message.toStdString();
    EXPECT_FALSE(message.contains(QStringLiteral("設定ファイル"))) << message.toStdString();
    EXPECT_EQ(readBytes(datPath()), datBefore);
    // The settings file saves the changed Split from the earlier attempt, because that settings
    // object is passed again.
    EXPECT_EQ(loadDoc(iniPath()).readInteger(QStringLiteral("Window"), QStringLiteral("Split"), 0), 123);

    ASSERT_TRUE(QDir().mkdir(iniTemp));
    // With both paths blocked, one message reports both failures.
    message = saveFilesAtClose(iniPath(), settings, datPath(), writers).message;
    EXPECT_TRUE(message.contains(QStringLiteral("設定ファイル")) &&
                message.contains(QStringLiteral("データファイル")))
        << message.toStdString();
}

TEST_F(DataFileTest, FilesThatCannotBeReadAreKeptAsideAndNothingIsLost) {
    // A fixed day makes the names of the kept .bak files predictable.
    const QDate today(2026, 12, 14);
    const QByteArray intact = utf16File(storedData);
    // One byte lost in the middle of section "MacroR".
    QByteArray damaged = intact;
    // The index points at R in the UTF-16 bytes of R1C. Removing the byte at offset 3 breaks that
    // line while the lines after it stay readable.
    damaged.remove(damaged.indexOf(QByteArray("R\0"
                                              "1\0"
                                              "C",
                                              5)) +
                       3,
                   1);
    // Pseudo-random bytes of which nothing can be read as a section.
    QByteArray noise;
    for (int i = 0; i < 3000; ++i)
        noise.append(char((i * 7919 + 13) % 251));
    // Drops the first two bytes, which the case name calls the mark of the UTF-16 file.
    QByteArray noMark = intact.mid(2);

    struct Case {
        const char* what;
        QByteArray bytes;
        bool kept;
        QStringList sections; // what the program starts with
    };
    const QStringList all = {"Version", "Macro", "MacroR", "ReplaceR3", "Unknown"};
    // Half of a character in a name (a lone surrogate).
    QByteArray halved = intact;
    // Two bytes are inserted into the UTF-16 text of the first /<N>/ value.
    halved.insert(intact.indexOf(QByteArray("/\0<\0N\0", 6)) + 2, QByteArray("\x3D\xD8", 2));
    // UTF-16 without its mark is still read in full and is not treated as a problem. The other
    // cases keep the file aside and start with whatever could be read.
    const Case cases[] = {
        {"UTF-16 without its mark", noMark, false, all},
        {"a section damaged in the middle", damaged, true, all},
        {"half of a character", halved, true, all},
        {"random bytes", noise, true, {"Version"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every file from the previous case is removed, including .bak copies, so each case starts
        // empty and gets the first .bak name.
        for (const QString& name : entries())
            QFile::remove(path(name));
        writeBytes(datPath(), c.bytes);
        // No starter file is given, so random bytes leave only the Version section.
        const StartupFiles files = openStartupFiles(iniPath(), datPath(), QString(), today);
        EXPECT_EQ(files.data.sections(), c.sections);
        const QString kept = path(QStringLiteral("KALDRO.dat.2026-12-14.bak"));
        if (!c.kept) {
            EXPECT_EQ(files.problems, QString());
            EXPECT_FALSE(QFileInfo::exists(kept));
            continue;
        }
        // The user is told once which file was kept; the kept file holds
        // the bytes as they were.
        EXPECT_EQ(files.kept, QStringList({kept}));
        // The kept path appears exactly once in the problem text.
        EXPECT_EQ(files.problems.count(kept), 1) << files.problems.toStdString();
        EXPECT_EQ(readBytes(kept), c.bytes);
        // The data file on disk is what the program read, readable again.
        EXPECT_EQ(loadDoc(datPath()).lines(), files.data.lines());
    }
    // The keys after the damage are all there.
    for (const QString& name : entries())
        QFile::remove(path(name));
    // Running twice on the same day tests how the second .bak is named.
    writeBytes(datPath(), damaged);
    openStartupFiles(iniPath(), datPath(), QString(), today);
    // The first start rewrote the data file, so the damaged bytes are written again.
    writeBytes(datPath(), damaged);
    const StartupFiles files = openStartupFiles(iniPath(), datPath(), QString(), today);
    // Only the R1C line was lost. The keys around it, and the sections after it, were read.
    EXPECT_EQ(files.data.keys(QStringLiteral("MacroR")), QStringList({"Count", "R1F", "R1E"}));
    EXPECT_EQ(files.data.readString(QStringLiteral("Unknown"), QStringLiteral("Anything")), "kept");
    // A second file kept the same day gets a name of its own.
    EXPECT_EQ(files.kept, QStringList({path(QStringLiteral("KALDRO.dat.2026-12-14-2.bak"))}));
    // The first kept file was not overwritten by the second.
    EXPECT_EQ(readBytes(path(QStringLiteral("KALDRO.dat.2026-12-14.bak"))), damaged);
}

TEST_F(DataFileTest, CountsLargerThanTheirKeysAreToldOnceAndMended) {
    const QDate today(2026, 12, 14);
    QStringList lines = storedData;
    // Each count claims far more items than there are keys. Using the largest int also tests that
    // it causes no overflow.
    lines.replaceInStrings(QStringLiteral("G1Count=1"), QStringLiteral("G1Count=2147483647"));
    // MultiR4 has one item, whose Count1 claims 7 sub-items while it holds only one. Its list
    // Count claims the largest int.
    lines << "[MultiR4]"
          << "R1=/p/"
          << "R1-1=1"
          << "R1-1a=/x/"
          << "Count1=7"
          << "Count=2147483647";
    const QByteArray damaged = utf16File(lines);
    writeBytes(datPath(), damaged);
    const StartupFiles files = openStartupFiles(iniPath(), datPath(), QString(), today);
    const QString kept = path(QStringLiteral("KALDRO.dat.2026-12-14.bak"));
    EXPECT_EQ(files.kept, QStringList({kept}));
    // 項目数 means item count. The problem text names the counts that were mended.
    EXPECT_TRUE(files.problems.contains(QStringLiteral("項目数"))) << files.problems.toStdString();
    EXPECT_EQ(readBytes(kept), damaged);
    // The counts now say what the keys hold, on disk too; every other key stays.
    for (const IniDocument& data : {files.data, loadDoc(datPath())}) {
        EXPECT_EQ(data.readInteger(QStringLiteral("Macro"), QStringLiteral("G1Count"), 0), 1);
        EXPECT_EQ(data.readInteger(QStringLiteral("MultiR4"), QStringLiteral("Count"), 0), 1);
        EXPECT_EQ(data.readInteger(QStringLiteral("MultiR4"), QStringLiteral("Count1"), 0), 1);
        EXPECT_EQ(data.readString(QStringLiteral("Unknown"), QStringLiteral("Anything")), "kept");
    }
    // Told once: the next start finds nothing to say.
    const StartupFiles again = openStartupFiles(iniPath(), datPath(), QString(), today);
    // The mended file was saved, so the second start finds nothing to report and keeps no further
    // copy.
    EXPECT_EQ(again.problems, QString());
    EXPECT_TRUE(again.kept.isEmpty());
}

TEST_F(DataFileTest, SettingsFileOfRandomBytesIsKeptAsideAndTheDefaultsStart) {
    QByteArray noise;
    for (int i = 0; i < 1000; ++i)
        noise.append(char((i * 131 + 7) % 256));
    // The settings file holds nothing readable.
    writeBytes(iniPath(), noise);
    const StartupFiles files = openStartupFiles(iniPath(), datPath(), QString(), QDate(2026, 1, 2));
    const QString kept = path(QStringLiteral("KALDRO.ini.2026-01-02.bak"));
    EXPECT_EQ(files.kept, QStringList({kept}));
    EXPECT_TRUE(files.problems.contains(QStringLiteral("設定ファイル"))) << files.problems.toStdString();
    EXPECT_EQ(readBytes(kept), noise);
    // The window settings are all defaults, because nothing could be read.
    EXPECT_EQ(readSettings(files.settings).window, WindowSettings{});
    // The unreadable settings file is replaced by one holding only the format number.
    EXPECT_EQ(readBytes(iniPath()), utf16File({"[Version]", "No=52"}));

    // Found damaged at close: kept aside too, then written.
    writeBytes(iniPath(), noise);
    // The settings file is damaged again after startup, so the close finds it unreadable. It keeps
    // the file aside under the next free name and then writes the settings.
    const QString message =
        saveFilesAtClose(iniPath(), MainSettings{}, datPath(), {}, QDate(2026, 1, 2)).message;
    const QString second = path(QStringLiteral("KALDRO.ini.2026-01-02-2.bak"));
    EXPECT_TRUE(message.contains(second)) << message.toStdString();
    EXPECT_EQ(readBytes(second), noise);
    // The settings were written after the damaged file was kept aside.
    EXPECT_TRUE(loadDoc(iniPath()).sectionExists(QStringLiteral("Window")));
}

TEST_F(DataFileTest, SaveErrorNamesTheFileAndGivesTheReasonInJapanese) {
    writeBytes(datPath(), utf16File(storedData));
    MainSettings settings = readSettings(openStartupFiles(iniPath(), datPath()).settings);
    // A folder blocks the temporary name that the settings save uses.
    ASSERT_TRUE(QDir().mkdir(iniPath() + QStringLiteral(".___")));
    const QString message = saveFilesAtClose(iniPath(), settings, datPath(), {}).message;
    // 保存用の一時ファイルを作成できません means the temporary file for saving cannot be created. It follows the
    // real file's path, and the message does not show the temporary name.
    EXPECT_TRUE(message.contains(iniPath() + QStringLiteral(": 保存用の一時ファイルを作成できません。")))
        << message.toStdString();
    EXPECT_FALSE(message.contains(QStringLiteral(".___"))) << message.toStdString();
}

// The starter data of the program's folder: the content of a new data file.
const QStringList starterData = {
    "[Version]", "No=52",   "[Macro]",       "G1Name=[名前]", "G1Item1=ファイル名(/N)",
    "G1Count=1", "Count=1", "DLL-N=KALDRO,0"};

// Returns the same pseudo-random bytes on each call, so the kept copy can be compared with a fresh
// call.
QByteArray noiseBytes() {
    QByteArray noise;
    for (int i = 0; i < 3000; ++i)
        noise.append(char((i * 7919 + 13) % 251));
    return noise;
}

TEST_F(DataFileTest, DataFileOfWhichNothingCanBeReadStartsFromTheStarterData) {
    const QDate today(2026, 12, 14);
    const QString starter = path(QStringLiteral("KALDRO.starter.dat"));
    writeBytes(starter, utf16File(starterData));
    writeBytes(datPath(), noiseBytes());
    // The starter file is given, so a data file with nothing readable is replaced by the starter
    // data instead of an almost empty document.
    const StartupFiles files = openStartupFiles(iniPath(), datPath(), starter, today);
    const QString kept = path(QStringLiteral("KALDRO.dat.2026-12-14.bak"));
    EXPECT_EQ(files.kept, QStringList({kept}));
    EXPECT_EQ(files.problems.count(kept), 1) << files.problems.toStdString();
    EXPECT_EQ(readBytes(kept), noiseBytes());
    // As when there is no data file: the starter data, saved as the data file.
    EXPECT_EQ(files.data.lines(), starterData);
    // The starter data is also written as the new data file, in UTF-16.
    EXPECT_EQ(readBytes(datPath()), utf16File(starterData));

    // Found so at close: the replacement starts from the starter data too,
    // with the changed list written into it.
    writeBytes(datPath(), noiseBytes());
    RegListWriters writers;
    writers[0] = writer(true, QStringLiteral("saved"));
    // At close, the unreadable data file is kept as the second .bak of the day. The changed MacroR
    // list is then written into the starter data, so the save still succeeds.
    const CloseSave result =
        saveFilesAtClose(iniPath(), readSettings(files.settings), datPath(), writers, today);
    EXPECT_TRUE(result.saved);
    EXPECT_TRUE(result.message.contains(path(QStringLiteral("KALDRO.dat.2026-12-14-2.bak"))))
        << result.message.toStdString();
    const IniDocument data = loadDoc(datPath());
    // DLL-N exists only in the starter data, so its presence proves the replacement was built from
    // it.
    EXPECT_EQ(data.readString(QStringLiteral("Macro"), QStringLiteral("DLL-N")), "KALDRO,0");
    EXPECT_EQ(data.readString(QStringLiteral("MacroR"), QStringLiteral("R1C")), "/saved/");
}

TEST_F(DataFileTest, FilesReachedThroughLinksAreCopiedAsideAndWrittenThroughTheLinks) {
    const QDate today(2026, 12, 14);
    const QString starter = path(QStringLiteral("KALDRO.starter.dat"));
    writeBytes(starter, utf16File(starterData));
    // Both files live in a synced folder; the program's folder links to them.
    ASSERT_TRUE(QDir().mkdir(path(QStringLiteral("synced"))));
    const QString iniTarget = path(QStringLiteral("synced/KALDRO.ini"));
    const QString datTarget = path(QStringLiteral("synced/KALDRO.dat"));
    // The section name contains a lone low surrogate, so the settings file is damaged while its
    // other sections can still be read.
    const QByteArray halved =
        utf16File({"[Version]", "No=52", QString::fromUtf16(u"[Window") + QChar(0xDC00) + QLatin1String("]"),
                   "Split=123", "[PageR]", "Idx1=3"});
    writeBytes(iniTarget, halved);
    writeBytes(datTarget, noiseBytes());
    // The link targets are relative, so they resolve inside the program folder where the links
    // are.
    ASSERT_TRUE(QFile::link(QStringLiteral("synced/KALDRO.ini"), iniPath()));
    ASSERT_TRUE(QFile::link(QStringLiteral("synced/KALDRO.dat"), datPath()));

    const StartupFiles files = openStartupFiles(iniPath(), datPath(), starter, today);
    const QString iniKept = path(QStringLiteral("KALDRO.ini.2026-12-14.bak"));
    const QString datKept = path(QStringLiteral("KALDRO.dat.2026-12-14.bak"));
    // The kept copies lie next to the links in the program folder, not in the synced folder.
    EXPECT_EQ(files.kept, QStringList({iniKept, datKept}));
    EXPECT_EQ(readBytes(iniKept), halved);
    EXPECT_EQ(readBytes(datKept), noiseBytes());
    // The links stay links; what replaced the files lies in their targets.
    for (const QString& link : {iniPath(), datPath()})
        EXPECT_TRUE(QFileInfo(link).isSymLink()) << link.toStdString();
    // The replacement was written into the link target, not over the link.
    EXPECT_EQ(readBytes(datTarget), utf16File(starterData));
    // The readable PageR section of the damaged settings file survived into the rewritten target.
    EXPECT_EQ(loadDoc(iniTarget).readInteger(QStringLiteral("PageR"), QStringLiteral("Idx1"), 0), 3);
    // After the repair, the synced folder holds only the two targets, with no temporary or kept
    // files.
    EXPECT_EQ(QDir(path(QStringLiteral("synced"))).entryList(QDir::Files | QDir::Hidden),
              QStringList({"KALDRO.dat", "KALDRO.ini"}));

    // The next start reads them through the links with nothing to say, and
    // the close writes through them.
    const StartupFiles again = openStartupFiles(iniPath(), datPath(), starter, today);
    EXPECT_EQ(again.problems, QString());
    RegListWriters writers;
    writers[0] = writer(true, QStringLiteral("saved"));
    MainSettings settings = readSettings(again.settings);
    settings.window.Split = 321;
    // An empty message means both saves went through the links without any problem.
    EXPECT_EQ(saveFilesAtClose(iniPath(), settings, datPath(), writers, today).message, QString());
    EXPECT_EQ(loadDoc(datTarget).readString(QStringLiteral("MacroR"), QStringLiteral("R1C")), "/saved/");
    EXPECT_EQ(loadDoc(iniTarget).readInteger(QStringLiteral("Window"), QStringLiteral("Split"), 0), 321);
    for (const QString& link : {iniPath(), datPath()})
        EXPECT_TRUE(QFileInfo(link).isSymLink()) << link.toStdString();
}

// Covers the three kinds of entries that are not regular files: a FIFO, a folder and a link to a
// device.
TEST_F(DataFileTest, FoldersFifosAndDevicesAreNeitherReadNorWritten) {
    const QString starter = path(QStringLiteral("KALDRO.starter.dat"));
    writeBytes(starter, utf16File(starterData));
    struct Case {
        const char* what;
        std::function<bool(const QString&)> make;
    };
    const Case cases[] = {
        {"a FIFO", [](const QString& at) { return ::mkfifo(QFile::encodeName(at).constData(), 0600) == 0; }},
        {"a folder", [](const QString& at) { return QDir().mkdir(at); }},
        {"a link to /dev/zero",
         [](const QString& at) { return QFile::link(QStringLiteral("/dev/zero"), at); }},
    };
    // FIFOs and device links are listed as system entries.
    const auto everything = [this] {
        return QDir(path(QString()))
            .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString& name : everything()) {
            // QFile::remove cannot remove a folder, so the recursive removal handles that case.
            // The starter file is kept for every case.
            if (name != QStringLiteral("KALDRO.starter.dat") && !QFile::remove(path(name))) {
                ASSERT_TRUE(QDir(path(name)).removeRecursively());
            }
        }
        ASSERT_TRUE(c.make(iniPath()));
        ASSERT_TRUE(c.make(datPath()));
        const QStringList before = everything();

        const StartupFiles files = openStartupFiles(iniPath(), datPath(), starter);
        // Told, with the defaults and the starter data in their places.
        for (const QString& file : {iniPath(), datPath()})
            EXPECT_TRUE(files.problems.contains(file + QStringLiteral(": 通常のファイルではありません")))
                << files.problems.toStdString();
        // Nothing is copied aside, because the program never reads these entries.
        EXPECT_TRUE(files.kept.isEmpty());
        EXPECT_EQ(readSettings(files.settings).window, WindowSettings{});
        // The program starts with the default settings and the starter data, as if neither file
        // existed.
        EXPECT_EQ(files.data.lines(), starterData);

        // The close writes nothing through them; like files it cannot read,
        // they are not saved, and the user is told why.
        RegListWriters writers;
        // Every list reports a change, so the data file would be written if the entry were a
        // regular file.
        writers.fill(writer(true, QStringLiteral("changed")));
        const CloseSave result =
            saveFilesAtClose(iniPath(), readSettings(files.settings), datPath(), writers);
        // The save is reported as failed, because neither file could be written.
        EXPECT_FALSE(result.saved);
        for (const QString& file : {iniPath(), datPath()})
            EXPECT_TRUE(result.message.contains(file + QStringLiteral(": 通常のファイルではありません")))
                << result.message.toStdString();
        // Nothing in the folder was added, removed or renamed during the close.
        EXPECT_EQ(everything(), before);
        for (const QString& file : {iniPath(), datPath()})
            EXPECT_TRUE(isSpecialFile(file)) << file.toStdString();
    }
}

} // namespace
