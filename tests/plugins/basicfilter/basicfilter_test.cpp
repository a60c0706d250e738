// Loads the built fil_KALDRO.so the way the host does and runs its filters
// through the plug-in interface.

#include "engine/plugins/pluginhost.h"
#include "kaldroplugin.h"
#include "platform/bregexp/bregexp.h"

#include <gtest/gtest.h>

#include <elf.h>

#include <array>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

// Path of the shared object built into the directory named by the KALDRO_BIN_DIR macro.
const std::string PluginPath = std::string(KALDRO_BIN_DIR) + "/fil_KALDRO.so";

// The loaded plug-in and the host buffers of its table, filled by hand to
// see exactly what the entry point writes.
class FilterPluginLibrary {
public:
    // m_library opens the file, and the entry point is looked up by name. Without it, the
    // constructor returns with loaded() false and the table left empty. The buffers are wired into
    // the table before the entry runs so it can write name and information into this object's
    // arrays. filInit is called only when the entry returned KALDRO_PLUGIN_RESULT and supplied it.
    FilterPluginLibrary()
        : m_library(PluginLibrary::open(QString::fromStdString(PluginPath), &m_error)) {
        m_entry = reinterpret_cast<FILPLUGINPROC>(m_library.symbol(KALDRO_FIL_ENTRY));
        if (!m_entry)
            return;
        m_table.nameBuffer = m_name.data();
        m_table.infoBuffer = m_info.data();
        m_entryResult = m_entry(&m_table);
        PLUGININIT init{nullptr, u"/tmp/KALDRO.ini", u"fil_KALDRO"};
        if (m_entryResult == KALDRO_PLUGIN_RESULT && m_table.filInit)
            m_table.filInit(&init);
    }
    // filFinish is called under the same condition that allowed filInit, so the two are paired.
    ~FilterPluginLibrary() {
        if (m_entryResult == KALDRO_PLUGIN_RESULT && m_table.filFinish)
            m_table.filFinish();
    }
    // Copying is deleted: the table holds pointers into this object's own arrays, and a copy would
    // write into the original's buffers.
    FilterPluginLibrary(const FilterPluginLibrary&) = delete;
    FilterPluginLibrary& operator=(const FilterPluginLibrary&) = delete;

    // True once the entry symbol was found, whether or not the entry then succeeded.
    bool loaded() const { return m_entry != nullptr; }
    const QString& error() const { return m_error; }
    int32_t entryResult() const { return m_entryResult; }
    const FILPLUGINTABLE& table() const { return m_table; }
    // The arrays start zero-filled, so an entry that writes nothing gives an empty name.
    std::u16string displayName() const { return m_name.data(); }
    std::u16string information() const { return m_info.data(); }

    // Runs one filter as the host does: a zero-filled block with the five
    // option letters and the name part.
    std::u16string run(int32_t index, std::u16string_view name, std::u16string_view options = u"BA9KO",
                       const char16_t* delimiters = u"") {
        // The copy gives a zero-terminated text whose pointer stays valid for the whole filExecute
        // call, which a string_view does not promise.
        const std::u16string nameText(name);
        FILPLUGINPARAM param{};
        param.index = index;
        // At most KALDRO_FIL_OPTION_LETTERS letters are copied. Shorter options such as "B" leave
        // the remaining letters zero, because param was value-initialised.
        std::copy_n(options.data(), std::min<std::size_t>(options.size(), KALDRO_FIL_OPTION_LETTERS),
                    param.options);
        param.delimiters = delimiters;
        param.folder = u"/tmp";
        param.fileName = nameText.c_str();
        param.name = nameText.c_str();
        param.callCount = 1;
        const char16_t* result = m_table.filExecute(&param);
        // A null result from filExecute becomes empty text.
        return result ? std::u16string(result) : std::u16string();
    }

private:
    // m_error is declared before m_library so it already exists when PluginLibrary::open writes
    // into it during initialisation.
    QString m_error;
    PluginLibrary m_library;
    FILPLUGINPROC m_entry = nullptr;
    int32_t m_entryResult = 0;
    FILPLUGINTABLE m_table{};
    std::array<char16_t, KALDRO_PLUGIN_NAME_UNITS> m_name{};
    std::array<char16_t, KALDRO_PLUGIN_INFO_UNITS> m_info{};
};

