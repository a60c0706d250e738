#include "settings/savedelsewhere.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The note of files saved outside the data folder: the next start's word
// depends on whether it reads them, and is said once.
TEST(SavedElsewhereNote, NextStartSaysWhereTheFilesAreOnce) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString fallback = root.filePath(QStringLiteral("config/KALDRO"));
    const QString program = root.filePath(QStringLiteral("program\nfolder"));
    ASSERT_TRUE(QDir().mkpath(fallback));
    struct Case {
        QString readFrom;
        QString says;
    };
    const Case cases[] = {
        // The program's folder is writable again: its old files are read.
        {program, QStringLiteral("今回読み込んだのは ") + program + QStringLiteral(" のファイルです。")},
        // It is not: the start reads the fallback folder, the saved files.
        {fallback, QStringLiteral("今回はそのファイルを読み込みました。")},
    };
    for (const Case& c : cases) {
        QString error;
        ASSERT_TRUE(writeSavedElsewhereNote(fallback, program, &error)) << error.toStdString();
        const QString text = takeSavedElsewhereNote(fallback, c.readFrom);
        EXPECT_TRUE(text.startsWith(QStringLiteral("前回の終了時に設定ファイルとデータファイルを ") +
                                    program + QStringLiteral(" に保存できなかったため、") + fallback +
                                    QStringLiteral(" に保存しました。")))
            << text.toStdString();
        EXPECT_TRUE(text.contains(c.says)) << text.toStdString();
        EXPECT_FALSE(QFile::exists(savedElsewhereNotePath(fallback)));
        EXPECT_EQ(takeSavedElsewhereNote(fallback, c.readFrom), QString());
    }
}
