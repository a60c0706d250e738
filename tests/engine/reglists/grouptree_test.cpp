// The group trees: the placement of a dropped node, editing, the stored
// layout and its reading (hostile counts included), and the start-up
// readers of the three sections with the built standard plug-ins, read from
// the starter data file that ships with the program.

#include "engine/plugins/filterhost.h"
#include "engine/plugins/macrohost.h"
#include "engine/reglists/grouptree.h"
#include "engine/text/inidocument.h"
#include "engine/worklist/worklist.h"
#include "tests/support/printers.h"

#include <gtest/gtest.h>

namespace {

IniDocument documentOf(const QStringList& lines) {
    IniDocument doc;
    doc.setLines(lines);
    return doc;
}

QStringList sectionLines(const IniDocument& doc, const QString& section) {
    QStringList lines;
    for (const QString& key : doc.keys(section))
        lines.append(key + u'=' + doc.readString(section, key));
    return lines;
}

// The tree as one line: groups and their items, groups apart by " | ".
QString layout(const GroupTree& tree) {
    QStringList groups;
    for (const GroupTreeGroup& group : tree.groups()) {
        QStringList texts{group.text};
        for (const GroupTreeItem& item : group.items)
            texts.append(item.text);
        groups.append(texts.join(' '));
    }
    return groups.join(" | ");
}

// The node with this text ("[A]" for a group).
QModelIndex node(const GroupTree& tree, const QString& text) {
    for (int g = 0; g < tree.groupCount(); ++g) {
        if (tree.group(g).text == text)
            return tree.groupIndex(g);
        for (int i = 0; i < tree.group(g).items.size(); ++i) {
            if (tree.group(g).items[i].text == text)
                return tree.itemIndex(g, i);
        }
    }
    return {};
}

void fill(GroupTree& tree) {
    tree.setGroups({{"[A]", {{"a1"}, {"a2"}, {"a3"}}}, {"[B]", {}}, {"[C]", {{"c1"}, {"c2"}}}});
}

const QString Start = "[A] a1 a2 a3 | [B] | [C] c1 c2";

TEST(GroupTree, DroppedNodesArePlaced) {
    struct Case {
        QString dragged;
        QString target; // empty: the drop is on no node
        QString result; // Start when nothing moves
    };
    const QList<Case> cases = {
        // group onto a group at or after it / before it / onto an item
        {"[A]", "[B]", "[B] | [A] a1 a2 a3 | [C] c1 c2"},
        {"[A]", "[C]", "[B] | [C] c1 c2 | [A] a1 a2 a3"},
        {"[C]", "[A]", "[C] c1 c2 | [A] a1 a2 a3 | [B]"},
        {"[A]", "c1", Start},
        // item onto its own group's item after it / before it
        {"a1", "a2", "[A] a2 a1 a3 | [B] | [C] c1 c2"},
        {"a1", "a3", "[A] a2 a3 a1 | [B] | [C] c1 c2"},
        {"a3", "a1", "[A] a3 a1 a2 | [B] | [C] c1 c2"},
        // item onto another group's item: right after it
        {"a3", "c1", "[A] a1 a2 | [B] | [C] c1 a3 c2"},
        {"c2", "a3", "[A] a1 a2 a3 c2 | [B] | [C] c1"},
        // item onto a group: its first item
        {"a3", "[C]", "[A] a1 a2 | [B] | [C] a3 c1 c2"},
        {"a2", "[A]", "[A] a2 a1 a3 | [B] | [C] c1 c2"},
        {"a1", "[B]", "[A] a2 a3 | [B] a1 | [C] c1 c2"},
        // onto itself, onto its own group as its first item, onto nothing
        {"a2", "a2", Start},
        {"[B]", "[B]", Start},
        {"a1", "[A]", Start},
        {"c1", "", Start},
    };
    for (const Case& c : cases) {
        GroupTree tree(GroupTreeKind::Regular);
        fill(tree);
        const QModelIndex moved = tree.dropNode(node(tree, c.dragged), node(tree, c.target));
        EXPECT_EQ(layout(tree), c.result) << c.dragged.toStdString() << " -> " << c.target.toStdString();
        EXPECT_EQ(moved.isValid(), c.result != Start);
        if (moved.isValid()) {
            EXPECT_EQ(tree.data(moved).toString(), c.dragged);
        }
    }
}

// An item's index stays right while groups move around it.
TEST(GroupTree, ItemIndexesFollowTheirGroup) {
    GroupTree tree(GroupTreeKind::Regular);
    fill(tree);
    const QPersistentModelIndex c2 = node(tree, "c2");
    tree.dropNode(node(tree, "[C]"), node(tree, "[A]"));
    ASSERT_TRUE(c2.isValid());
    EXPECT_EQ(tree.data(c2).toString(), "c2");
    EXPECT_EQ(c2.parent().row(), 0);
    tree.dropNode(node(tree, "c2"), node(tree, "a1"));
    EXPECT_EQ(tree.data(c2).toString(), "c2");
    EXPECT_EQ(c2.parent().row(), 1);
}

TEST(GroupTree, EditingRoutines) {
    GroupTree macro(GroupTreeKind::Macro);
    macro.setGroups({{"[名前]", {{"ファイル名(/N)"}}}});
    EXPECT_EQ(macro.editText(macro.groupIndex(0)), "名前");
    EXPECT_EQ(macro.editText(macro.itemIndex(0, 0)), "ファイル名");
    macro.renameNode(macro.itemIndex(0, 0), "基本\r\n名");
    EXPECT_EQ(macro.item(macro.itemIndex(0, 0)).text, "基本名(/N)");
    const QModelIndex added = macro.addGroup("");
    EXPECT_EQ(macro.data(added).toString(), "[]");
    macro.renameNode(added, "新\tしい");
    EXPECT_EQ(macro.data(added).toString(), "[新しい]");
    // A group that has items stays; an empty one and items go.
    EXPECT_FALSE(macro.deleteNode(macro.groupIndex(0)));
    EXPECT_TRUE(macro.deleteNode(added));
    EXPECT_TRUE(macro.deleteNode(macro.itemIndex(0, 0)));
    EXPECT_EQ(layout(macro), "[名前]");

    GroupTree filter(GroupTreeKind::Filter);
    filter.setGroups({{"[g]", {{"大文字", 0, 3}}}});
    filter.renameNode(filter.itemIndex(0, 0), "  大文字 > 小文字 ");
    EXPECT_EQ(filter.item(filter.itemIndex(0, 0)), (GroupTreeItem{"大文字小文字", 0, 3}));

    // Short texts load without reading outside them.
    GroupTree shortTexts(GroupTreeKind::Macro);
    shortTexts.setGroups({{"", {{"(/"}}}, {"[", {}}});
    EXPECT_EQ(shortTexts.editText(shortTexts.groupIndex(0)), "");
    EXPECT_EQ(shortTexts.editText(shortTexts.groupIndex(1)), "");
    EXPECT_EQ(shortTexts.editText(shortTexts.itemIndex(0, 0)), "");
}

TEST(GroupTree, ExpansionText) {
    GroupTree tree(GroupTreeKind::Regular);
    fill(tree);
    tree.setExpansionText("-+-+");
    EXPECT_EQ(tree.expansionText(), "-+-");
    tree.setExpansionText("+");
    EXPECT_EQ(tree.expansionText(), "++-");
    // The state moves with its group.
    tree.dropNode(node(tree, "[C]"), node(tree, "[A]"));
    EXPECT_EQ(tree.expansionText(), "-++");
}

TEST(GroupTree, StoredLayoutRoundTrips) {
    struct Case {
        QList<GroupTreeGroup> groups;
        QStringList lines;
    };
    const QList<Case> cases = {
        {{}, {"Count=0"}},
        {{{"[]", {}}}, {"G1Name=[]", "Count=1"}},
        {{{"[一]", {}}, {"[二]", {{"x", -1, 1}, {"y,z", -1, 2}}}},
         {"G1Name=[一]", "G2Name=[二]", "G2Item1=x,1", "G2Item2=y,z,2", "G2Count=2", "Count=2"}},
    };
    for (const Case& c : cases) {
        GroupTree tree(GroupTreeKind::Regular);
        tree.setGroups(c.groups);
        IniDocument doc;
        doc.writeString("Regular", "G9Name", "erased first");
        tree.write(doc, "Regular", RegularTreeItemValue);
        EXPECT_EQ(sectionLines(doc, "Regular"), c.lines);
        GroupTree read(GroupTreeKind::Regular);
        ReadRegularTree(doc, read);
        EXPECT_EQ(read.groups(), c.groups);
    }
}

TEST(GroupTree, ReadingToleratesDamage) {
    GroupTree tree(GroupTreeKind::Regular);
    // A missing name, a count that is no number, a slot outside 0-2.
    ReadRegularTree(documentOf({"[Regular]", "Count=2", "G1Count=x", "G1Item1=a,1", "G2Name=[b]",
                                "G2Item1=part,7", "G2Item2=", "G2Count=2"}),
                    tree);
    EXPECT_EQ(tree.groups(), (QList<GroupTreeGroup>{{"", {}}, {"[b]", {{"part", -1, 0}, {"", -1, 0}}}}));
    // Counts larger than the keys show: the real group keeps its item, and
    // counts without keys make nothing.
    ReadRegularTree(
        documentOf({"[Regular]", "G1Name=[x]", "G1Item1=a,1", "G1Count=2147483647", "Count=2147483647"}),
        tree);
    EXPECT_EQ(tree.groups(), (QList<GroupTreeGroup>{{"[x]", {{"a", -1, 1}}}}));
    // Keys in any order and case; of a key held twice the first one counts.
    ReadRegularTree(documentOf({"[Regular]", "count=1", "Count=2", "g1item2=b,2", "G1Count=2", "G1NAME=[x]",
                                "G1Name=[y]", "G1Item1=a,1", "g1item1=c,0"}),
                    tree);
    EXPECT_EQ(tree.groups(), (QList<GroupTreeGroup>{{"[x]", {{"a", -1, 1}, {"b", -1, 2}}}}));
    ReadRegularTree(documentOf({"[Regular]", "Count=2000000000", "G1Count=2000000000", "G2Count=2000000000"}),
                    tree);
    EXPECT_EQ(tree.groupCount(), 0);
}

class StandardPluginTrees : public ::testing::Test {
protected:
    void SetUp() override {
        PluginEnvironment environment;
        environment.pluginDir = KALDRO_BIN_DIR;
        macros.MacroLoad(environment);
        filters.FilterLoad(environment);
        ASSERT_EQ(macros.pluginPosition("mac_KALDRO.so"), 0);
        ASSERT_EQ(filters.pluginPosition("KALDRO"), 0);
    }
    void TearDown() override {
        macros.MacroFree(false);
        filters.FilterFree(false);
    }