// Each test gets a fresh FilterPluginLibrary, built before SetUp. SetUp stops the test at once if
// the library or its entry point is missing, printing the path and the loader's message.
class BasicFilterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(plugin.loaded()) << PluginPath << ": " << plugin.error().toStdString();
    }

    FilterPluginLibrary plugin;
};

// The values 0 to 13 follow the filter indices the plug-in uses, so SqueezeBlanks is the last of
// the 14 that EntryPointFillsTheTable counts.
enum Filter {
    LowerCase,
    UpperCase,
    SwapCase,
    CapitalizeLower,
    Capitalize,
    ToHalfWidth,
    ToFullWidth,
    SwapWidth,
    ToKatakana,
    ToHiragana,
    SwapKana,
    TrimLeft,
    TrimRight,
    SqueezeBlanks,
};

struct Case {
    int filter;
    std::u16string_view options;
    std::u16string_view name;
    std::u16string_view expected;
};

// Runs every case with its own option letters and the default empty delimiters. A failure names
// the filter, options and input.
void expectCases(FilterPluginLibrary& plugin, const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        EXPECT_EQ(plugin.run(c.filter, c.name, c.options), c.expected)
            << "filter " << c.filter << ", options " << ::testing::PrintToString(std::u16string(c.options))
            << ", name " << ::testing::PrintToString(std::u16string(c.name));
    }
}

