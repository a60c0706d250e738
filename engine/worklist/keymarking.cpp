#include "engine/worklist/keymarking.h"

#include "engine/text/paths.h"
#include "engine/worklist/worklist.h"

namespace {

constexpr int StartMark = 3;
constexpr int NoMark = -1;

} // namespace

QString KeyPart(const QString& text, int start, int length) {
    const qsizetype n = text.size();
    const qsizetype b = start >= 0 ? qsizetype(start) : n + start;
    qsizetype c = 0;
    if (length == 0)
        c = n - b;
    else if (length < 0)
        c = n - b + length;
    else
        c = b + length <= n ? qsizetype(length) : n - b;
    if (b >= n || c <= 0)
        return QString();
    // A start before the first character reads from the first one; the
    // count stays as computed.
    return text.mid(b < 0 ? 0 : b, c);
}

QString KeyOf(const QString& text, const KeyChoice& choice) {
    switch (choice.mode) {
    case KeyMode::Part:
        return KeyPart(text, choice.start, choice.length);
    case KeyMode::ParentPath:
        return ParentDir(text);
    case KeyMode::ParentName: {
        const QString parent = ParentDir(text);
        return parent.mid(parent.lastIndexOf(u'/') + 1);
    }
    case KeyMode::Date:
        return text.left(10);
    case KeyMode::Time:
        return text.mid(11, 8);
    case KeyMode::BaseName:
        return nameBase(text);
    case KeyMode::Extension:
        return nameExtension(text);
    }
    return QString();
}

QString KeySourceText(const WorkListState& work, int index, KeySource source) {
    const TLISTDATAWORK& e = work.at(index);
    switch (source) {
    case KeySource::Path:
        return e.path;
    case KeySource::Size:
        return e.size;
    case KeySource::Created:
        return e.created;
    case KeySource::Modified:
        return e.modified;
    case KeySource::Accessed:
        return e.accessed;
    case KeySource::Name:
        return work.currentName(index);
    }
    return QString();
}

int MarkGroups(WorkListState& work, const KeyChoice& choice, bool add) {
    if (work.count() == 0)
        return 0;
    int marked = 0;
    QString previous = KeyOf(KeySourceText(work, 0, choice.source), choice);
    if (!add)
        work.entry(0).groupMark = NoMark;
    for (int i = 1; i < work.count(); ++i) {
        QString key = KeyOf(KeySourceText(work, i, choice.source), choice);
        TLISTDATAWORK& e = work.entry(i);
        if (key != previous) {
            e.groupMark = StartMark;
            previous = std::move(key);
            ++marked;
        } else if (!add) {
            e.groupMark = NoMark;
        }
    }
    work.notifyChanged(WorkListState::Status);
    return marked;
}
