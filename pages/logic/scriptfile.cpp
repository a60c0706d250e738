#include "pages/logic/scriptfile.h"

#include "engine/text/paths.h"
#include "engine/text/textcodec.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

const QString ScriptHeaderStart = QStringLiteral("'KALDROスクリプト(");

namespace {

// A script is typed by hand: anything larger is no script file.
constexpr qint64 ScriptFileLimit = 16 * 1024 * 1024;

void setError(QString* error, const QString& text) {
    if (error)
        *error = text;
}

bool isTextCharacter(QChar c) {
    return c.unicode() >= u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

bool readBytes(const QString& path, QByteArray* bytes, QString* error) {
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) {
        setError(error, path + QStringLiteral(": ") + file.errorString());
        return false;
    }
    if (file.size() > ScriptFileLimit) {
        setError(error, path + QStringLiteral(": スクリプトファイルとしては大きすぎます"));
        return false;
    }
    *bytes = file.read(ScriptFileLimit + 1);
    if (file.error() != QFileDevice::NoError) {
        setError(error, path + QStringLiteral(": ") + file.errorString());
        return false;
    }
    return true;
}

} // namespace

QString ScriptFileHeader(bool batch, int pathMode) {
    QString header = ScriptHeaderStart + (batch ? QStringLiteral("一括/") : QStringLiteral("個別/"));
    switch (pathMode) {
    case 1:
        return header + QStringLiteral("ファイルパス)");
    case 2:
        return header + QStringLiteral("ディレクトリパス)");
    default:
        return header + QStringLiteral("ファイル名)");
    }
}

bool IsScriptFileHeader(const QString& line) {
    return line.startsWith(ScriptHeaderStart);
}

ScriptHeaderLetters ReadScriptHeaderLetters(const QString& line) {
    ScriptHeaderLetters letters;
    if (!IsScriptFileHeader(line))
        return letters;
    if (line.contains(QStringLiteral("一括")))
        letters.call = u'A';
    else if (line.contains(QStringLiteral("個別")))
        letters.call = u'C';
    if (line.contains(QStringLiteral("ファイルパス")))
        letters.argument = u'P';
    else if (line.contains(QStringLiteral("ディレクトリパス")))
        letters.argument = u'p';
    else if (line.contains(QStringLiteral("ファイル名")))
        letters.argument = u'-';
    return letters;
}

bool ReadScriptFile(const QString& path, ScriptFileText* text, QString* error) {
    QByteArray bytes;
    if (!readBytes(path, &bytes, error))
        return false;
    const QString decoded = decodeText(bytes);
    for (const QChar c : decoded) {
        if (!isTextCharacter(c)) {
            setError(error, path + QStringLiteral(": テキストファイルではありません"));
            return false;
        }
    }
    QStringList lines = splitLines(decoded);
    ScriptFileText read;
    if (!lines.isEmpty()) {
        read.firstLine = lines.first();
        if (IsScriptFileHeader(read.firstLine))
            lines.removeFirst();
    }
    read.script = lines.join(u'\n');
    *text = read;
    return true;
}

bool WriteScriptFile(const QString& path, const QString& header, const QString& script, QString* error) {
    QString text = script;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    QStringList lines{header};
    lines.append(text.split(u'\n'));
    return writeTextFile(path, lines, error);
}

bool ImportScriptFile(const QString& source, const QString& folder,
                      const std::function<bool(const QString& fileName)>& confirmReplace, QString* fileName,
                      QString* error) {
    setError(error, QString());
    const QString name = fileNamePart(source);
    if (!ScriptFileNameValid(name)) {
        setError(error, source + QStringLiteral(": このファイル名は使えません"));
        return false;
    }
    const QString target = joinPath(folder, name);
    const QFileInfo targetInfo(target);
    if (targetInfo.exists() && targetInfo.canonicalFilePath() == QFileInfo(source).canonicalFilePath()) {
        *fileName = name;
        return true;
    }
    QByteArray bytes;
    if (!readBytes(source, &bytes, error))
        return false;
    if (targetInfo.exists()) {
        QByteArray present;
        const bool same = readBytes(target, &present, nullptr) && present == bytes;
        if (!same && !confirmReplace(name))
            return false;
        if (same) {
            *fileName = name;
            return true;
        }
    }
    if (!writeFileAtomic(target, bytes, error))
        return false;
    *fileName = name;
    return true;
}
