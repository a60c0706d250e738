// The standard macro plug-in mac_KALDRO, loaded from its built library
// through the macro host.

#include "engine/plugins/macrohost.h"
#include "engine/worklist/worklist.h"
#include "tests/support/pluginsupport.h"

#include <QDateTime>
#include <QFileInfo>

#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

class StandardMacroTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Times are shown in local time: fix the zone.
        setenv("TZ", "UTC", 1);
        tzset();
    }

    void SetUp() override {
        plugins.copyBuilt("mac_KALDRO.so");
        host.MacroLoad({plugins.path(), QString(), nullptr});
        ASSERT_EQ(host.MacroPlugins.size(), 1u);
        for (TMACPLUGINEXEC& function : host.MacroPlugins[0]->functions)
            function.enable();
        for (int number = 0; number < 10; ++number)
            host.MacroLetters[size_t(MacroHost::MacroLetterSlot(QChar(u'A' + number)))] = {"mac_KALDRO.so",
                                                                                           number};

        ASSERT_TRUE(QDir().mkpath(files.filePath("album")));
        folder = files.filePath("album");
        for (const char* name : {"photo.JPG", "b.tar.gz", "noext", "four"}) {
            QFile file(folder + "/" + name);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        // 2021-03-04 05:06:07 UTC
        const timespec times[2] = {{1614834367, 0}, {1614834367, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(folder + "/photo.JPG").constData(), times, 0), 0);
        for (const char* name : {"photo.JPG", "b.tar.gz", "noext", "four"})
            work.WorkAdd(folder + "/", EntryKind::File, 0, name, "0", "", "----", false);
    }

    void parse(const QString& format) {
        host.MacroFree(true);
        host.MacroParse(format, 0);
        host.MacroParse(QString(), 1);
    }

    QString convert(const QString& format, int index = 0) {
        parse(format);
        host.MacroConvert(-1, QString(), false);
        return host.MacroConvert(index, QString(), false);
    }

    QStringList run(const QString& format) {
        parse(format);
        host.MacroConvert(-1, QString(), false);
        QStringList names;
        for (int i = 0; i < work.count(); ++i)
            names.append(host.MacroConvert(i, QString(), false));
        return names;
    }

    PluginFolder plugins;
    QTemporaryDir files;
    QString folder;
    WorkListState work;
    MacroHost host{work};
};

TEST_F(StandardMacroTest, Describes10FunctionsWithoutSettingsDialog) {
    const TMACPLUGIN& plugin = *host.MacroPlugins[0];
    EXPECT_EQ(plugin.name, "標準マクロ");
    EXPECT_FALSE(plugin.info.isEmpty());
    EXPECT_EQ(plugin.macSetup, nullptr);
    ASSERT_EQ(plugin.functions.size(), 10u);
    EXPECT_EQ(plugin.functions[2].name, "連番");
    for (const TMACPLUGINEXEC& function : plugin.functions) {
        EXPECT_FALSE(function.name.isEmpty());
        EXPECT_FALSE(function.description.isEmpty());
    }
}

