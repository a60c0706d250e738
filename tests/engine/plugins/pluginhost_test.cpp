// Discovery, binding and unloading of plug-ins, through real libraries in a
// plug-in folder and through entry functions of this process.

#include "engine/plugins/archost.h"
#include "engine/plugins/filterhost.h"
#include "engine/plugins/macrohost.h"
#include "engine/plugins/pluginhost.h"
#include "engine/worklist/worklist.h"
#include "tests/support/pluginsupport.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <future>
#include <string>
#include <vector>

namespace {

// Gives the file names in list order, so order checks can compare a QStringList. The auto
// parameter accepts any host's list of plug-in pointers.
QStringList fileNames(const auto& plugins) {
    QStringList names;
    for (const auto& plugin : plugins)
        names.append(plugin->fileName);
    return names;
}

bool isLoaded(const QString& path) {
    // With RTLD_NOLOAD, dlopen only returns a handle when the library is already mapped and never
    // loads it. The extra reference is released at once, so checking does not change what stays
    // loaded.
    void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

// ---- In-process plug-ins that note their calls ------------------------------

std::vector<std::string> events;
// Set by every init call, so the ini path and module name a host passed can be compared after
// binding.
QString lastIniPath;
QString lastPluginName;

// N tags each plug-in's init and finish events, so order checks can tell the plug-ins apart.
template <int N> void noteInit(PLUGININIT* init) {
    lastIniPath = fromPlugin(init->iniPath);
    lastPluginName = fromPlugin(init->pluginName);
    events.push_back("init" + std::to_string(N));
}
template <int N> void noteFinish() {
    events.push_back("finish" + std::to_string(N));
}

// Index 0 writes both texts, index 1 writes nothing, index 2 fills the name
// buffer without a terminator.
void uneasyInfo(PLUGININFO* info) {
    if (info->index == 0) {
        writeText(info->nameBuffer, KALDRO_PLUGIN_NAME_UNITS, u"f0");
        writeText(info->descBuffer, KALDRO_PLUGIN_INFO_UNITS, u"d0");
    } else if (info->index == 2) {
        // All KALDRO_PLUGIN_NAME_UNITS units are filled with no terminator. The host keeps only
        // KALDRO_PLUGIN_NAME_UNITS - 1 of them.
        for (int i = 0; i < KALDRO_PLUGIN_NAME_UNITS; ++i)
            info->nameBuffer[i] = u'x';
    }
}

// These callbacks do nothing; the tests here only bind plug-ins and watch init and finish.
const char16_t* noDialog(MACPLUGINCOMMAND*, PLUGINBOUNDS*) {
    return nullptr;
}
const char16_t* macNothing(MACPLUGINPARAM*) {
    return nullptr;
}
const char16_t* filNothing(FILPLUGINPARAM*) {
    return nullptr;
}
int32_t findNothing(const char16_t*, ARCFINDDATA*) {
    return 1;
}
int32_t nextNothing(ARCFINDDATA*) {
    return 1;
}
void closeNothing(ARCFINDDATA*) {}
int32_t renameNothing(const char16_t*, int32_t, ARCRENAMEITEM*, int32_t, int32_t, ARCPROGRESSPROC) {
    return 0;
}

// SetUp resets this to true, and every macEntry call ANDs into it. It stays true only if every
// table handed in had count 0, no init and no execute, and both buffers set.
bool untouchedTable = true;

template <int N> int32_t macEntry(MACPLUGINTABLE* table) {
    // The host sets the buffer pointers and nothing else.
    untouchedTable = untouchedTable && table->count == 0 && !table->macInit && !table->macExecute &&
                     table->nameBuffer && table->infoBuffer;
    table->count = 3;
    table->macInit = &noteInit<N>;
    table->macGetInfo = &uneasyInfo;
    table->macParamDialog = &noDialog;
    table->macExecute = &macNothing;
    table->macFinish = &noteFinish<N>;
    writeText(table->nameBuffer, KALDRO_PLUGIN_NAME_UNITS, u"macros");
    // The info buffer is also filled with no terminator, so the bound plug-in's info holds
    // KALDRO_PLUGIN_INFO_UNITS - 1 'i' units.
    for (int i = 0; i < KALDRO_PLUGIN_INFO_UNITS; ++i)
        table->infoBuffer[i] = u'i';
    return KALDRO_PLUGIN_RESULT;
}

template <int N> int32_t filEntry(FILPLUGINTABLE* table) {
    table->count = 1;
    table->filInit = &noteInit<N>;
    table->filGetInfo = &uneasyInfo;
    table->filExecute = &filNothing;
    table->filFinish = &noteFinish<N>;
    writeText(table->nameBuffer, KALDRO_PLUGIN_NAME_UNITS, u"filters");
    return KALDRO_PLUGIN_RESULT;
}

template <int N> int32_t arcEntry(ARCPLUGINTABLE* table) {
    // An archive table has no function count; this extension ".t" is what the host records for the
    // plug-in.
    writeText(table->extBuffer, KALDRO_ARC_EXT_UNITS, u".t");
    table->arcInit = &noteInit<N>;
    table->arcFindFirst = &findNothing;
    table->arcFindNext = &nextNothing;
    table->arcFindClose = &closeNothing;
    table->arcRename = &renameNothing;
    table->arcFinish = &noteFinish<N>;
    return KALDRO_PLUGIN_RESULT;
}

int32_t macWithoutExecute(MACPLUGINTABLE* table) {
    macEntry<9>(table);
    // bindPlugin refuses a table without an execute function.
    table->macExecute = nullptr;
    return KALDRO_PLUGIN_RESULT;
}

template <int32_t Count> int32_t macCounting(MACPLUGINTABLE* table) {
    macEntry<7>(table);
    // Only the count is replaced. INT32_MAX, the limit + 1 and -1 are refused, while 0 and the
    // limit itself are bound.
    table->count = Count;
    return KALDRO_PLUGIN_RESULT;
}

int32_t macRefusing(MACPLUGINTABLE* table) {
    macEntry<9>(table);
    // The table is valid, but the result differs from KALDRO_PLUGIN_RESULT, so the host refuses it
    // without calling init.
    return 5001;
}

class PluginHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        // These globals are shared by all tests and would carry events and results over without a
        // reset.
        events.clear();
        untouchedTable = true;
    }