// Names of the defined symbols in the dynamic symbol table of an ELF file.
std::set<std::string> exportedSymbols(const std::string& path) {
    // The whole file is read into memory; a missing file reads as no bytes.
    std::ifstream file(path, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    std::set<std::string> names;
    // Anything shorter than a 64-bit ELF header, including a missing file, gives an empty set.
    if (bytes.size() < sizeof(Elf64_Ehdr))
        return names;
    const auto* header = reinterpret_cast<const Elf64_Ehdr*>(bytes.data());
    const auto* sections = reinterpret_cast<const Elf64_Shdr*>(bytes.data() + header->e_shoff);
    for (int i = 0; i < header->e_shnum; ++i) {
        if (sections[i].sh_type != SHT_DYNSYM)
            continue;
        // The sh_link of a dynamic symbol section is the index of the string table holding its
        // names.
        const char* strings = bytes.data() + sections[sections[i].sh_link].sh_offset;
        const auto* symbols = reinterpret_cast<const Elf64_Sym*>(bytes.data() + sections[i].sh_offset);
        const std::size_t count = sections[i].sh_size / sizeof(Elf64_Sym);
        for (std::size_t s = 0; s < count; ++s) {
            const int binding = ELF64_ST_BIND(symbols[s].st_info);
            // Undefined entries are imports and local ones are not visible outside, so only global
            // or weak definitions remain.
            if (symbols[s].st_shndx != SHN_UNDEF && (binding == STB_GLOBAL || binding == STB_WEAK))
                names.insert(strings + symbols[s].st_name);
        }
    }
    return names;
}

TEST_F(BasicFilterTest, EntryPointFillsTheTable) {
    EXPECT_EQ(plugin.entryResult(), KALDRO_PLUGIN_RESULT);
    const FILPLUGINTABLE& table = plugin.table();
    // Fourteen filters, and no setup function.
    EXPECT_EQ(table.count, 14);
    EXPECT_NE(table.filInit, nullptr);
    EXPECT_NE(table.filGetInfo, nullptr);
    EXPECT_EQ(table.filSetup, nullptr);
    EXPECT_NE(table.filExecute, nullptr);
    EXPECT_NE(table.filFinish, nullptr);
    EXPECT_EQ(plugin.displayName(), u"KALDRO基本フィルタ");
    EXPECT_EQ(plugin.information(), u"Ver5.0u");
}

TEST_F(BasicFilterTest, ExportsOnlyTheEntryPoint) {
    // The dynamic symbol table must define nothing but filPlugin.
    EXPECT_EQ(exportedSymbols(PluginPath), std::set<std::string>{"filPlugin"});
}

TEST_F(BasicFilterTest, InfoGivesNamesAndDescriptions) {
    const std::array<std::pair<std::u16string_view, std::u16string_view>, 14> expected = {{
        {u"大文字 ⇒ 小文字", u"大文字を小文字に変換"},
        {u"小文字 ⇒ 大文字", u"小文字を大文字に変換"},
        {u"大文字 ⇔ 小文字", u"大文字と小文字を逆に変換"},
        {u"語頭以外は小文字", u"語頭のみ大文字その他は小文字に変換"},
        {u"語頭のみ変換", u"語頭のみ大文字に変換その他はそのまま"},
        {u"全角 ⇒ 半角", u"全角を半角に変換"},
        {u"半角 ⇒ 全角", u"半角を全角に変換"},
        {u"全角 ⇔ 半角", u"全角と半角を逆に変換"},
        {u"ひらがな ⇒ カタカナ", u"ひらがなをカタカナに変換"},
        {u"カタカナ ⇒ ひらがな", u"カタカナをひらがなに変換"},
        {u"ひらがな ⇔ カタカナ", u"ひらがなとカタカナを逆に変換"},
        {u"左空白除去", u"左側の空白を除去"},
        {u"右空白除去", u"右側の空白を除去"},
        {u"連続空白除去", u"連続した空白を除去"},
    }};
    std::array<char16_t, KALDRO_PLUGIN_NAME_UNITS> name{};
    std::array<char16_t, KALDRO_PLUGIN_INFO_UNITS> description{};
    for (int32_t index = 0; index < 14; ++index) {
        // Filling the buffers with 'x' first makes sure filGetInfo really writes a terminated
        // text, so a missing terminator would show as trailing x's.
        name.fill(u'x');
        description.fill(u'x');
        PLUGININFO info{index, name.data(), description.data()};
        plugin.table().filGetInfo(&info);
        EXPECT_EQ(std::u16string(name.data()), expected[index].first) << index;
        EXPECT_EQ(std::u16string(description.data()), expected[index].second) << index;
    }
    // Indices just outside 0 to 13 must still get both buffers cut to empty text.
    for (int32_t index : {-1, 14}) {
        name.fill(u'x');
        description.fill(u'x');
        PLUGININFO info{index, name.data(), description.data()};
        plugin.table().filGetInfo(&info);
        EXPECT_EQ(std::u16string(name.data()), u"") << index;
        EXPECT_EQ(std::u16string(description.data()), u"") << index;
    }
}

TEST_F(BasicFilterTest, IndexOutsideTheFiltersReturnsTheNameUnchanged) {
    // An index outside 0 to 13 returns the name as given.
    EXPECT_EQ(plugin.run(-1, u"abc DEF"), u"abc DEF");
    EXPECT_EQ(plugin.run(14, u"abc DEF"), u"abc DEF");
    EXPECT_EQ(plugin.run(1000, u"ＡＢ"), u"ＡＢ");
}

TEST_F(BasicFilterTest, NullNameGivesEmptyText) {
    // param is all zero, so name and the other pointers are null. filExecute must still return a
    // non-null pointer, because std::u16string is built from it directly.
    FILPLUGINPARAM param{};
    param.index = UpperCase;
    EXPECT_EQ(std::u16string(plugin.table().filExecute(&param)), u"");
    param.index = SqueezeBlanks;
    EXPECT_EQ(std::u16string(plugin.table().filExecute(&param)), u"");
}

TEST_F(BasicFilterTest, CaseFiltersChangeOnlyAsciiLetters) {
    // Only ASCII letters change. Accented, Greek and full-width letters pass through in every case
    // filter.
    expectCases(plugin, {
                            {LowerCase, u"B----", u"ABC Ｄ", u"abc Ｄ"},
                            {LowerCase, u"B----", u"ÀÉÎ ΑΒ ＡＢ abc 123", u"ÀÉÎ ΑΒ ＡＢ abc 123"},
                            {UpperCase, u"B----", u"abc ｄ é z", u"ABC ｄ é Z"},
                            {SwapCase, u"B----", u"aBc.TxT ａＢ", u"AbC.tXt ａＢ"},
                            {SwapCase, u"B----", u"", u""},
                        });
}

TEST_F(BasicFilterTest, WordFiltersCapitalizeEachWord) {
    // CapitalizeLower makes the rest of each word lower case; Capitalize leaves the rest as it is.
    expectCases(plugin, {
                            {CapitalizeLower, u"B", u"hELLO wORLD.tXT", u"Hello World.Txt"},
                            {Capitalize, u"B", u"hELLO wORLD.tXT", u"HELLO WORLD.TXT"},
                            {Capitalize, u"B", u"hello world.txt", u"Hello World.Txt"},
                            // A run of delimiters still leaves the next word its capital.
                            {CapitalizeLower, u"B", u"  abc..DEF", u"  Abc..Def"},
                            // Only ASCII letters change; a word starting otherwise keeps its case.
                            {CapitalizeLower, u"B", u"ÉCOLE 1ST ａｂ", u"École 1st ａｂ"},
                            {CapitalizeLower, u"B", u"", u""},
                        });
    // The block's delimiters come before the blank and the dot.
    const char16_t* const programDefault = u"!#$%&'()=-~^@{}[]+;,\uFF65_/\\";
    const struct {
        int filter;
        const char16_t* delimiters;
        std::u16string_view name;
        std::u16string_view expected;
    } delimited[] = {
        {CapitalizeLower, u"_-", u"foo_bAR-baz qux", u"Foo_Bar-Baz Qux"},
        {CapitalizeLower, u"", u"foo_bAR-baz", u"Foo_bar-baz"},
        {Capitalize, u"[]", u"x[y]z", u"X[Y]Z"},
        {CapitalizeLower, u"-_()", u"hello-world_foo(bar).txt", u"Hello-World_Foo(Bar).Txt"},
        {Capitalize, programDefault, u"hello-world_foo(bar).txt", u"Hello-World_Foo(Bar).Txt"},
        {CapitalizeLower, programDefault, u"hELLO-wORLD_FOO(BAR).TXT", u"Hello-World_Foo(Bar).Txt"},
        {Capitalize, u"-", u"hello-world_foo(bar).txt", u"Hello-World_foo(bar).Txt"},
        {Capitalize, u"", u"hello-world_foo(bar).txt", u"Hello-world_foo(bar).Txt"},
    };
    for (const auto& c : delimited)
        EXPECT_EQ(plugin.run(c.filter, c.name, u"B", c.delimiters), c.expected)
            << ::testing::PrintToString(std::u16string(c.name)) << " with "
            << ::testing::PrintToString(std::u16string(c.delimiters));
}

TEST_F(BasicFilterTest, NarrowingFollowsTheOptionLetters) {
    // From these cases, letter 2 governs Latin letters, letter 3 digits, letter 4 katakana with
    // the long mark, and letter 5 symbols. A lower-case o keeps the ideographic blank full width,
    // and '-' turns a class off.
    expectCases(plugin, {
                            {ToHalfWidth, u"FA9KO", u"ＡＢ１２　ガ", u"AB12 ｶﾞ"},
                            {ToHalfWidth, u"FA9Ko", u"ＡＢ１２　ガ", u"AB12　ｶﾞ"},
                            {ToHalfWidth, u"F-9KO", u"ＡＢ１２", u"ＡＢ12"},
                            {ToHalfWidth, u"FA-KO", u"ＡＢ１２", u"AB１２"},
                            {ToHalfWidth, u"FA9-O", u"ガ・ー！", u"ガ･ー!"},
                            {ToHalfWidth, u"FA9K-", u"ガ・ー！　", u"ｶﾞ・ｰ！　"},
                            // Any other letter acts as '-' in letters 2, 3 and 5, as 'k' in letter 4.
                            {ToHalfWidth, u"Fa0xQ", u"ＡＢ１２　パ！", u"ＡＢ１２　ﾊﾟ！"},
                            {ToHalfWidth, u"FA9KO", u"ヴァパッ゛゜", u"ｳﾞｧﾊﾟｯﾞﾟ"},
                            // Katakana without a half-width form stay.
                            {ToHalfWidth, u"FA9KO", u"ヮヰヱヵヶヷ", u"ヮヰヱヵヶヷ"},
                            // Full-width forms outside the symbol table stay.
                            {ToHalfWidth, u"FA9KO", u"＂＇＼～", u"＂＇＼～"},
                            {ToHalfWidth, u"FA9KO", u"ｶﾞabc", u"ｶﾞabc"},
                            {ToHalfWidth, u"FA9KO", u"”’￥￣。「」、", u"\"'\\~｡｢｣､"},
                            {ToHalfWidth, u"FA9KO", u"漢字ひらがな", u"漢字ひらがな"},
                        });
}

TEST_F(BasicFilterTest, WideningFollowsTheOptionLetters) {
    // With 'K' a half-width kana and its sound mark join into one unit. With 'k' they widen
    // separately: ｶﾞ gives カ゛. A mark that cannot join, as in ｱﾟﾞ, stays a separate full-width
    // mark.
    expectCases(plugin, {
                            {ToFullWidth, u"FA9KO", u"ｶﾞ", u"ガ"},
                            {ToFullWidth, u"FA9kO", u"ｶﾞ", u"カ゛"},
                            {ToFullWidth, u"FA9KO", u"ﾊﾟﾋﾞｳﾞﾅﾞｱﾟﾞ", u"パビヴナ゛ア゜゛"},
                            {ToFullWidth, u"FA9KO", u"Ab1 ~", u"Ａｂ１\u3000￣"},
                            {ToFullWidth, u"FA9Ko", u"a b", u"ａ ｂ"},
                            {ToFullWidth, u"F-9KO", u"ab12", u"ab１２"},
                            {ToFullWidth, u"FA-KO", u"ab12", u"ａｂ12"},
                            {ToFullWidth, u"FA9K-", u"a!ｱ", u"ａ!ア"},
                            {ToFullWidth, u"FA9KO", u"\"'\\", u"”’￥"},
                            // With katakana left out, half-width kana stay even where symbols widen,
                            // while the half-width punctuation marks widen as symbols.
                            {ToFullWidth, u"FA9-O", u"ｱｲｳﾞｰ｡｢｣､･!", u"ｱｲｳﾞｰ。「」、・！"},
                            {ToFullWidth, u"FA9--", u"｡ｱ", u"｡ｱ"},
                            // Units that are not ASCII widen to nothing else.
                            {ToFullWidth, u"FA9KO", u"é¥Ā", u"é¥Ā"},
                            {ToFullWidth, u"FA9KO", u"ＡガA", u"ＡガＡ"},
                        });
}

TEST_F(BasicFilterTest, SwappingWidthTurnsEachUnitOver) {
    expectCases(plugin, {
                            {SwapWidth, u"FA9KO", u"Aａ1１ 　ガｶﾞ", u"Ａa１1\u3000 ｶﾞガ"},
                            {SwapWidth, u"FA9kO", u"ｶﾞガ", u"カ゛ｶﾞ"},
                            {SwapWidth, u"F----", u"Aａｶガ", u"Aａｶガ"},
                        });
}

// Every unit that narrowing converts, in an order where no stand-alone sound
// mark follows a kana that it could combine with.
std::u16string narrowableUnits(bool withVoicedPairs) {
    // The stand-alone sound marks come first so they follow no kana they could join.
    std::u16string text = u"゛゜";
    for (char16_t u = 0xFF21; u <= 0xFF3A; ++u)
        text += u;
    for (char16_t u = 0xFF41; u <= 0xFF5A; ++u)
        text += u;
    for (char16_t u = 0xFF10; u <= 0xFF19; ++u)
        text += u;
    text += u"\u3000！”＃＄％＆’（）＊＋，－．／：；＜＝＞？＠［￥］＾＿｀｛｜｝￣。「」、・";
    // With voiced pairs left out, ガ and the other voiced kana are skipped. Under 'k' they would
    // narrow to kana plus mark and widen back as two units, so they would not survive the round
    // trip.
    for (char16_t u = 0x30A1; u <= 0x30F6; ++u) {
        if (withVoicedPairs ||
            std::u16string_view(u"ガギグゲゴザジズゼゾダヂヅデドバビブベボパピプペポヴ").find(u) ==
                std::u16string_view::npos)
            text += u;
    }
    text += u"ー";
    return text;
}

TEST_F(BasicFilterTest, NarrowingAndWideningUndoEachOther) {
    // Full width to half width and back.
    const std::u16string fullK = narrowableUnits(true);
    const std::u16string halfK = plugin.run(ToHalfWidth, fullK, u"FA9KO");
    EXPECT_EQ(plugin.run(ToFullWidth, halfK, u"FA9KO"), fullK);
    EXPECT_EQ(plugin.run(SwapWidth, halfK, u"FA9KO"), fullK);
    EXPECT_EQ(plugin.run(SwapWidth, fullK, u"FA9KO"), halfK);

    // カ゛ and ハ゜ are already kana plus separate mark, the form that narrowing and widening under
    // 'k' both keep.
    const std::u16string fullk = narrowableUnits(false) + u"カ゛ハ゜";
    const std::u16string halfk = plugin.run(ToHalfWidth, fullk, u"FA9kO");
    EXPECT_EQ(plugin.run(ToFullWidth, halfk, u"FA9kO"), fullk);

    // Half width to full width and back: every printable ASCII unit and
    // every half-width kana and punctuation mark.
    std::u16string half;
    for (char16_t u = 0x20; u <= 0x7E; ++u)
        half += u;
    for (char16_t u = 0xFF61; u <= 0xFF9F; ++u)
        half += u;
    for (std::u16string_view options : {u"FA9KO", u"FA9kO"}) {
        const std::u16string full = plugin.run(ToFullWidth, half, options);
        // No unit of the widened text may still be a half-width one, so every unit was widened.
        EXPECT_EQ(full.find_first_of(half), std::u16string::npos);
        EXPECT_EQ(plugin.run(ToHalfWidth, full, options), half);
    }

    // Symbols alone, with katakana left out.
    const std::u16string symbols = u"!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~｡｢｣､･";
    // Options "F---o" touch symbols only; ASCII symbols and half-width punctuation survive the
    // round trip.
    EXPECT_EQ(plugin.run(ToHalfWidth, plugin.run(ToFullWidth, symbols, u"F---o"), u"F---o"), symbols);
}

TEST_F(BasicFilterTest, KanaFiltersSwapHiraganaAndKatakana) {
    // ゔ and ゝ, and ヴ, ヵ, ヶ and ー, have no counterpart here and stay; half-width ｱ is left alone.
    expectCases(plugin, {
                            {ToKatakana, u"B", u"ぁあんゔゝアa", u"ァアンゔゝアa"},
                            {ToHiragana, u"B", u"ァアンヴヵヶーｱあ", u"ぁあんヴヵヶーｱあ"},
                            {SwapKana, u"B", u"ひらカタ漢字", u"ヒラかた漢字"},
                            {SwapKana, u"B", u"", u""},
                        });
    std::u16string hiragana, katakana;
    // Each hiragana from ぁ to ん lies 0x60 below its katakana, so the two strings map onto each
    // other exactly in both directions.
    for (char16_t u = 0x3041; u <= 0x3093; ++u) {
        hiragana += u;
        katakana += static_cast<char16_t>(u + 0x60);
    }
    EXPECT_EQ(plugin.run(ToKatakana, hiragana), katakana);
    EXPECT_EQ(plugin.run(ToHiragana, katakana), hiragana);
}

TEST_F(BasicFilterTest, BlankFiltersTrimAndSqueeze) {
    expectCases(plugin, {
                            {TrimLeft, u"B", u" \t　a b　", u"a b　"},
                            {TrimLeft, u"B", u"ab ", u"ab "},
                            {TrimLeft, u"B", u"  ", u""},
                            {TrimRight, u"B", u"　a b \t　", u"　a b"},
                            {TrimRight, u"B", u"a b", u"a b"},
                            {TrimRight, u"B", u"", u""},
                            {SqueezeBlanks, u"B", u"a　 　b", u"a b"},
                            {SqueezeBlanks, u"B", u"a\t\tb　c  d", u"a b c d"},
                            {SqueezeBlanks, u"B", u"  a  ", u" a "},
                            {SqueezeBlanks, u"B", u"ab", u"ab"},
                            // White space beyond ASCII counts too; other units do not.
                            {SqueezeBlanks, u"B", u"a\u00A0\u2003b\u200Bc", u"a b\u200Bc"},
                            {TrimRight, u"B", u"a\u00A0\u2028", u"a"},
                        });
}

// Runs one substitution or transliteration command of the regular-expression
// layer; a result of 0 or less leaves the text as it was.
std::u16string applyCommand(int (*call)(const char16_t*, const char16_t*, const char16_t*, BREGEXPW**,
                                        char16_t*),
                            const char16_t* command, const std::u16string& text) {
    BREGEXPW* record = nullptr;
    std::array<char16_t, BREGEXP_MESSAGE_SIZE> message{};
    // The text goes in as begin and end pointers, and the call allocates the record it returns
    // through record.
    const int found = call(command, text.data(), text.data() + text.size(), &record, message.data());
    // A positive count with an output text gives the changed text; anything else returns the text
    // unchanged.
    std::u16string result = found > 0 && record && record->output ? std::u16string(record->output) : text;
    // The record is freed whenever the call set one, whatever it found.
    if (record)
        BRegfreeW(record);
    return result;
}

// The blank filters give what the commands "s/^[\s　]+//k", "s/[\s　]+$//k"
// and "tr/　/ /k" followed by "s/\s+/ /kg" give in the regular-expression
// layer, for every unit of the basic plane.
TEST_F(BasicFilterTest, BlankFiltersAgreeWithTheRegularExpressionLayer) {
    std::vector<char16_t> differing;
    // The counter is a char32_t so the loop can reach 0xFFFF and stop. A char16_t counter could
    // never exceed 0xFFFF.
    for (char32_t code = 1; code <= 0xFFFF; ++code) {
        const auto unit = static_cast<char16_t>(code);
        // Surrogates are skipped here; SurrogatesPassThroughEveryFilter tests them.
        if (unit >= 0xD800 && unit <= 0xDFFF)
            continue;
        // The unit appears doubled at the start, between letters, beside the ideographic blank and
        // once at the end. Leading, inner and trailing runs are all compared.
        const std::u16string name = {unit, unit, u'a', unit, unit, u'b', u'\u3000', unit, u'c', unit};
        const bool same =
            plugin.run(TrimLeft, name) == applyCommand(BSubstW, u"s/^[\\s　]+//k", name) &&
            plugin.run(TrimRight, name) == applyCommand(BSubstW, u"s/[\\s　]+$//k", name) &&
            plugin.run(SqueezeBlanks, name) ==
                applyCommand(BSubstW, u"s/\\s+/ /kg", applyCommand(BTransW, u"tr/　/ /k", name));
        if (!same)
            differing.push_back(unit);
    }
    EXPECT_EQ(differing, std::vector<char16_t>{});
}

TEST_F(BasicFilterTest, SurrogatesPassThroughEveryFilter) {
    // A pair (U+20BB7), a lone high, a lone low and a low before a high.
    const std::u16string surrogates = u"\xD842\xDFB7" + std::u16string(1, 0xD800) +
                                      std::u16string(1, 0xDC00) + std::u16string(1, 0xDFFF) +
                                      std::u16string(1, 0xDBFF);
    // All 14 filters under three option sets must leave pairs and lone surrogates untouched.
    for (int filter = LowerCase; filter <= SqueezeBlanks; ++filter) {
        for (std::u16string_view options : {u"BA9KO", u"BA9ko", u"B----"})
            EXPECT_EQ(plugin.run(filter, surrogates, options), surrogates) << filter;
    }
    const std::u16string lone(1, 0xD800);
    // Letters next to a pair still convert, and a pair at the start of a word does not stop
    // CapitalizeLower lowering the rest of it.
    expectCases(plugin, {
                            {UpperCase, u"B",
                             u"a\xD842\xDFB7"
                             u"b",
                             u"A\xD842\xDFB7"
                             u"B"},
                            {SwapWidth, u"BA9KO",
                             u"ａ\xD842\xDFB7"
                             u"a",
                             u"a\xD842\xDFB7"
                             u"ａ"},
                            {TrimLeft, u"B", u" " + lone + u" ", lone + u" "},
                            {SqueezeBlanks, u"B", lone + u"  " + lone, lone + u" " + lone},
                            {CapitalizeLower, u"B",
                             u"\xD842\xDFB7"
                             u"AB cd",
                             u"\xD842\xDFB7"
                             u"ab Cd"},
                        });
}

} // namespace
