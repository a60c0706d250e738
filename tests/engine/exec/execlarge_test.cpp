// A large random plan: permutations with cycles among existing names, moves
// to fresh names and untouched files. Every file must end under exactly its
// planned name with its own content, and nothing else may be left.

#include "execfixture.h"

#include <QRandomGenerator>

#include <algorithm>
#include <numeric>
#include <vector>

namespace {

using LargePlan = ExecTest;

TEST_F(LargePlan, TenThousandRandomRenamesWithCycles) {
    constexpr int count = 10000;
    QRandomGenerator random(20240607);
    QStringList names;
    for (int i = 0; i < count; ++i) {
        names << QStringLiteral("f%1.dat").arg(i, 5, 10, QLatin1Char('0'));
        write(names.last(), names.last().toUtf8());
    }
    take(names);

    // 70% are permuted among themselves (one random permutation gives cycles
    // of many lengths), 20% move to fresh names, 10% stay.
    std::vector<int> order(count);
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), random);
    const int permuted = count * 7 / 10;
    const int moved = count * 2 / 10;
    std::vector<int> targets(order.begin(), order.begin() + permuted);
    for (int i = static_cast<int>(targets.size()) - 1; i > 0; --i)
        std::swap(targets[i], targets[random.bounded(i + 1)]);
    std::map<QString, QString> plan;
    for (int k = 0; k < permuted; ++k)
        plan[names[order[k]]] = names[targets[k]];
    for (int k = permuted; k < permuted + moved; ++k)
        plan[names[order[k]]] = QStringLiteral("new-") + names[order[k]];
    step(plan);

    const ExecCheckResult result = check(inPlace());
    ASSERT_EQ(result.outcome, ExecCheckOutcome::Passed);
    ASSERT_TRUE(result.forceEnabled);
    ASSERT_TRUE(run().ok);

    DiskImage expected;
    for (const QString& name : std::as_const(names)) {
        const auto found = plan.find(name);
        const QString planned = found == plan.end() ? name : found->second;
        expected[planned.toStdString()] = name.toStdString();
    }
    const DiskImage actual = disk();
    EXPECT_EQ(actual.size(), expected.size());
    EXPECT_TRUE(actual == expected);
}

// A check over many entries works through them in parts, on several
// threads: findings of every kind, spread over all parts, must come out as
// one pass in order would give them, on the right entries and in the order
// of the work list.
TEST_F(LargePlan, FindingsOverManyEntriesLandOnTheirEntriesInOrder) {
    constexpr int count = 9000;
    const auto number = [](int i) { return QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0')); };
    QStringList names;
    std::map<QString, QString> plan;
    for (int i = 0; i < count; ++i) {
        const int r = i % 1000;
        names << QChar(r == 80 ? u'한' : u'f') + number(i);
        write(names.last(), "");
        switch (r) {
        case 10:
            plan[names.last()] = QStringLiteral("bad:") + number(i);
            break;
        case 20:
        case 21:
            plan[names.last()] = QStringLiteral("dup%1").arg(i / 1000);
            break;
        case 30:
            plan[names.last()] = u'x' + number(i);
            write(plan[names.last()], "there");
            break;
        case 40:
            plan[names.last()] = QString(300, u'L');
            break;
        case 50:
            plan[names.last()] = u'f' + number(i + 1);
            break;
        case 51:
            plan[names.last()] = u'f' + number(i - 1);
            break;
        case 60:
            plan[names.last()] = u'한' + number(i);
            break;
        case 70:
        case 80:
            break; // unchanged: listed for the Shift-JIS check only
        default:
            plan[names.last()] = u'g' + number(i);
        }
    }
    take(names);
    step(plan);
    ExecOptions options = inPlace();
    options.chkSjis = 1;
    const ExecCheckResult result = check(options);
    EXPECT_EQ(result.outcome, ExecCheckOutcome::Failed);
    EXPECT_TRUE(result.forceEnabled);
    EXPECT_EQ(result.row, 10); // the first error

    struct Finding {
        QString message;
        int status;
        int state;
    };
    const auto expected = [](int i) -> Finding {
        switch (i % 1000) {
        case 10:
            return {QStringLiteral("使用禁止文字( : )"), 4, -1};
        case 20:
        case 21:
            return {QStringLiteral("ファイル名重複"), 4, -1};
        case 30:
            return {QStringLiteral("同名ファイル存在"), 6, -1};
        case 40:
            return {QStringLiteral("ファイル名長超過( 300バイト )"), 4, -1};
        case 50:
        case 51:
            return {QStringLiteral("強制変更"), 5, 1};
        case 60:
        case 80:
            return {QStringLiteral("ShiftJIS表示不可( 한 )"), 6, -1};
        default:
            return {QString(), -1, 1};
        }
    };
    // Unchanged entries that pass the Shift-JIS check leave the list.
    ASSERT_EQ(exec.count(), count - count / 1000);
    int previous = -1;
    for (const auto& e : exec.ExecList) {
        const int i = e->workIndex;
        ASSERT_GT(i, previous);
        previous = i;
        EXPECT_NE(i % 1000, 70) << i;
        const Finding finding = expected(i);
        EXPECT_EQ(e->message, finding.message) << i;
        EXPECT_EQ(e->status, finding.status) << i;
        EXPECT_EQ(e->state, finding.state) << i;
    }
}

} // namespace
