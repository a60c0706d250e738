#include "engine/text/appdirs.h"

#include "engine/text/paths.h"
#include "engine/text/systemerror.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString& exeDirOverride() {
    static QString dir;
    return dir;
}

bool isWritableDir(const QString& dir) {
    if (dir.isEmpty())
        return false;
    const QByteArray name = QFile::encodeName(dir);
    struct stat st;
    return ::stat(name.constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
           ::access(name.constData(), W_OK | X_OK) == 0;
}

// Creates `dir` and any missing folders above it, each user-only.
bool makeUserDir(const QString& dir, QString* error) {
    QString sofar;
    const QStringList parts = dir.split(u'/', Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        sofar += u'/' + part;
        const QByteArray name = QFile::encodeName(sofar);
        if (::mkdir(name.constData(), 0700) == 0 || errno == EEXIST)
            continue;
        const int err = errno;
        if (error)
            *error = sofar + QStringLiteral(": ") + SystemErrorText(err);
        return false;
    }
    struct stat st;
    if (::stat(QFile::encodeName(dir).constData(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        if (error)
            *error = dir + QStringLiteral(": not a folder");
        return false;
    }
    return true;
}

QString fallbackFolder(const QString& xdgConfigHome, const QString& home) {
    // Relative values of XDG_CONFIG_HOME are invalid and ignored.
    const QString configHome =
        QDir::isAbsolutePath(xdgConfigHome) ? xdgConfigHome : joinPath(home, QStringLiteral(".config"));
    return QDir::cleanPath(joinPath(configHome, QStringLiteral("KALDRO")));
}

} // namespace

QString ExeDir() {
    if (!exeDirOverride().isEmpty())
        return exeDirOverride();
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return ParentDir(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath());
}

QString DataDir() {
    return resolveDataDir(ExeDir(), qEnvironmentVariable("XDG_CONFIG_HOME"), QDir::homePath());
}

QString FallbackDataDir(bool create) {
    const QString xdgConfigHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (create)
        return resolveDataDir(QString(), xdgConfigHome, QDir::homePath());
    return fallbackFolder(xdgConfigHome, QDir::homePath());
}

QString resolveDataDir(const QString& exeDir, const QString& xdgConfigHome, const QString& home,
                       QString* error) {
    if (isWritableDir(exeDir))
        return exeDir;
    const QString dir = fallbackFolder(xdgConfigHome, home);
    makeUserDir(dir, error);
    return dir;
}

void setExeDirOverride(const QString& dir) {
    exeDirOverride() = dir;
}
