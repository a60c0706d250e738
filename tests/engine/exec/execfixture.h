/*
 * A Google Test fixture that builds files under a fresh temporary root, then drives the rename
 * engine through it in a set order. A test calls write or makeFolder, then take, then step once
 * per conversion level, then check with options from inPlace or copyTo, then run, and finally
 * compares disk() with an expected DiskImage. The work list, execution list, progress sink,
 * archive host and wait counter are members shared by all these helpers for one test. row and
 * workIndex find entries by the name they were taken as.
 */
#pragma once

// A temporary folder, a work list taken from it, and helpers to plan new
// names, check, execute and read the disk back.

#include "engine/exec/execcheck.h"
#include "engine/exec/execrun.h"
#include "engine/fs/filesystem.h"
#include "engine/plugins/archost.h"
#include "engine/progress/progress.h"
#include "engine/text/paths.h"
#include "engine/worklist/worklist.h"
#include "tests/support/printers.h"
#include "tests/support/tempfolder.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>

// What is on disk below a folder: relative path -> content, "<dir>" for a
// folder.
using DiskImage = std::map<std::string, std::string>;

class ExecTest : public ::testing::Test {
protected:
    // Each test gets its own root from the temporary tree, and every helper resolves its paths
    // below it.
    void SetUp() override { root = tmp.folder(); }

    QString path(const QString& relative) const { return joinPath(root, relative); }

    void write(const QString& relative, const QByteArray& content) const {
        const QString full = path(relative);
        // Parent folders are created first, so a nested name such as "a/b.txt" works without a
        // prior makeFolder.
        ASSERT_TRUE(QDir().mkpath(ParentDir(full)));
        QFile file(full);
        // NewOnly makes the open fail if the file already exists, so a test cannot silently
        // overwrite its own setup.
        ASSERT_TRUE(file.open(QIODevice::NewOnly | QIODevice::WriteOnly)) << relative.toStdString();
        ASSERT_EQ(file.write(content), content.size());
    }
    void makeFolder(const QString& relative) const { ASSERT_TRUE(QDir().mkpath(path(relative))); }

    // Takes names of a folder (relative to the root) into the work list, as
    // the File page would.
    void take(const QStringList& names, const QString& folder = {}) {
        // An empty folder means the root itself. The base always ends in a slash because the name
        // is appended to it directly.
        const QString base = folder.isEmpty() ? root + u'/' : path(folder) + u'/';
        for (const QString& name : names) {
            const QString full = base + name;
            const bool isFolder = FileSystem::isFolder(full);
            FileSystem::Times times;
            FileSystem::readTimes(full, times);
            quint8 attributes = 0;
            FileSystem::readAttributes(full, attributes);
            // The size column is "<DIR>" for folders and "1" for files, not the real size.
            work.WorkAdd(base, isFolder ? EntryKind::Folder : EntryKind::File, 0, name,
                         isFolder ? QStringLiteral("<DIR>") : QStringLiteral("1"),
                         FileSystem::formatLocalTime(times.modified), FileSystem::attributeText(attributes),
                         false);
        }
    }

    // One conversion step: the entries whose current name is a key get the
    // mapped name.
    void step(const std::map<QString, QString>& names) {
        // Names missing from the map keep their current name at this level. For example, with
        // {"a.txt" -> "b.txt"} only a.txt changes, and a later step must key on "b.txt" to change
        // it again.
        work.WorkAppendLevel([&](int index) {
            const auto found = names.find(work.currentName(index));
            return found == names.end() ? work.currentName(index) : found->second;
        });
    }

    ExecOptions inPlace() const {
        ExecOptions options;
        options.folderText = root;
        return options;
    }
    ExecOptions copyTo(const QString& destination, ExecCopyMode mode = ExecCopyMode::Copy) const {
        ExecOptions options = inPlace();
        options.copyMode = mode;
        options.copyDestination = path(destination);
        return options;
    }

    ExecCheckResult check(const ExecOptions& options) {
        // Each wait request only increments waits, so a test can assert how many waits check asked
        // for.
        return ExecCheck(exec, work, options, progress, &arcHost,
                         [this](std::chrono::milliseconds) { ++waits; });
    }
    ExecRunResult run(bool names = true, bool dates = false, bool attributes = false) {
        // ExecTargets takes dates, attributes, names in that order, which differs from this
        // method's parameter order.
        return ExecRun(exec, work, ExecTargets{dates, attributes, names}, progress, &arcHost);
    }

    // The execution entry built from the work entry that was taken as `name`.
    TLISTDATAEXEC* row(const QString& name) {
        for (auto& e : exec.ExecList) {
            if (work.at(e->workIndex).diskName() == name)
                return e.get();
        }
        // After recording the failure, the method returns a shared static default entry rather
        // than null. Any change made through it persists into later lookups that also fail.
        ADD_FAILURE() << "no row for " << name.toStdString();
        static TLISTDATAEXEC none;
        return &none;
    }
    int workIndex(const QString& name) const {
        for (int i = 0; i < work.count(); ++i) {
            if (work.at(i).diskName() == name)
                return i;
        }
        // Returns -1 when no work entry has that disk name.
        return -1;
    }

    DiskImage disk(const QString& relative = {}) const {
        DiskImage image;
        // Keys are relative to the chosen folder, not to the root.
        collect(relative.isEmpty() ? root : path(relative), QString(), image);
        return image;
    }

    TempTree tmp;
    QString root;
    WorkListState work{QStringLiteral("en_US")};
    ExecListState exec;
    NullProgress progress;
    ArcHost arcHost;
    int waits = 0;

private:
    static void collect(const QString& folder, const QString& prefix, DiskImage& image) {
        std::vector<FileSystem::Entry> entries;
        FileSystem::listFolder(folder, entries);
        for (const FileSystem::Entry& entry : entries) {
            const QString relative = prefix + entry.name;
            if (entry.isFolder) {
                image[relative.toStdString()] = "<dir>";
                // Recursion extends the prefix with a slash, so nested files appear as
                // "sub/file.txt".
                collect(folder + u'/' + entry.name, relative + u'/', image);
            } else {
                QFile file(folder + u'/' + entry.name);
                image[relative.toStdString()] =
                    file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : "<unreadable>";
            }
        }
    }
};
