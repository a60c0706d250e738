#include "engine/progress/progress.h"

#include <QCoreApplication>

#include <cassert>
#include <ctime>

ProgressScope::ProgressScope(ProgressSink& sink, int count)
    : sink_(sink) {
    sink_.start(count);
}

ProgressScope::~ProgressScope() {
    sink_.end();
}

void ProgressMeter::ProgressStart(int count) {
    if (count <= 0) {
        suffix_.clear();
        maximum_ = 1;
        multiplier_ = 0;
        addend_ = 1;
    } else {
        suffix_ = QLatin1Char('/') + QString::number(count);
        maximum_ = count;
        multiplier_ = 1;
        addend_ = 0;
    }
    // A fresh bar starts at position 0 (full for an unknown count) rather
    // than where the previous operation left it.
    barPosition_ = addend_;
    shown_ = true;
}

void ProgressMeter::ProgressStep(int position) {
    stepPosition_ = position;
    if (!stepSuffix_.isSharedWith(suffix_))
        stepSuffix_ = suffix_;
    textPending_ = true;
    barPosition_ = position * multiplier_ + addend_;
}

const QString& ProgressMeter::panelText() const {
    if (textPending_) {
        panelText_ = QString::number(stepPosition_) + stepSuffix_;
        textPending_ = false;
    }
    return panelText_;
}

void ProgressMeter::ProgressEnd() {
    shown_ = false;
}

BusyState::BusyState(QObject* parent)
    : QObject(parent) {}

BusyLevel BusyState::level() const {
    for (int i = int(counts_.size()) - 1; i > 0; --i) {
        if (counts_[i] > 0)
            return BusyLevel(i);
    }
    return BusyLevel::Idle;
}

bool BusyState::requestCancel() {
    const BusyLevel current = level();
    if (current == BusyLevel::Idle || current >= BusyLevel::Execute)
        return false;
    cancel_ = true;
    return true;
}

bool BusyState::requestStop() {
    if (depth_ == 0)
        return false;
    cancel_ = true;
    return true;
}

void BusyState::enter(BusyLevel level) {
    const BusyLevel before = this->level();
    ++counts_[int(level)];
    ++depth_;
    if (this->level() != before)
        emit levelChanged(this->level());
}

void BusyState::leave(BusyLevel level) {
    assert(counts_[int(level)] > 0);
    const BusyLevel before = this->level();
    --counts_[int(level)];
    --depth_;
    if (depth_ == 0)
        cancel_ = false;
    if (this->level() != before)
        emit levelChanged(this->level());
    if (depth_ == 0)
        emit becameIdle();
}

BusyGuard::BusyGuard(BusyState& state, BusyLevel level)
    : state_(state)
    , level_(level) {
    assert(level != BusyLevel::Idle);
    state_.enter(level_);
}

BusyGuard::~BusyGuard() {
    state_.leave(level_);
}

namespace {

// A long loop asks after every entry whether events are due. The coarse
// clock answers in a few nanoseconds and is exact to a few milliseconds,
// which is plenty for a pace of 50.
std::chrono::milliseconds steadyNow() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return std::chrono::milliseconds(qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000);
}

} // namespace

EventPacer::EventPacer(Clock clock)
    : clock_(clock ? std::move(clock) : Clock(steadyNow))
    , last_(clock_()) {}

bool EventPacer::due() {
    const std::chrono::milliseconds now = clock_();
    if (now - last_ < Interval)
        return false;
    last_ = now;
    return true;
}

bool EventPacer::pumpIfDue() {
    if (!due())
        return false;
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
    return true;
}
