// The registered lists on a data file in a temporary folder: the changed
// mark, unchanged sections left byte for byte, the page switch (also to the
// page shown), the copy from another page, failed saves, and the models'
// editing and moving.

#include "engine/reglists/registeredlists.h"
#include "engine/text/inidocument.h"
#include "engine/text/textcodec.h"
#include "tests/support/printers.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The "<unreadable>" marker takes the place of empty bytes when the file cannot be opened, so a
// missing file never compares equal to an empty one.
QByteArray readBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// A failed ASSERT_TRUE here returns only from this helper, not from the calling test.
void writeFile(const QString& path, const QStringList& lines) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(encodeLines(lines));
}

// Collects each row's name in row order, from 0 to count() - 1; a list with no rows gives an empty
// list.
QStringList names(const RegisteredListModel& list) {
    QStringList out;
    for (int row = 0; row < list.count(); ++row)
        out.append(list.name(row));
    return out;
}

// Each test gets a new temporary folder holding a data file with one page-0 section per kind, plus
// MacroR1, which gives the page switches a second page to read.
class RegisteredListsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath("KALDRO.dat");
        // "R1O=FUL00" is an older option text; the first test expects it to read back as "FU-L00".
        writeFile(path, {"[Version]", "No=52",
                         // Keys the reader does not know stay as they are.
                         "[MacroR]", "Count=1", "R1C=/連番/", "R1F=//N_/C/", "R1E=//", "Note=kept",
                         "[MacroR1]", "Count=1", "R1C=/頁1/", "R1F=//N/", "R1E=/.txt/", "[ReplaceR]",
                         "Count=1", "R1C=/置換/", "R1B=/a/", "R1A=/b/", "R1O=FUL00", "[ScriptR]", "N1=s",
                         "F1=s.vbs", "P1=FCP", "Count=1", "[MultiR]", "R1=/m/", "Count1=0", "Count=1"});
        // The data path is set before any read or write, then every kind is read from its current
        // section, so each test starts with every list unmarked.
        lists.setDataPath(path);
        IniDocument data;
        ASSERT_TRUE(data.load(path));
        for (int kind = 0; kind < RegKindCount; ++kind)
            lists.read(kind, data, lists.CurrentSection(kind), false);
    }

    QTemporaryDir dir;
    QString path;
    RegisteredLists lists;
};

TEST_F(RegisteredListsTest, ReadingReplacesAndClearsTheMark) {
    EXPECT_EQ(names(lists.list(RegMacro)), QStringList{"連番"});
    // "//N_/C/" reads as "/N_/C" once the outer slashes are stripped, and "R1E=//" reads as an
    // empty value.
    EXPECT_EQ(lists.table(RegMacro).item(0).values, (QStringList{"/N_/C", ""}));
    EXPECT_EQ(lists.table(RegReplace).item(0).values[2], "FU-L00");
    // "Count1=0" in MultiR gives the procedure "m" zero steps.
    EXPECT_EQ(lists.tree(RegMulti).procedure(0).steps.size(), 0);
    for (int kind = 0; kind < RegKindCount; ++kind)
        EXPECT_FALSE(lists.list(kind).changed()) << kind;
}

// Shut-down with no list changed writes nothing; with one list changed the
// other sections keep their exact text, keys the reader ignores included.
TEST_F(RegisteredListsTest, UnchangedSectionsStayAsTheyWere) {
    // A byte snapshot, because a save with nothing changed must leave the file exactly as it was,
    // not merely equivalent.
    const QByteArray before = readBytes(path);
    for (int kind = 0; kind < RegKindCount; ++kind) {
        QString error;
        EXPECT_TRUE(lists.write(kind, &error)) << error.toStdString();
    }
    EXPECT_EQ(readBytes(path), before);

    // Loaded before the edit, so the untouched sections can be compared key by key later on.
    IniDocument original;
    ASSERT_TRUE(original.load(path));
    lists.table(RegReplace).appendItem({"新", {"x", "y", "FU-L00"}});
    IniDocument data;
    ASSERT_TRUE(data.load(path));
    for (int kind = 0; kind < RegKindCount; ++kind)
        EXPECT_EQ(lists.write(kind, data), kind == RegReplace);
    // These five sections are the ones the Replace edit must not touch, so each key and value is
    // compared against the copy loaded before the edit.
    for (const QString section : {"MacroR", "MacroR1", "ScriptR", "MultiR", "Version"}) {
        EXPECT_EQ(data.keys(section), original.keys(section)) << section.toStdString();
        for (const QString& key : original.keys(section))
            EXPECT_EQ(data.readString(section, key), original.readString(section, key));
    }
    // The file held one Replace item, so the appended item becomes number 2, with its name quoted
    // between slashes.
    EXPECT_EQ(data.readString("ReplaceR", "R2C"), "/新/");
    // A write leaves the mark set.
    EXPECT_TRUE(lists.list(RegReplace).changed());
}