    WorkListState work;
};

// ---- File names -------------------------------------------------------------

TEST(PluginNames, FileAndBaseNames) {
    // A file name is the kind's prefix, "_" and ".so"; the base name drops the prefix and either
    // ".so" or ".~so". Enabling an already enabled name returns it unchanged. Archives have no
    // standard plug-in, so their standard name is empty.
    EXPECT_EQ(PluginFileName(PluginKind::Macro, "KALDRO"), "mac_KALDRO.so");
    EXPECT_EQ(PluginFileName(PluginKind::Filter, "my-tools"), "fil_my-tools.so");
    EXPECT_EQ(PluginFileName(PluginKind::Archive, "zip"), "arc_zip.so");
    EXPECT_EQ(PluginBaseName("fil_KALDRO.so"), "KALDRO");
    EXPECT_EQ(PluginBaseName("fil_my-tools.~so"), "my-tools");
    EXPECT_EQ(PluginBaseName("mac_x.so"), "x");
    EXPECT_EQ(PluginModuleName("fil_KALDRO.so"), "fil_KALDRO");
    EXPECT_EQ(PluginDisabledFileName("arc_zip.so"), "arc_zip.~so");
    EXPECT_EQ(PluginEnabledFileName("arc_zip.~so"), "arc_zip.so");
    EXPECT_EQ(PluginEnabledFileName("arc_zip.so"), "arc_zip.so");
    EXPECT_EQ(PluginStandardFileName(PluginKind::Macro), "mac_KALDRO.so");
    EXPECT_EQ(PluginStandardFileName(PluginKind::Filter), "fil_KALDRO.so");
    EXPECT_EQ(PluginStandardFileName(PluginKind::Archive), "");
}

TEST(PluginDiscovery, SortedByFoldedNameThenBinaryAndOnlyTheKindsPattern) {
    PluginFolder folder;
    for (const char* name : {"mac_b.so", "mac_a.so", "mac_A.so", "mac_.so", "mac_c.~so", "fil_a.so",
                             "mac_d.so.1", "xmac_e.so", ".mac_f.so"})
        folder.write(name, "x");
    // A folder named like a plug-in must not be listed.
    ASSERT_TRUE(QDir(folder.path()).mkdir("mac_folder.so"));
    // Opening a FIFO for reading waits for a writer: loading it would hang.
    ASSERT_EQ(mkfifo(QFile::encodeName(folder.filePath("mac_fifo.so")).constData(), 0600), 0);
    // "mac_.so" sorts first. "mac_A.so" and "mac_a.so" fold to the same name, so binary order puts
    // the upper case first. Left out are the folder, the FIFO, the disabled file, and names with
    // another prefix, another ending or a leading character.
    EXPECT_EQ(PluginDiscover(folder.path(), PluginKind::Macro),
              QStringList({"mac_.so", "mac_A.so", "mac_a.so", "mac_b.so"}));
    // With true, only disabled ".~so" files are listed.
    EXPECT_EQ(PluginDiscover(folder.path(), PluginKind::Macro, true), QStringList({"mac_c.~so"}));
    EXPECT_EQ(PluginDiscover(folder.path(), PluginKind::Filter), QStringList({"fil_a.so"}));
    EXPECT_TRUE(PluginDiscover(folder.path(), PluginKind::Archive).isEmpty());
}

