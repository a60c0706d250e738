// The macro and filter registrations without widgets: the invariants of
// letters, boxes and tree items under every operation, the parameter blocks
// and letter table they apply, and the sections they write and start-up
// reads back.

#include "engine/reglists/filterregistration.h"
#include "engine/reglists/macroregistration.h"
#include "engine/text/inidocument.h"
#include "engine/worklist/worklist.h"
#include "tests/support/pluginsupport.h"

namespace {

// Macro plug-ins bound from this process: "mac_KALDRO.so" offers 名前,
// 拡張子, 連番; "mac_other.so" offers 拡張子, 日付.
template <int Plugin> void macroInfo(PLUGININFO* info) {
    static const char16_t* names[2][3] = {{u"名前", u"拡張子", u"連番"}, {u"拡張子", u"日付", u""}};
    writeText(info->nameBuffer, KALDRO_PLUGIN_NAME_UNITS, names[Plugin][info->index]);
    writeText(info->descBuffer, KALDRO_PLUGIN_INFO_UNITS, u"説明");
}
void noInit(PLUGININIT*) {}
void noFinish() {}
const char16_t* noDialog(MACPLUGINCOMMAND*, PLUGINBOUNDS*) {
    return nullptr;
}
const char16_t* macroExecute(MACPLUGINPARAM* p) {
    return p ? returned(QString("F%1").arg(p->index)) : nullptr;
}
template <int Plugin> int32_t macroEntry(MACPLUGINTABLE* table) {
    table->count = Plugin == 0 ? 3 : 2;
    table->macInit = &noInit;
    table->macGetInfo = &macroInfo<Plugin>;
    table->macParamDialog = &noDialog;
    table->macExecute = &macroExecute;
    table->macFinish = &noFinish;
    writeText(table->nameBuffer, KALDRO_PLUGIN_NAME_UNITS, Plugin == 0 ? u"標準" : u"別");
    return KALDRO_PLUGIN_RESULT;
}

void filterInfo(PLUGININFO* info) {
    writeText(info->nameBuffer, KALDRO_PLUGIN_NAME_UNITS, QString("f%1").arg(info->index).toStdU16String());
}
const char16_t* filterExecute(FILPLUGINPARAM*) {
    return u"";
}
template <int Count> int32_t filterEntry(FILPLUGINTABLE* table) {
    table->count = Count;
    table->filInit = &noInit;
    table->filGetInfo = &filterInfo;
    table->filExecute = &filterExecute;
    table->filFinish = &noFinish;
    return KALDRO_PLUGIN_RESULT;
}

int slotOf(char16_t letter) {
    return MacroHost::MacroLetterSlot(QChar(letter));
}

QString treeText(const GroupTree& tree) {
    QStringList groups;
    for (const GroupTreeGroup& group : tree.groups()) {
        QStringList texts{group.text};
        for (const GroupTreeItem& item : group.items)
            texts.append(item.text);
        groups.append(texts.join(' '));
    }
    return groups.join(" | ");
}

QStringList sectionLines(const IniDocument& doc, const QString& section) {
    QStringList lines;
    for (const QString& key : doc.keys(section))
        lines.append(key + u'=' + doc.readString(section, key));
    return lines;
}

class MacroRegistrationTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(host.bindPlugin("mac_other.so", &macroEntry<1>));
        ASSERT_TRUE(host.bindPlugin("mac_KALDRO.so", &macroEntry<0>));
    }

    // Every invariant: a letter belongs to one row at most and shows its
    // row's box, a row has a box exactly with a letter, and is ticked exactly
    // when one tree item carries its letter.
    void expectInvariants(const MacroRegistration& reg) {
        for (int row = 0; row < reg.rowCount(); ++row) {
            const int slot = reg.row(row).slot;
            EXPECT_EQ(reg.state(row) >= 0, slot >= 0) << row;
            if (slot < 0)
                continue;
            EXPECT_EQ(reg.rowOfSlot(slot), row);
            EXPECT_EQ(reg.slotState(slot), reg.state(row));
            int items = 0;
            for (const GroupTreeGroup& group : reg.tree().groups()) {
                for (const GroupTreeItem& item : group.items)
                    items +=
                        item.text.endsWith(QStringLiteral("(/") + MacroRegistration::slotLetter(slot) + u')');
            }
            EXPECT_EQ(items > 0, reg.row(row).ticked) << row;
        }
        for (int slot = 0; slot < MacroRegistration::LetterCount; ++slot) {
            if (reg.rowOfSlot(slot) >= 0) {
                EXPECT_EQ(reg.row(reg.rowOfSlot(slot)).slot, slot);
            }
        }
    }

    WorkListState work;
    MacroHost host{work};
};

