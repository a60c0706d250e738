// Enabling and disabling plug-ins in a plug-in folder: the rows, the renames
// on disk, the positions in the hosts' lists afterwards, and files that
// cannot be renamed.

#include "engine/plugins/archost.h"
#include "engine/plugins/filterhost.h"
#include "engine/plugins/macrohost.h"
#include "engine/plugins/pluginmanager.h"
#include "engine/worklist/worklist.h"
#include "tests/support/pluginsupport.h"

#include <cerrno>

namespace {

QStringList fileNames(const auto& plugins) {
    QStringList names;
    for (const auto& plugin : plugins)
        names.append(plugin->fileName);
    return names;
}

QStringList rowTexts(const std::vector<PluginManagerRow>& rows) {
    QStringList texts;
    for (const PluginManagerRow& row : rows)
        texts.append(row.fileName + (row.ticked ? "+" : "-"));
    return texts;
}

QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

class PluginManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder.copyBuilt("fil_KALDRO.so");
        for (const char* name : {"fil_a.so", "fil_b.so", "mac_m.so"})
            folder.copy(KALDRO_FAKE_PLUGIN, name);
        folder.copy(KALDRO_FAKE_PLUGIN, "fil_c.~so");
        folder.write("arc_broken.~so", "no library");
        load();
    }
    void TearDown() override {
        macros.MacroFree(false);
        filters.FilterFree(false);
        archives.ArcFree();
    }
    void load() {
        PluginEnvironment environment;
        environment.pluginDir = folder.path();
        macros.MacroLoad(environment);
        filters.FilterLoad(environment);
        archives.ArcLoad(environment);
    }

    PluginFolder folder;
    WorkListState work;
    MacroHost macros{work};
    FilterHost filters{work};
    ArcHost archives;
};

TEST_F(PluginManagerTest, RowsShowLoadedThenDisabled) {
    PluginManager manager(macros, filters, archives);
    EXPECT_EQ(rowTexts(manager.rows(PluginKind::Filter)),
              (QStringList{"fil_KALDRO.so+", "fil_a.so+", "fil_b.so+", "fil_c.~so-"}));
    EXPECT_EQ(rowTexts(manager.rows(PluginKind::Macro)), (QStringList{"mac_m.so+"}));
    EXPECT_EQ(rowTexts(manager.rows(PluginKind::Archive)), (QStringList{"arc_broken.~so-"}));
    const PluginManagerRow& disabled = manager.rows(PluginKind::Filter)[3];
    EXPECT_TRUE(disabled.name.isEmpty() && disabled.info.isEmpty());
    EXPECT_EQ(manager.rows(PluginKind::Filter)[0].name, filters.FilterPlugins[0]->name);
    EXPECT_FALSE(manager.changed());

    // Unticking and ticking again changes nothing.
    manager.rows(PluginKind::Filter)[1].ticked = false;
    EXPECT_TRUE(manager.changed());
    manager.rows(PluginKind::Filter)[1].ticked = true;
    const PluginManagerResult result = manager.apply();
    EXPECT_TRUE(result.warnings.isEmpty());
    EXPECT_EQ(fileNames(filters.FilterPlugins), (QStringList{"fil_KALDRO.so", "fil_a.so", "fil_b.so"}));
    EXPECT_TRUE(filesIn(folder.path()).contains("fil_a.so"));
}

