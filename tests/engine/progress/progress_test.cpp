#include "engine/progress/progress.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

struct StepCase {
    int count;
    int position;
    const char* text;
    int maximum;
    int bar;
};

class ProgressArithmetic : public ::testing::TestWithParam<StepCase> {};

TEST_P(ProgressArithmetic, StepShowsCountTextAndBarPosition) {
    const StepCase& c = GetParam();
    ProgressMeter meter;
    meter.ProgressStart(c.count);
    EXPECT_TRUE(meter.isShown());
    EXPECT_EQ(meter.maximum(), c.maximum);
    meter.ProgressStep(c.position);
    EXPECT_EQ(meter.panelText(), QString::fromUtf8(c.text));
    EXPECT_EQ(meter.barPosition(), c.bar);
}

INSTANTIATE_TEST_SUITE_P(Cases, ProgressArithmetic,
                         ::testing::Values(StepCase{250, 12, "12/250", 250, 12},
                                           // unknown count: no total, the bar stays full
                                           StepCase{0, 5, "5", 1, 1}, StepCase{-3, 7, "7", 1, 1},
                                           StepCase{1, 1, "1/1", 1, 1}, StepCase{3, 0, "0/3", 3, 0}));

TEST(ProgressMeterTest, StartAndEndLeaveThePanelTextAlone) {
    ProgressMeter meter;
    meter.ProgressStart(10);
    meter.ProgressStep(4);
    meter.ProgressEnd();
    EXPECT_FALSE(meter.isShown());
    EXPECT_EQ(meter.panelText(), QStringLiteral("4/10"));
    // A new start resets the bar (not carried over from the last run) but not the text.
    meter.ProgressStart(0);
    EXPECT_EQ(meter.panelText(), QStringLiteral("4/10"));
    EXPECT_EQ(meter.barPosition(), 1);
    meter.ProgressStart(20);
    EXPECT_EQ(meter.barPosition(), 0);
    EXPECT_EQ(meter.suffix(), QStringLiteral("/20"));
}

struct RecordingSink : ProgressSink {
    std::vector<QString> calls;
    void start(int count) override { calls.push_back(QStringLiteral("start %1").arg(count)); }
    void step(int position) override { calls.push_back(QStringLiteral("step %1").arg(position)); }
    void end() override { calls.push_back(QStringLiteral("end")); }
    void setLabel(const QString& text) override { calls.push_back(text); }
    bool cancelRequested() override { return false; }
};

TEST(ProgressScopeTest, EndsTheSinkAlsoWhenAnExceptionPasses) {
    RecordingSink sink;
    EXPECT_THROW(
        {
            ProgressScope scope(sink, 3);
            sink.step(1);
            throw std::runtime_error("stop");
        },
        std::runtime_error);
    EXPECT_EQ(sink.calls, (std::vector<QString>{"start 3", "step 1", "end"}));
}

TEST(BusyStateTest, NestedGuardsShowTheHighestLevelAndRestoreOnLeave) {
    BusyState busy;
    std::vector<BusyLevel> changes;
    int idles = 0;
    QObject::connect(&busy, &BusyState::levelChanged, [&](BusyLevel l) { changes.push_back(l); });
    QObject::connect(&busy, &BusyState::becameIdle, [&] { ++idles; });

    EXPECT_FALSE(busy.isBusy());
    {
        BusyGuard take(busy, BusyLevel::Take);
        EXPECT_EQ(busy.level(), BusyLevel::Take);
        {
            BusyGuard check(busy, BusyLevel::Check);
            BusyGuard again(busy, BusyLevel::Take);
            EXPECT_EQ(busy.level(), BusyLevel::Check);
            EXPECT_EQ(busy.depth(), 3);
        }
        EXPECT_EQ(busy.level(), BusyLevel::Take);
        EXPECT_TRUE(busy.isBusy());
        EXPECT_EQ(idles, 0);
    }
    EXPECT_EQ(busy.level(), BusyLevel::Idle);
    EXPECT_EQ(busy.depth(), 0);
    EXPECT_EQ(idles, 1);
    EXPECT_EQ(changes,
              (std::vector<BusyLevel>{BusyLevel::Take, BusyLevel::Check, BusyLevel::Take, BusyLevel::Idle}));
}

TEST(BusyStateTest, GuardIsReleasedWhenAnExceptionPasses) {
    BusyState busy;
    try {
        BusyGuard guard(busy, BusyLevel::Execute);
        throw std::runtime_error("failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(busy.isBusy());
    EXPECT_EQ(busy.level(), BusyLevel::Idle);
}

TEST(BusyStateTest, CancelIsTakenOnlyWhileACancellableLevelRuns) {
    BusyState busy;
    EXPECT_FALSE(busy.requestCancel()); // idle: nothing to stop
    EXPECT_FALSE(busy.cancelRequested());
    {
        BusyGuard execute(busy, BusyLevel::Execute);
        EXPECT_FALSE(busy.requestCancel()); // executing cannot be cancelled
        EXPECT_FALSE(busy.cancelRequested());
        EXPECT_TRUE(busy.requestStop()); // but the program's end stops it too
        EXPECT_TRUE(busy.cancelRequested());
    }
    EXPECT_FALSE(busy.requestStop()); // idle: nothing to stop
    {
        BusyGuard take(busy, BusyLevel::Take);
        EXPECT_TRUE(busy.requestCancel());
        EXPECT_TRUE(busy.cancelRequested());
        busy.clearCancel();
        EXPECT_FALSE(busy.cancelRequested());
        EXPECT_TRUE(busy.requestCancel());
    }
    // Leaving the last level clears a pending request: the next operation is not cancelled at once.
    EXPECT_FALSE(busy.cancelRequested());
}

TEST(BusyStateTest, CancelStopsALoopAfterTheCurrentEntryAndKeepsTheWorkDone) {
    BusyState busy;
    std::vector<int> taken;
    {
        BusyGuard take(busy, BusyLevel::Take);
        for (int i = 0; i < 100; ++i) {
            taken.push_back(i);
            if (i == 41)
                busy.requestCancel(); // the user chose cancel while entry 41 was taken
            if (busy.cancelRequested())
                break;
        }
    }
    EXPECT_EQ(taken.size(), 42u);
    EXPECT_FALSE(busy.cancelRequested());
}

TEST(EventPacerTest, DueAtMostOncePerInterval) {
    std::chrono::milliseconds now{1000};
    EventPacer pacer([&] { return now; });
    EXPECT_FALSE(pacer.due()); // not at once
    now += EventPacer::Interval - std::chrono::milliseconds(1);
    EXPECT_FALSE(pacer.due());
    now += std::chrono::milliseconds(1);
    EXPECT_TRUE(pacer.due());
    EXPECT_FALSE(pacer.due()); // the interval starts again
    now += std::chrono::milliseconds(100);
    EXPECT_TRUE(pacer.due()); // a long gap gives one pump, not several
    EXPECT_FALSE(pacer.due());
    now += EventPacer::Interval;
    EXPECT_TRUE(pacer.pumpIfDue()); // without an application there is nothing to pump, but it is due
    EXPECT_FALSE(pacer.pumpIfDue());
}

} // namespace
