#pragma once

// Helpers of the listing tests: a fresh folder tree on disk, a progress sink
// that records steps and cancels on demand, readable QStrings in messages.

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

inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QStringList& list, std::ostream* out) {
    *out << '{';
    for (qsizetype i = 0; i < list.size(); ++i)
        *out << (i ? ", \"" : "\"") << list.at(i).toStdString() << '"';
    *out << '}';
}

// A temporary folder tree; every path is relative to its root.
class TempTree {
public:
    TempTree() { EXPECT_TRUE(dir_.isValid()); }

    // The root with a trailing "/".
    QString root() const { return dir_.path() + u'/'; }
    QString path(const QString& relative) const { return root() + relative; }

    void file(const QString& relative, const QByteArray& content = {}) {
        QFile f(path(relative));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << relative.toStdString();
        f.write(content);
    }
    void folder(const QString& relative) {
        ASSERT_TRUE(QDir().mkpath(path(relative))) << relative.toStdString();
    }
    // A symbolic link at `relative` pointing to `target` (as written).
    void link(const QString& target, const QString& relative) {
        ASSERT_EQ(
            ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(path(relative)).constData()),
            0);
    }
    void mode(const QString& relative, mode_t mode) {
        ASSERT_EQ(::chmod(QFile::encodeName(path(relative)).constData(), mode), 0);
    }

private:
    QTemporaryDir dir_;
};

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