    WorkListState work;
    MacroHost macros{work};
    FilterHost filters{work};
};

TEST_F(StandardPluginTrees, MacroBindingsAndItems) {
    GroupTree tree(GroupTreeKind::Macro);
    ReadMacroTree(documentOf({"[Macro]", "G1Name=[g]", "G1Item1=x(/A)", "G1Item2=y(/a)", "G1Item3=z(/D)",
                              "G1Item4=w", "G1Item5=u(/?)", "G1Item6=v(/C)", "G1Item7=t(/F)", "G1Count=7",
                              "Count=1", "DLL-A=KALDRO,x", "DLL_a=KALDRO,1", "DLL-B=KALDRO,-1",
                              "DLL-C=KALDRO,99", "DLL-D=Gone,0", "DLL-F=KALDRO,9"}),
                  macros, tree);
    auto letter = [&](char16_t c) {
        return macros.MacroLetters[size_t(MacroHost::MacroLetterSlot(QChar(c)))];
    };
    EXPECT_EQ(letter(u'A').number, -1);
    EXPECT_EQ(letter(u'a').fileName, "mac_KALDRO.so");
    EXPECT_EQ(letter(u'a').number, 1);
    EXPECT_EQ(letter(u'B').number, -1);
    EXPECT_EQ(letter(u'C').number, -1);
    EXPECT_EQ(letter(u'D').fileName, "mac_Gone.so");
    EXPECT_EQ(layout(tree), "[g] y(/a) z(/D) t(/F)");
    const auto& functions = macros.MacroPlugins[0]->functions;
    EXPECT_TRUE(functions[1].enabled());
    EXPECT_TRUE(functions[9].enabled());
    EXPECT_FALSE(functions[0].enabled());
}

TEST_F(StandardPluginTrees, FilterItemsFollowTheirPluginByName) {
    GroupTree tree(GroupTreeKind::Filter);
    ReadFilterTree(documentOf({"[Filter]", "G1Name=[g]", "G1Item1=1,gone,0", "G1Item2=2,a,b,5",
                               "G1Item3=3,c,0", "G1Item4=2,nocomma", "G1Item5=2,far,99", "G1Count=5",
                               "Count=1", "DLL-1=Gone", "DLL-2=kaldro"}),
                   filters, tree);
    ASSERT_EQ(tree.groupCount(), 1);
    // Items of a missing plug-in or a filter it does not have stay unbound.
    EXPECT_EQ(
        tree.group(0).items,
        (QList<GroupTreeItem>{{"gone", -1, 0, "Gone"}, {"a,b", 0, 5, "kaldro"}, {"far", -1, 99, "kaldro"}}));
    EXPECT_TRUE(filters.FilterPlugins[0]->functions[5].enabled());
    EXPECT_FALSE(filters.FilterPlugins[0]->functions[0].enabled());
    EXPECT_EQ(FilterTreeItemValue(tree.group(0).items[1], 1), "1,a,b,5");
}

// The starter data file fills both trees and binds letters that convert.
TEST_F(StandardPluginTrees, StarterDataFile) {
    IniDocument data;
    ASSERT_TRUE(data.load(KALDRO_STARTER_DATA));
    GroupTree macroTree(GroupTreeKind::Macro);
    GroupTree filterTree(GroupTreeKind::Filter);
    ReadMacroTree(data, macros, macroTree);
    ReadFilterTree(data, filters, filterTree);
    int macroItems = 0;
    for (const GroupTreeGroup& group : macroTree.groups())
        macroItems += int(group.items.size());
    EXPECT_EQ(macroItems, 10);
    for (const auto& function : macros.MacroPlugins[0]->functions)
        EXPECT_TRUE(function.enabled()) << function.name.toStdString();
    int filterItems = 0;
    for (const GroupTreeGroup& group : filterTree.groups()) {
        for (const GroupTreeItem& item : group.items) {
            EXPECT_EQ(item.text, filters.FilterPlugins[0]->functions[size_t(item.imageIndex)].name);
            ++filterItems;
        }
    }
    EXPECT_EQ(filterItems, 14);

    work.WorkAdd("/photos/", EntryKind::File, 0, "photo.JPG", "1", "", "----", false);
    macros.MacroFree(true);
    macros.MacroParse("/N_/O", 0);
    macros.MacroParse("/E", 1);
    macros.MacroConvert(-1, QString(), false);
    EXPECT_EQ(macros.MacroConvert(0, QString(), false), "photo_photo.JPG.JPG");
}

} // namespace
