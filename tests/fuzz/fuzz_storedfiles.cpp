// The settings and data files: any bytes as KALDRO.ini and KALDRO.dat, read
// at start-up as the window reads them, then written back at close.

#include "engine/text/appdirs.h"
#include "mainwindow/settings/datafile.h"
#include "mainwindow/settings/settingsfile.h"
#include "tests/fuzz/fuzzinput.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    file.write(bytes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QTemporaryDir folder;
    if (!folder.isValid())
        std::abort();
    setExeDirOverride(folder.path());
    QDir(folder.path()).removeRecursively();
    QDir().mkpath(folder.path());

    // The bytes before the first "\x00\x00\x00\x00" are the settings file,
    // the rest the data file.
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const qsizetype split = bytes.indexOf(QByteArray(4, '\0'));
    const QString iniPath = settingsFilePath();
    const QString datPath = dataFilePath();
    writeFile(iniPath, split < 0 ? bytes : bytes.left(split));
    writeFile(datPath, split < 0 ? QByteArray() : bytes.mid(split + 4));

    StartupFiles files = openStartupFiles(iniPath, datPath);
    const MainSettings settings = readSettings(files.settings);
    readDataAtStartup(files.data, settings, DataReadHooks{});
    saveFilesAtClose(iniPath, settings, datPath, RegListWriters{});
    return 0;
}