// ---- Real libraries ---------------------------------------------------------

TEST_F(PluginHostTest, MacroDiscoveryPutsTheStandardPluginFirstAndSkipsInvalidFiles) {
    PluginFolder folder;
    folder.copyBuilt("mac_KALDRO.so");
    folder.copy(KALDRO_FAKE_PLUGIN, "mac_Aaa.so");
    folder.copy(KALDRO_FAKE_PLUGIN, "mac_Zed.so");
    folder.copy(KALDRO_FAKE_PLUGIN, "mac_Off.~so");
    folder.copy(KALDRO_FAKE_BAD_PLUGIN, "mac_Bad.so");
    folder.write("mac_Text.so", "not a library\n");

    MacroHost host(work);
    host.MacroLoad({folder.path(), QString(), nullptr});
    // The standard plug-in comes first and the rest follow by name. The library with the wrong
    // result, the text file and the disabled file are absent. The standard macro plug-in has 10
    // functions.
    EXPECT_EQ(fileNames(host.MacroPlugins), QStringList({"mac_KALDRO.so", "mac_Aaa.so", "mac_Zed.so"}));
    EXPECT_EQ(host.MacroPlugins[0]->functions.size(), 10u);
    EXPECT_EQ(host.MacroPlugins[1]->name, "Fake macros");
    EXPECT_TRUE(isLoaded(folder.filePath("mac_Aaa.so")));
    // The library that answered something else was unloaded again.
    EXPECT_FALSE(isLoaded(folder.filePath("mac_Bad.so")));
    EXPECT_FALSE(isLoaded(folder.filePath("mac_Off.~so")));

    // MacroFree(false) empties the list and unloads each library.
    host.MacroFree(false);
    EXPECT_TRUE(host.MacroPlugins.empty());
    EXPECT_FALSE(isLoaded(folder.filePath("mac_Aaa.so")));
}

TEST_F(PluginHostTest, FilterDiscoveryPutsTheStandardPluginFirstAndSkipsLibrariesWithoutEntry) {
    PluginFolder folder;
    folder.copy(KALDRO_FAKE_PLUGIN, "fil_Aaa.so");
    folder.copyBuilt("fil_KALDRO.so");
    folder.copy(KALDRO_FAKE_BAD_PLUGIN, "fil_Bad.so");
    // The archive library copied under a filter name has no filter entry function, so it is
    // skipped and unloaded again.
    folder.copy(KALDRO_BIN_DIR "/arc_zip.so", "fil_NoEntry.so");

    FilterHost host(work);
    host.FilterLoad({folder.path(), QString(), nullptr});
    EXPECT_EQ(fileNames(host.FilterPlugins), QStringList({"fil_KALDRO.so", "fil_Aaa.so"}));
    EXPECT_EQ(host.FilterPlugins[0]->functions.size(), 14u);
    EXPECT_FALSE(isLoaded(folder.filePath("fil_Bad.so")));
    EXPECT_FALSE(isLoaded(folder.filePath("fil_NoEntry.so")));
}

TEST_F(PluginHostTest, ArchivePluginsKeepDiscoveryOrder) {
    PluginFolder folder;
    folder.copyBuilt("arc_zip.so");
    folder.copy(KALDRO_FAKE_PLUGIN, "arc_Aaa.so");
    folder.copy(KALDRO_FAKE_BAD_PLUGIN, "arc_Bad.so");

    ArcHost host;
    host.ArcLoad({folder.path(), QString(), nullptr});
    // With no standard archive plug-in, discovery order stays as it is: by name.
    EXPECT_EQ(fileNames(host.ArcPlugins), QStringList({"arc_Aaa.so", "arc_zip.so"}));
    EXPECT_EQ(host.ArcPlugins[0]->extension, ".fake");
    EXPECT_EQ(host.ArcPlugins[1]->extension, ".zip");
    // The extension matches regardless of case, so "a.ZIP" finds the ".zip" plug-in.
    EXPECT_EQ(host.ArcPluginFor("/x/a.ZIP"), host.ArcPlugins[1].get());
}