// Switching to the page already shown still saves the renamed list, clears the mark, rereads it
// and emits reloaded once, with the kind as the signal's first argument.
TEST_F(RegisteredListsTest, SwitchingToThePageShownWritesAndRereads) {
    RegisteredTableModel& macro = lists.table(RegMacro);
    macro.setName(0, "改名");
    EXPECT_TRUE(macro.changed());
    QSignalSpy reloaded(&lists, &RegisteredLists::reloaded);
    EXPECT_EQ(lists.switchPage(RegMacro, 0), "");
    EXPECT_FALSE(macro.changed());
    EXPECT_EQ(names(macro), QStringList{"改名"});
    IniDocument data;
    ASSERT_TRUE(data.load(path));
    EXPECT_EQ(data.readString("MacroR", "R1C"), "/改名/");
    ASSERT_EQ(reloaded.size(), 1);
    EXPECT_EQ(reloaded[0][0].toInt(), int(RegMacro));
}

// Nothing is marked here, so the switch reads MacroR1 without writing, and the file bytes stay the
// same.
TEST_F(RegisteredListsTest, SwitchingAnUnchangedListReadsOnly) {
    const QByteArray before = readBytes(path);
    EXPECT_EQ(lists.switchPage(RegMacro, 1), "");
    EXPECT_EQ(readBytes(path), before);
    EXPECT_EQ(lists.CurrentPage(RegMacro), 1);
    EXPECT_EQ(lists.CurrentSection(RegMacro), "MacroR1");
    EXPECT_EQ(names(lists.list(RegMacro)), QStringList{"頁1"});
    // An empty page.
    EXPECT_EQ(lists.switchPage(RegMacro, 5), "");
    EXPECT_EQ(lists.list(RegMacro).count(), 0);
}

TEST_F(RegisteredListsTest, SwitchingAChangedListWritesTheOldPage) {
    // The appended script is written to page 0 when the list leaves that page; coming back shows
    // both the stored item and the new one.
    lists.tree(RegScript).appendScript({"t", {"t.vbs", "BA-"}});
    EXPECT_EQ(lists.switchPage(RegScript, 2), "");
    EXPECT_EQ(lists.list(RegScript).count(), 0);
    EXPECT_EQ(lists.switchPage(RegScript, 0), "");
    EXPECT_EQ(names(lists.list(RegScript)), (QStringList{"s", "t"}));
}

TEST_F(RegisteredListsTest, CopyFromAPageAppendsAndMarks) {
    QSignalSpy reloaded(&lists, &RegisteredLists::reloaded);
    // Page 1's items are appended after the shown list's, and the list is marked, not saved.
    EXPECT_EQ(lists.copyFromPage(RegMacro, 1), "");
    EXPECT_EQ(names(lists.list(RegMacro)), (QStringList{"連番", "頁1"}));
    EXPECT_TRUE(lists.list(RegMacro).changed());
    EXPECT_EQ(reloaded.size(), 1);
    // The same for a tree.
    EXPECT_EQ(lists.copyFromPage(RegMulti, 0), "");
    EXPECT_EQ(names(lists.list(RegMulti)), (QStringList{"m", "m"}));
    EXPECT_TRUE(lists.list(RegMulti).changed());
}

// A save that fails keeps the old file and the unsaved list, and the page
// does not switch.
TEST_F(RegisteredListsTest, FailedWriteRefusesTheSwitch) {
    RegisteredTableModel& macro = lists.table(RegMacro);
    macro.appendItem({"未保存", {"/N", ""}});
    // A file path inside a folder that does not exist makes the save fail.
    const QString missingFolder = dir.filePath("gone/KALDRO.dat");
    lists.setDataPath(missingFolder);
    const QString message = lists.switchPage(RegMacro, 1);
    EXPECT_TRUE(message.contains("保存できません")) << message.toStdString();
    EXPECT_EQ(lists.CurrentPage(RegMacro), 0);
    EXPECT_EQ(names(macro), (QStringList{"連番", "未保存"}));
    EXPECT_TRUE(macro.changed());

    // A data file that cannot be read is not saved over either, and a copy
    // from it changes nothing.
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.dat"));
    lists.setDataPath(dir.filePath("folder.dat"));
    EXPECT_NE(lists.switchPage(RegMacro, 1), "");
    EXPECT_NE(lists.copyFromPage(RegReplace, 1), "");
    // The copy left RegReplace with its one original item.
    EXPECT_EQ(lists.list(RegReplace).count(), 1);
    EXPECT_EQ(lists.CurrentPage(RegMacro), 0);
}

