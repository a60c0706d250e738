// The archive host: choice of plug-in by extension, listing through the find
// callbacks and renaming, with archive plug-ins bound from this process.

#include "engine/plugins/archost.h"
#include "engine/progress/progress.h"
#include "tests/support/pluginsupport.h"

#include <cstring>
#include <vector>

namespace {

struct RenameCall {
    QString path;
    std::vector<std::pair<int, QString>> items;
    int sortFlag = -1;
    int backupMode = -1;
};
std::vector<RenameCall> renames;
int32_t renameResult = 0;
int findResult = 0;
int closes = 0;
int32_t reservedSeen = 0;

void setField(ARCFINDDATA* data, std::size_t offset, const char16_t* units, std::size_t count) {
    std::memcpy(reinterpret_cast<char*>(data) + offset, units, count * sizeof(char16_t));
}

int32_t listFirst(const char16_t*, ARCFINDDATA* data) {
    if (findResult != KALDRO_ARC_FOUND)
        return findResult;
    data->reserved = 77;
    for (int i = 0; i < KALDRO_ARC_NAME_UNITS; ++i) // no room left for a terminator
        data->nameBuffer[i] = u'n';
    data->size = 0xFFFFFFFFu;
    setField(data, offsetof(ARCFINDDATA, time), u"2024/01/02 03:04:05", 20);
    setField(data, offsetof(ARCFINDDATA, attributes), u"SHRA", 4);
    data->kind = u'D';
    return KALDRO_ARC_FOUND;
}

int32_t listNext(ARCFINDDATA* data) {
    reservedSeen = data->reserved;
    if (data->reserved != 77)
        return 1;
    data->reserved = 78;
    writeText(data->nameBuffer, KALDRO_ARC_NAME_UNITS, u"dir/b.txt");
    data->size = 12;
    setField(data, offsetof(ARCFINDDATA, attributes), u"R\0\0\0", 4);
    data->kind = u'F';
    return KALDRO_ARC_FOUND;
}

void listClose(ARCFINDDATA*) {
    ++closes;
}

int32_t recordRename(const char16_t* path, int32_t count, ARCRENAMEITEM* items, int32_t sortFlag,
                     int32_t backupMode, ARCPROGRESSPROC progress) {
    RenameCall call;
    call.path = fromPlugin(path);
    for (int32_t i = 0; i < count; ++i) {
        call.items.emplace_back(items[i].index, fromPlugin(items[i].newName));
        progress(i + 1);
    }
    call.sortFlag = sortFlag;
    call.backupMode = backupMode;
    renames.push_back(call);
    return renameResult;
}

void nothingInit(PLUGININIT*) {}
void nothingFinish() {}

template <char16_t... Ext> int32_t arcEntry(ARCPLUGINTABLE* table) {
    const char16_t extension[] = {Ext..., 0};
    writeText(table->extBuffer, KALDRO_ARC_EXT_UNITS, extension);
    table->arcInit = &nothingInit;
    table->arcFindFirst = &listFirst;
    table->arcFindNext = &listNext;
    table->arcFindClose = &listClose;
    table->arcRename = &recordRename;
    table->arcFinish = &nothingFinish;
    return KALDRO_PLUGIN_RESULT;
}

class StepRecorder : public NullProgress {
public:
    void step(int position) override { steps.push_back(position); }
    std::vector<int> steps;
};

class ArcHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        renames.clear();
        renameResult = 0;
        findResult = KALDRO_ARC_FOUND;
        closes = 0;
        reservedSeen = 0;
        ASSERT_TRUE(host.bindPlugin("arc_lower.so", &arcEntry<u'.', u'z', u'i', u'p'>));
        ASSERT_TRUE(host.bindPlugin("arc_upper.so", &arcEntry<u'.', u'Z', u'I', u'P'>));
        ASSERT_TRUE(host.bindPlugin("arc_tar.so", &arcEntry<u'.', u't', u'a', u'r'>));
    }

    ArcHost host;
};