TEST_F(MacroRegistrationTest, RowsAndLettersFromTheHost) {
    host.MacroLetters[size_t(slotOf(u'N'))] = {"mac_KALDRO.so", 0};
    host.MacroLetters[size_t(slotOf(u'P'))] = {"mac_KALDRO.so", 0}; // the same function again
    host.MacroLetters[size_t(slotOf(u'x'))] = {"mac_KALDRO.so", 3}; // beyond its functions
    host.MacroLetters[size_t(slotOf(u'y'))] = {"mac_gone.so", 0};   // not loaded
    host.MacroLetters[size_t(slotOf(u'd'))] = {"mac_other.so", 1};
    MacroRegistration reg(host);
    ASSERT_EQ(reg.rowCount(), 5);
    // The standard plug-in comes first.
    EXPECT_EQ(reg.plugin(0).fileName, "mac_KALDRO.so");
    EXPECT_TRUE(reg.firstOfPlugin(3));
    EXPECT_EQ(reg.rowOfSlot(slotOf(u'N')), 0);
    EXPECT_EQ(reg.rowOfSlot(slotOf(u'P')), -1);
    EXPECT_EQ(reg.rowOfSlot(slotOf(u'x')), -1);
    EXPECT_EQ(reg.rowOfSlot(slotOf(u'y')), -1);
    EXPECT_EQ(reg.rowOfSlot(slotOf(u'd')), 4);
    EXPECT_EQ(reg.state(0), 0);
    EXPECT_EQ(reg.state(1), -1);
    // Two plug-ins offer 拡張子: the choice names its plug-in.
    EXPECT_EQ(reg.choiceText(1), "拡張子 (標準)");
    EXPECT_EQ(reg.choiceText(3), "拡張子 (別)");
    EXPECT_EQ(reg.choiceText(0), "名前");
    expectInvariants(reg);
}

TEST_F(MacroRegistrationTest, OperationsKeepTheInvariants) {
    host.MacroLetters[size_t(slotOf(u'N'))] = {"mac_KALDRO.so", 0};
    host.MacroLetters[size_t(slotOf(u'E'))] = {"mac_KALDRO.so", 1};
    MacroRegistration reg(host);
    reg.copyIn({{"[名前]", {{"ファイル名(/N)"}, {"x(/Q)"}}}, {"[空]", {}}});
    EXPECT_EQ(treeText(reg.tree()), "[名前] ファイル名(/N) | [空]");
    EXPECT_EQ(reg.state(0), 1);
    expectInvariants(reg);

    // Ticking needs a letter and a selected node.
    EXPECT_EQ(reg.toggle(2, reg.tree().groupIndex(0)), MacroRegistration::Toggle::Refused);
    EXPECT_EQ(reg.toggle(1, QModelIndex()), MacroRegistration::Toggle::Refused);
    QModelIndex added;
    // An item selected: the new item goes to the end of its group.
    EXPECT_EQ(reg.toggle(1, reg.tree().itemIndex(0, 0), &added), MacroRegistration::Toggle::Ticked);
    EXPECT_EQ(reg.tree().data(added).toString(), "拡張子(/E)");
    EXPECT_EQ(added.parent().row(), 0);
    expectInvariants(reg);

    struct Step {
        const char* what;
        std::function<bool()> run;
        QString tree;
    };
    const QList<Step> steps = {
        // A new label keeps the letter.
        {"relabel",
         [&] {
             reg.tree().renameNode(reg.tree().itemIndex(0, 1), "拡\n張");
             return true;
         },
         "[名前] ファイル名(/N) 拡張(/E) | [空]"},
        // A ticked function's letter E becomes B: its item follows.
        {"letter E to B", [&] { return reg.setLetter(1, slotOf(u'B')); },
         "[名前] ファイル名(/N) 拡張(/B) | [空]"},
        // Taking N for row 2 frees row 0 and deletes its item.
        {"letter N to row 2", [&] { return reg.setLetter(2, slotOf(u'N')); }, "[名前] 拡張(/B) | [空]"},
        // The letter B bound to another function renames its item.
        {"function of B", [&] { return reg.setFunction(slotOf(u'B'), 4); }, "[名前] 日付(/B) | [空]"},
        // Freeing B deletes its item.
        {"free B", [&] { return reg.setFunction(slotOf(u'B'), -1); }, "[名前] | [空]"},
        // Delete on an item unticks its row.
        {"tick row 2",
         [&] { return reg.toggle(2, reg.tree().groupIndex(1)) == MacroRegistration::Toggle::Ticked; },
         "[名前] | [空] 連番(/N)"},
        {"delete item", [&] { return reg.deleteNode(reg.tree().itemIndex(1, 0)); }, "[名前] | [空]"},
    };
    for (const Step& step : steps) {
        EXPECT_TRUE(step.run()) << step.what;
        EXPECT_EQ(treeText(reg.tree()), step.tree) << step.what;
        expectInvariants(reg);
    }
    EXPECT_EQ(reg.state(2), 0);
    EXPECT_EQ(reg.state(1), -1);
    EXPECT_FALSE(reg.setLetter(2, slotOf(u'N')));
    EXPECT_EQ(reg.lettersFor(2).size(), MacroRegistration::LetterCount);
    EXPECT_FALSE(reg.rowsFor(slotOf(u'A')).contains(2));
    EXPECT_TRUE(reg.rowsFor(slotOf(u'N')).contains(2));
}

