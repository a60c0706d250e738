// The regular-expression converter.

#include "engine/convert/converter.h"
#include "engine/convert/regularconverter.h"
#include "engine/convert/stepdriver.h"
#include "engine/session/enginesession.h"
#include "support.h"

#include <gtest/gtest.h>

namespace {

constexpr NamePart Whole = NamePart::Whole;
constexpr NamePart NameOnly = NamePart::Base;
constexpr NamePart ExtOnly = NamePart::Extension;

struct RegularCase {
    const char* title;
    const char* command;
    const char* name;
    const char* expected;
    NamePart target = Whole;
    bool substitute = true;
};

void PrintTo(const RegularCase& c, std::ostream* os) {
    *os << c.title;
}

class RegularCases : public ::testing::TestWithParam<RegularCase> {};

TEST_P(RegularCases, convertsTheName) {
    const RegularCase& c = GetParam();
    WorkListState work;
    addFiles(work, {QString::fromUtf8(c.name)});
    RegularConverter regular(work);
    regular.RegularSet(QString::fromUtf8(c.command),
                       RegularOptions{.target = c.target, .substitute = c.substitute});
    EXPECT_EQ(regular.RegularConvert(ConvertResetPreview, QString(), false), QString());
    EXPECT_EQ(regular.RegularConvert(0, QString(), false), QString::fromUtf8(c.expected));
}

// clang-format off
const RegularCase regularCases[] = {
    // title, command, name, expected, target, substitute
    {"substitution", "s/a/b/g", "aaa.txt", "bbb.txt"},
    {"options as typed: no g", "s/a/b/", "aaa", "baa"},
    {"options as typed: i", "s/A/x/gi", "aAa", "xxx"},
    {"groups", "s/(\\d+)-(\\d+)/$2-\\1/", "12-34", "34-12"},
    {"name only", "s/a/b/g", "a.a", "b.a", NameOnly},
    {"extension only", "s/jpeg/jpg/", "a.jpeg", "a.jpg", ExtOnly},
    {"an emptied extension loses its dot", "s/.*//", "a.txt", "a", ExtOnly},
    {"a substituted tab is removed", "s/-/\\t/g", "a-b", "ab"},
    {"a tab already in the name is removed by a substitution", "s/a/b/", "a\tc", "bc"},
    {"a transliterated tab stays", "tr/-/\\t/", "a-b", "a\tb", Whole, false},
    {"transliteration", "tr/a-c/A-C/", "abcd.txt", "ABCd.txt", Whole, false},
    {"transliteration of the extension", "tr/a-z/A-Z/", "a.txt", "a.TXT", ExtOnly, false},
    {"no match", "s/x/y/", "abc", "abc"},
    {"empty command", "", "abc", "abc"},
    {"empty transliteration command", "", "abc", "abc", Whole, false},
    {"rejected command", "s/(/x/", "abc", "abc"},
    {"substitution given as transliteration", "s/a/b/", "abc", "abc", Whole, false},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Regular, RegularCases, ::testing::ValuesIn(regularCases));

TEST(RegularConvert, oneCommandOverARun) {
    WorkListState work;
    addFiles(work, {"a1.txt", "b22.txt", "c.txt"});
    RegularConverter regular(work);
    regular.RegularSet("s/(\\d+)/<$1>/", RegularOptions{.target = NamePart::Base});
    QStringList names;
    for (int i = 0; i < work.count(); ++i)
        names.append(regular.RegularConvert(i, QString(), false));
    EXPECT_EQ(names, QStringList({"a<1>.txt", "b<22>.txt", "c.txt"}));
    // A new command replaces the old one.
    regular.RegularSet("s/txt/md/", RegularOptions{});
    EXPECT_EQ(regular.RegularConvert(0, QString(), false), "a1.md");
}

TEST(RegularConvert, aRunawayPatternEndsTheStepWithItsMessage) {
    WorkListState work;
    const QString runaway = QString(20'000, u'a') + u'!';
    addFiles(work, {"a.txt", runaway, "b.txt"});
    RegularConverter regular(work);
    regular.RegularSet("s/(a+)+$/x/", RegularOptions{});
    EXPECT_EQ(regular.RegularConvert(0, QString(), false), "a.txt");
    try {
        regular.RegularConvert(1, QString(), false);
        ADD_FAILURE() << "no error";
    } catch (const ConvertError& e) {
        EXPECT_EQ(
            QString::fromUtf8(e.what()),
            "照合の手数が上限を超えたので中止しました（(a+)+ のような入れ子の繰り返しが原因と思われます）");
    }
    // Through the step driver: the step adds no level.
    EngineSession session;
    addFiles(session.work(), {"a.txt", runaway});
    session.regular().RegularSet("s/(a+)+$/x/", RegularOptions{});
    EXPECT_THROW(session.driver().ApplyStep(ckRegular), ConvertError);
    EXPECT_EQ(session.work().HistoryStep(), 0);
    EXPECT_EQ(currentNames(session.work()), QStringList({"a.txt", runaway}));
}

} // namespace