// The in-place rename keeps names on one line; moving rows marks the list.
TEST_F(RegisteredListsTest, ModelEditsAndMoves) {
    RegisteredTableModel& macro = lists.table(RegMacro);
    macro.appendItem({"二", {"/E", ".x"}});
    macro.appendItem({"三", {"/C", ""}});
    macro.setChanged(false);
    // TAB, CR LF and DEL are dropped from the new name, so "a\tb\r\nc\x7f" becomes "abc".
    EXPECT_TRUE(macro.setData(macro.index(0, 0), QStringLiteral("a\tb\r\nc\x7f"), Qt::EditRole));
    EXPECT_EQ(macro.name(0), "abc");
    EXPECT_TRUE(macro.changed());
    EXPECT_TRUE(macro.flags(macro.index(0, 0)) & Qt::ItemIsEditable);
    EXPECT_FALSE(macro.flags(macro.index(0, 1)) & Qt::ItemIsEditable);
    EXPECT_EQ(macro.headerData(2, Qt::Horizontal).toString(), "拡張子");
    // Macro items have no options column, which gives -1; Replace keeps its options in column 3.
    EXPECT_EQ(macro.optionsColumn(), -1);
    EXPECT_EQ(lists.table(RegReplace).optionsColumn(), 3);

    macro.setChanged(false);
    // As in QAbstractItemModel::moveRows, the destination is a row position before the move: row 2
    // to 0 puts 三 first, and rows 0-1 to 3 put them after 二.
    EXPECT_TRUE(macro.moveRows(QModelIndex(), 2, 1, QModelIndex(), 0));
    EXPECT_EQ(names(macro), (QStringList{"三", "abc", "二"}));
    EXPECT_TRUE(macro.changed());
    EXPECT_TRUE(macro.moveRows(QModelIndex(), 0, 2, QModelIndex(), 3));
    EXPECT_EQ(names(macro), (QStringList{"二", "三", "abc"}));
    // Destination 1 is the position right after the moved row, which leaves the order as it is, so
    // the call returns false.
    EXPECT_FALSE(macro.moveRows(QModelIndex(), 0, 1, QModelIndex(), 1));

    RegisteredTreeModel& scripts = lists.tree(RegScript);
    // The CR LF inside the name is removed, as in the table's rename.
    scripts.setScript(0, {"名\r\n前", {"s.vbs", "FCP"}});
    EXPECT_EQ(scripts.name(0), "名前");

    RegisteredTreeModel& multi = lists.tree(RegMulti);
    // Appended as top-level row 1 after "m". Each step has four value rows, and the step of kind
    // StepUnknown shows an empty label.
    multi.appendProcedure(
        {"p", {{StepFilter, "名", "KALDRO-00", "BA9Ko", "r"}, {StepUnknown, "", "", "", ""}}});
    const QModelIndex top = multi.index(1, 0);
    EXPECT_EQ(multi.data(top).toString(), "p");
    ASSERT_EQ(multi.rowCount(top), 2);
    const QModelIndex step = multi.index(0, 0, top);
    EXPECT_EQ(multi.data(step).toString(), "[フィルタ]");
    EXPECT_EQ(multi.data(multi.index(1, 0, top)).toString(), "");
    ASSERT_EQ(multi.rowCount(step), 4);
    EXPECT_EQ(multi.data(multi.index(1, 0, step)).toString(), "KALDRO-00");
    // Parent lookups go back from value row to step and from step to procedure, so the tree's
    // indexes are consistent both ways.
    EXPECT_EQ(multi.parent(multi.index(3, 0, step)), step);
    EXPECT_EQ(multi.parent(step), top);
    EXPECT_TRUE(multi.moveRows(QModelIndex(), 1, 1, QModelIndex(), 0));
    EXPECT_EQ(names(multi), (QStringList{"p", "m"}));
}

// A script item whose stored file name could leave the data folder loads
// as an error: it is shown, flagged, and has no path.
TEST_F(RegisteredListsTest, ScriptWithAnUnsafeFileNameLoadsAsAnError) {
    // Replaces the whole file with a single ScriptR section; the switch to page 0 then reads it in
    // place of the fixture's data.
    writeFile(path, {"[ScriptR]", "N1=ok", "F1=ok.vbs", "P1=FCP", "N2=up", "F2=../up.vbs", "P2=FCP", "N3=dot",
                     "F3=..", "P3=FCP", "Count=3"});
    ASSERT_EQ(lists.switchPage(RegScript, 0), "");
    const RegisteredTreeModel& scripts = lists.tree(RegScript);
    ASSERT_EQ(scripts.count(), 3);
    EXPECT_TRUE(scripts.scriptFileValid(0));
    EXPECT_FALSE(scripts.scriptFileValid(1));
    EXPECT_FALSE(scripts.scriptFileValid(2));
    EXPECT_FALSE(scripts.data(scripts.index(0, 0), ScriptFileErrorRole).toBool());
    EXPECT_TRUE(scripts.data(scripts.index(1, 0), ScriptFileErrorRole).toBool());
    // An invalid stored name gives an empty path, even though the item is still listed.
    EXPECT_EQ(ScriptFilePath(dir.path(), scripts.script(1).values[0]), "");
    // The children show the stored values as they are.
    EXPECT_EQ(scripts.data(scripts.index(0, 0, scripts.index(1, 0))).toString(), "../up.vbs");
}

} // namespace
