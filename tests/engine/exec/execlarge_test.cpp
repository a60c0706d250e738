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

} // namespace
