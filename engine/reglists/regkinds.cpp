#include "engine/reglists/regkinds.h"

#include <array>

namespace {

constexpr std::array<QStringView, RegKindCount> SectionBases{u"MacroR",   u"ReplaceR", u"FilterR",
                                                             u"RegularR", u"ScriptR",  u"MultiR"};
constexpr std::array<QStringView, RegKindCount> KindWords{u"マクロ",   u"置換",       u"フィルタ",
                                                          u"正規表現", u"スクリプト", u"複合処理"};

} // namespace

QString RegSectionBase(int kind) {
    return SectionBases.at(size_t(kind)).toString();
}

QString RegSection(int kind, int page) {
    return page == 0 ? RegSectionBase(kind) : RegSectionBase(kind) + QString::number(page);
}

QString RegKindWord(int kind) {
    return KindWords.at(size_t(kind)).toString();
}

PageNameEntry ParsePageName(const QString& entry) {
    if (entry.isEmpty())
        return {};
    return {entry.front() != u'0', entry.mid(1)};
}

QString PageNameText(bool on, const QString& name) {
    return (on ? u'1' : u'0') + name;
}

QString GroupTreeSection(GroupTreeKind kind) {
    switch (kind) {
    case GroupTreeKind::Macro:
        return QStringLiteral("Macro");
    case GroupTreeKind::Filter:
        return QStringLiteral("Filter");
    case GroupTreeKind::Regular:
        break;
    }
    return QStringLiteral("Regular");
}
