// Macro formats: parsing into tokens and expanding them for work entries,
// with a plug-in bound from this process.

#include "engine/plugins/macrohost.h"
#include "engine/worklist/worklist.h"
#include "tests/support/pluginsupport.h"

#include <string>
#include <vector>

namespace {

// Each execute call the echo plug-in receives is recorded here: "null" for a null block, otherwise
// "call" plus the function index. SetUp clears it, so each test sees only its own calls.
std::vector<std::string> calls;

// 0 and 1: "{" + param + "}"; 2: sequence and call count; 3: the block's
// texts; 4: the call count, which it then sets to the largest int32.
const char16_t* echoExecute(MACPLUGINPARAM* p) {
    // A null block is how the host announces a call before a preview.
    // PreviewAnnouncesEveryCallFirst expects one "null" for each parsed call, before any real
    // call.
    if (!p) {
        calls.push_back("null");
        return returned(QString());
    }
    calls.push_back("call" + std::to_string(p->index));
    switch (p->index) {
    case 0:
    case 1:
        return returned("{" + fromPlugin(p->param) + "}");
    case 2:
        // The sequence follows the entry within a run, while the call count grows with each call
        // inside one conversion. For example, "/F-/F" on the second entry of a run gives
        // "s2c1-s2c2".
        return returned(QString("s%1c%2").arg(p->sequence).arg(p->callCount));
    case 3:
        // The folder, file name and name texts and the two numbers are joined by "|". For example,
        // entry 0 gives "/photos|photo.JPG|photo.JPG|0|0": the folder arrives without its trailing
        // slash.
        return returned(QStringList({fromPlugin(p->folder), fromPlugin(p->fileName), fromPlugin(p->name),
                                     QString::number(p->archive), QString::number(p->groupStart)})
                            .join("|"));
    case 4: {
        const QString text = QString("c%1").arg(p->callCount);
        // Writing back into the block shows whether the host keeps what the plug-in wrote. Later
        // calls in the same conversion see INT32_MAX, and the next entry starts again at c1.
        p->callCount = INT32_MAX;
        return returned(text);
    }
    default:
        return nullptr;
    }
}

void echoInit(PLUGININIT*) {}
void echoFinish() {}
void echoInfo(PLUGININFO* info) {
    // writeText is bounded by the buffer size KALDRO_PLUGIN_NAME_UNITS.
    writeText(info->nameBuffer, KALDRO_PLUGIN_NAME_UNITS, u"echo");
}
const char16_t* echoDialog(MACPLUGINCOMMAND* command, PLUGINBOUNDS* bounds) {
    // The answer encodes the letter, the function index and the width of the bounds, so a caller
    // can see which binding and which bounds reached the plug-in. For example, F, function 2 and
    // width 640 give "/F<2,640>".
    return returned(QString("/%1<%2,%3>").arg(QChar(command->letter)).arg(command->index).arg(bounds->width));
}

// Five functions exist, so indexes 0 to 4 are valid and the 99 bound to E lies outside them. Every
// function starts disabled after binding, which is why SetUp enables 0, 2, 3 and 4 and leaves 1
// off.
int32_t echoEntry(MACPLUGINTABLE* table) {
    table->count = 5;
    table->macInit = &echoInit;
    table->macGetInfo = &echoInfo;
    table->macParamDialog = &echoDialog;
    table->macExecute = &echoExecute;
    table->macFinish = &echoFinish;
    return KALDRO_PLUGIN_RESULT;
}

// A second plug-in whose every function answers "other".
const char16_t* otherExecute(MACPLUGINPARAM*) {
    return u"other";
}

int32_t otherEntry(MACPLUGINTABLE* table) {
    // Reuses echo's table and swaps only execute, so a call that reached this plug-in would answer
    // "other" instead of echo's "{x}".
    echoEntry(table);
    table->macExecute = &otherExecute;
    return KALDRO_PLUGIN_RESULT;
}

class MacroHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        calls.clear();
        // The three entries have the extensions .JPG and .txt and no extension at all. This lets
        // tests check that entry 0 keeps ".JPG" and entry 2 gets no dot.
        work.WorkAdd("/photos/", EntryKind::File, 0, "photo.JPG", "1", "", "----", false);
        work.WorkAdd("/photos/", EntryKind::File, 0, "b.txt", "1", "", "----", false);
        work.WorkAdd("/", EntryKind::File, 0, "README", "1", "", "----", false);
        // The entry function is handed over directly, so no library is loaded; letter bindings
        // refer to the plug-in by this file name.
        ASSERT_TRUE(host.bindPlugin("mac_Echo.so", &echoEntry));
        auto& functions = host.MacroPlugins[0]->functions;
        functions[0].enable();
        functions[2].enable();
        functions[3].enable();
        functions[4].enable();
        // Upper and lower case of a letter are separate slots, A being 0 and a being 1, so each
        // needs its own binding.
        bind(u'A', "mac_Echo.so", 0);
        bind(u'a', "mac_Echo.so", 0);
        bind(u'B', "mac_Echo.so", 1);    // disabled function
        bind(u'D', "mac_Missing.so", 0); // plug-in not loaded
        bind(u'E', "mac_Echo.so", 99);   // number out of range
        bind(u'F', "mac_Echo.so", 2);
        bind(u'G', "mac_Echo.so", 3);
        bind(u'H', "mac_Echo.so", 4);
    }

    void bind(char16_t letter, const QString& fileName, int number) {
        // Each MacroLetters slot holds a plug-in file name and a function number.
        host.MacroLetters[size_t(MacroHost::MacroLetterSlot(QChar(letter)))] = {fileName, number};
    }

    // Sets up both formats as the pages do and converts one entry of a run.
    QString convert(const QString& nameFormat, int index = 0, const QString& extFormat = {},
                    bool extBox = true) {
        // With true the bound plug-ins stay, since later tests still reach MacroPlugins[0].
        // MacroFree(false) instead empties the list and unloads the libraries.
        host.MacroFree(true);
        // Slot 0 takes the name format and slot 1 the extension format. Parsing an empty text into
        // slot 2 marks the extension box as off, which keeps the entry's current extension.
        host.MacroParse(nameFormat, 0);
        if (extBox)
            host.MacroParse(extFormat, 1);
        else
            host.MacroParse(QString(), 2);
        // Index -1 starts a run, so the next conversion gets sequence 1; -2 starts a preview
        // instead.
        host.MacroConvert(-1, QString(), false);
        return host.MacroConvert(index, QString(), false);
    }

    WorkListState work;
    MacroHost host{work};
};

