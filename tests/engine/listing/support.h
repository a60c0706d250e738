#pragma once

// Helpers of the listing tests: a fresh folder tree on disk, a progress sink
// that records steps and cancels on demand, readable QStrings in messages.

#include "tests/support/printers.h"
#include "tests/support/tempfolder.h"
#include "engine/progress/progress.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <ostream>
#include <vector>

// Records what an operation reports; asks to cancel from the n-th question on.
class RecordingProgress : public ProgressSink {
public:
    void start(int count) override { starts.push_back(count); }
    void step(int position) override { steps.push_back(position); }
    void end() override { ++ends; }
    void setLabel(const QString& text) override { labels.append(text); }
    bool cancelRequested() override {
        ++questions;
        return cancelFrom > 0 && questions >= cancelFrom;
    }

    int cancelFrom = 0; // 0: never
    int questions = 0;
    std::vector<int> starts;
    std::vector<int> steps;
    int ends = 0;
    QStringList labels;
};