TEST_F(PluginHostTest, PreloadHoldsTheEnabledLibrariesUntilTheHostsHaveBoundThem) {
    PluginFolder folder;
    folder.copy(KALDRO_FAKE_PLUGIN, "mac_Aaa.so");
    folder.copy(KALDRO_FAKE_BAD_PLUGIN, "mac_Bad.so");
    folder.copy(KALDRO_FAKE_PLUGIN, "fil_Aaa.so");
    folder.copy(KALDRO_FAKE_PLUGIN, "arc_Aaa.so");
    folder.copy(KALDRO_FAKE_PLUGIN, "mac_Off.~so");
    folder.copy(KALDRO_FAKE_PLUGIN, "other.so");
    folder.write("mac_Text.so", "not a library\n");

    // On a helper thread while a host binds, as the window starts.
    auto preloading = std::async(std::launch::async, PluginPreload, folder.path());
    MacroHost host(work);
    // Binding finishes with no refusal messages, even though mac_Bad.so is not bound.
    EXPECT_TRUE(host.MacroLoad({folder.path(), QString(), nullptr}).isEmpty());
    std::vector<PluginLibrary> preloaded = preloading.get();
    // Every enabled file with a kind prefix is preloaded, including mac_Bad.so, which binding
    // refuses. The disabled file, the file without a prefix and the text file are not.
    EXPECT_EQ(preloaded.size(), 4u);
    for (const char* name : {"mac_Aaa.so", "mac_Bad.so", "fil_Aaa.so", "arc_Aaa.so"})
        EXPECT_TRUE(isLoaded(folder.filePath(name))) << name;
    for (const char* name : {"mac_Off.~so", "other.so"})
        EXPECT_FALSE(isLoaded(folder.filePath(name))) << name;
    EXPECT_EQ(fileNames(host.MacroPlugins), QStringList({"mac_Aaa.so"}));

    // Released, only the bound plug-in stays loaded.
    preloaded.clear();
    EXPECT_TRUE(isLoaded(folder.filePath("mac_Aaa.so")));
    for (const char* name : {"mac_Bad.so", "fil_Aaa.so", "arc_Aaa.so"})
        EXPECT_FALSE(isLoaded(folder.filePath(name))) << name;
    // An empty folder path preloads nothing.
    EXPECT_TRUE(PluginPreload(QString()).empty());
}

TEST_F(PluginHostTest, LibraryReportingAHugeFunctionCountIsRefusedWithAMessage) {
    PluginFolder folder;
    folder.copy(KALDRO_FAKE_HUGE_PLUGIN, "mac_Huge.so");
    folder.copy(KALDRO_FAKE_HUGE_PLUGIN, "fil_Huge.so");
    folder.copy(KALDRO_FAKE_PLUGIN, "mac_Aaa.so");

    // The fake aborts when asked for a function or initialised.
    MacroHost macros(work);
    // The huge count gives one refusal message naming the file and the count 2147483647, and the
    // library is unloaded. Since the fake aborts if asked for a function or initialised, surviving
    // shows the host asks for neither.
    const QStringList macroRefusals = macros.MacroLoad({folder.path(), QString(), nullptr});
    EXPECT_EQ(fileNames(macros.MacroPlugins), QStringList({"mac_Aaa.so"}));
    ASSERT_EQ(macroRefusals.size(), 1);
    EXPECT_TRUE(macroRefusals[0].contains("mac_Huge.so")) << qPrintable(macroRefusals[0]);
    EXPECT_TRUE(macroRefusals[0].contains("2147483647")) << qPrintable(macroRefusals[0]);
    EXPECT_FALSE(isLoaded(folder.filePath("mac_Huge.so")));

    FilterHost filters(work);
    EXPECT_EQ(filters.FilterLoad({folder.path(), QString(), nullptr}).size(), 1);
    EXPECT_TRUE(filters.FilterPlugins.empty());
    QString refusal;
    // Loading one file alone refuses it the same way and writes the message through the pointer.
    EXPECT_FALSE(filters.FilterLoadPlugin("fil_Huge.so", &refusal));
    EXPECT_TRUE(refusal.contains("fil_Huge.so")) << qPrintable(refusal);
}