// Each letter's upper and lower case sit side by side, from A at 0 up to z at 51. A digit or a
// full-width letter has no slot and gives -1.
TEST_F(MacroHostTest, LetterSlots) {
    EXPECT_EQ(MacroHost::MacroLetterSlot(u'A'), 0);
    EXPECT_EQ(MacroHost::MacroLetterSlot(u'a'), 1);
    EXPECT_EQ(MacroHost::MacroLetterSlot(u'B'), 2);
    EXPECT_EQ(MacroHost::MacroLetterSlot(u'z'), 51);
    EXPECT_EQ(MacroHost::MacroLetterSlot(u'1'), -1);
    EXPECT_EQ(MacroHost::MacroLetterSlot(u'Ａ'), -1);
}

// These cases show the parsing rules. "//" is one slash. A slash before a non-letter, or before a
// letter that cannot be used, stays literal. A parameter without a closing ">" is dropped, along
// with its "<", and the text after it becomes literal. Inside quotes, ">" does not close the
// parameter and a doubled quote becomes one, but the outer quotes are kept. An unclosed quote
// leaves the parameter empty.
TEST_F(MacroHostTest, FormatsExpand) {
    const struct {
        QString format;
        QString expected;
    } cases[] = {
        {"//", "/"},
        {"a/", "a/"},
        {"/", "/"},
        {"/1", "/1"},
        {"/-x", "/-x"},
        {"x//A", "x/A"},
        {"/A<x>y", "{x}y"},
        {"/A<x", "{}x"},
        {"/A<>", "{}"},
        {"/A/A", "{}{}"},
        {"/a<lower>", "{lower}"},
        {R"(/A<"a>b">)", R"({"a>b"})"},
        {R"(/A<"a""b">c)", R"({"a"b"}c)"},
        {R"(/A<a"b>c">d)", R"({a"b>c"}d)"},
        {R"(/A<"x>)", R"({}"x>)"},
        {"/B<p>", "/B<p>"}, // disabled function
        {"/C", "/C"},       // unbound letter
        {"/D", "/D"},       // plug-in not loaded
        {"/E", "/E"},       // function number out of range
        {"pre/A<1>mid/A<2>", "pre{1}mid{2}"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(convert(c.format), c.expected) << qPrintable(c.format);
}

TEST_F(MacroHostTest, ParamReadingLeavesTheRest) {
    // MacroParseParam takes the text from the slash, returns the parameter with its outer quotes
    // kept and the doubled quote collapsed, and leaves only what follows ">" in rest.
    QString rest = R"(/A<"q>""r">tail)";
    EXPECT_EQ(MacroHost::MacroParseParam(rest), R"("q>"r")");
    EXPECT_EQ(rest, "tail");
    // With no closing ">", the parameter is empty and rest resumes after the "<".
    rest = "/A<open";
    EXPECT_EQ(MacroHost::MacroParseParam(rest), "");
    EXPECT_EQ(rest, "open");
    // With no "<" at all, the parameter is empty and rest starts right after the letter.
    rest = "/Anext";
    EXPECT_EQ(MacroHost::MacroParseParam(rest), "");
    EXPECT_EQ(rest, "next");
}

TEST_F(MacroHostTest, ExtensionFormats) {
    // Extension box off: the current extension stays.
    EXPECT_EQ(convert("new", 0, {}, false), "new.JPG");
    EXPECT_EQ(convert("new", 2, {}, false), "new");
    // An empty extension format leaves no dot.
    EXPECT_EQ(convert("new", 0, {}), "new");
    EXPECT_EQ(convert("new", 0, "/A<e>"), "new.{e}");
}

TEST_F(MacroHostTest, RunNumbersEntriesAndCountsCalls) {
    host.MacroFree(true);
    host.MacroParse("/F-/F", 0);
    host.MacroParse(QString(), 2);
    host.MacroConvert(-1, QString(), false);
    // Names kept while the next ones are made stay as they were.
    const QString first = host.MacroConvert(0, QString(), false);
    const QString second = host.MacroConvert(1, QString(), false);
    // README has no extension, so this result has no dot. Three entries with two calls each make
    // the six calls below.
    EXPECT_EQ(host.MacroConvert(2, QString(), false), "s3c1-s3c2");
    EXPECT_EQ(first, "s1c1-s1c2.JPG");
    EXPECT_EQ(second, "s2c1-s2c2.txt");
    EXPECT_EQ(calls, std::vector<std::string>(6, "call2"));
}

TEST_F(MacroHostTest, CallCountSetToTheLargestValueByThePluginStaysThere) {
    // The first call sees 1 and sets the count to INT32_MAX. The next two calls see that value
    // unchanged rather than an incremented or wrapped one. The following entry again starts at c1.
    EXPECT_EQ(convert("/H/H/H", 0), "c1c2147483647c2147483647");
    EXPECT_EQ(host.MacroConvert(1, QString(), false), "c1c2147483647c2147483647");
}

TEST_F(MacroHostTest, PreviewAnnouncesEveryCallFirst) {
    host.MacroFree(true);
    host.MacroParse("/F/A", 0);
    host.MacroParse("/A<e>", 1);
    // Starting a preview announces all three parsed calls with a null block, in order, before any
    // entry is converted. Then entry 1 gets sequence 0 and call counts from 1.
    host.MacroConvert(-2, QString(), false);
    EXPECT_EQ(host.MacroConvert(1, QString(), false), "s0c1{}.{e}");
    EXPECT_EQ(calls, (std::vector<std::string>{"null", "null", "null", "call2", "call0", "call0"}));
}

TEST_F(MacroHostTest, BlockCarriesTheEntry) {
    EXPECT_EQ(convert("/G", 0), "/photos|photo.JPG|photo.JPG|0|0");
    EXPECT_EQ(convert("/G", 2), "/|README|README|0|0");
    // After groupMark is set to 3, a new run is started, and entry 1 is converted with a path and
    // true. The folder is replaced by that path, and both numbers in the block become 1.
    work.entry(1).groupMark = 3;
    host.MacroConvert(-1, QString(), false);
    EXPECT_EQ(host.MacroConvert(1, "/a/x.zip", true), "/a/x.zip|b.txt|b.txt|1|1");
}

TEST_F(MacroHostTest, FunctionDisabledAfterParsingAppendsNothing) {
    host.MacroFree(true);
    host.MacroParse("x/Ay", 0);
    host.MacroParse(QString(), 1);
    // The function is disabled after the tokens were parsed, so its token remains but adds nothing
    // and the plug-in is not called. A function already disabled at parse time, like B, stays
    // literal instead.
    host.MacroPlugins[0]->functions[0].disable();
    host.MacroConvert(-1, QString(), false);
    EXPECT_EQ(host.MacroConvert(0, QString(), false), "xy");
    EXPECT_TRUE(calls.empty());
}

TEST_F(MacroHostTest, UnloadedPluginTakesItsTokensAlong) {
    host.MacroFree(true);
    host.MacroParse("x/Ay", 0);
    // Unloading the plug-in also removes the call tokens that point to it. So "/A" vanishes from
    // the result instead of coming back as literal text.
    host.unloadPlugin(0);
    host.MacroConvert(-1, QString(), false);
    EXPECT_EQ(host.MacroConvert(0, QString(), false), "xy");
}

TEST_F(MacroHostTest, ParsedCallsKeepTheirPluginWhenTheListChanges) {
    host.MacroFree(true);
    host.MacroParse("/A<x>", 0);
    host.MacroParse(QString(), 1);
    // The standard plug-in, bound later, goes to the front of the list.
    ASSERT_TRUE(host.bindPlugin("mac_KALDRO.so", &otherEntry));
    ASSERT_EQ(host.MacroPlugins[0]->fileName, "mac_KALDRO.so");
    host.MacroPlugins[0]->functions[0].enable();
    host.MacroConvert(-1, QString(), false);
    EXPECT_EQ(host.MacroConvert(0, QString(), false), "{x}");
    // Unloading the plug-in in front keeps the call on its plug-in too.
    host.unloadPlugin(0);
    EXPECT_EQ(host.MacroConvert(1, QString(), false), "{x}");
}

TEST_F(MacroHostTest, ParamDialogOfABoundLetter) {
    const PLUGINBOUNDS bounds{10, 20, 640, 480};
    // paramDialog returns the plug-in's answer for a letter slot. An unbound letter (C) or an
    // out-of-range function number (E) gives no value.
    EXPECT_EQ(host.paramDialog(MacroHost::MacroLetterSlot(u'F'), "item (/F)", bounds), "/F<2,640>");
    EXPECT_FALSE(host.paramDialog(MacroHost::MacroLetterSlot(u'C'), "item (/C)", bounds).has_value());
    EXPECT_FALSE(host.paramDialog(MacroHost::MacroLetterSlot(u'E'), "item (/E)", bounds).has_value());
}

TEST_F(MacroHostTest, IndexOutsideTheListGivesNothing) {
    host.MacroFree(true);
    host.MacroParse("/F", 0);
    host.MacroConvert(-1, QString(), false);
    // Index 3 lies past the three entries, so the result is empty and no plug-in is called.
    EXPECT_EQ(host.MacroConvert(3, QString(), false), "");
    EXPECT_TRUE(calls.empty());
}

} // namespace