TEST_F(StandardMacroTest, Functions) {
    const struct {
        QString format;
        int index;
        QString expected;
    } cases[] = {
        {"/A", 0, "photo"},
        {"/A", 1, "b.tar"},
        {"/B", 0, "JPG"},
        {"/B", 1, "gz"},
        {"/B", 2, ""},
        {"/C", 0, "001"},
        {"/C<5,10,2>", 0, "05"},
        {"/C<-3,1,2>", 0, "-03"},
        {"/C<7,1,0>", 0, "7"},
        {"/C<x>", 0, "001"},   // a bad parameter falls back to the default
        {"/C<1,1>", 0, "001"}, // so does a missing field
        {"/C<1,1,99>", 0, "001"},
        {"/E", 0, "album"},
        {"/F", 0, "20210304"},
        {"/F<yyyy/mm/dd hh:nn:ss>", 0, "2021/03/04 05:06:07"},
        {"/F<yy-m>", 0, "21-m"},
        {"/I", 0, "photo.JPG"},
        {"/J<2,3>", 0, "hot"},
        {"/J<-3,3>", 0, "JPG"},
        {"/J<8,5>", 0, "PG"},
        {"/J<20,5>", 0, ""},
        {"/J<-20,12>", 0, "p"},
        {"/J<0,2>", 0, "p"}, // start 0 is bad: default "1,1"
        {"/J", 0, "p"},
        {"[/A]-/C<1,1,2>./B", 0, "[photo]-01.JPG"},
        {"/C<5,10,2>_/C<1,1,3>_/C<5,10,2>", 0, "05_001_05"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(convert(c.format, c.index), c.expected) << qPrintable(c.format);
}

TEST_F(StandardMacroTest, ALeadingDotStartsTheNameNotTheExtension) {
    for (const char* name : {".bashrc", ".config.json"})
        work.WorkAdd(folder + "/", EntryKind::File, 0, name, "0", "", "----", false);
    EXPECT_EQ(convert("/A", 4), ".bashrc");
    EXPECT_EQ(convert("/B", 4), "");
    EXPECT_EQ(convert("/A", 5), ".config");
    EXPECT_EQ(convert("/B", 5), "json");
}

// A dot that ends a name belongs to the name, as in the engine's own split:
// "/A" with the extension kept gives every such name back unchanged.
TEST_F(StandardMacroTest, ATrailingDotBelongsToTheName) {
    const QStringList names{"a.", "c..", "a..b.", "x.y."};
    for (const QString& name : names)
        work.WorkAdd(folder + "/", EntryKind::File, 0, name, "0", "", "----", false);
    for (int i = 0; i < names.size(); ++i) {
        const QString& name = names[i];
        EXPECT_EQ(convert("/A", 4 + i), name);
        EXPECT_EQ(convert("/B", 4 + i), "") << qPrintable(name);
        parse("/A");
        host.MacroParse(QString(), 2);
        host.MacroConvert(-1, QString(), false);
        EXPECT_EQ(host.MacroConvert(4 + i, QString(), false), name);
    }
}

TEST_F(StandardMacroTest, PartOfANameKeepsSurrogatePairsWhole) {
    work.WorkAdd(folder + "/", EntryKind::File, 0, "a😀b", "0", "", "----", false);
    EXPECT_EQ(convert("/J<2,1>", 4), "😀");
    EXPECT_EQ(convert("/J<-1,1>", 4), "b");
}

TEST_F(StandardMacroTest, SerialNumbersFollowTheRunAndThePreviewShowsTheStart) {
    EXPECT_EQ(run("/C<1,2,3>"), QStringList({"001", "003", "005", "007"}));
    parse("/C<10,5,1>");
    host.MacroConvert(-2, QString(), false);
    EXPECT_EQ(host.MacroConvert(3, QString(), false), "10");
}

TEST_F(StandardMacroTest, GroupSerialRestartsAtEveryGroupStart) {
    work.entry(2).groupMark = 3;
    EXPECT_EQ(run("/D-/D"), QStringList({"001-001", "002-002", "001-001", "002-002"}));
    work.entry(0).groupMark = 3;
    EXPECT_EQ(run("/D<0,1,1>"), QStringList({"0", "1", "0", "1"}));
}

TEST_F(StandardMacroTest, CreationTimeWhereTheFileSystemRecordsIt) {
    struct statx info {};
    ASSERT_EQ(statx(AT_FDCWD, QFile::encodeName(folder + "/photo.JPG").constData(), AT_SYMLINK_NOFOLLOW,
                    STATX_BTIME, &info),
              0);
    const QString expected =
        (info.stx_mask & STATX_BTIME)
            ? QDateTime::fromSecsSinceEpoch(info.stx_btime.tv_sec, Qt::UTC).toString("yyyyMMddHHmmss")
            : QString();
    EXPECT_EQ(convert("/G<yyyymmddhhnnss>"), expected);
}

TEST_F(StandardMacroTest, CurrentTime) {
    const QString before = QDateTime::currentDateTimeUtc().toString("yyyyMMddHHmmss");
    const QString now = convert("/H<yyyymmddhhnnss>");
    const QString after = QDateTime::currentDateTimeUtc().toString("yyyyMMddHHmmss");
    EXPECT_LE(before, now);
    EXPECT_LE(now, after);
}

TEST_F(StandardMacroTest, InsideAnArchiveTimesAreEmpty) {
    parse("/E|/F|/G|/I");
    host.MacroConvert(-1, QString(), false);
    EXPECT_EQ(host.MacroConvert(0, "/x/pack.zip", true), "pack.zip|||photo.JPG");
}

TEST_F(StandardMacroTest, MissingFileGivesNoTime) {
    work.WorkAdd(folder + "/", EntryKind::File, 0, "gone.txt", "0", "", "----", false);
    EXPECT_EQ(convert("/F", 4), "");
}

TEST_F(StandardMacroTest, ParamDialogInsertsTheCommandWithItsDefault) {
    const PLUGINBOUNDS bounds{0, 0, 800, 600};
    const auto slot = [](char16_t letter) { return MacroHost::MacroLetterSlot(QChar(letter)); };
    EXPECT_EQ(host.paramDialog(slot(u'C'), "連番 (/C)", bounds), "/C<1,1,3>");
    EXPECT_EQ(host.paramDialog(slot(u'F'), "更新日時 (/F)", bounds), "/F<yyyymmdd>");
    EXPECT_EQ(host.paramDialog(slot(u'A'), "ファイル名 (/A)", bounds), "/A");
    EXPECT_EQ(host.paramDialog(slot(u'J'), "部分 (/J)", bounds), "/J<1,1>");
}

} // namespace