// A command may stand in several groups: all its items are copied in, and
// what is done to its letter is done to every one of them.
TEST_F(MacroRegistrationTest, ItemsOfOneLetterInSeveralGroups) {
    host.MacroLetters[size_t(slotOf(u'N'))] = {"mac_KALDRO.so", 0};
    MacroRegistration reg(host);
    reg.copyIn({{"[名前]", {{"ファイル名(/N)"}}}, {"[よく使う]", {{"名前(/N)"}, {"again(/N)"}}}});
    EXPECT_EQ(treeText(reg.tree()), "[名前] ファイル名(/N) | [よく使う] 名前(/N) again(/N)");
    EXPECT_EQ(reg.state(0), 1);
    expectInvariants(reg);

    EXPECT_TRUE(reg.setLetter(0, slotOf(u'B')));
    EXPECT_EQ(treeText(reg.tree()), "[名前] ファイル名(/B) | [よく使う] 名前(/B) again(/B)");
    // Deleting one item leaves the function ticked while another remains.
    EXPECT_TRUE(reg.deleteNode(reg.tree().itemIndex(1, 0)));
    EXPECT_EQ(reg.state(0), 1);
    expectInvariants(reg);
    EXPECT_TRUE(reg.setFunction(slotOf(u'B'), 4));
    EXPECT_EQ(treeText(reg.tree()), "[名前] 日付(/B) | [よく使う] 日付(/B)");
    expectInvariants(reg);
    // Unticking deletes every item of the letter.
    EXPECT_EQ(reg.toggle(4, QModelIndex()), MacroRegistration::Toggle::Unticked);
    EXPECT_EQ(treeText(reg.tree()), "[名前] | [よく使う]");
    expectInvariants(reg);

    reg.copyIn({{"[a]", {{"x(/B)"}}}, {"[b]", {{"y(/B)"}}}});
    EXPECT_TRUE(reg.deleteNode(reg.tree().itemIndex(0, 0)));
    EXPECT_TRUE(reg.deleteNode(reg.tree().itemIndex(1, 0)));
    EXPECT_EQ(reg.state(4), 0);
    expectInvariants(reg);
    reg.copyIn({{"[a]", {{"x(/B)"}}}, {"[b]", {{"y(/B)"}}}});
    EXPECT_TRUE(reg.setFunction(slotOf(u'B'), -1));
    EXPECT_EQ(treeText(reg.tree()), "[a] | [b]");
    expectInvariants(reg);
}