TEST_F(PluginHostTest, EnablingLaterFollowsTheSameRule) {
    PluginFolder folder;
    folder.copy(KALDRO_FAKE_PLUGIN, "fil_Aaa.so");
    folder.copy(KALDRO_FAKE_PLUGIN, "fil_KALDRO.~so");
    FilterHost host(work);
    host.FilterLoad({folder.path(), QString(), nullptr});
    ASSERT_EQ(fileNames(host.FilterPlugins), QStringList({"fil_Aaa.so"}));

    // Renaming ".~so" to ".so" enables the file, and loading it alone still puts the standard
    // plug-in at the front.
    ASSERT_TRUE(QFile::rename(folder.filePath("fil_KALDRO.~so"), folder.filePath("fil_KALDRO.so")));
    EXPECT_TRUE(host.FilterLoadPlugin("fil_KALDRO.so"));
    EXPECT_EQ(fileNames(host.FilterPlugins), QStringList({"fil_KALDRO.so", "fil_Aaa.so"}));
    // A file that does not exist is not bound.
    EXPECT_FALSE(host.FilterLoadPlugin("fil_Missing.so"));
}

// ---- Binding rules ----------------------------------------------------------

TEST_F(PluginHostTest, BindingFillsRecordsWithinBufferSizes) {
    MacroHost host(work);
    // Without a folder, nothing is discovered; the ini path is kept and handed to each plug-in's
    // init.
    host.MacroLoad({QString(), "/data/KALDRO.ini", nullptr});
    ASSERT_TRUE(host.bindPlugin("mac_T.so", &macEntry<1>));
    EXPECT_TRUE(untouchedTable);
    const TMACPLUGIN& plugin = *host.MacroPlugins[0];
    EXPECT_EQ(plugin.name, "macros");
    EXPECT_EQ(plugin.info, QString(KALDRO_PLUGIN_INFO_UNITS - 1, u'i'));
    EXPECT_EQ(lastIniPath, "/data/KALDRO.ini");
    // The name given to init is the module name, that is, the file name without ".so".
    EXPECT_EQ(lastPluginName, "mac_T");
    ASSERT_EQ(plugin.functions.size(), 3u);
    EXPECT_EQ(plugin.functions[0].name, "f0");
    EXPECT_EQ(plugin.functions[0].description, "d0");
    // Cleared before each call: index 1 wrote nothing and gets nothing.
    EXPECT_EQ(plugin.functions[1].name, "");
    EXPECT_EQ(plugin.functions[1].description, "");
    EXPECT_EQ(plugin.functions[2].name, QString(KALDRO_PLUGIN_NAME_UNITS - 1, u'x'));
    for (const TMACPLUGINEXEC& function : plugin.functions)
        EXPECT_FALSE(function.enabled());
}

TEST_F(PluginHostTest, EntryWithOtherResultOrMissingCallbackIsNotBound) {
    MacroHost host(work);
    EXPECT_FALSE(host.bindPlugin("mac_R.so", &macRefusing));
    EXPECT_FALSE(host.bindPlugin("mac_N.so", &macWithoutExecute));
    // A null entry function is refused too. Since events stays empty, none of the refused plug-ins
    // was initialised.
    EXPECT_FALSE(host.bindPlugin("mac_0.so", nullptr));
    EXPECT_TRUE(host.MacroPlugins.empty());
    EXPECT_TRUE(events.empty());
}

TEST_F(PluginHostTest, FunctionCountMustLieWithinTheLimit) {
    MacroHost host(work);
    const struct {
        const char* fileName;
        MACPLUGINPROC entry;
        bool bound;
    } cases[] = {
        {"mac_Max.so", &macCounting<INT32_MAX>, false},
        {"mac_Over.so", &macCounting<PluginFunctionLimit + 1>, false},
        {"mac_Minus.so", &macCounting<-1>, false},
        {"mac_None.so", &macCounting<0>, true},
        {"mac_Limit.so", &macCounting<PluginFunctionLimit>, true},
    };
    for (const auto& c : cases) {
        events.clear();
        QString refusal;
        // A refusal message is written only when binding fails, and it names the file.
        EXPECT_EQ(host.bindPlugin(c.fileName, c.entry, &refusal), c.bound) << c.fileName;
        EXPECT_EQ(refusal.isEmpty(), c.bound) << c.fileName;
        EXPECT_EQ(refusal.contains(c.fileName), !c.bound) << qPrintable(refusal);
        // A refused plug-in is never initialised.
        EXPECT_EQ(events.size(), c.bound ? 1u : 0u) << c.fileName;
    }
    ASSERT_EQ(fileNames(host.MacroPlugins), QStringList({"mac_None.so", "mac_Limit.so"}));
    EXPECT_EQ(host.MacroPlugins[1]->functions.size(), std::size_t(PluginFunctionLimit));
}

