#include "engine/worklist/externallines.h"

#include "engine/text/paths.h"
#include "engine/worklist/worklist.h"

QStringList WorkExternalLines(const WorkListState& work, bool nameOnly) {
    QStringList lines;
    for (int i = 0; i < work.count(); ++i) {
        if (work.at(i).state != WorkStateChecked)
            continue;
        lines.append(work.WorkNameEditText(i, nameOnly));
    }
    return lines;
}

QString WorkExternalLinesRefusal(const QStringList& lines) {
    for (const QString& line : lines) {
        if (!line.contains(u'\r') && !line.contains(u'\n'))
            continue;
        QString shown = line;
        shown.replace(u'\r', QStringLiteral("<CR>")).replace(u'\n', QStringLiteral("<LF>"));
        return QStringLiteral("改行を含む名前は外部エディタ・外部ツールに渡せません。"
                              "名前は変更しませんでした。\n%1")
            .arg(shown);
    }
    return QString();
}

int ExternalLinesCount(const QStringList& lines, int sent) {
    int count = int(lines.size());
    while (count > sent && lines.at(count - 1).isEmpty())
        --count;
    return count;
}

QString ExternalLinesCountRefusal(int received, int sent, const QString& kept) {
    return QStringLiteral("戻ってきた行数 (%1 行) が渡した行数 (%2 行) と違います。"
                          "行と項目の対応が崩れるため、%3は変更しませんでした。")
        .arg(received)
        .arg(sent)
        .arg(kept);
}

WorkReadBack WorkExternalReadBack(WorkListState& work, const QStringList& lines, bool nameOnly) {
    WorkReadBack result;
    for (int i = 0; i < work.count(); ++i) {
        if (work.at(i).state == WorkStateChecked)
            ++result.expected;
    }
    result.received = ExternalLinesCount(lines, result.expected);
    if (result.refused())
        return result;
    int line = 0;
    for (int i = 0; i < work.count(); ++i) {
        const TLISTDATAWORK& entry = work.at(i);
        if (entry.state != WorkStateChecked)
            continue;
        QString name = lines.at(line++);
        if (nameOnly && entry.kind == EntryKind::File)
            name += nameDottedExtension(work.currentName(i));
        if (work.WorkReplaceCurrentName(i, name))
            ++result.changed;
    }
    if (result.changed > 0)
        work.notifyChanged(WorkListState::Names | WorkListState::Status);
    return result;
}