TEST_F(MacroRegistrationTest, SaveAppliesAndWrites) {
    host.MacroLetters[size_t(slotOf(u'D'))] = {"mac_gone.so", 0};
    MacroRegistration reg(host);
    reg.copyIn({{"[g]", {}}});
    ASSERT_TRUE(reg.setLetter(1, slotOf(u'a')));
    ASSERT_EQ(reg.toggle(1, reg.tree().groupIndex(0)), MacroRegistration::Toggle::Ticked);
    // Bound but not ticked: kept as a binding without a block.
    ASSERT_TRUE(reg.setFunction(slotOf(u'Z'), 3));
    host.MacroPlugins[0]->functions[2].enable();
    reg.apply();
    EXPECT_TRUE(host.MacroPlugins[0]->functions[1].enabled());
    EXPECT_FALSE(host.MacroPlugins[0]->functions[2].enabled());
    EXPECT_FALSE(host.MacroPlugins[1]->functions[0].enabled());
    EXPECT_EQ(host.MacroLetters[size_t(slotOf(u'a'))].fileName, "mac_KALDRO.so");
    EXPECT_EQ(host.MacroLetters[size_t(slotOf(u'a'))].number, 1);
    EXPECT_EQ(host.MacroLetters[size_t(slotOf(u'Z'))].number, 0);
    EXPECT_EQ(host.MacroLetters[size_t(slotOf(u'D'))].number, -1);

    IniDocument data;
    data.writeString("Macro", "DLL-D", "gone,0");
    reg.write(data);
    EXPECT_EQ(sectionLines(data, "Macro"), (QStringList{"G1Name=[g]", "G1Item1=拡張子(/a)", "G1Count=1",
                                                        "Count=1", "DLL_A=KALDRO,1", "DLL-Z=other,0"}));

    // Start-up reads it back: "DLL_a" and "DLL_A" are one key.
    MacroHost again(work);
    ASSERT_TRUE(again.bindPlugin("mac_other.so", &macroEntry<1>));
    ASSERT_TRUE(again.bindPlugin("mac_KALDRO.so", &macroEntry<0>));
    GroupTree tree(GroupTreeKind::Macro);
    ReadMacroTree(data, again, tree);
    EXPECT_EQ(again.MacroLetters[size_t(slotOf(u'a'))].number, 1);
    EXPECT_TRUE(again.MacroPlugins[0]->functions[1].enabled());
    work.WorkAdd("/p/", EntryKind::File, 0, "photo.JPG", "1", "", "----", false);
    again.MacroParse("/a-/Z", 0);
    again.MacroConvert(-1, QString(), false);
    // Z is bound but its function has no block: it stays text.
    EXPECT_EQ(again.MacroConvert(0, QString(), false), "F1-/Z");
}

class FilterRegistrationTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(host.bindPlugin("fil_empty.so", &filterEntry<0>));
        ASSERT_TRUE(host.bindPlugin("fil_more.so", &filterEntry<2>));
        ASSERT_TRUE(host.bindPlugin("fil_KALDRO.so", &filterEntry<3>));
    }

    WorkListState work;
    FilterHost host{work};
};

// A filter may stand in several groups: all its items are copied in; the
// row stays ticked until its last item is deleted, and unticking deletes
// them all.
TEST_F(FilterRegistrationTest, ItemsOfOneFilterInSeveralGroups) {
    FilterRegistration reg(host);
    const int row = reg.rowOf(2, 1);
    reg.copyIn({{"[g]", {{"a", 2, 1, "more"}}}, {"[h]", {{"a2", 2, 1, "MORE"}, {"x", 0, 2, "KALDRO"}}}});
    EXPECT_EQ(treeText(reg.tree()), "[g] a | [h] a2 x");
    EXPECT_TRUE(reg.row(row).ticked);
    ASSERT_TRUE(reg.deleteNode(reg.tree().itemIndex(0, 0)));
    EXPECT_TRUE(reg.row(row).ticked);
    ASSERT_TRUE(reg.deleteNode(reg.tree().itemIndex(1, 0)));
    EXPECT_FALSE(reg.row(row).ticked);

    reg.copyIn({{"[g]", {{"a", 2, 1, "more"}}}, {"[h]", {{"a2", 2, 1, "MORE"}, {"x", 0, 2, "KALDRO"}}}});
    ASSERT_EQ(reg.toggle(row, QModelIndex()), FilterRegistration::Toggle::Unticked);
    EXPECT_EQ(treeText(reg.tree()), "[g] | [h] x");
    EXPECT_TRUE(reg.row(reg.rowOf(0, 2)).ticked);
}

