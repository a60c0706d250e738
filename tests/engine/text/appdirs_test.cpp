#include "engine/text/appdirs.h"

#include "tests/support/printers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

unsigned modeOf(const QString& path) {
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 07777;
}

TEST(AppDirs, WritableProgramFolderHoldsTheData) {
    QTemporaryDir exe;
    QTemporaryDir home;
    EXPECT_EQ(resolveDataDir(exe.path(), QString(), home.path()), exe.path());
    EXPECT_TRUE(QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

TEST(AppDirs, OtherwiseTheUserConfigFolder) {
    QTemporaryDir home;
    QTemporaryDir config;
    // A program folder that cannot take files (here: one that is a file).
    const QString notAFolder = home.filePath(QStringLiteral("program"));
    {
        QFile f(notAFolder);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    QString error;
    const QString xdg = resolveDataDir(notAFolder, config.path(), home.path(), &error);
    EXPECT_EQ(xdg, config.path() + QStringLiteral("/KALDRO"));
    EXPECT_TRUE(QFileInfo(xdg).isDir()) << error.toStdString();
    EXPECT_EQ(modeOf(xdg), 0700u);

    // Without XDG_CONFIG_HOME, or with a relative one, ~/.config is used;
    // both folders it creates are user-only.
    for (const QString& unset : {QString(), QStringLiteral("relative/config")}) {
        QTemporaryDir freshHome;
        const QString dflt = resolveDataDir(QString(), unset, freshHome.path(), &error);
        EXPECT_EQ(dflt, freshHome.path() + QStringLiteral("/.config/KALDRO"));
        EXPECT_TRUE(QFileInfo(dflt).isDir()) << error.toStdString();
        EXPECT_EQ(modeOf(dflt), 0700u);
        EXPECT_EQ(modeOf(freshHome.filePath(QStringLiteral(".config"))), 0700u);
    }

    // An existing folder is used as it is.
    ASSERT_TRUE(QFile::setPermissions(xdg, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                               QFile::ReadGroup | QFile::ExeGroup));
    EXPECT_EQ(resolveDataDir(notAFolder, config.path(), home.path()), xdg);
    EXPECT_EQ(modeOf(xdg), 0750u);
}

TEST(AppDirs, ExeDirCanBeRedirected) {
    const QString real = ExeDir();
    EXPECT_TRUE(QFileInfo::exists(real + QStringLiteral("/engine_textinfra_test")));
    QTemporaryDir other;
    setExeDirOverride(other.path());
    EXPECT_EQ(ExeDir(), other.path());
    EXPECT_EQ(DataDir(), other.path());
    setExeDirOverride(QString());
    EXPECT_EQ(ExeDir(), real);
}

} // namespace