TEST_F(PluginHostTest, UnloadingCallsFinishInListOrder) {
    {
        MacroHost macros(work);
        macros.bindPlugin("mac_A.so", &macEntry<1>);
        macros.bindPlugin("mac_KALDRO.so", &macEntry<2>);
        macros.bindPlugin("mac_B.so", &macEntry<3>);
        // The standard plug-in goes to the front of the macro list, ahead of the plug-ins bound
        // before it.
        ASSERT_EQ(fileNames(macros.MacroPlugins), QStringList({"mac_KALDRO.so", "mac_A.so", "mac_B.so"}));
        events.clear();
        macros.MacroFree(false);
        // Each finish is called in list order, so the standard plug-in (2) finishes first.
        EXPECT_EQ(events, (std::vector<std::string>{"finish2", "finish1", "finish3"}));
    }
    events.clear();
    {
        FilterHost filters(work);
        filters.bindPlugin("fil_A.so", &filEntry<1>);
        filters.bindPlugin("fil_KALDRO.so", &filEntry<2>);
        events.clear();
    } // the destructor unloads too
    EXPECT_EQ(events, (std::vector<std::string>{"finish2", "finish1"}));
    events.clear();
    {
        ArcHost archives;
        archives.bindPlugin("arc_B.so", &arcEntry<1>);
        archives.bindPlugin("arc_A.so", &arcEntry<2>);
        // Archive plug-ins are initialised as they are bound and keep that order, with no plug-in
        // moved to the front.
        EXPECT_EQ(events, (std::vector<std::string>{"init1", "init2"}));
        events.clear();
        archives.ArcFree();
        EXPECT_EQ(events, (std::vector<std::string>{"finish1", "finish2"}));
        events.clear();
    }
    // After ArcFree, the destructor calls no finish a second time.
    EXPECT_TRUE(events.empty());
}

TEST_F(PluginHostTest, UnloadingOnePluginMovesTheLaterOnesUp) {
    FilterHost host(work);
    host.bindPlugin("fil_A.so", &filEntry<1>);
    host.bindPlugin("fil_B.so", &filEntry<2>);
    host.bindPlugin("fil_C.so", &filEntry<3>);
    for (auto& plugin : host.FilterPlugins)
        plugin->functions[0].enable();
    // The chain uses each plug-in's first function. After B is unloaded, the step that used B is
    // dropped, and the later step now points to C.
    host.FilterSet("A-0>B-0>C-0", "B----");
    events.clear();
    host.unloadPlugin(1);
    EXPECT_EQ(events, (std::vector<std::string>{"finish2"}));
    EXPECT_EQ(fileNames(host.FilterPlugins), QStringList({"fil_A.so", "fil_C.so"}));
    ASSERT_EQ(host.FilterSteps.size(), 2u);
    EXPECT_EQ(host.FilterSteps[1].plugin->fileName, "fil_C.so");
    // A position past the end unloads nothing and calls no finish.
    host.unloadPlugin(5); // no such position: nothing happens
    EXPECT_EQ(host.FilterPlugins.size(), 2u);
}

// A text handed to a plug-in must outlive the call: a temporary is refused
// when the code is compiled.
template <typename T>
concept PassableToPlugin = requires(T text) {
    pluginText(std::forward<T>(text));
};
// Lvalue references can be passed, but a temporary QString cannot.
static_assert(PassableToPlugin<const QString&>);
static_assert(PassableToPlugin<QString&>);
static_assert(!PassableToPlugin<QString>);

TEST(PluginFunctionBlocks, AreZeroFilledWhenEnabled) {
    TFILPLUGINEXEC filter;
    // A new function block has no parameter block, so it is not enabled.
    EXPECT_FALSE(filter.enabled());
    filter.enable();
    ASSERT_TRUE(filter.enabled());
    // Reads the parameter block as bytes to check that enabling zero-fills all
    // sizeof(FILPLUGINPARAM) of them.
    const auto* bytes = reinterpret_cast<const unsigned char*>(filter.param.get());
    for (std::size_t i = 0; i < sizeof(FILPLUGINPARAM); ++i)
        ASSERT_EQ(bytes[i], 0) << i;
    filter.disable();
    EXPECT_FALSE(filter.enabled());
}

} // namespace