TEST_F(FilterRegistrationTest, TicksAndItemsOfMissingPlugins) {
    FilterRegistration reg(host);
    ASSERT_EQ(reg.rowCount(), 5);
    EXPECT_EQ(reg.caption(0), "1-01");
    EXPECT_EQ(reg.caption(4), "3-02");
    EXPECT_EQ(reg.rowOf(1, 0), -1); // the plug-in without filters has no rows
    // Items find their plug-in by name; a missing plug-in's item stays
    // unbound, one without a name or loaded plug-in goes.
    reg.copyIn({{"[g]",
                 {{"a", 5, 1, "more"},
                  {"gone", -1, 4, "Away"},
                  {"x", 0, 2, "KALDRO"},
                  {"far", 0, 7, "kaldro"},
                  {"lost", -1, 0}}}});
    EXPECT_EQ(
        reg.tree().group(0).items,
        (QList<GroupTreeItem>{
            {"a", 2, 1, "more"}, {"gone", -1, 4, "Away"}, {"x", 0, 2, "KALDRO"}, {"far", -1, 7, "KALDRO"}}));
    EXPECT_TRUE(reg.tree().data(reg.tree().itemIndex(0, 1), GroupTreeUnboundRole).toBool());
    EXPECT_TRUE(reg.row(reg.rowOf(2, 1)).ticked);
    EXPECT_TRUE(reg.row(reg.rowOf(0, 2)).ticked);

    // Tick and untick remove exactly the added item.
    ASSERT_EQ(reg.toggle(reg.rowOf(0, 0), reg.tree().itemIndex(0, 1)), FilterRegistration::Toggle::Ticked);
    EXPECT_EQ(treeText(reg.tree()), "[g] a gone x far f0");
    ASSERT_EQ(reg.toggle(reg.rowOf(0, 0), QModelIndex()), FilterRegistration::Toggle::Unticked);
    EXPECT_EQ(treeText(reg.tree()), "[g] a gone x far");
    // Delete on an item unticks its row.
    ASSERT_TRUE(reg.deleteNode(reg.tree().itemIndex(0, 2)));
    EXPECT_FALSE(reg.row(reg.rowOf(0, 2)).ticked);

    host.FilterPlugins[0]->functions[2].enable();
    reg.apply();
    EXPECT_TRUE(host.FilterPlugins[2]->functions[1].enabled());
    EXPECT_FALSE(host.FilterPlugins[0]->functions[2].enabled());

    // Every loaded plug-in has its number, the empty one too; the missing
    // one is numbered after them.
    IniDocument data;
    reg.write(data);
    EXPECT_EQ(sectionLines(data, "Filter"),
              (QStringList{"G1Name=[g]", "G1Item1=3,a,1", "G1Item2=4,gone,4", "G1Item3=1,far,7", "G1Count=3",
                           "Count=1", "DLL-1=KALDRO", "DLL-2=empty", "DLL-3=more", "DLL-4=Away"}));

    // At the next start the items come back, the missing one unbound.
    FilterHost next(work);
    ASSERT_TRUE(next.bindPlugin("fil_more.so", &filterEntry<2>));
    ASSERT_TRUE(next.bindPlugin("fil_KALDRO.so", &filterEntry<3>));
    GroupTree tree(GroupTreeKind::Filter);
    ReadFilterTree(data, next, tree);
    EXPECT_EQ(tree.group(0).items,
              (QList<GroupTreeItem>{{"a", 1, 1, "more"}, {"gone", -1, 4, "Away"}, {"far", -1, 7, "KALDRO"}}));
    // It works again when its plug-in is back.
    ASSERT_TRUE(next.bindPlugin("fil_Away.so", &filterEntry<5>));
    ReadFilterTree(data, next, tree);
    EXPECT_EQ(tree.group(0).items[1], (GroupTreeItem{"gone", 2, 4, "Away"}));
    EXPECT_TRUE(next.FilterPlugins[2]->functions[4].enabled());
}

} // namespace