TEST_F(PluginManagerTest, DisableAndEnableRenameAndMove) {
    filters.FilterPlugins[2]->functions[0].enable();
    {
        PluginManager manager(macros, filters, archives);
        // The second of three goes, the disabled one comes back.
        manager.rows(PluginKind::Filter)[1].ticked = false;
        manager.rows(PluginKind::Filter)[3].ticked = true;
        // A file that is no plug-in gets its name but is not loaded.
        manager.rows(PluginKind::Archive)[0].ticked = true;
        const PluginManagerResult result = manager.apply();
        EXPECT_TRUE(result.warnings.isEmpty()) << result.warnings.join('\n').toStdString();
        const auto filter = size_t(PluginManager::kindIndex(PluginKind::Filter));
        EXPECT_EQ(result.before[filter], (QStringList{"fil_KALDRO.so", "fil_a.so", "fil_b.so"}));
        EXPECT_EQ(result.disabled[filter], QStringList{"fil_a.so"});
        EXPECT_EQ(result.enabled[filter], QStringList{"fil_c.so"});
        EXPECT_EQ(rowTexts(manager.rows(PluginKind::Archive)), QStringList{"arc_broken.so-"});
    }
    EXPECT_EQ(fileNames(filters.FilterPlugins), (QStringList{"fil_KALDRO.so", "fil_b.so", "fil_c.so"}));
    // The plug-ins that stay keep their blocks.
    EXPECT_TRUE(filters.FilterPlugins[1]->functions[0].enabled());
    EXPECT_TRUE(archives.ArcPlugins.empty());
    EXPECT_EQ(filesIn(folder.path()), (QStringList{"arc_broken.so", "fil_KALDRO.so", "fil_a.~so", "fil_b.so",
                                                   "fil_c.so", "mac_m.so"}));

    // The standard plug-in goes and comes back at the front.
    {
        PluginManager manager(macros, filters, archives);
        manager.rows(PluginKind::Filter)[0].ticked = false;
        manager.apply();
    }
    EXPECT_EQ(fileNames(filters.FilterPlugins), (QStringList{"fil_b.so", "fil_c.so"}));
    EXPECT_TRUE(QFile::exists(folder.filePath("fil_KALDRO.~so")));
    {
        PluginManager manager(macros, filters, archives);
        ASSERT_EQ(manager.rows(PluginKind::Filter).back().fileName, "fil_KALDRO.~so");
        manager.rows(PluginKind::Filter).back().ticked = true;
        manager.apply();
    }
    EXPECT_EQ(fileNames(filters.FilterPlugins), (QStringList{"fil_KALDRO.so", "fil_b.so", "fil_c.so"}));
    EXPECT_TRUE(QFile::exists(folder.filePath("fil_KALDRO.so")));
}

TEST_F(PluginManagerTest, FilesThatCannotBeRenamedAreNamedAndStay) {
    // A folder holds the disabled name of fil_a.so: renaming never replaces.
    ASSERT_TRUE(QDir(folder.path()).mkdir("fil_a.~so"));
    PluginManager manager(macros, filters, archives);
    manager.rows(PluginKind::Filter)[1].ticked = false;
    manager.rows(PluginKind::Filter)[2].ticked = false;
    manager.rows(PluginKind::Macro)[0].ticked = false;
    PluginManagerResult result = manager.apply();
    ASSERT_EQ(result.warnings.size(), 1);
    EXPECT_TRUE(result.warnings[0].contains("fil_a.so")) << result.warnings[0].toStdString();
    EXPECT_EQ(fileNames(filters.FilterPlugins), (QStringList{"fil_KALDRO.so", "fil_a.so"}));
    EXPECT_TRUE(macros.MacroPlugins.empty());
    EXPECT_EQ(rowTexts(manager.rows(PluginKind::Filter)),
              (QStringList{"fil_KALDRO.so+", "fil_a.so+", "fil_b.~so-", "fil_c.~so-"}));

    // A read-only folder refuses every rename.
    PluginManager readOnly(macros, filters, archives);
    readOnly.rename = [](const QString&, const QString&) {
        return FileSystem::Status{FileSystem::Error::Failed, EROFS};
    };
    readOnly.rows(PluginKind::Filter)[0].ticked = false;
    readOnly.rows(PluginKind::Filter)[2].ticked = true;
    result = readOnly.apply();
    ASSERT_EQ(result.warnings.size(), 2);
    EXPECT_TRUE(result.warnings[0].contains("fil_KALDRO.so"));
    EXPECT_TRUE(result.warnings[1].contains("fil_b.~so"));
    EXPECT_EQ(fileNames(filters.FilterPlugins), (QStringList{"fil_KALDRO.so", "fil_a.so"}));
}

} // namespace
