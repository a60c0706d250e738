#include "settings/savedelsewhere.h"

#include "engine/text/inidocument.h"
#include "engine/text/paths.h"
#include "engine/text/storedtext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString Section = QStringLiteral("Saved");
const QString FromKey = QStringLiteral("Folder");

bool sameFolder(const QString& a, const QString& b) {
    return QDir::cleanPath(a) == QDir::cleanPath(b);
}

} // namespace

QString savedElsewhereNotePath(const QString& folder) {
    return joinPath(folder, QStringLiteral("KALDRO.saved"));
}

bool writeSavedElsewhereNote(const QString& folder, const QString& dataFolder, QString* error) {
    IniDocument note;
    note.writeString(Section, FromKey, EscapeText(dataFolder));
    return note.save(savedElsewhereNotePath(folder), error);
}

QString takeSavedElsewhereNote(const QString& fallbackFolder, const QString& dataFolder) {
    const QString path = savedElsewhereNotePath(fallbackFolder);
    if (!QFileInfo::exists(path))
        return QString();
    IniDocument note;
    note.load(path);
    QFile::remove(path);
    // The stored form gives line breaks back as CR LF; a folder name has LF.
    const QString from =
        UnescapeText(note.readString(Section, FromKey)).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QString where = QDir::toNativeSeparators(fallbackFolder);
    QString text =
        from.isEmpty()
            ? QStringLiteral("前回の終了時に、設定ファイルとデータファイルを %1 に保存しました。").arg(where)
            : QStringLiteral("前回の終了時に設定ファイルとデータファイルを %1 に保存できなかったため、"
                             "%2 に保存しました。")
                  .arg(QDir::toNativeSeparators(from), where);
    if (sameFolder(fallbackFolder, dataFolder))
        return text + QStringLiteral("今回はそのファイルを読み込みました。");
    return text + QStringLiteral("\n\n") +
           QStringLiteral(
               "今回読み込んだのは %1 のファイルです。保存したファイルを使うには、KALDRO を終了してから"
               " %2 の KALDRO.ini と KALDRO.dat (登録したスクリプトの .vbs ファイルも) を %1 に"
               "コピーしてください。")
               .arg(QDir::toNativeSeparators(dataFolder), where);
}

QString savedElsewhereText(const QString& folder, const QString& dataFolder) {
    const QString saved = QStringLiteral("設定ファイルとデータファイルを %1 に保存しました。")
                              .arg(QDir::toNativeSeparators(folder));
    if (sameFolder(folder, dataFolder))
        return saved + QStringLiteral("次回の起動ではこのファイルが読み込まれます。");
    // The program ends right after this word: the files can be copied then.
    return saved + QStringLiteral("\n\n") +
           QStringLiteral("次回の起動で読み込まれるのは %1 のファイルです。保存したファイルを使うには、"
                          "%2 の KALDRO.ini と KALDRO.dat (登録したスクリプトの .vbs ファイルも) を %1 に"
                          "コピーしてください。")
               .arg(QDir::toNativeSeparators(dataFolder), QDir::toNativeSeparators(folder));
}