TEST_F(ArcHostTest, PluginChoiceByExtension) {
    const TARCPLUGIN* zip = host.ArcPlugins[0].get();
    EXPECT_EQ(host.ArcPluginFor("/a/b.zip"), zip);
    EXPECT_EQ(host.ArcPluginFor("/a/B.ZIP"), zip);
    EXPECT_EQ(host.ArcPluginFor("/a/b.Zip"), zip);
    EXPECT_EQ(host.ArcPluginFor("/a/b.tar"), host.ArcPlugins[2].get());
    EXPECT_EQ(host.ArcPluginFor("/a/b.tar.gz"), nullptr);
    EXPECT_EQ(host.ArcPluginFor("/a.zip/b"), nullptr);
    EXPECT_EQ(host.ArcPluginFor("/a/zip"), nullptr);
    EXPECT_EQ(host.ArcPluginFor(""), nullptr);

    ArcHost none;
    EXPECT_EQ(none.ArcPluginFor("/a/b.zip"), nullptr);
}

TEST_F(ArcHostTest, RenamePassesEveryEntryAndNamesOnlyThoseToExecute) {
    StepRecorder progress;
    const std::vector<ArcRenameEntry> entries = {
        {0, "a.txt", true}, {1, "b.txt", false}, {2, "dir/c", true}, {3, QString(), true}};
    EXPECT_TRUE(host.ArcRename(true, "/x/pack.ZIP", entries, 2, &progress));
    ASSERT_EQ(renames.size(), 1u);
    const RenameCall& call = renames[0];
    EXPECT_EQ(call.path, "/x/pack.ZIP");
    EXPECT_EQ(call.items,
              (std::vector<std::pair<int, QString>>{{0, "a.txt"}, {1, ""}, {2, "dir/c"}, {3, ""}}));
    EXPECT_EQ(call.sortFlag, 1);
    EXPECT_EQ(call.backupMode, 2);
    EXPECT_EQ(progress.steps, (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(ArcHostTest, RenameReportsThePluginsFailureAndAMissingPlugin) {
    renameResult = 3;
    EXPECT_FALSE(host.ArcRename(false, "/x/pack.zip", {{0, "a", true}}, 0, nullptr));
    EXPECT_EQ(renames.size(), 1u);
    EXPECT_EQ(renames[0].sortFlag, 0);
    renameResult = 0;
    EXPECT_FALSE(host.ArcRename(false, "/x/pack.rar", {{0, "a", true}}, 0, nullptr));
    EXPECT_EQ(renames.size(), 1u);
}

TEST_F(ArcHostTest, ListingReadsEveryFieldWithinItsSize) {
    {
        ArcFind find(*host.ArcPlugins[0]);
        ASSERT_EQ(find.findFirst("/x/pack.zip"), KALDRO_ARC_FOUND);
        EXPECT_EQ(find.name(), QString(KALDRO_ARC_NAME_UNITS - 1, u'n'));
        EXPECT_EQ(find.size(), 4294967295u);
        EXPECT_EQ(find.time(), "2024/01/02 03:04:05");
        EXPECT_EQ(find.attributes(), "SHRA");
        EXPECT_TRUE(find.isFolder());

        ASSERT_TRUE(find.findNext());
        EXPECT_EQ(reservedSeen, 77); // the plug-in's own field is left alone
        EXPECT_EQ(find.name(), "dir/b.txt");
        EXPECT_EQ(find.size(), 12u);
        EXPECT_EQ(find.time(), ""); // cleared between entries
        EXPECT_EQ(find.attributes(), "R");
        EXPECT_FALSE(find.isFolder());
        EXPECT_FALSE(find.findNext());
        EXPECT_EQ(closes, 0);
    }
    EXPECT_EQ(closes, 1);
}

TEST_F(ArcHostTest, BusyOrEmptyListingOpensNothing) {
    for (int result : {KALDRO_ARC_BUSY, 1, -1}) {
        findResult = result;
        ArcFind find(*host.ArcPlugins[0]);
        EXPECT_EQ(find.findFirst("/x/pack.zip"), result);
        EXPECT_FALSE(find.findNext());
    }
    EXPECT_EQ(closes, 0);
}

} // namespace
